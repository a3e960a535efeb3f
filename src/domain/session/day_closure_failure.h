#pragma once

#include "domain/sale/detail_map.h"

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace velora {

// The refusal of a day seal or a reopen: a snake-case code, the Arabic
// message the screens show unchanged, and details (empty except for
// "drawers_open", which carries "open_count", "next_day_sealed" its
// "next_date" and "earlier_day_unsealed" its "earlier_date"). Its what() and toString() are
// "DayClosureFailure(code): message".
class DayClosureFailure : public std::runtime_error {
public:
    DayClosureFailure(QString code, QString message, DetailMap details = {});

    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const DetailMap& details() const { return m_details; }
    QString toString() const;

    // The longest force or reopen reason, in code points.
    static constexpr int kMaxReasonLength = 200;

    // --- the seal
    static DayClosureFailure negativeCount();
    static DayClosureFailure negativeFloat();
    static DayClosureFailure floatExceedsCount();
    static DayClosureFailure noDrawerToSettle();
    static DayClosureFailure notOwner();
    static DayClosureFailure noReason();
    static DayClosureFailure reasonTooLong();
    static DayClosureFailure alreadyClosed();
    static DayClosureFailure drawerNotOpen();
    static DayClosureFailure drawerTradedSince();
    static DayClosureFailure nothingToForce();
    static DayClosureFailure drawersOpen(std::int64_t openCount);
    // The next trading date took this date's float and is sealed already, so
    // the difference can no longer be booked on it.
    static DayClosureFailure nextDaySealed(const QString& nextDate);
    // An earlier trading date is not sealed yet: days are sealed oldest
    // first, so that no later seal strands an earlier day's cash.
    static DayClosureFailure earlierDayUnsealed(const QString& earlierDate);
    // Nothing was written (a figure out of range, a database error).
    static DayClosureFailure closeFailed();
    // The figures of a day do not add up in range.
    static DayClosureFailure reportFailed();
    // The person at the till, or the backend account signed in on this
    // device, lacks the right to close the day.
    static DayClosureFailure closeNotPermitted();
    static DayClosureFailure closeSessionAccount();

    // --- the reopen
    static DayClosureFailure reopenNotOwner();
    static DayClosureFailure reopenSessionAccount();
    static DayClosureFailure reopenNoReason();
    static DayClosureFailure notClosed();
    // The person lacks the right to reopen a sealed day.
    static DayClosureFailure reopenNotPermitted();
    // Nothing changed (an unexpected error).
    static DayClosureFailure reopenFailed();

    friend bool operator==(const DayClosureFailure& a, const DayClosureFailure& b) {
        return a.m_code == b.m_code && a.m_message == b.m_message && a.m_details == b.m_details;
    }

private:
    QString m_code;
    QString m_message;
    DetailMap m_details;
};

}  // namespace velora
