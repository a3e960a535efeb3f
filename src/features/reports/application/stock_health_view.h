#pragma once

#include "domain/navigation/destination.h"
#include "domain/reports/stock_health.h"
#include "kit/theme/tone.h"

#include <QList>
#include <QString>

#include <optional>

namespace velora {

class ProviderContainer;

// How healthy a score reads: good from 80, attention from 60, weak below.
enum class HealthBand { good, attention, weak };

// One part of the score as the health sheet lists it.
struct HealthSheetLine {
    StockHealthPart part = StockHealthPart::availability;
    QString title;
    QString detail;
    QString points;  // "18/25", figures left to right
    Tone pointsTone = Tone::ok;
    QString lost;         // "−7", or "كاملة" below half a point
    double fraction = 1;  // points over maximum, clamped 0..1
    Tone barTone = Tone::ok;
    // The repair: its label and "+7"; none below half a point.
    std::optional<QString> fixLabel;
    QString fixGain;

    friend bool operator==(const HealthSheetLine&, const HealthSheetLine&) = default;
};

// The five bars of the full card, in part order.
struct HealthBar {
    QString title;
    double fraction = 1;
    Tone tone = Tone::ok;

    friend bool operator==(const HealthBar&, const HealthBar&) = default;
};

namespace stock_health_view {

// The band of a score (or of a part's points as a percentage of its maximum).
HealthBand bandOf(double score);
// "جيدة", "تحتاج انتباهاً", "ضعيفة".
QString bandLabel(HealthBand band);
// The band's tone: ok, warn, danger.
Tone bandTone(HealthBand band);
// A part's points over its maximum, 1 when the maximum is 0 (not clamped).
double fractionOf(const StockHealthLine& line);

// The card's line under its title: "المخزن في أفضل حال", or "أصلح " + the top
// fix's title + " لتكسب حتى " + its loss rounded + " نقطة".
QString cardLine(const StockHealthScore& score);
// The sheet's line under the band: "كل الأجزاء كاملة", or "أكبر مكسب في " + title.
QString sheetHeadline(const StockHealthScore& score);
QList<HealthBar> bars(const StockHealthScore& score);
// The five lines, greatest loss first; ties keep part order.
QList<HealthSheetLine> sheetLines(const StockHealthScore& score);
// Where a part is repaired; none for idle stock, listed on the stock value page.
std::optional<Destination> fixDestination(StockHealthPart part);

// The launcher card's tap: asks the stock value page to open the sheet, then
// goes there.
void askForStockHealth(ProviderContainer& container);
// After a fix button closed the sheet: goes where the part is repaired (idle
// stock stays on the stock value page).
void goRepair(ProviderContainer& container, StockHealthPart part);

}  // namespace stock_health_view

}  // namespace velora
