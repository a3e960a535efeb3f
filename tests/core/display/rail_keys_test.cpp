/*
 * Checks how a list of rail destinations is cleaned when read and when saved, and which
 * destinations a quarantine count leads to. Reading takes a QVariant holding a JSON array of
 * names, saving takes a RailList and gives back such an array. Both drop repeats, keep the given
 * order, append whichever of sell, buy and lists is missing, and fall back to the default rail
 * when the list is empty or would exceed eleven entries.
 */
#include "core/display/rail_keys.h"
#include "core/display/attention_destinations.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using D = Destination;

// The name becomes part of the generated test's name, so it has to be unique and made of letters,
// digits and underscores.
struct RailCase {
    const char* name;
    QVariant stored;
    RailList expected;  // empty: the default rail
};

class NormaliseRailKeys : public ::testing::TestWithParam<RailCase> {};

TEST_P(NormaliseRailKeys, ReadsAsARailList) {
    const RailCase& c = GetParam();
    // The default is looked up and not spelled out, so this table holds when the default rail
    // changes. No case can ask for a rail that is really empty.
    const RailList expected = c.expected.isEmpty() ? destinations::railItems() : c.expected;
    EXPECT_EQ(normaliseRailKeys(c.stored), expected) << c.name;
}

// The limit counts the appended names too. eleven_fit already holds the fixed three and passes
// unchanged; the last list has nine names without them, and 9 + 3 = 12 is too many, so the whole
// list is given up and not cut short.
INSTANTIATE_TEST_SUITE_P(
    Stored, NormaliseRailKeys,
    ::testing::Values(
        RailCase{"no_row", QVariant(), {}}, RailCase{"empty_text", QString(""), {}},
        RailCase{"not_json", QString("sell,buy"), {}}, RailCase{"object", QString("{}"), {}},
        RailCase{"empty_array", QString("[]"), {}}, RailCase{"integer", QVariant(7), {}},
        RailCase{"only_unknown_or_wrong_case", QString(R"(["Sell", 1, null])"), {}},
        RailCase{"only_users", QString(R"(["users"])"), {D::users, D::sell, D::buy, D::lists}},
        RailCase{"unknown_number_repeat",
                 QString(R"(["expiry","nope",4,"expiry","audit"])"),
                 {D::expiry, D::audit, D::sell, D::buy, D::lists}},
        RailCase{"fixed_three_keep_their_place",
                 QString(R"(["lists","expiry","buy","sell"])"),
                 {D::lists, D::expiry, D::buy, D::sell}},
        RailCase{"eleven_fit",
                 QString(R"(["sell","buy","lists","expiry","vouchers","profits","stockValue",)"
                         R"("bestsellers","busyHours","shortage","bonus"])"),
                 {D::sell, D::buy, D::lists, D::expiry, D::vouchers, D::profits, D::stockValue,
                  D::bestsellers, D::busyHours, D::shortage, D::bonus}},
        RailCase{"twelve_with_the_fixed_three_are_too_many",
                 QString(R"(["expiry","vouchers","profits","stockValue","bestsellers",)"
                         R"("busyHours","shortage","bonus","sessions"])"),
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// What save stores: the list in normal form, as a compact array of names.
TEST(RailKeys, EncodingStoresTheSanitisedList) {
    // Here the default rail is written out as eight names, so a change of the default needs these
    // texts changed as well. Nine names that include sell gain two and reach eleven, which still
    // fits; nine without the three would reach twelve.
    const struct {
        const char* name;
        RailList saved;
        const char* stored;
    } cases[] = {
        {"eleven in the given order",
         {D::expiry, D::sell, D::vouchers, D::buy, D::profits, D::lists, D::stockValue,
          D::bestsellers, D::busyHours, D::shortage, D::bonus},
         R"(["expiry","sell","vouchers","buy","profits","lists","stockValue","bestsellers",)"
         R"("busyHours","shortage","bonus"])"},
        {"twelve are the default rail",
         {D::sell, D::buy, D::lists, D::expiry, D::vouchers, D::profits, D::stockValue,
          D::bestsellers, D::busyHours, D::shortage, D::bonus, D::sessions},
         R"(["sell","buy","customers","materials","movement","receipts","damaged","lists"])"},
        {"nine with sell gain buy and lists",
         {D::expiry, D::sell, D::vouchers, D::profits, D::stockValue, D::bestsellers, D::busyHours,
          D::shortage, D::bonus},
         R"(["expiry","sell","vouchers","profits","stockValue","bestsellers","busyHours",)"
         R"("shortage","bonus","buy","lists"])"},
        {"nine without the fixed three are the default rail",
         {D::expiry, D::vouchers, D::profits, D::stockValue, D::bestsellers, D::busyHours,
          D::shortage, D::bonus, D::sessions},
         R"(["sell","buy","customers","materials","movement","receipts","damaged","lists"])"},
        {"repeats dropped", {D::buy, D::buy, D::kits, D::buy}, R"(["buy","kits","sell","lists"])"},
        {"empty is the default rail",
         {},
         R"(["sell","buy","customers","materials","movement","receipts","damaged","lists"])"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeRailKeys(c.saved), QString::fromUtf8(c.stored)) << c.name;
        // Reading back what was stored gives the list that sanitizeRailKeys makes directly, so the
        // second cleaning changes nothing more.
        EXPECT_EQ(normaliseRailKeys(encodeRailKeys(c.saved)), sanitizeRailKeys(c.saved)) << c.name;
    }
}

TEST(AttentionDestinations, QuarantineLeadsThroughTheListsHub) {
    // The count matters just as some or none: 3 and 1 give the same set, zero and negative counts
    // an empty one.
    EXPECT_EQ(attentionDestinations(3), (std::set<D>{D::quarantine, D::lists}));
    EXPECT_EQ(attentionDestinations(1), (std::set<D>{D::quarantine, D::lists}));
    EXPECT_TRUE(attentionDestinations(0).empty());
    EXPECT_TRUE(attentionDestinations(-1).empty());
}

}  // namespace
}  // namespace velora
