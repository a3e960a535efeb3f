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

}  // namespace velora::stock_dates
