/*
 * Streams the edit history of one document. A watched query selects the rows by doc_id,
 * documentEditOf maps each row, documentEditListOf gathers them into a list, and the provider
 * family, keyed by document id, offers the result.
 */
#include "data/documents/document_edits.h"

#include "core/database/row.h"
#include "core/providers/from_watched_query.h"
#include "core/providers/provider_family.h"
#include "core/session/session_providers.h"
#include "core/utils/instant_text.h"

#include <QTimeZone>

#include <vector>

namespace velora {

namespace {

// The LEFT JOIN keeps edits whose editor has no profile row; edited_by is then NULL. The alias
// makes edited_by the full name here, not the stored id. Ordering by e.id as well fixes the order
// of edits that share an instant.
constexpr const char* kDocumentEditsSql =
    "SELECT e.id, e.field, e.old_value, e.new_value, e.occurred_at, p.full_name AS edited_by "
    "FROM document_edits e LEFT JOIN profiles p ON p.id = e.edited_by "
    "WHERE e.doc_id = ? ORDER BY e.occurred_at, e.id";

DocumentEdit documentEditOf(const db::Row& row) {
    DocumentEdit e;
    e.id = row.get<QString>("id");
    e.field = row.get<std::optional<QString>>("field").value_or(QString());
    e.oldValue = row.get<std::optional<QString>>("old_value");
    e.newValue = row.get<std::optional<QString>>("new_value");
    e.editedBy = row.get<std::optional<QString>>("edited_by");
    const auto text = row.get<std::optional<QString>>("occurred_at");
    // A NULL and an unparseable time both end as no value, so the edit stays in the list with the
    // epoch.
    const auto at = text ? parseInstant(*text) : std::nullopt;
    e.at =
        at ? at->toLocalTime() : QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()).toLocalTime();
    return e;
}

QList<DocumentEdit> documentEditListOf(std::vector<DocumentEdit> rows) {
    return QList<DocumentEdit>(std::make_move_iterator(rows.begin()),
                               std::make_move_iterator(rows.end()));
}

}  // namespace

std::shared_ptr<db::WatchedQuery<QList<DocumentEdit>>> watchDocumentEdits(
    const std::shared_ptr<db::ConnectionPool>& database, const QString& docId) {
    return database->watchAll<DocumentEdit>(kDocumentEditsSql, {docId}, &documentEditOf,
                                            &documentEditListOf);
}

const StreamProviderFamily<QList<DocumentEdit>, QString> documentEditsProvider{
    QStringLiteral("documentEditsProvider"), fromWatchedQuery([](Ref& ref, const QString& docId) {
        return watchDocumentEdits(ref.watch(databaseProvider), docId);
    })};

}  // namespace velora
