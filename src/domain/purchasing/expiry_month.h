#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace velora {

// The expiry month of a batch as the purchase correction reads it: the month
// (one or two digits), a "/", "-" or "." and the year (two or four digits),
// blanks allowed around each part. A two-digit year counts from 2000; the
// month must be 1..12 and the year 2000..2199. Answers the first day of that
// month (a month, not an instant), or none. Unlike the buy screens' reading,
// the separator is required and a year of three digits never reads.
std::optional<QDate> parseExpiryMonth(const QString& text);

// "03/2026": the month padded to two digits, "/", the year; the same text
// the buy screens' expiry boxes show.
QString formatExpiryMonth(const QDate& month);

}  // namespace velora
