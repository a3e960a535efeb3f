/*
 * Turns an audit range into its Arabic label, its key text and a window of UTC instants. The
 * window is found from local midnight of the given moment, moved back by whole days and only then
 * converted to UTC.
 */
#include "domain/audit/audit_range.h"

namespace velora {

namespace {
constexpr qint64 kAuditDaySeconds = 86400;
}  // namespace

namespace audit_range {

QString label(AuditRange range) {
    switch (range) {
        case AuditRange::today:
            return QStringLiteral("اليوم");
        case AuditRange::yesterday:
            return QStringLiteral("أمس");
        case AuditRange::week:
            return QStringLiteral("آخر ٧ أيام");
        case AuditRange::month:
            return QStringLiteral("آخر ٣٠ يوماً");
    }
    return {};
}

AuditWindow window(AuditRange range, const QDateTime& now) {
    // The date is read after the change to local time. At UTC+3, 22:30 UTC on the 1st is already
    // the 2nd, so today starts at 21:00 UTC on the 1st.
    const QDateTime midnight(now.toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
    switch (range) {
        case AuditRange::today:
            return {midnight.toUTC(), std::nullopt};
        case AuditRange::yesterday:
            // Ends at the instant where today begins, so an event at midnight itself belongs to
            // today.
            return {midnight.addSecs(-kAuditDaySeconds).toUTC(), midnight.toUTC()};
        case AuditRange::week:
            // Six days back plus today make seven; the month takes off 29 for the same reason.
            return {midnight.addSecs(-6 * kAuditDaySeconds).toUTC(), std::nullopt};
        case AuditRange::month:
            return {midnight.addSecs(-29 * kAuditDaySeconds).toUTC(), std::nullopt};
    }
    return {midnight.toUTC(), std::nullopt};
}

}  // namespace audit_range

QString toString(AuditRange range) {
    switch (range) {
        case AuditRange::today:
            return QStringLiteral("today");
        case AuditRange::yesterday:
            return QStringLiteral("yesterday");
        case AuditRange::week:
            return QStringLiteral("week");
        case AuditRange::month:
            return QStringLiteral("month");
    }
    return {};
}

}  // namespace velora
