#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace velora {

// The time ranges the audit page offers, in their order. The week and the
// month count today as their first day.
enum class AuditRange { today, yesterday, week, month };

// The instants of a range: from (included) to (excluded); no `to` is
// open-ended and takes in later events too.
struct AuditWindow {
    QDateTime from;
    std::optional<QDateTime> to;

    friend bool operator==(const AuditWindow&, const AuditWindow&) = default;
};

namespace audit_range {
inline constexpr std::array<AuditRange, 4> all = {AuditRange::today, AuditRange::yesterday,
                                                  AuditRange::week, AuditRange::month};
QString label(AuditRange range);
// From today's local midnight of `now`, with whole days taken off as fixed
// durations of 24 hours, not as calendar days.
AuditWindow window(AuditRange range, const QDateTime& now);
}  // namespace audit_range

// "today", "yesterday", "week", "month" (the range in a provider's name).
QString toString(AuditRange range);

}  // namespace velora
