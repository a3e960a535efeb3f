#pragma once

#include "data/documents/open_terminal.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// The past business dates that still wait for a seal. Dates are
// "YYYY-MM-DD", oldest first. Either nothing is blocked (every date is in
// `sealable`), or `blockedDate` is the first date with a drawer open on or
// before it: the dates before it are sealable, it and every later one are in
// `blockedRun`, and `blockedBy` lists those drawers.
struct PastDaysPlan {
    QList<QString> sealable;
    std::optional<QString> blockedDate;
    QList<OpenTerminal> blockedBy;
    QList<QString> blockedRun;

    bool isEmpty() const { return sealable.isEmpty() && !blockedDate; }
    bool operator==(const PastDaysPlan&) const = default;
};

// A sealable past day that this device will not seal by itself.
struct UnsweptDay {
    QString date;
    // The terminal that handed over the day's last drawer.
    QString terminalCode;
    // That terminal is this one (automatic sealing is off here).
    bool isHere = false;

    bool operator==(const UnsweptDay&) const = default;
};

// Who handed over the last drawer of a date.
struct LastDrawerCloser {
    QString id;
    // "—" when the profile is missing.
    QString name;
    // "?" when the terminal is missing.
    QString terminalCode;

    bool operator==(const LastDrawerCloser&) const = default;
};

// One sealed day in the list of recent closures.
struct ClosedDaySummary {
    QString businessDate;
    std::int64_t netIqd = 0;
    // Counted less expected; 0 for a day sealed without a count.
    std::int64_t varianceIqd = 0;
    bool forced = false;
    bool drawerCounted = false;

    bool operator==(const ClosedDaySummary&) const = default;
};

// A closure that arrived from another terminal for a date already sealed here
// and whose figures differ from the live one.
struct ClosureMismatch {
    QString businessDate;
    std::int64_t liveNetIqd = 0;
    std::int64_t duplicateNetIqd = 0;

    bool operator==(const ClosureMismatch&) const = default;
};

// What a seal is given besides who seals and where. A count settles the
// drawer of `settleShiftId`: the over/short is booked, the takings are handed
// in and `closingFloatIqd` stays for the next day.
struct CloseDayRequest {
    std::optional<std::int64_t> closingFloatIqd;
    std::optional<std::int64_t> countedCashIqd;
    // The owner's forced close, which may leave other terminals' drawers open.
    bool force = false;
    std::optional<QString> forceReason;
    std::optional<QString> settleShiftId;
    std::optional<QString> varianceNote;
    // The seal the terminal makes on its own in the name of the day's last
    // drawer closer: a system write, refused as close_session_account when
    // that person does not hold closeDay.
    bool automatic = false;
};

// How a Z report is built besides its date, closer and context.
struct ZReportRequest {
    // The report's time; the clock's now when none.
    std::optional<QDateTime> closedAt;
    // The drawer's count: the report reads as counted exactly when given.
    std::optional<std::int64_t> countedCashIqd;
    std::optional<QString> forceReason;
    bool forced = false;
    QList<OpenTerminal> openTerminals;
};

}  // namespace velora
