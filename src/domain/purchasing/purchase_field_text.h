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

// "3/26", "3-26", "3.2026", "0326", "032026" and "٠٣/٢٠٢٦" are March 2026; a
// two-digit year is 20YY, a four-digit one must be 2000..2099. "03/20" is partial (a four-digit
// year being typed), not May 2020; "13/26", "0/26" and "3/2199" are bad.
ExpiryReading readExpiry(const QString& text);

// The month of a typed expiry, or none while it is empty, partial or bad.
std::optional<QDate> parseExpiry(const QString& text);

// "03/2026": the expiry box's text of a month.
QString expiryText(const QDate& month);

// The expiry box's rule: keeps at most six digits and writes them with "/"
// after the second, the caret at the end ("0526" → "05/26").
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
