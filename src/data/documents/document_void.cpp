#include "data/documents/document_void.h"

#include "core/database/row.h"
#include "core/utils/instant_text.h"

#include <QTimeZone>

#include <optional>

namespace velora {

namespace {
const QString& documentVoidMark() {
    static const QString mark = QStringLiteral("ملغى · ");
    return mark;
}
}  // namespace

QString DocumentVoid::logValue(const QString& reason) {
    return documentVoidMark() + reason;
}

DocumentVoid DocumentVoid::read(const db::Row& row) {
    DocumentVoid v;
    v.voidedBy = row.get<std::optional<QString>>("void_by").value_or(QStringLiteral("—"));
    const auto at = parseInstant(row.get<std::optional<QString>>("void_at").value_or(QString()));
    v.voidedAt = (at ? *at : QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc())).toLocalTime();
    v.reason = row.get<std::optional<QString>>("void_why").value_or(QString());
    if (v.reason.startsWith(documentVoidMark()))
        v.reason = v.reason.mid(documentVoidMark().size());
    return v;
}

}  // namespace velora
