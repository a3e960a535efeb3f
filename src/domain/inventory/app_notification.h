#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velora {

struct ShortageRow;

// The kinds of notification, in the order the bell lists them.
enum class AppNotificationKind {
    dayClosed,
    idleShift,
    repBonusOverdue,
    expired,
    expiring,
    out,
    low
};

// What blocked or failed an automatic day close, beside the dates it closed.
struct DayClosedFacts {
    // The first past date left open because drawers were still open.
    std::optional<QString> blockedDate;
    // The codes of those drawers' terminals, in their order.
    QStringList blockedTerminals;
    // The date on which closing failed or was refused.
    std::optional<QString> failedDate;
};

// One entry of the notification bell. The id is made from the kind and the
// facts shown, so it stays the same while one situation lasts and changes
// with it: a read mark covers the situation it was given for, and a new one
// is unread again.
//
// Counts, quantities and amounts inside the texts go through Iqd::format;
// the day counts and the alert period of the expiry entries are plain
// digits. Dates of business days are shown as the day close gives them.
struct AppNotification {
    QString id;
    AppNotificationKind kind = AppNotificationKind::low;
    QString title;
    QString detail;
    // The short figure beside the entry: a count, a quantity, "MM/YYYY" or "—".
    QString value;

    // "out-" + id when nothing is left, else "low-" + id (low and critical
    // rows alike, by the shortage list's own rule).
    static AppNotification fromShortage(const ShortageRow& row);
    // `count` late commitments, the oldest `daysLate` days late, owed by the
    // representative named `repName` when known.
    static AppNotification repBonusOverdue(std::int64_t count, std::int64_t daysLate,
                                           const std::optional<QString>& repName);
    // A run of the automatic day close: the dates it closed, the refusal that
    // stopped it and what blocked or failed.
    static AppNotification dayClosed(const QStringList& closed,
                                     const std::optional<QString>& refusal,
                                     const DayClosedFacts& facts = {});
    // Dates this terminal would seal but holds until the server is reached.
    static AppNotification daysAwaitingSync(const QStringList& dates);
    // Dates ready to be sealed that this device does not seal itself: its
    // own while automatic closing is `off` here (no codes), or those of the
    // terminals `codes`.
    static AppNotification daysNotSwept(const QStringList& dates, const QStringList& codes,
                                        bool off);
    // A date closed twice: the net sales of the valid closing and of the other.
    static AppNotification closureMismatch(const QString& date, std::int64_t validNetIqd,
                                           std::int64_t otherNetIqd);

    friend bool operator==(const AppNotification&, const AppNotification&) = default;
};

}  // namespace velora
