/*
 * Checks the rounding under the report figures: integer division, margins with one decimal and
 * their texts, and pieces turned into strips. Tables hold inputs with expected results, and a loop
 * runs them. The value from marginOf goes straight into marginLabel, so a wrong margin can fail
 * both checks.
 */
#include "domain/reports/report_math.h"
#include "domain/common/round_div.h"

#include <gtest/gtest.h>

#include <limits>

namespace velora {
namespace {

TEST(RoundDiv, HalvesGoAwayFromZeroAndNothingDividesByZero) {
    struct Case {
        std::int64_t a, b, q;
    };
    // Halves move away from zero on both sides: 7 / 2 is 3.5 and gives 4, 7 / -2 gives -4. A zero
    // divisor gives 0.
    const Case cases[] = {
        {7, 2, 4},
        {-7, 2, -4},
        {7, -2, -4},
        {-7, -2, 4},
        {1, 3, 0},
        {2, 3, 1},
        {-2, 3, -1},
        {5, 0, 0},
        {0, 7, 0},
        {1000, 16, 63},
        {-1000, 16, -63},
        {45000, 3, 15000},
        // The doubled remainder must not wrap near the 64-bit ends.
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max() - 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundDiv(c.a, c.b), c.q) << c.a << " / " << c.b;
}

TEST(ReportMath, MarginsAndTheirTexts) {
    struct Case {
        std::int64_t part, whole;
        std::optional<double> margin;
        const char* label;
    };
    // One decimal, halves away from zero: 1 / 16 is 6.25 % and gives 6.3. A zero whole has no
    // margin and reads as a dash, while a zero part is a real 0.0.
    const Case cases[] = {
        {1, 3, 33.3, "33.3%"},    {1, 6, 16.7, "16.7%"},     {1, 16, 6.3, "6.3%"},
        {-1, 16, -6.3, "-6.3%"},  {5, 0, std::nullopt, "—"}, {1, 4, 25.0, "25.0%"},
        {-9, 200, -4.5, "-4.5%"}, {0, 9, 0.0, "0.0%"},       {3, 1, 300.0, "300.0%"},
    };
    for (const Case& c : cases) {
        const auto margin = reports::marginOf(c.part, c.whole);
        EXPECT_EQ(margin, c.margin) << c.part << " / " << c.whole;
        EXPECT_EQ(reports::marginLabel(margin), QString::fromUtf8(c.label));
    }
    EXPECT_EQ(reports::percentNumberText(12.3), "12.3");
    EXPECT_EQ(reports::percentNumberText(-0.4), "-0.4");
}

// The two roundings of pieces to strips: the profit reports truncate toward
// zero, the stock movement report goes away from zero for negatives too.
TEST(ReportMath, PiecesToStrips) {
    struct Case {
        std::int64_t pieces, perStrip, truncated, nearest;
    };
    // The truncated figures match adding half a strip before dividing: -25 at 10 is (-25 + 5) / 10
    // = -2, where the nearest is -3. With 0 per strip the pieces come back unchanged.
    const Case cases[] = {
        {25, 10, 3, 3}, {24, 10, 2, 2},    {-7, 10, 0, -1}, {-25, 10, -2, -3}, {-4, 10, 0, 0},
        {30, 12, 3, 3}, {-30, 12, -2, -3}, {29, 12, 2, 2},  {-5, 12, 0, 0},    {-6, 12, 0, -1},
        {7, 1, 7, 7},   {-7, 1, -7, -7},   {7, 0, 7, 7},    {5, 3, 2, 2},      {4, 3, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reports::stripsTruncated(c.pieces, c.perStrip), c.truncated)
            << c.pieces << " at " << c.perStrip;
        EXPECT_EQ(reports::stripsNearest(c.pieces, c.perStrip), c.nearest)
            << c.pieces << " at " << c.perStrip;
    }
}

}  // namespace
}  // namespace velora
