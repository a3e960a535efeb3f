// The health card's and sheet's texts from a score: the bands at their
// edges, a part that lost less than half a point, every part full, the
// sheet's order, and where each repair leads.

#include "features/reports/application/stock_health_view.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Five parts of 20 points each, losing what is given.
StockHealthScore healthLosing(std::array<double, 5> lost, int maxOfLast = 20) {
    // A line's index doubles as its part number, so the titles must stay in the order of
    // StockHealthPart: index 2 gives idle the title الركود, which the card text is expected to
    // name.
    StockHealthScore s;
    const char* titles[] = {"التوفر", "الصلاحية", "الركود", "الجرد", "البيانات"};
    for (int i = 0; i < 5; ++i) {
        StockHealthLine& l = s.lines[i];
        l.part = static_cast<StockHealthPart>(i);
        l.title = QString::fromUtf8(titles[i]);
        // Only the last part, data, takes its maximum from the argument. With 0 it carries no
        // weight, and losing 0 it holds 0 of 0 points.
        l.maxPoints = i == 4 ? maxOfLast : 20;
        l.points = l.maxPoints - lost[i];
        l.detail = QStringLiteral("تفصيل");
        l.actionLabel = QStringLiteral("أصلح");
    }
    return s;
}

TEST(StockHealthViewTest, BandsAtTheirEdges) {
    using stock_health_view::bandOf;
    // The cases sit on both sides of each edge, 80 against 79 and 60 against 59, with 100 and 0 as
    // the ends of the scale.
    const struct {
        double score;
        HealthBand band;
        const char* label;
        Tone tone;
    } cases[] = {{100, HealthBand::good, "جيدة", Tone::ok},
                 {80, HealthBand::good, "جيدة", Tone::ok},
                 {79, HealthBand::attention, "تحتاج انتباهاً", Tone::warn},
                 {60, HealthBand::attention, "تحتاج انتباهاً", Tone::warn},
                 {59, HealthBand::weak, "ضعيفة", Tone::danger},
                 {0, HealthBand::weak, "ضعيفة", Tone::danger}};
    for (const auto& c : cases) {
        EXPECT_EQ(bandOf(c.score), c.band) << c.score;
        // Label and tone are asked for the expected band, not for bandOf's answer, so a wrong edge
        // fails one check and not three.
        EXPECT_EQ(stock_health_view::bandLabel(c.band), QString::fromUtf8(c.label));
        EXPECT_EQ(stock_health_view::bandTone(c.band), c.tone);
    }
}

TEST(StockHealthViewTest, CardAndSheetTexts) {
    // Idle stock lost 6.6, the count 6.6 as well (a tie keeps part order),
    // expiry 0.4: too little to name or repair.
    const StockHealthScore score = healthLosing({0, 0.4, 6.6, 6.6, 2.5});
    // Both the card and the headline name the part with the largest loss. The gain is that loss
    // rounded, 6.6 to 7.
    EXPECT_EQ(stock_health_view::cardLine(score), QStringLiteral("أصلح الركود لتكسب حتى 7 نقطة"));
    EXPECT_EQ(stock_health_view::sheetHeadline(score), QStringLiteral("أكبر مكسب في الركود"));

    // The order goes by the exact loss, 6.6, 6.6, 2.5, 0.4, 0. Expiry therefore stands before
    // availability although both read as full; on rounded losses the two would tie and part order
    // would put availability first.
    const QList<HealthSheetLine> lines = stock_health_view::sheetLines(score);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0].part, StockHealthPart::idle);
    EXPECT_EQ(lines[1].part, StockHealthPart::count);
    EXPECT_EQ(lines[2].part, StockHealthPart::data);
    EXPECT_EQ(lines[3].part, StockHealthPart::expiry);
    EXPECT_EQ(lines[4].part, StockHealthPart::availability);

    EXPECT_EQ(lines[0].points, QStringLiteral("13/20"));  // 13.4 rounded
    EXPECT_EQ(lines[0].lost, QStringLiteral("\u22127"));
    EXPECT_EQ(lines[0].fixGain, QStringLiteral("+7"));
    EXPECT_TRUE(lines[0].fixLabel);
    EXPECT_EQ(lines[0].pointsTone, Tone::warn);           // 67 %
    EXPECT_EQ(lines[2].lost, QStringLiteral("\u22123"));  // 2.5 away from zero
    // A loss of 0.4 rounds to 0, so the line reads as full and offers no repair.
    EXPECT_EQ(lines[3].lost, QStringLiteral("كاملة"));
    EXPECT_FALSE(lines[3].fixLabel);
    EXPECT_EQ(lines[3].points, QStringLiteral("20/20"));  // 19.6 rounded
    EXPECT_EQ(lines[3].pointsTone, Tone::ok);

    // A part without weight reads full.
    const StockHealthScore full = healthLosing({0, 0.4, 0, 0.2, 0}, 0);
    // Expiry still lacks 0.4 and the count 0.2, yet neither rounds to a point, so no part is
    // named.
    EXPECT_EQ(stock_health_view::cardLine(full), QStringLiteral("المخزن في أفضل حال"));
    EXPECT_EQ(stock_health_view::sheetHeadline(full), QStringLiteral("كل الأجزاء كاملة"));
    for (const HealthSheetLine& l : stock_health_view::sheetLines(full)) {
        EXPECT_EQ(l.lost, QStringLiteral("كاملة"));
        EXPECT_FALSE(l.fixLabel);
    }
    const QList<HealthBar> bars = stock_health_view::bars(full);
    ASSERT_EQ(bars.size(), 5);
    // Data has 0 of 0 points here. A plain division would give no number, so a part without weight
    // has to come out as a full bar.
    EXPECT_DOUBLE_EQ(bars[4].fraction, 1.0);
    // Bars stay in part order, unlike the sheet's lines, and use the exact 19.6 points, not the
    // rounded 20.
    EXPECT_DOUBLE_EQ(bars[1].fraction, 19.6 / 20);
    EXPECT_EQ(bars[2].title, QStringLiteral("الركود"));
}

TEST(StockHealthViewTest, WhereEachRepairLeads) {
    using stock_health_view::fixDestination;
    EXPECT_EQ(fixDestination(StockHealthPart::availability), Destination::shortage);
    EXPECT_EQ(fixDestination(StockHealthPart::expiry), Destination::expiry);
    EXPECT_EQ(fixDestination(StockHealthPart::count), Destination::stocktake);
    EXPECT_EQ(fixDestination(StockHealthPart::data), Destination::materials);
    // Idle stock has no destination of its own, so callers must handle the empty case, as the
    // page's key test does with value_or.
    EXPECT_EQ(fixDestination(StockHealthPart::idle), std::nullopt);
}

}  // namespace
}  // namespace velora
