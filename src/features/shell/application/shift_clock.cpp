/*
 * Formats a shift's opening time as 12-hour text, with a dash in place of a missing or invalid
 * time.
 */
#include "features/shell/application/shift_clock.h"

#include <QTime>

namespace velora {

QString shiftClockOf(const QTime& local) {
    const int hour = local.hour();
    // Hours 0 and 12 both leave remainder 0 and show as 12, while 13 shows as 1.
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QString::number(twelve) + QLatin1Char(':') +
           QStringLiteral("%1").arg(local.minute(), 2, 10, QLatin1Char('0')) + QLatin1Char(' ') +
           (hour < 12 ? QStringLiteral("ص") : QStringLiteral("م"));
}

QString shiftClock(const std::optional<Shift>& shift) {
    if (!shift || !shift->openedAt.isValid()) {
        return QStringLiteral("—");
    }
    return shiftClockOf(shift->openedAt.toLocalTime().time());
}

}  // namespace velora
