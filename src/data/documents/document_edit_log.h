#pragma once

#include "domain/session/posting_gate.h"

#include <QString>

#include <optional>

namespace velora {

namespace db {
class Connection;
}

// One row of the document edit log (document_edits), inside the caller's
// synchronised transaction: a new id, the context's pharmacy, the context's
// actor as edited_by and its terminal, `at` (UTC ISO-8601) as occurred_at and
// created_at; batch_id and line_name stay NULL.
void logDocumentEdit(db::Connection& transaction, const QString& at, const PostingContext& context,
                     const QString& docId, const QString& docNo, const QString& field,
                     const std::optional<QString>& oldValue,
                     const std::optional<QString>& newValue);

}  // namespace velora
