/*
 * Works out the numbers and texts that the charts draw, with no painting and no state kept between
 * calls. Amounts pass through compactIqd, which also writes the trend's grid labels from the scale
 * that trendScale finds. The other functions fit bars to a width, shorten labels and turn values
 * into shares of a total. Empty lists and totals of zero have results of their own, so no division
 * by zero is reached.
 */
#include "kit/chart/chart_math.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace velora::chart {

namespace {

// Rounds halves away from zero (std::round does).
double roundAway(double v) {
    return std::round(v);
}

QString wholeText(double v) {
    const double r = roundAway(v);
    if (r == 0) {
        return QStringLiteral("0");
    }
    return QString::number(static_cast<long long>(r));
}

}  // namespace

QString compactIqd(double value) {
    const double magnitude = std::fabs(value);
    if (magnitude >= 1'000'000) {
        // One decimal, halves away from zero: work in tenths of a million.
        const double tenths = roundAway(value / 100'000.0);
        // The sign is split off and the digits come from the absolute value: -1,250,000 gives
        // -12.5, rounded to -13, hence "-", 1 and 3, or "-1.3M".
        const long long t = static_cast<long long>(tenths);
        const long long whole = std::llabs(t) / 10;
        const long long decimal = std::llabs(t) % 10;
        return QStringLiteral("%1%2.%3M")
            .arg(t < 0 ? QStringLiteral("-") : QString())
            .arg(whole)
            .arg(decimal);
    }
    if (magnitude >= 1'000) {
        return wholeText(value / 1'000.0) + QLatin1Char('k');
    }
    return wholeText(value);
}

GroupedBarFit fitGroupedBars(qreal width, int buckets, qreal minGroupWidth, qreal barWidth) {
    GroupedBarFit fit;
    if (buckets <= 0) {
        return fit;
    }
    // For a width of 400, 7 buckets and a minimum of 40: 400 - 36 - 60 = 304 is more than 280, so
    // the groups stretch to about 43.4. At a width of 300 only 204 is left, so the strip scrolls
    // at 280 + 60 = 340.
    const qreal avail = width - kBarInsetLeft - kBarInsetRight - kBarGroupGap * (buckets - 1);
    if (avail > buckets * minGroupWidth) {
        fit.scrolls = false;
        fit.groupWidth = avail / buckets;
        // The inner max keeps the upper bound from falling below 2, as std::clamp requires ordered
        // bounds.
        fit.barWidth = std::clamp(0.3 * fit.groupWidth, qreal(2), std::max(qreal(2), barWidth));
        fit.stripWidth = avail + kBarGroupGap * (buckets - 1);
    } else {
        fit.scrolls = true;
        fit.groupWidth = minGroupWidth;
        fit.barWidth = barWidth;
        fit.stripWidth = buckets * minGroupWidth + kBarGroupGap * (buckets - 1);
    }
    return fit;
}

qreal barHeight(std::int64_t value, std::int64_t max, qreal height) {
    if (value <= 0) {
        return 3;
    }
    // A max below 1 counts as 1, which avoids dividing by zero. The height must be at least 3 for
    // the clamp's bounds to be in order. A value of 50 against 200 in a height of 100 gives 25.
    const double m = static_cast<double>(std::max<std::int64_t>(max, 1));
    return std::clamp(static_cast<qreal>(static_cast<double>(value) / m * height), qreal(3),
                      height);
}

// A height of 120 gives 178, or 194 with sublabels.
qreal groupedBarChartHeight(qreal height, bool hasSublabels) {
    return height + 20 + 8 + 16 + (hasSublabels ? 16 : 0) + 14;
}

TrendScale trendScale(const QList<std::int64_t>& values) {
    TrendScale s;
    if (values.isEmpty()) {
        return s;
    }
    const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
    // Values of -50 and 200 give -50 to 200; all zeros give 0 to 1, so the span is never zero.
    s.hi = std::max<double>(static_cast<double>(*mx), 1);
    s.lo = std::min<double>(static_cast<double>(*mn), 0);
    return s;
}

QStringList trendGridLabels(const TrendScale& scale) {
    QStringList out;
    for (const double fraction : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        // A scale of -50 to 200 gives "-50", "13", "75", "138" and "200".
        out << compactIqd(scale.lo + fraction * scale.span());
    }
    return out;
}

int trendLabelStep(int points) {
    if (points <= 0) {
        return 1;
    }
    // Adding 6 before the integer division rounds up: 7 points give 1, 8 give 2 and 30 give 5.
    const int step = (points + 6) / 7;
    return std::clamp(step, 1, points);
}

QString trendShortLabel(const QString& date) {
    const QStringList parts = date.split(QLatin1Char('-'));
    if (parts.size() < 3) {
        return date;
    }
    // The number conversion drops leading zeros; a part that is not a number stays as written.
    const auto plain = [](const QString& part) {
        bool ok = false;
        const int n = part.toInt(&ok);
        return ok ? QString::number(n) : part;
    };
    return plain(parts[2]) + QLatin1Char('/') + plain(parts[1]);
}

std::optional<int> countForShare(const QList<ParetoValue>& items, std::int64_t total) {
    if (total < 1) {
        return std::nullopt;
    }
    double sum = 0;
    for (int i = 0; i < items.size(); ++i) {
        // Counts in the order given, so the largest items should come first. With a total of 100,
        // values of 50, 20 and 15 reach 50, 70 and 85 percent, which gives 3.
        sum += static_cast<double>(items[i].value);
        if (sum / static_cast<double>(total) * 100.0 >= 80.0) {
            return i + 1;
        }
    }
    return std::nullopt;
}

QList<double> cumulativeShares(const QList<ParetoValue>& items, std::int64_t total) {
    QList<double> out;
    double sum = 0;
    for (const auto& item : items) {
        sum += static_cast<double>(item.value);
        const double share = total > 0 ? sum / static_cast<double>(total) * 100.0 : 0.0;
        // The total comes from the caller and need not match the sum of the items, hence the
        // clamp.
        out << std::clamp(share, 0.0, 100.0);
    }
    return out;
}

QString paretoName(const QString& label) {
    if (label.size() <= 13) {
        return label;
    }
    // The cut at 12 units, moved back to the last boundary between
    // characters at or before it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, label);
    // If a surrogate pair fills units 11 and 12, position 12 falls inside it and the cut moves
    // back to 11.
    finder.setPosition(12);
    if (!finder.isAtBoundary()) {
        finder.toPreviousBoundary();
    }
    const qsizetype cut = std::max<qsizetype>(0, finder.position());
    return label.left(cut) + QStringLiteral("…");
}

std::int64_t splitTotal(const QList<SplitSegmentValue>& segments) {
    std::int64_t total = 0;
    for (const auto& s : segments) {
        if (s.value > 0) {
            total += s.value;
        }
    }
    return total;
}

QList<SplitPart> splitParts(const QList<SplitSegmentValue>& segments, int decimals) {
    QList<SplitPart> parts;
    const std::int64_t total = splitTotal(segments);
    if (total <= 0) {
        return parts;
    }
    for (int i = 0; i < segments.size(); ++i) {
        const auto& s = segments[i];
        if (s.value <= 0) {
            continue;
        }
        SplitPart part;
        // The place in the input list, which differs from the place in the result once a segment
        // has been skipped.
        part.index = i;
        const double ratio = static_cast<double>(s.value) / static_cast<double>(total);
        // Each weight is rounded by itself, so they need not add up to 1000: three equal values
        // give 333 each. A very small share can round to 0.
        part.weight = static_cast<int>(roundAway(ratio * 1000.0));
        part.share = ratio * 100.0;
        part.text = QString::number(part.share, 'f', std::max(0, decimals)) + QLatin1Char('%');
        // Compared at the precision shown, so that a share of exactly the
        // threshold is labelled despite binary fractions.
        part.labelled = part.share + 1e-9 >= s.minLabelShare;
        parts << part;
    }
    return parts;
}

}  // namespace velora::chart
