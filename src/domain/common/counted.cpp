/*
 * Chooses the Arabic noun form for a count: one and two return a whole phrase without a figure,
 * other counts the figure plus a form.
 */
#include "domain/common/counted.h"

namespace velora {

QString countedAr(std::int64_t n, const CountedWord& word) {
    if (n == 1) {
        return word.one;
    }
    if (n == 2) {
        return word.two;
    }
    const QString figure = QString::number(n) + QLatin1Char(' ');
    if (n <= 10) {
        return figure + word.few;
    }
    // 111 leaves 11 and takes many, 103 leaves 3 and takes few, 102 leaves 2 and reaches the last
    // line.
    const std::int64_t last = n % 100;
    if (last >= 11) {
        return figure + word.many;
    }
    if (last >= 3) {
        return figure + word.few;
    }
    // A word without a single form falls back to many.
    return figure + (word.single.isEmpty() ? word.many : word.single);
}

QString daysAr(std::int64_t n) {
    static const CountedWord days{QStringLiteral("يوم واحد"), QStringLiteral("يومين"),
                                  QStringLiteral("أيام"), QStringLiteral("يوماً"),
                                  QStringLiteral("يوم")};
    return countedAr(n, days);
}

}  // namespace velora
