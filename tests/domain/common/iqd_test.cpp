/*
 * Pins how whole money amounts are written, rounded to a step and split by weights. Writing is
 * checked under both settings of the process-wide grouping flag, while the variants that group
 * regardless are checked with the flag off. Rounding yields the difference to add, not the rounded
 * amount, and a split hands out whole units so that nothing is lost. The rounding and allocation
 * tests leave the flag alone and so need no fixture.
 */
#include "domain/common/iqd.h"

#include <gtest/gtest.h>

#include <limits>

namespace velora {
namespace {

// Restores the process-wide flag, so that no test leaks its setting.
class IqdTest : public ::testing::Test {
protected:
    void TearDown() override { Iqd::groupThousands = true; }
};

TEST_F(IqdTest, FormatsPlainAndGroupedByTheFlag) {
    struct Case {
        std::int64_t amount;
        const char* grouped;
        const char* plain;
    };
    // The sign must not count as a digit, or -999 would gain a comma. The minimum is listed
    // because its magnitude exceeds the largest signed 64-bit value, so code that simply negated
    // it would overflow.
    const Case cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1,000", "1000"},
        {-1500, "-1,500", "-1500"},
        {-999, "-999", "-999"},
        {1234567, "1,234,567", "1234567"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807",
         "9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808",
         "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        Iqd::groupThousands = true;
        EXPECT_EQ(Iqd::format(c.amount), QString::fromLatin1(c.grouped));
        Iqd::groupThousands = false;
        EXPECT_EQ(Iqd::format(c.amount), QString::fromLatin1(c.plain));
        // Checked while the flag is off, which proves that grouped() does not read it.
        EXPECT_EQ(Iqd::grouped(c.amount), QString::fromLatin1(c.grouped));
    }
}

TEST_F(IqdTest, SymbolFollowsAfterABlank) {
    EXPECT_EQ(Iqd::withSymbol(1234567), QStringLiteral("1,234,567 د.ع"));
    Iqd::groupThousands = false;
    EXPECT_EQ(Iqd::withSymbol(1234567), QStringLiteral("1234567 د.ع"));
    EXPECT_EQ(Iqd::withSymbolGrouped(1234567), QStringLiteral("1,234,567 د.ع"));
}

TEST(IqdRounding, RoundsToTheNearestStepWithTiesUp) {
    struct Case {
        std::int64_t amount;
        std::int64_t step;
        std::int64_t delta;
    };
    // For 1100 and step 250 the nearest multiple is 1000, hence -100; 1125 lies halfway and goes
    // to 1250, hence 125. Ties go towards positive infinity, so -125 goes to 0 and not to -250. A
    // step of 0, 1 or below leaves the amount alone. In the last case the remainder is 2^62, and
    // doubling it to compare with the step would overflow.
    const Case cases[] = {
        {1100, 250, -100},
        {1125, 250, 125},  // a tie rounds up
        {1130, 250, 120},
        {125, 250, 125},
        {124, 250, -124},
        {1000, 250, 0},
        {-120, 250, 120},   // to 0
        {-130, 250, -120},  // to -250
        {-125, 250, 125},
        {12100, 250, -100},
        {12125, 250, 125},
        {7, 0, 0},
        {7, 1, 0},
        {-7, 1, 0},
        {7, -250, 0},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), 0},
        {std::numeric_limits<std::int64_t>::max() / 2 + 1, std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::max() / 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Iqd::roundingDelta(c.amount, c.step), c.delta) << c.amount << " step " << c.step;
    }
}

TEST(IqdAllocate, SplitsByLargestRemainder) {
    struct Case {
        std::int64_t total;
        std::vector<std::int64_t> weights;
        std::vector<std::int64_t> shares;
    };
    // Each share starts as the floor of total × weight / sum, and the units left over go to the
    // largest remainders. For 7 over {2, 1} the floors are 4 and 2 with remainders 2 and 1, so the
    // spare unit makes it {5, 2}. Weights that sum to zero give zero shares, and the total is then
    // not handed out.
    const Case cases[] = {
        {100, {1, 1, 1}, {34, 33, 33}},
        {10, {3, 3, 4}, {3, 3, 4}},
        {7, {2, 1}, {5, 2}},
        {7, {0, 0}, {0, 0}},
        {7, {}, {}},
        {0, {5, 5}, {0, 0}},
        {5, {0, 3, 0}, {0, 5, 0}},
        {2, {1, 1, 1}, {1, 1, 0}},         // equal remainders: earlier first
        {10, {1, 2, 2, 1}, {2, 3, 3, 2}},  // remainders 4,2,2,4 (of 6): 1st and 4th get the units
        {1000, {333, 333, 334}, {333, 333, 334}},
        // total × weight beyond 64 bits still splits exactly
        {std::numeric_limits<std::int64_t>::max(),
         {1, 1},
         {std::numeric_limits<std::int64_t>::max() / 2 + 1,
          std::numeric_limits<std::int64_t>::max() / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        const auto shares = Iqd::allocate(c.total, c.weights);
        EXPECT_EQ(shares, c.shares);
    }
}

TEST(IqdAllocate, SharesAlwaysSumToANonNegativeTotal) {
    // Each set needs a positive sum, because all-zero weights yield zero shares and the sums below
    // would not match.
    const std::vector<std::vector<std::int64_t>> weightSets = {
        {1}, {1, 2, 3}, {7, 0, 13, 1}, {1000000, 1, 1}, {3, 3, 3, 3, 3, 3, 3}};
    for (std::int64_t total : {0, 1, 2, 99, 100, 101, 12345, 999999}) {
        for (const auto& weights : weightSets) {
            const auto shares = Iqd::allocate(total, weights);
            std::int64_t sum = 0;
            for (std::size_t i = 0; i < shares.size(); ++i) {
                sum += shares[i];
                EXPECT_GE(shares[i], 0);
            }
            EXPECT_EQ(sum, total) << total;
        }
    }
}

}  // namespace
}  // namespace velora
