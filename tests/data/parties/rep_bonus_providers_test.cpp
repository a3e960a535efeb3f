// The bonus providers: the day every ageing uses and the worklist figures of
// the open commitments, following the commits.

#include "data/parties/rep_bonus_providers.h"
#include "support/provider_fixture.h"
#include "support/rows.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::insertRow;

// Seeds promises and their entries, then reads the worklist figures through the provider
// container. What is open follows from the sums: a promise leaves the list when its entries reach
// the promised amount, whether goods arrived or the rest was written off. The test commits, waits
// for the count to move and compares the full set of figures.
class RepBonusProvidersTest : public testing::ProviderFixture {
protected:
    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }
    // Builds the insert statement and does not run it, so several promises can go into one sql()
    // call. Without an expected date the column is NULL.
    static std::string promise(const char* id, const char* rep, const char* kind, int qty,
                               int amount, std::optional<std::string> expected) {
        return insertRow("rep_bonus_commitments", {{"id", id},
                                                   {"rep_id", rep},
                                                   {"kind", kind},
                                                   {"promised_qty", std::to_string(qty)},
                                                   {"promised_amount_iqd", std::to_string(amount)},
                                                   {"expected_by", expected},
                                                   {"promised_on", "2026-03-01"}});
    }
};

TEST_F(RepBonusProvidersTest, WorklistFiguresOfTheOpenCommitmentsToday) {
    // "late" is due the day before the 10 March that bonusTodayProvider gives and "soon" ten days
    // after it. "done" is long past its date, but 2 of 2 pieces have arrived, so it must not count
    // as overdue.
    sql({insertRow("pharmacies", {{"id", "ph"}, {"name", "P"}, {"day_start_time", "00:00"}}),
         promise("late", "r1", "goods", 10, 0, "2026-03-09"),
         promise("soon", "r1", "goods", 4, 0, "2026-03-20"),
         promise("cash", "r2", "cash", 0, 5000, std::nullopt),
         promise("done", "r3", "goods", 2, 0, "2026-03-01"),
         insertRow("rep_bonus_entries", {{"commitment_id", "done"},
                                         {"rep_id", "r3"},
                                         {"entry_type", "goods_in"},
                                         {"qty_delta", "2"}})});
    keep(bonusWorklistCountsProvider);
    settleUntil([&] { return m_container->read(bonusWorklistCountsProvider).all == 3; });
    EXPECT_EQ(m_container->read(bonusTodayProvider), QDate(2026, 3, 10));
    // The 14 is the goods still promised, 10 + 4, and 5000 is the cash. The 2 pieces of "done" are
    // not in it.
    EXPECT_EQ(m_container->read(bonusWorklistCountsProvider),
              (BonusWorklistCounts{3, 1, 1, 2, 1, 2, 14, 5000}));

    sql({insertRow("rep_bonus_entries", {{"commitment_id", "late"},
                                         {"rep_id", "r1"},
                                         {"entry_type", "write_off"},
                                         {"qty_delta", "10"}})});
    // The write-off covers the full 10 of "late", so 4 pieces remain and the cash is unchanged.
    // The wait is needed because the figures follow the commit on their own time.
    settleUntil([&] { return m_container->read(bonusWorklistCountsProvider).all == 2; });
    EXPECT_EQ(m_container->read(bonusWorklistCountsProvider),
              (BonusWorklistCounts{2, 0, 1, 1, 1, 2, 4, 5000}));
}

}  // namespace
}  // namespace velora
