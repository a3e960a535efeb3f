#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The arithmetic of the kit's charts, apart from their painting, so that every
// rule is testable without pixels. Lengths are logical pixels.
namespace velora::chart {

// The compact amount of the charts' axes: "2.4M", "1k", "-250". The suffix is
// chosen from the value before rounding (999.5 gives "1000", 999,500 gives
// "1000k"); halves round away from zero.
QString compactIqd(double value);

// --- Grouped bars -----------------------------------------------------------

// How the groups of a grouped bar chart fill a given width.
struct GroupedBarFit {
    bool scrolls = false;
    qreal groupWidth = 0;
    qreal barWidth = 0;
    // The strip's own width (inside the insets).
    qreal stripWidth = 0;
};

inline constexpr qreal kBarInsetLeft = 18;
inline constexpr qreal kBarInsetTop = 20;
inline constexpr qreal kBarInsetRight = 18;
inline constexpr qreal kBarInsetBottom = 14;
inline constexpr qreal kBarGroupGap = 10;
inline constexpr qreal kBarGap = 3;

// Stretches the groups over `width` when they fit wider than their minimum
// (strictly), else keeps them at the minimum and the strip scrolls.
GroupedBarFit fitGroupedBars(qreal width, int buckets, qreal minGroupWidth, qreal barWidth);
// The height of the bar for `value` against the largest value `max` (at
// least 1): never below a 3-pixel stub, never above `height`.
qreal barHeight(std::int64_t value, std::int64_t max, qreal height);
// The chart's own height for a bar area of `height`.
qreal groupedBarChartHeight(qreal height, bool hasSublabels);

// --- Trend ------------------------------------------------------------------

// The value scale of a trend: always includes zero, span at least 1.
struct TrendScale {
    double lo = 0;
    double hi = 1;
    double span() const { return hi - lo; }
};
TrendScale trendScale(const QList<std::int64_t>& values);
// The grid labels bottom to top (fractions 0, 0.25, 0.5, 0.75, 1).
QStringList trendGridLabels(const TrendScale& scale);
// Every how many points a date label stands: ceil(n / 7) within [1, n].
int trendLabelStep(int points);
// "2025-03-05" gives "5/3"; a text without three parts stays as it is.
QString trendShortLabel(const QString& date);

// --- Pareto -----------------------------------------------------------------

struct ParetoValue {
    QString label;
    std::int64_t value = 0;
};
// How many leading items together reach 80 % of `total`; none when the total
// is below 1 or the list ends first.
std::optional<int> countForShare(const QList<ParetoValue>& items, std::int64_t total);
// The running share of `total` in percent after each item, held to [0, 100].
QList<double> cumulativeShares(const QList<ParetoValue>& items, std::int64_t total);
// A bar's name: whole up to 13 UTF-16 units; longer names keep their first
// 12 units and "…", the cut moved back so that no character (surrogate pair,
// combining mark) is split.
QString paretoName(const QString& label);

// --- Split bar --------------------------------------------------------------

struct SplitSegmentValue {
    std::int64_t value = 0;
    qreal minLabelShare = 0;
};
struct SplitPart {
    int index = 0;     // of the segment it draws
    int weight = 0;    // share of the width in thousandths
    double share = 0;  // percent
    QString text;      // "75%", "99.0%"
    bool labelled = false;
};
// The total of the positive values.
std::int64_t splitTotal(const QList<SplitSegmentValue>& segments);
// The parts of the row: segments with a value above 0, weighted to a tenth of
// a percent; empty when the total is not above 0.
QList<SplitPart> splitParts(const QList<SplitSegmentValue>& segments, int decimals);

}  // namespace velora::chart
