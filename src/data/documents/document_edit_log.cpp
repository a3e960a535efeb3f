#include "data/documents/document_edit_log.h"

#include "core/database/connection.h"
#include "domain/common/new_id.h"

namespace velora {

void logDocumentEdit(db::Connection& transaction, const QString& at, const PostingContext& context,
                     const QString& docId, const QString& docNo, const QString& field,
                     const std::optional<QString>& oldValue,
                     const std::optional<QString>& newValue) {
    transaction.exec(
        "INSERT INTO document_edits (id, pharmacy_id, doc_id, doc_no, field, batch_id, "
        "line_name, old_value, new_value, edited_by, terminal_id, occurred_at, created_at) "
        "VALUES (?, ?, ?, ?, ?, NULL, NULL, ?, ?, ?, ?, ?, ?)",
        {newId(), context.pharmacyId, docId, docNo, field, oldValue, newValue, context.actorId,
         context.terminalId, at, at});
}

}  // namespace velora
