/*
 * Turns a StockHealthScore into what the launcher card and the health sheet show, and leads from a
 * weak part to the page that repairs it. Colours follow one path throughout: a line's share of its
 * points becomes a percentage, the percentage a band and the band a tone. The last two functions
 * act on the container, changing the active destination.
 */
#include "features/reports/application/stock_health_view.h"

#include "core/providers/provider_container.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/reports/application/stock_health.h"

#include <algorithm>
#include <cmath>

namespace velora::stock_health_view {

namespace {

// Halves away from zero, as every figure of the score is shown.
long long healthWhole(double value) {
    return std::llround(value);
}

}  // namespace

// The limits belong to the higher band, and the unrounded score is compared: 80 is good, while
// 79.6 is attention although it rounds to 80.
HealthBand bandOf(double score) {
    if (score >= 80)
        return HealthBand::good;
    if (score >= 60)
        return HealthBand::attention;
    return HealthBand::weak;
}

QString bandLabel(HealthBand band) {
    switch (band) {
        case HealthBand::good:
            return QStringLiteral("جيدة");
        case HealthBand::attention:
            return QStringLiteral("تحتاج انتباهاً");
        case HealthBand::weak:
            break;
    }
    return QStringLiteral("ضعيفة");
}

Tone bandTone(HealthBand band) {
    switch (band) {
        case HealthBand::good:
            return Tone::ok;
        case HealthBand::attention:
            return Tone::warn;
        case HealthBand::weak:
            break;
    }
    return Tone::danger;
}

// A part with no points to win counts as complete, which also avoids dividing by zero. The result
// is not limited to 0 to 1, so callers clamp it before using it as a bar length.
double fractionOf(const StockHealthLine& line) {
    return line.maxPoints == 0 ? 1.0 : line.points / line.maxPoints;
}

QString cardLine(const StockHealthScore& score) {
    const auto fix = score.topFix();
    if (!fix)
        return QStringLiteral("المخزن في أفضل حال");
    return QStringLiteral("أصلح ") + fix->title + QStringLiteral(" لتكسب حتى ") +
           QString::number(healthWhole(fix->lost())) + QStringLiteral(" نقطة");
}

QString sheetHeadline(const StockHealthScore& score) {
    const auto fix = score.topFix();
    return fix ? QStringLiteral("أكبر مكسب في ") + fix->title : QStringLiteral("كل الأجزاء كاملة");
}

QList<HealthBar> bars(const StockHealthScore& score) {
    QList<HealthBar> out;
    for (const StockHealthLine& line : score.lines) {
        const double f = fractionOf(line);
        out.append({line.title, std::clamp(f, 0.0, 1.0), bandTone(bandOf(f * 100))});
    }
    return out;
}

QList<HealthSheetLine> sheetLines(const StockHealthScore& score) {
    QList<StockHealthLine> ordered(score.lines.begin(), score.lines.end());
    // Puts the greatest loss first. The stable sort keeps parts with equal losses in the score's
    // order, so the sheet does not shuffle them between updates. It works on a copy, as the score
    // is const.
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const StockHealthLine& a, const StockHealthLine& b) { return a.lost() > b.lost(); });
    QList<HealthSheetLine> out;
    for (const StockHealthLine& line : ordered) {
        const double f = fractionOf(line);
        const Tone tone = bandTone(bandOf(f * 100));
        HealthSheetLine s;
        s.part = line.part;
        s.title = line.title;
        s.detail = line.detail;
        s.points = QString::number(healthWhole(line.points)) + QLatin1Char('/') +
                   QString::number(line.maxPoints);
        s.pointsTone = tone;
        s.fraction = std::clamp(f, 0.0, 1.0);
        s.barTone = tone;
        // 0.5 is the smallest loss that rounds to 1, so "−0" cannot appear. A loss of 7.6 gives
        // "−8" and "+8", while 0.4 reads as complete and leaves the fix label and gain empty.
        if (line.lost() >= 0.5) {
            const QString lost = QString::number(healthWhole(line.lost()));
            s.lost = QStringLiteral("\u2212") + lost;
            s.fixLabel = line.actionLabel;
            s.fixGain = QLatin1Char('+') + lost;
        } else {
            s.lost = QStringLiteral("كاملة");
        }
        out.append(s);
    }
    return out;
}

// Idle stock has no page to go to, so it yields none and goRepair then leaves the destination as
// it is.
std::optional<Destination> fixDestination(StockHealthPart part) {
    switch (part) {
        case StockHealthPart::availability:
            return Destination::shortage;
        case StockHealthPart::expiry:
            return Destination::expiry;
        case StockHealthPart::count:
            return Destination::stocktake;
        case StockHealthPart::data:
            return Destination::materials;
        case StockHealthPart::idle:
            break;
    }
    return std::nullopt;
}

void askForStockHealth(ProviderContainer& container) {
    // The request is set before the page is selected, so a page created by the selection already
    // finds it.
    container.read(openStockHealthProvider).request();
    container.read(activeDestinationProvider).select(Destination::stockValue);
}

void goRepair(ProviderContainer& container, StockHealthPart part) {
    if (const auto destination = fixDestination(part))
        container.read(activeDestinationProvider).select(*destination);
}

}  // namespace velora::stock_health_view
