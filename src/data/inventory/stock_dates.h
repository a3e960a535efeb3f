#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace velora::stock_dates {

// A stored batch date read leniently: an instant (as local time), a date
// "YYYY-MM-DD" (its midnight) or a month "YYYY-MM" (its first day); none for
// an empty or unreadable text.
std::optional<QDateTime> dateTimeOf(const std::optional<QString>& text);
// The same reading, the calendar date only.
std::optional<QDate> dateOf(const std::optional<QString>& text);
// An expiry as written: an ISO-8601 date, with or without a time after it
// ("2026-05-01", "2026-05-01T00:00:00.000Z"), or the month alone ("2026-05",
// its first day). The calendar date is the one written, whatever the time;
// none for anything else. The expiry list and the bell's expiry alerts both
// read expiries so, and so never disagree on a day.
std::optional<QDate> writtenDateOf(const std::optional<QString>& text);

}  // namespace velora::stock_dates
