#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace velora::purchase_dates {

// Expiries are a year and a month, held as the first day of the month and
// stored as 'YYYY-MM-01'; document and promised dates are days, stored as
// 'YYYY-MM-DD'. The calendar fields are used as they stand, never through an
// instant, so no time zone can move a month or a day. Pickers and parsers
// convert at the edge with these.

// The first day of `date`'s month; an invalid date stays invalid.
QDate monthOf(const QDate& date);
// "2027-03-01" for any day of March 2027; "" for an invalid date.
QString monthText(const QDate& date);
// "2026-05-04", the year padded to four digits; "" for an invalid date.
QString dayText(const QDate& date);
// A stored 'YYYY-MM-DD' (or 'YYYY-MM') as a date; none when unreadable.
std::optional<QDate> parseDay(const QString& text);

}  // namespace velora::purchase_dates
