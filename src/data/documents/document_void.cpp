/*
 * Reads a void stamp from a query row, putting a fallback in place of each NULL column.
 */
#include "data/documents/document_void.h"

#include "core/database/row.h"
#include "core/utils/instant_text.h"

#include <QTimeZone>

#include <optional>

namespace velora::document_void {

DocumentVoid read(const db::Row& row) {
    DocumentVoid v;
    v.voidedBy = row.get<std::optional<QString>>("void_by").value_or(QStringLiteral("—"));
    const auto at = parseInstant(row.get<std::optional<QString>>("void_at").value_or(QString()));
    // When the time cannot be parsed the epoch stands in, converted to local time like a real one.
    v.voidedAt = (at ? *at : QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc())).toLocalTime();
    v.reason =
        DocumentVoid::reasonOf(row.get<std::optional<QString>>("void_why").value_or(QString()));
    return v;
}

}  // namespace velora::document_void
