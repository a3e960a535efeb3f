/*
 * Builds initials from the start of a name's words. initialsOf splits the name at whitespace and
 * asks firstLetter for each word's letter until it has two. firstLetter works on code points
 * sorted by two range tables: marks that stay with the letter before them, and the wider set that
 * is passed over in front of it.
 */
#include "domain/common/initials.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <string>

namespace velora {

namespace {
// Both ends of a range are inclusive, so a single code point is written as a pair of equal values.
bool inAny(char32_t c, std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
    for (const auto& [low, high] : ranges) {
        if (c >= low && c <= high) {
            return true;
        }
    }
    return false;
}

// Combining marks that belong to the letter before them.
bool isOwnMark(char32_t c) {
    return inAny(c, {{0x0300, 0x036F},
                     {0x0610, 0x061A},
                     {0x064B, 0x065F},
                     {0x0670, 0x0670},
                     {0x06D6, 0x06ED},
                     {0xFE00, 0xFE0F}});
}

// What can stand before the first letter without being one.
bool isSkipped(char32_t c) {
    return isOwnMark(c) || inAny(c, {{0x0000, 0x0020},
                                     {0x007F, 0x00A0},
                                     {0x2000, 0x200A},
                                     {0x200B, 0x200F},
                                     {0x202A, 0x202E},
                                     {0x2060, 0x2064},
                                     {0x2066, 0x2069},
                                     {0x061C, 0x061C},
                                     {0x0640, 0x0640},
                                     {0xFEFF, 0xFEFF}});
}
}  // namespace

QString firstLetter(const QString& word) {
    // Code points instead of UTF-16 units keep a character outside the basic plane whole.
    const QList<uint> points = word.toUcs4();
    qsizetype i = 0;
    while (i < points.size() && isSkipped(points[i])) {
        ++i;
    }
    if (i == points.size()) {
        return QString();
    }
    // The letter takes the marks that directly follow it; the first other code point ends it.
    qsizetype end = i + 1;
    while (end < points.size() && isOwnMark(points[end])) {
        ++end;
    }
    std::u32string letter;
    for (qsizetype k = i; k < end; ++k) {
        letter.push_back(static_cast<char32_t>(points[k]));
    }
    return QString::fromStdU32String(letter);
}

QString initialsOf(const QString& name) {
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return QString();
    }
    QString initials;
    int taken = 0;
    // A word of skipped characters alone, such as a lone tatweel, gives no letter and does not use
    // up one of the two places.
    for (const QString& word : trimmed.split(whitespace)) {
        const QString letter = firstLetter(word);
        if (!letter.isEmpty()) {
            initials += letter;
            // Letters are counted separately because the length of initials also includes their
            // marks.
            if (++taken == 2) {
                break;
            }
        }
    }
    return initials;
}

}  // namespace velora
