/*
 * Turns typed expiry months and paper dates into QDate values and writes them back as box text.
 * Two expiry readers exist side by side: readExpiry grades unfinished typing and feeds
 * parseExpiry, while parseLineExpiry matches a whole text or gives none. formatExpiryTyping
 * reshapes the text between keystrokes so that readExpiry finds the month before the "/". The
 * functions share no state, and text that cannot be read yields an empty result or a verdict, not
 * an exception.
 */
#include "domain/purchasing/purchase_field_text.h"

#include "domain/common/bidi_text.h"
#include "domain/common/digits.h"

#include <QRegularExpression>
#include <QStringList>

namespace velora::purchase_field_text {

namespace {

// Keeps 0-9 alone and drops digits of other scripts, which is why readExpiry runs westernDigits
// first.
QString purchaseFieldTextDigitsOf(const QString& text) {
    QString out;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    return out;
}

}  // namespace

ExpiryReading readExpiry(const QString& typed) {
    const QString text = westernDigits(typed).trimmed();
    if (text.isEmpty())
        return {};
    QString monthDigits;
    QString yearDigits;
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        monthDigits = purchaseFieldTextDigitsOf(text.left(slash));
        yearDigits = purchaseFieldTextDigitsOf(text.mid(slash + 1));
    } else {
        // Without a slash the split is by position, so "326" gives month 32 and is bad, while
        // "0326" gives month 03 and year 26.
        const QString digits = purchaseFieldTextDigitsOf(text);
        monthDigits = digits.left(2);
        yearDigits = digits.mid(2);
    }
    if (monthDigits.isEmpty())
        return {ExpiryVerdict::partial, std::nullopt};
    // The month digits read as a number ("001" is 1); more than two
    // significant digits are past 12 whatever they are.
    QString significant = monthDigits;
    while (significant.size() > 1 && significant.startsWith(QLatin1Char('0')))
        significant.remove(0, 1);
    const int m = significant.size() <= 2 ? significant.toInt() : 13;
    const bool valid = m >= 1 && m <= 12;
    // A two-digit month cannot be completed into a valid one, so "13" is bad before any year is
    // typed. A lone "0" may still become "05" and stays partial until year digits follow it.
    if ((monthDigits.size() == 2 && !valid) ||
        (monthDigits == QLatin1String("0") && !yearDigits.isEmpty()))
        return {ExpiryVerdict::bad, std::nullopt};
    // "20" is held back because it may be the start of "2026"; the year 2020 therefore needs all
    // four digits here.
    if (yearDigits.size() == 2 && yearDigits != QLatin1String("20")) {
        if (!valid)
            return {ExpiryVerdict::bad, std::nullopt};
        return {ExpiryVerdict::ok, QDate(2000 + yearDigits.toInt(), m, 1)};
    }
    if (yearDigits.size() == 4) {
        if (!yearDigits.startsWith(QLatin1String("20")) || !valid)
            return {ExpiryVerdict::bad, std::nullopt};
        return {ExpiryVerdict::ok, QDate(yearDigits.toInt(), m, 1)};
    }
    // No year digits, one, three, more than four, or "20" alone: not yet.
    return {ExpiryVerdict::partial, std::nullopt};
}

std::optional<QDate> parseLineExpiry(const QString& typed) {
    static const QRegularExpression shape(QStringLiteral("^([0-9]{1,2})[/.\\-]([0-9]{2,4})$"));
    const QRegularExpressionMatch match = shape.match(typed.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int month = match.captured(1).toInt();
    int year = match.captured(2).toInt();
    if (month < 1 || month > 12)
        return std::nullopt;
    // The test is on the number, not on its length, so "026" also becomes 2026. A three-digit year
    // such as "202" stays as it is and fails the range below.
    if (year < 100)
        year += 2000;
    if (year < 2000 || year > 2199)
        return std::nullopt;
    return QDate(year, month, 1);
}

std::optional<QDate> parseExpiry(const QString& text) {
    return readExpiry(text).month;
}

QString expiryText(const QDate& month) {
    if (!month.isValid())
        return {};
    // The month is padded to two digits so that the text splits correctly when readExpiry reads it
    // back.
    return QStringLiteral("%1/%2").arg(month.month(), 2, 10, QLatin1Char('0')).arg(month.year());
}

TextEditValue formatExpiryTyping(const TextEditValue&, const TextEditValue& newValue) {
    // A single month digit closed by "/" is that month ("3/" is March): it
    // takes its leading zero, so that the year typed next stays the year.
    static const QRegularExpression singleMonth(QStringLiteral("^\\s*([0-9])\\s*/(.*)$"));
    const QRegularExpressionMatch single = singleMonth.match(newValue.text);
    QString digits = single.hasMatch() ? QLatin1Char('0') + single.captured(1) +
                                             purchaseFieldTextDigitsOf(single.captured(2))
                                       : purchaseFieldTextDigitsOf(newValue.text);
    // Two month digits and four year digits are the most the box holds; later ones are dropped.
    digits = digits.left(6);
    // A plain "03" gets no slash, so deleting the "/" of "03/" is not undone at once. Only a slash
    // typed after a single digit puts one in at two digits.
    if (digits.size() > 2 || (single.hasMatch() && digits.size() == 2))
        digits.insert(2, QLatin1Char('/'));
    const int caret = int(digits.size());
    return TextEditValue::collapsed(digits, caret);
}

std::optional<QDate> parseDocDate(const QString& typed) {
    const QStringList parts = typed.trimmed().split(QRegularExpression(QStringLiteral("[/.\\-]")));
    // Empty pieces survive the split, so "5//2025" has three parts and fails at the number
    // conversion instead.
    if (parts.size() != 3)
        return std::nullopt;
    int values[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const int day = values[0];
    const int month = values[1];
    const int year = values[2];
    // The year is not expanded: "05/03/25" means year 25 and is refused.
    if (year < 2000 || year > 2100 || month < 1 || month > 12)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid() || date.day() != day || date.month() != month)
        return std::nullopt;
    return date;
}

QString docDateText(const QDate& day) {
    if (!day.isValid())
        return {};
    return QStringLiteral("%1/%2/%3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year());
}

QString savedWhen(const QDateTime& time, const QDateTime& now) {
    // Calendar days are compared, not elapsed hours: saved at 23:50 and read at 00:10 counts as
    // yesterday. A time on a later date than now gives a negative count and falls through to the
    // full date.
    const qint64 days = time.date().daysTo(now.date());
    const QString clock = isolate(QStringLiteral("%1:%2")
                                      .arg(time.time().hour(), 2, 10, QLatin1Char('0'))
                                      .arg(time.time().minute(), 2, 10, QLatin1Char('0')));
    if (days == 0)
        return QStringLiteral("اليوم ") + clock;
    if (days == 1)
        return QStringLiteral("أمس ") + clock;
    return isolate(QStringLiteral("%1-%2-%3")
                       .arg(time.date().year())
                       .arg(time.date().month(), 2, 10, QLatin1Char('0'))
                       .arg(time.date().day(), 2, 10, QLatin1Char('0')));
}

}  // namespace velora::purchase_field_text
