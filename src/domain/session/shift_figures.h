#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// How the drawer opens on a business date. One of four shapes:
//   already opened         0, no,  yes, none
//   first ever             0, yes, no,  none
//   nothing to carry       0, no,  no,  none
//   carried from a day     float, no, no, that day
// A day is carried from its closure's closing float, or, while the latest
// trading day before the date is not sealed yet, from that day's drawer
// balance (fromUnsealedDay).
struct DrawerOpening {
    std::int64_t closingFloatIqd = 0;
    // No opening float was ever booked and no sealed day lies before the
    // date: the float must be typed in.
    bool firstEver = false;
    // The date already has its opening float; a new shift adds none.
    bool alreadyOpened = false;
    // The day the float comes from.
    std::optional<QString> businessDate;
    // That day has not been sealed: its drawer balance is carried.
    bool fromUnsealedDay = false;

    friend bool operator==(const DrawerOpening&, const DrawerOpening&) = default;
};

// The figures of one shift.
struct ShiftSummary {
    QString shiftId;
    QString shiftNo;  // "" when the column is null
    // Posted sales of the shift.
    std::int64_t salesCount = 0;
    // The shift's own cash movement: the signed sum of all its ledger rows.
    std::int64_t expectedIqd = 0;

    friend bool operator==(const ShiftSummary&, const ShiftSummary&) = default;
};

// What a hand-over returns: the summary (before any over/short row) and the
// drawer balance recorded as the shift's expected cash.
struct ShiftHandOver {
    ShiftSummary summary;
    std::int64_t drawerBalanceIqd = 0;

    friend bool operator==(const ShiftHandOver&, const ShiftHandOver&) = default;
};

enum class CashDirection { intoDrawer, outOfDrawer };

}  // namespace velora
