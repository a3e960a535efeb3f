#pragma once

#include <QString>

#include <cstdint>

namespace velora {

// The forms of a counted Arabic noun.
struct CountedWord {
    QString one;     // the count of one, whole: "صنف واحد", "يوم واحد"
    QString two;     // the dual, without the figure: "صنفان", "يومين"
    QString few;     // after 3 to 10: "أصناف", "أيام"
    QString many;    // after 11 to 99: "صنفاً", "يوماً"
    QString single;  // after 100, 101, 102, 200, ...: "صنف", "يوم"
};

// A count with its noun agreeing with it, by the figure's last two digits:
// "صنف واحد", "صنفان", "7 أيام", "11 يوماً", "100 يوم", "103 أيام". Zero and
// negative counts take the plural ("0 أصناف").
QString countedAr(std::int64_t n, const CountedWord& word);

// Days after a preposition ("بعد", "قبل", "خلال"): "يوم واحد", "يومين",
// "7 أيام", "30 يوماً", "100 يوم".
QString daysAr(std::int64_t n);

}  // namespace velora
