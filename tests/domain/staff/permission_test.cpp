/*
 * Pins down which permissions exist, which of them a role may hold, and how stored discount rows
 * become a whole percentage. Wire names and enum positions are checked both through the
 * catalogue's own functions and against literals. The role tests look at the ceiling set from two
 * sides, its size and single memberships, then at how a person's grants are adjusted for the role.
 */
#include "domain/staff/permission.h"
#include "domain/staff/discount_ceiling.h"
#include "domain/staff/staff_roles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velora {
namespace {

using P = Permission;

TEST(Permission, ThirtySixInOrderWithSnakeCaseWireNames) {
    const auto& all = permissions::all();
    ASSERT_EQ(all.size(), 36u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(all[i]), i);
        const QString wire = permissions::wire(all[i]);
        EXPECT_EQ(permissions::fromWire(wire), all[i]) << wire.toStdString();
        EXPECT_FALSE(permissions::label(all[i]).isEmpty());
        EXPECT_FALSE(permissions::hint(all[i]).isEmpty());
    }
    // Literal spellings, because the round trip above would still pass if wire and fromWire
    // changed together.
    const std::pair<P, const char*> wires[] = {
        {P::sell, "sell"},
        {P::applyDiscount, "apply_discount"},
        {P::printZ, "print_z"},
        {P::approveBatchSubstitution, "approve_batch_substitution"},
        {P::voidPurchaseReturn, "void_purchase_return"},
        {P::viewAuditLog, "view_audit_log"},
        {P::writeOffRepBonus, "write_off_rep_bonus"},
    };
    for (const auto& [p, w] : wires)
        EXPECT_EQ(permissions::wire(p).toStdString(), w);
    EXPECT_EQ(all.front(), P::sell);
    EXPECT_EQ(all.back(), P::writeOffRepBonus);
    // Fixed numbers catch a value inserted in the middle, which shifts the later ones even when
    // list and enum still agree.
    EXPECT_EQ(static_cast<int>(P::voidVoucher), 22);
    EXPECT_EQ(static_cast<int>(P::manageStaff), 31);
}

TEST(Permission, UnknownWireNamesAreNone) {
    // The match is exact: case, hyphens, a trailing space or a mere prefix of a name makes it
    // fail.
    for (const char* w : {"", "Sell", "printZ", "print-z", "view_audit", "sell "}) {
        EXPECT_EQ(permissions::fromWire(QString::fromUtf8(w)), std::nullopt) << w;
    }
}

TEST(Permission, AreasAndLabels) {
    EXPECT_EQ(permissions::area(P::voidVoucher), PermissionArea::drawer);
    EXPECT_EQ(permissions::area(P::voidPurchaseReturn), PermissionArea::stock);
    EXPECT_EQ(permissions::area(P::writeOffRepBonus), PermissionArea::masterData);
    EXPECT_EQ(permissions::area(P::approveDiscount), PermissionArea::overrides);
    EXPECT_EQ(permissions::label(P::printZ), QStringLiteral("طباعة تقرير Z"));
    EXPECT_EQ(permissions::areaLabel(PermissionArea::drawer), QStringLiteral("الصندوق واليوم"));
    EXPECT_EQ(permissions::areaLabel(PermissionArea::administration), QStringLiteral("الإدارة"));
}

TEST(Roles, LabelsAndCeilingSizes) {
    // An unknown role is shown with the cashier's label but gets a ceiling of 0 permissions, and
    // "Owner" is unknown because case counts. The manager's 32 are the 36 less the four that the
    // next test refuses: reopenDay, manageStaff, manageSettings and viewAuditLog.
    const std::tuple<const char*, const char*, std::size_t> cases[] = {
        {"owner", "مدير النظام", 36}, {"manager", "مدير", 32}, {"pharmacist", "صيدلاني", 16},
        {"cashier", "كاشير", 8},      {"", "كاشير", 0},        {"admin", "كاشير", 0},
        {"Owner", "كاشير", 0},
    };
    for (const auto& [role, label, size] : cases) {
        const QString r = QString::fromUtf8(role);
        EXPECT_EQ(roles::label(r), QString::fromUtf8(label)) << role;
        EXPECT_EQ(roles::ceiling(r).size(), size) << role;
    }
}

TEST(Roles, CeilingMembership) {
    const std::tuple<const char*, P, bool> cases[] = {
        {"manager", P::reopenDay, false},
        {"manager", P::manageStaff, false},
        {"manager", P::manageSettings, false},
        {"manager", P::viewAuditLog, false},
        {"manager", P::closeDay, true},
        {"manager", P::approveWaste, true},
        {"pharmacist", P::applyDiscount, true},
        {"pharmacist", P::writeOffRepBonus, true},
        {"pharmacist", P::closeAnyShift, false},
        {"pharmacist", P::approveWaste, false},
        {"cashier", P::sell, true},
        {"cashier", P::reportWaste, true},
        {"cashier", P::applyDiscount, false},
        {"cashier", P::approveWaste, false},
        {"owner", P::viewAuditLog, true},
        {"nobody", P::sell, false},
    };
    for (const auto& [role, p, within] : cases) {
        EXPECT_EQ(withinCeiling(QString::fromUtf8(role), p), within)
            << role << " " << permissions::wire(p).toStdString();
    }
}

// The owner gains viewAuditLog even with no grants. A manager keeps it if it was granted, although
// it lies outside the manager's ceiling. From a pharmacist, a cashier or an unknown role it is
// taken away.
TEST(Roles, AuditLogRule) {
    const PermissionSet withAudit{P::sell, P::viewAuditLog};
    const PermissionSet withoutAudit{P::sell};
    EXPECT_EQ(applyPersonGrants(roles::owner, {}), PermissionSet{P::viewAuditLog});
    EXPECT_EQ(applyPersonGrants(roles::owner, withoutAudit), withAudit);
    EXPECT_EQ(applyPersonGrants(roles::manager, withAudit), withAudit);
    EXPECT_EQ(applyPersonGrants(roles::manager, withoutAudit), withoutAudit);
    for (const QString& role : {roles::pharmacist, roles::cashier, QStringLiteral("x")}) {
        EXPECT_EQ(applyPersonGrants(role, withAudit), withoutAudit) << role.toStdString();
    }
}

TEST(DiscountCeiling, FromRows) {
    // NaN fails ordinary comparisons, so a simple clamp to 0..100 can let it through to the
    // integer conversion, which has no defined result for it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A row holds the ceiling and the allowed flag. A flag of exactly 1 allows; 0, null and 2 give
    // 0. The value is held to 0..100 and its fraction dropped, so 150 gives 100 and 12.9 gives 12.
    // With two rows the first decides, even when it denies.
    const std::tuple<const char*, QList<DiscountCeilingRow>, int> cases[] = {
        {"no row", {}, 0},
        {"allowed 15", {{15.0, 1}}, 15},
        {"allowed 40", {{40.0, 1}}, 40},
        {"denied", {{40.0, 0}}, 0},
        {"allowed null", {{40.0, std::nullopt}}, 0},
        {"allowed 2", {{40.0, 2}}, 0},
        {"no ceiling", {{std::nullopt, 1}}, 0},
        {"150", {{150.0, 1}}, 100},
        {"-5", {{-5.0, 1}}, 0},
        {"truncated", {{12.9, 1}}, 12},
        {"NaN", {{nan, 1}}, 0},
        {"first row decides", {{10.0, 1}, {90.0, 1}}, 10},
        {"first row denies", {{10.0, 0}, {90.0, 1}}, 0},
    };
    for (const auto& [name, rows, expected] : cases) {
        EXPECT_EQ(ceilingFrom(rows), expected) << name;
    }
}

}  // namespace
}  // namespace velora
