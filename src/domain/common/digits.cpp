/*
 * Converts typed digits and parses whole numbers from them: tryParseDigits first passes its text
 * through westernDigits, so its own checks need to know ASCII digits only.
 */
#include "domain/common/digits.h"

namespace velora {

namespace {
// The Western digit a character stands for, or 0 when it is not an Arabic one.
char16_t westernOf(char16_t c) {
    if (c >= 0x0660 && c <= 0x0669) {
        return static_cast<char16_t>(u'0' + (c - 0x0660));
    }
    if (c >= 0x06F0 && c <= 0x06F9) {
        return static_cast<char16_t>(u'0' + (c - 0x06F0));
    }
    // 0 can mark "no match" because the digits returned above start at u'0', which is 0x30.
    return 0;
}
}  // namespace

QString westernDigits(const QString& text) {
    // Finding the first digit before copying lets a text without any come back untouched.
    qsizetype first = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (westernOf(text[i].unicode()) != 0) {
            first = i;
            break;
        }
    }
    if (first < 0) {
        return text;
    }
    QString out = text;
    for (qsizetype i = first; i < out.size(); ++i) {
        if (const char16_t w = westernOf(out[i].unicode())) {
            out[i] = QChar(w);
        }
    }
    return out;
}

std::optional<std::int64_t> tryParseDigits(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    QString s = westernDigits(*text);
    s.remove(QLatin1Char(','));
    s.remove(QChar(0x066C));
    // Trimming comes after the separators are removed, so blanks next to a leading or trailing one
    // go too.
    s = s.trimmed();
    if (s.isEmpty()) {
        return std::nullopt;
    }
    // Only an optional sign and ASCII digits: no hexadecimal, no inner blanks.
    qsizetype start = (s[0] == QLatin1Char('+') || s[0] == QLatin1Char('-')) ? 1 : 0;
    if (start == s.size()) {
        return std::nullopt;
    }
    for (qsizetype i = start; i < s.size(); ++i) {
        if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    // Overflow shows up only here: 9223372036854775808 passes the digit check but leaves ok false.
    const qlonglong value = s.toLongLong(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

}  // namespace velora
