/*
 * Checks the table of destinations: names, titles, the default rail, the rail candidates and the
 * permission each page needs. The enum value doubles as the index into all(), so the order of the
 * enumerators and of the table must change together.
 */
#include "domain/navigation/destination.h"

#include <gtest/gtest.h>

#include <map>

namespace velora {
namespace {

using D = Destination;

TEST(Destinations, NamesRoundTripInTheirFixedOrder) {
    const auto& all = destinations::all();
    // Asserted before the loop. Adding a destination changes this count and, if it may stand on
    // the rail, the candidate count further down.
    ASSERT_EQ(all.size(), 31u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(all[i]), i);
        EXPECT_EQ(destinations::fromName(destinations::name(all[i])), all[i]);
        EXPECT_FALSE(destinations::info(all[i]).title.isEmpty());
        EXPECT_FALSE(destinations::info(all[i]).subtitle.isEmpty());
        EXPECT_FALSE(destinations::info(all[i]).pageTitle.isEmpty());
    }
    EXPECT_EQ(destinations::name(D::salesReport), "salesReport");
    EXPECT_EQ(destinations::name(D::settings), "settings");
    // Names are case-sensitive, and an unknown or empty one gives no destination rather than a
    // default.
    EXPECT_EQ(destinations::fromName("SalesReport"), std::nullopt);
    EXPECT_EQ(destinations::fromName(""), std::nullopt);
    EXPECT_EQ(destinations::info(D::purchaseReturns).pageTitle, "إرجاع شراء");
    EXPECT_EQ(destinations::info(D::purchaseReturns).title, "إرجاعات الشراء");
}

TEST(Destinations, TheDefaultRailAndTheCandidates) {
    EXPECT_EQ(destinations::railItems(),
              (QList<D>{D::sell, D::buy, D::customers, D::materials, D::movement, D::receipts,
                        D::damaged, D::lists}));
    const QList<D>& candidates = destinations::railCandidates();
    // 30 of the 31 destinations, with settings left out. Having no rail group does not decide it:
    // permissions has none either and is still a candidate.
    EXPECT_EQ(candidates.size(), 30);
    EXPECT_FALSE(candidates.contains(D::settings));
    EXPECT_TRUE(candidates.contains(D::permissions));
    EXPECT_TRUE(destinations::info(D::permissions).railGroup.isEmpty());
    EXPECT_TRUE(destinations::info(D::settings).railGroup.isEmpty());
}

TEST(Destinations, OnlyTheGatedPagesNeedAPermission) {
    const std::map<D, Permission> gated{
        {D::profits, Permission::viewLedger},      {D::stockValue, Permission::viewLedger},
        {D::salesReport, Permission::viewReports}, {D::bestsellers, Permission::viewReports},
        {D::busyHours, Permission::viewReports},   {D::users, Permission::manageStaff},
        {D::permissions, Permission::manageStaff}, {D::kits, Permission::manageKits},
        {D::audit, Permission::viewAuditLog},
    };
    // Walks all destinations, not just the gated ones, so a page that gains a permission without
    // an entry in the map fails too. Nine are gated, and the other 22 must give no permission.
    for (const D d : destinations::all()) {
        const auto found = gated.find(d);
        const std::optional<Permission> expected =
            found == gated.end() ? std::nullopt : std::optional(found->second);
        EXPECT_EQ(destinations::requiredPermission(d), expected)
            << destinations::name(d).toStdString();
    }
}

}  // namespace
}  // namespace velora
