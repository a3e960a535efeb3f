#include "data/purchasing/purchase_edit_repository.h"

#include "core/database/row.h"
#include "core/utils/instant_text.h"
#include "data/documents/document_edit_fields.h"

#include <QTimeZone>

#include <vector>

namespace velora {

namespace {

constexpr const char* kPurchaseEditHistorySql =
    "SELECT e.field, e.old_value, e.new_value, e.occurred_at, e.line_name,"
    " COALESCE(p.full_name, '—') AS editor_name "
    "FROM document_edits e LEFT JOIN profiles p ON p.id = e.edited_by "
    "WHERE e.doc_id = ? ORDER BY e.occurred_at DESC, e.id DESC";

DocumentEdit purchaseEditOf(const db::Row& row) {
    DocumentEdit e;
    e.field = row.get<std::optional<QString>>("field").value_or(QString());
    e.oldValue = row.get<std::optional<QString>>("old_value");
    e.newValue = row.get<std::optional<QString>>("new_value");
    e.editorName =
        row.get<std::optional<QString>>("editor_name").value_or(document_fields::missingName());
    const auto text = row.get<std::optional<QString>>("occurred_at");
    const auto at = text ? parseInstant(*text) : std::nullopt;
    e.occurredAt = (at ? *at : QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc())).toLocalTime();
    e.lineName = row.get<std::optional<QString>>("line_name");
    return e;
}

QList<DocumentEdit> purchaseEditListOf(std::vector<DocumentEdit> rows) {
    return QList<DocumentEdit>(std::make_move_iterator(rows.begin()),
                               std::make_move_iterator(rows.end()));
}

}  // namespace

std::shared_ptr<db::WatchedQuery<QList<DocumentEdit>>> PurchaseEditRepository::watchEdits(
    const QString& docId) const {
    return m_database->watchAll<DocumentEdit>(kPurchaseEditHistorySql, {docId}, &purchaseEditOf,
                                              &purchaseEditListOf);
}

QString PurchaseEditRepository::isoMonth(const QDate& date) {
    return document_fields::monthValue(date);
}

}  // namespace velora
