#pragma once

#include <QString>

namespace velora::text_classes {

// The white space of catalogue texts, spelled out (Unicode's White_Space set
// and the byte-order mark) so that what a pattern matches never depends on the
// regular-expression engine's notion of \s.
inline const QString& space() {
    static const QString s = QStringLiteral(
        "\\x{0009}-\\x{000D}\\x{0020}\\x{0085}\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}"
        "\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
    return s;
}

// True for the characters of space().
inline bool isSpace(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F ||
           u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

// The text without leading and trailing space().
inline QString trimmed(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace velora::text_classes
