#pragma once

#include "core/database/connection_pool.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velora {

// One recorded correction of a posted document, as its edit log lists it.
struct DocumentEdit {
    QString id;
    QString field;  // "note", "ext_no", "void", …
    std::optional<QString> oldValue;
    std::optional<QString> newValue;
    std::optional<QString> editedBy;  // the person's name when known
    QDateTime at;                     // local; the epoch when unreadable

    friend bool operator==(const DocumentEdit&, const DocumentEdit&) = default;
};

// The document's recorded edits in the order they were made (time, then id).
std::shared_ptr<db::WatchedQuery<QList<DocumentEdit>>> watchDocumentEdits(
    const std::shared_ptr<db::ConnectionPool>& database, const QString& docId);

// The watched edit log of one document id; released with its last watcher.
extern const StreamProviderFamily<QList<DocumentEdit>, QString> documentEditsProvider;

}  // namespace velora
