#pragma once

#include "domain/common/text_edit_value.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace velora::purchase_field_text {

// How far a typed expiry has come. Every buy screen and the bonus goods dialog
// read a typed expiry through readExpiry, so one text means one month
// everywhere.
enum class ExpiryVerdict { empty, partial, bad, ok };

struct ExpiryReading {
    ExpiryVerdict verdict = ExpiryVerdict::empty;
    std::optional<QDate> month;  // the first day of the month, only when ok
    friend bool operator==(const ExpiryReading&, const ExpiryReading&) = default;
};

// The phone entry sheet's reading: with a "/" the digits before it are the
// month and those after it the year; without one the first two digits are the
// month. "3/26", "0326", "3/2026" and "032026" are March 2026 (a two-digit
// year is 20YY, a four-digit one must be 20YY); "03/20" is partial (a
// four-digit year being typed); "13/26", "00", "0/26" and "3/1999" are bad;
// "3", "3/2" and "3/20261" are partial; "3-26" is the digits 326, bad.
ExpiryReading readExpiry(const QString& text);

// The desktop line's reading (the table row and the line card): one or two
// month digits, "/", "-" or ".", and two to four year digits; a year below
// 100 is 20YY, and it must lie in 2000..2199. "05/20" is May 2020, "05/26"
// and "05/2026" May 2026; "13/26", "00/26", "05/202" and "05/1999" are none.
std::optional<QDate> parseLineExpiry(const QString& text);

// The month of a typed expiry, or none while it is empty, partial or bad.
std::optional<QDate> parseExpiry(const QString& text);

// "03/2026": the expiry box's text of a month.
QString expiryText(const QDate& month);

// The expiry box's rule: keeps at most six digits and writes them with "/"
// after the second, the caret at the end ("0526" → "05/26"); a single month
// digit closed by "/" takes its leading zero ("3/" → "03/", "3/26" → "03/26").
TextEditValue formatExpiryTyping(const TextEditValue& oldValue, const TextEditValue& newValue);

// A supplier's paper date typed as day, month and year split by "/", "-" or
// "." ("05.03.2025"); none for any other text, a year outside 2000..2100 or a
// day the month lacks.
std::optional<QDate> parseDocDate(const QString& text);

// "05/03/2025".
QString docDateText(const QDate& day);

// When opening stock was last saved, told against now (both local):
// "اليوم 09:05", "أمس 18:30", else the isolated date "2025-03-07".
QString savedWhen(const QDateTime& time, const QDateTime& now);

}  // namespace velora::purchase_field_text
