// The shortage levels against the reorder point and the expiry bands against
// the warning horizon, with their labels.

#include "domain/inventory/expiry_band.h"
#include "domain/inventory/shortage_level.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Critical reaches up to a quarter of the reorder point, the quarter included: 5 of 20 is critical
// since 4 * 5 = 20, and 6 of 20 is low since 24 is above 20. Zero or negative stock is out,
// whatever the reorder point.
TEST(ShortageLevel, AgainstTheReorderPoint) {
    struct Case {
        std::int64_t onHand, reorder;
        ShortageLevel level;
    };
    const Case cases[] = {
        {-4, 20, ShortageLevel::out},     {0, 12, ShortageLevel::out},
        {3, 12, ShortageLevel::critical},  // 12 is not below 12
        {4, 12, ShortageLevel::low},      {1, 20, ShortageLevel::critical},
        {5, 20, ShortageLevel::critical}, {6, 20, ShortageLevel::low},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortage_level::of(c.onHand, c.reorder), c.level)
            << c.onHand << " of " << c.reorder;
    EXPECT_EQ(shortage_level::label(ShortageLevel::out), "نافد");
    EXPECT_EQ(shortage_level::label(ShortageLevel::critical), "حرج");
    EXPECT_EQ(shortage_level::label(ShortageLevel::low), "منخفض");
}

// The bands are tested from the nearest date outwards, and the horizon moves just the line between
// watch and ok. Day 0 still counts as soon, not expired.
TEST(ExpiryBand, AgainstTheHorizonWithItsLabels) {
    struct Case {
        std::int64_t days, horizon;
        ExpiryBand band;
    };
    // Soon covers days 0 to 30 even when the horizon is shorter, so 25 days against a horizon of
    // 20 is soon while 31 is already ok. The horizon day itself belongs to watch, as 45 of 45
    // shows.
    const Case cases[] = {
        {-1, 90, ExpiryBand::expired}, {0, 90, ExpiryBand::soon},   {30, 90, ExpiryBand::soon},
        {31, 90, ExpiryBand::watch},   {90, 90, ExpiryBand::watch}, {91, 90, ExpiryBand::ok},
        {25, 20, ExpiryBand::soon},    {31, 20, ExpiryBand::ok},    {45, 45, ExpiryBand::watch},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expiry_band::of(c.days, c.horizon), c.band) << c.days << " / " << c.horizon;

    struct Label {
        ExpiryBand band;
        std::int64_t horizon;
        const char* text;
    };
    // The watch label names months when the horizon is a whole multiple of 30, so 90 reads as 3
    // months, and otherwise days, as for 45 and 100. The other bands have fixed texts.
    const Label labels[] = {
        {ExpiryBand::watch, 90, "خلال 3 أشهر"},   {ExpiryBand::watch, 180, "خلال 6 أشهر"},
        {ExpiryBand::watch, 60, "خلال 2 أشهر"},   {ExpiryBand::watch, 45, "خلال 45 يوم"},
        {ExpiryBand::watch, 100, "خلال 100 يوم"}, {ExpiryBand::expired, 45, "منتهي"},
        {ExpiryBand::soon, 45, "خلال شهر"},       {ExpiryBand::ok, 45, "سليم"},
    };
    for (const Label& l : labels)
        EXPECT_EQ(expiry_band::label(l.band, l.horizon), QString::fromUtf8(l.text)) << l.horizon;
}

}  // namespace
}  // namespace velora
