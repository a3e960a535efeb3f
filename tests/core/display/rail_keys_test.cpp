#include "core/display/rail_keys.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

struct RailCase {
    const char* name;
    QVariant stored;
    QStringList expected;  // empty: the default rail
};

class NormaliseRailKeys : public ::testing::TestWithParam<RailCase> {};

TEST_P(NormaliseRailKeys, ReadsAsARailList) {
    const RailCase& c = GetParam();
    const QStringList expected = c.expected.isEmpty() ? defaultRailKeys() : c.expected;
    EXPECT_EQ(normaliseRailKeys(c.stored), expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Stored, NormaliseRailKeys,
    ::testing::Values(
        RailCase{"no_row", QVariant(), {}}, RailCase{"empty_text", QString(""), {}},
        RailCase{"not_json", QString("sell,buy"), {}}, RailCase{"object", QString("{}"), {}},
        RailCase{"empty_array", QString("[]"), {}}, RailCase{"integer", QVariant(7), {}},
        RailCase{"only_unknown", QString(R"(["Sell", 1, null])"), {}},
        RailCase{"unknown_number_repeat",
                 QString(R"(["expiry","nope",4,"expiry","audit"])"),
                 {"expiry", "audit", "sell", "buy", "lists"}},
        RailCase{"fixed_three_keep_their_place",
                 QString(R"(["lists","expiry","buy","sell"])"),
                 {"lists", "expiry", "buy", "sell"}},
        RailCase{"eleven_fit",
                 QString(R"(["sell","buy","lists","expiry","vouchers","profits","stockValue",)"
                         R"("bestsellers","busyHours","shortage","bonus"])"),
                 {"sell", "buy", "lists", "expiry", "vouchers", "profits", "stockValue",
                  "bestsellers", "busyHours", "shortage", "bonus"}},
        RailCase{"twelve_with_the_fixed_three_are_too_many",
                 QString(R"(["expiry","vouchers","profits","stockValue","bestsellers",)"
                         R"("busyHours","shortage","bonus","sessions"])"),
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RailKeys, DestinationsAndTheDefaultRail) {
    EXPECT_EQ(destinationNames().size(), 31);
    EXPECT_EQ(destinationNames().first(), "sell");
    EXPECT_EQ(destinationNames().last(), "settings");
    EXPECT_EQ(defaultRailKeys(), (QStringList{"sell", "buy", "customers", "materials", "movement",
                                              "receipts", "damaged", "lists"}));
    for (const QString& name : defaultRailKeys())
        EXPECT_TRUE(destinationNames().contains(name)) << name.toStdString();
}

}  // namespace
}  // namespace velora
