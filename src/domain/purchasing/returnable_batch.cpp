/*
 * Decides when a batch counts as expired and converts its expiry between stored text and local
 * date-time. expirySnapshot writes a form that expiryOf reads back to the same local time.
 */
#include "domain/purchasing/returnable_batch.h"

#include <QDate>
#include <QTime>

namespace velora {

bool ReturnableBatch::isExpired(const QDateTime& now) const {
    if (!expiry)
        return false;
    const QDate local = expiry->toLocalTime().date();
    // The first of the month, plus a month, less a day: 2026-02-10 gives 2026-02-28.
    const QDate lastDay = QDate(local.year(), local.month(), 1).addMonths(1).addDays(-1);
    return QDateTime(lastDay, QTime(0, 0)) < now;
}

namespace returnable_batch {

std::optional<QDateTime> expiryOf(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    if (t.size() == 10) {
        const QDate date = QDate::fromString(t, Qt::ISODate);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
        // A ten-character text that is no date ends here and is not tried as a date-time.
        return std::nullopt;
    }
    const QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return at.timeSpec() == Qt::LocalTime ? at : at.toLocalTime();
}

QString expirySnapshot(const std::optional<QDateTime>& expiry) {
    if (!expiry)
        return QString();
    return expiry->toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

}  // namespace returnable_batch

}  // namespace velora
