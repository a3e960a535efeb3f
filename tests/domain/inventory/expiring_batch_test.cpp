/*
 * Checks how a batch near its expiry date is banded, labelled and made searchable. The band comes
 * from the days left and a horizon held by the batch, the label from a band and a horizon passed
 * in, and the search text from the batch's name, number and barcodes.
 */
#include "domain/inventory/expiring_batch.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

TEST(ExpiringBatchTest, BandsFollowTheDaysLeftAndTheHorizon) {
    struct Case {
        std::int64_t days;
        std::int64_t horizon;
        ExpiryBand band;
    };
    // Below 0 days is expired, 0 to 30 is soon, 31 up to and including the horizon is watch, and
    // anything later is ok. The 30 days are tested before the horizon, so 25 days under a horizon
    // of 20 is still soon.
    const Case cases[] = {
        {-1, 90, ExpiryBand::expired},
        {0, 90, ExpiryBand::soon},
        {30, 90, ExpiryBand::soon},
        {31, 90, ExpiryBand::watch},
        {90, 90, ExpiryBand::watch},
        {91, 90, ExpiryBand::ok},
        // A horizon within the fixed 30 days leaves no batch in `watch`.
        {25, 20, ExpiryBand::soon},
        {30, 20, ExpiryBand::soon},
        {31, 20, ExpiryBand::ok},
        {31, 30, ExpiryBand::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.days << " under " << c.horizon);
        ExpiringBatch batch;
        batch.daysLeft = c.days;
        batch.horizon = c.horizon;
        EXPECT_EQ(batch.band(), c.band);
    }
}

TEST(ExpiringBatchTest, TheWatchLabelNamesTheHorizon) {
    struct Case {
        ExpiryBand band;
        std::int64_t horizon;
        const char* label;
    };
    // A horizon that divides by 30 is told in months, so 90 gives 3, while 100 and 45 stay in
    // days. The other bands have fixed labels that ignore the horizon.
    const Case cases[] = {
        {ExpiryBand::watch, 90, "خلال 3 أشهر"}, {ExpiryBand::watch, 180, "خلال 6 أشهر"},
        {ExpiryBand::watch, 60, "خلال 2 أشهر"}, {ExpiryBand::watch, 100, "خلال 100 يوم"},
        {ExpiryBand::watch, 45, "خلال 45 يوم"}, {ExpiryBand::expired, 45, "منتهي"},
        {ExpiryBand::soon, 180, "خلال شهر"},    {ExpiryBand::ok, 100, "سليم"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(expiry_band::label(c.band, c.horizon), QString::fromUtf8(c.label));
    }
}

TEST(ExpiringBatchTest, TheSearchIndexHoldsNameBatchAndBarcodesInLowerCase) {
    ExpiringBatch batch;
    batch.productName = QStringLiteral("Augmentin 1G");
    batch.batchNumber = QStringLiteral("LX-9");
    batch.barcodes = QStringLiteral("6291041500213 AB-12");
    EXPECT_EQ(batch.searchIndex(), QStringLiteral("augmentin 1g lx-9 6291041500213 ab-12"));
    // A placeholder number reads as staff see it; no barcodes leave a blank.
    batch.batchNumber = QStringLiteral("غير معروف·0190a1b2");
    batch.barcodes.clear();
    // The number loses its part from the middle dot on, and the separator before the barcodes
    // stays, hence the blank at the end.
    EXPECT_EQ(batch.searchIndex(), QStringLiteral("augmentin 1g غير معروف "));
}

}  // namespace
}  // namespace velora
