// The rules the staff pages draw from the rows, and the permission edits as
// they reach the backend.

#include "features/staff/application/permission_edits.h"
#include "features/staff/application/permission_rules.h"
#include "staff_fixture.h"

namespace velora {
namespace {

using json = nlohmann::ordered_json;

using namespace permission_rules;

// The id doubles as the full name, which keeps expectations short. Both are read as Latin-1, so
// ids have to be plain ASCII.
staff::StaffMember member(const char* id, const char* role, bool active = true) {
    staff::StaffMember m;
    m.id = QString::fromLatin1(id);
    m.fullName = QString::fromLatin1(id);
    m.role = QString::fromLatin1(role);
    m.isActive = active;
    return m;
}

TEST(PermissionRulesTest, LocksByTabAndRole) {
    struct Case {
        bool roleTab;
        Permission permission;
        const char* role;
        const char* lock;  // the short text, "" for an open row
    };
    // The lock depends on all three inputs. The audit log is open on the person tab of a manager,
    // but locked there for a cashier and locked on the role tab even for the manager. The manage
    // permissions are decided by the role alone, whichever tab is shown.
    const Case cases[] = {
        {true, Permission::viewAuditLog, "manager", "لكل مدير وحده"},
        {false, Permission::viewAuditLog, "cashier", "للمدير فقط"},
        {false, Permission::viewAuditLog, "manager", ""},
        {true, Permission::manageStaff, "manager", "بالدور وحده"},
        {false, Permission::manageSettings, "pharmacist", "بالدور وحده"},
        {false, Permission::manageTerminals, "cashier", "بالدور وحده"},
        {false, Permission::sell, "cashier", ""},
        {true, Permission::approveWaste, "cashier", ""},
    };
    for (const Case& c : cases) {
        const auto lock = lockFor(c.roleTab, c.permission, QString::fromLatin1(c.role));
        // No lock becomes a null QString, which Qt compares equal to the empty text of an open
        // row.
        EXPECT_EQ(lock ? lock->shortText : QString(), QString::fromUtf8(c.lock))
            << permissions::wire(c.permission).toStdString() << " " << c.role;
    }
}

TEST(PermissionRulesTest, ValuesCountsAndTheShownPerson) {
    // The first key is the role, the second the permission's wire name. The overrides below have
    // the same shape but are keyed by person, and a missing entry there means that the person
    // follows the role.
    const PermissionMatrix matrix{
        {QStringLiteral("cashier"),
         {{QStringLiteral("sell"), true},
          {QStringLiteral("apply_discount"), true},
          {QStringLiteral("report_waste"), false}}},
        {QStringLiteral("manager"), {{QStringLiteral("view_audit_log"), true}}}};
    // Two of these rows must not take effect: manage_staff for c1 is locked by the role, and the
    // row of o1 belongs to an owner.
    const PermissionMatrix overrides{
        {QStringLiteral("c1"),
         {{QStringLiteral("sell"), false}, {QStringLiteral("manage_staff"), true}}},
        {QStringLiteral("o1"), {{QStringLiteral("sell"), false}}}};
    const CeilingMap personal{{QStringLiteral("c1"), 10}};
    const QList<staff::StaffMember> staff{member("o1", "owner"), member("c1", "cashier"),
                                          member("c2", "cashier", false), member("m1", "manager")};

    // c1 has a row of false, which beats the cashier's true. c2 has no row and gets the role's
    // true, although that account is inactive.
    EXPECT_FALSE(effectiveFor(staff[1], Permission::sell, matrix, overrides)) << "person row";
    EXPECT_TRUE(effectiveFor(staff[2], Permission::sell, matrix, overrides)) << "role row";
    EXPECT_FALSE(effectiveFor(staff[1], Permission::manageStaff, matrix, overrides)) << "locked";
    // With an empty matrix even a manager lacks the audit log: the grant comes from the rows, not
    // from the name of the role.
    EXPECT_FALSE(effectiveFor(staff[3], Permission::viewAuditLog, PermissionMatrix{}, overrides));
    EXPECT_EQ(personValue(overrides, QStringLiteral("c2"), Permission::sell), std::nullopt);

    EXPECT_EQ(departureCount(staff[0], overrides, personal), 0) << "an owner departs from nothing";
    // Rows are counted as they stand, so the locked manage_staff row counts although it grants
    // nothing: sell, manage_staff and the ceiling of 10 make three.
    EXPECT_EQ(departureCount(staff[1], overrides, personal), 3) << "two rows and a ceiling";
    // The cashier has three rows, but the one set to false is no grant.
    EXPECT_EQ(roleGrants(matrix, QStringLiteral("cashier")), 2);
    EXPECT_EQ(roleRowDepartures(staff, overrides, QStringLiteral("cashier"), Permission::sell), 1);
    // Inactive people count too: c1 and c2.
    EXPECT_EQ(staffWithRole(staff, QStringLiteral("cashier")), 2);

    // Without a choice the first person who is not an owner is shown, so o1 is passed over for c1.
    // An id that is no longer on the list is treated like no choice, a list of owners falls back
    // to the owner, and an empty list gives nothing.
    EXPECT_EQ(shownPerson(staff, std::nullopt)->id, QStringLiteral("c1"));
    EXPECT_EQ(shownPerson(staff, QStringLiteral("m1"))->id, QStringLiteral("m1"));
    EXPECT_EQ(shownPerson(staff, QStringLiteral("gone"))->id, QStringLiteral("c1"));
    EXPECT_EQ(shownPerson({member("o1", "owner")}, std::nullopt)->id, QStringLiteral("o1"));
    EXPECT_FALSE(shownPerson({}, std::nullopt));
    EXPECT_FALSE(firstNonOwner({member("o1", "owner")}));

    // An empty search matches, so an untouched search box hides nothing.
    EXPECT_TRUE(matchesPermission(QString(), Permission::sell));
    EXPECT_TRUE(matchesPermission(QStringLiteral("print_z"), Permission::printZ));
    EXPECT_FALSE(matchesPermission(QStringLiteral("zzzz"), Permission::printZ));
}

TEST(PermissionRulesTest, TypedCeilings) {
    struct Case {
        const char* typed;
        bool roleTab;
        // Empty in two situations, a refused text and an allowed empty field. The error text tells
        // them apart.
        std::optional<int> pct;
        bool refused;
    };
    // Both ends of 0 to 100 are allowed, outer spaces are dropped and Arabic-Indic digits are read
    // as numbers. 12.5 is refused, not rounded. An empty field is fine for a person, who then has
    // no ceiling of their own, but not for a role, which is checked after the loop.
    const Case cases[] = {
        {"101", true, std::nullopt, true}, {"-1", false, std::nullopt, true},
        {"abc", true, std::nullopt, true}, {"12.5", true, std::nullopt, true},
        {"٢٥", true, 25, false},           {" 0 ", false, 0, false},
        {"100", true, 100, false},         {"", false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const CeilingInput input = readCeiling(QString::fromUtf8(c.typed), c.roleTab);
        EXPECT_EQ(input.pct, c.pct) << c.typed;
        EXPECT_EQ(!input.error.isEmpty(), c.refused) << c.typed;
        if (c.refused) {
            EXPECT_EQ(input.error, QStringLiteral("سقف الخصم نسبة بين 0 و100"));
        }
    }
    EXPECT_EQ(readCeiling(QString(), true).error,
              QStringLiteral("سقف الدور لا يُترك فارغاً — اكتب نسبة بين 0 و100"));
}

TEST(PermissionRulesTest, TheUsersPageCeilingAndDepartures) {
    const PermissionMatrix matrix{
        {QStringLiteral("cashier"), {{QStringLiteral("apply_discount"), false}}},
        {QStringLiteral("pharmacist"), {{QStringLiteral("apply_discount"), true}}}};
    const PermissionMatrix overrides{
        {QStringLiteral("c1"), {{QStringLiteral("apply_discount"), true}}}};
    const CeilingMap roleCeilings{{QStringLiteral("pharmacist"), 5}};
    const CeilingMap personal{{QStringLiteral("c1"), 10}};

    const auto own = member("c1", "cashier");
    // c1 may give a discount through a row of their own although the cashier role denies it, and
    // the personal 10 applies. The first part of the pair says whether the ceiling is personal:
    // for p1 below it is false, with the 5 of the role.
    EXPECT_EQ(ceilingInForce(own, matrix, overrides, roleCeilings, personal),
              (std::pair<bool, int>{true, 10}));
    // The permission and the ceiling are listed as separate departures, permissions first.
    EXPECT_EQ(departures(own, matrix, overrides, roleCeilings, personal),
              (QStringList{QStringLiteral("منح خصم (مسموح)"), QStringLiteral("سقف الخصم 10%")}));
    const auto byRole = member("p1", "pharmacist");
    EXPECT_EQ(ceilingInForce(byRole, matrix, overrides, roleCeilings, personal),
              (std::pair<bool, int>{false, 5}));
    EXPECT_TRUE(departures(byRole, matrix, overrides, roleCeilings, personal).isEmpty());
    // c2 has neither the discount nor a ceiling, so the answer is empty rather than a pair with 0.
    EXPECT_FALSE(
        ceilingInForce(member("c2", "cashier"), matrix, overrides, roleCeilings, personal));
}

class PermissionEditsTest : public testing::StaffFixture {
protected:
    void SetUp() override {
        StaffFixture::SetUp();
        // The repository is given the raw client pointer of the base fixture, so the edits are
        // created after its SetUp and dropped before its TearDown.
        m_edits = std::make_unique<PermissionEdits>(
            std::make_shared<PermissionEditorRepository>(m_client.get()));
    }
    void TearDown() override {
        m_edits.reset();
        StaffFixture::TearDown();
    }
    void idle() {
        // The set holds the permissions whose calls are unanswered. It empties after a refusal as
        // well, so tests look at the notice and the error afterwards.
        settle([this] { return m_edits->state().saving.empty(); });
    }
    std::unique_ptr<PermissionEdits> m_edits;
};

TEST_F(PermissionEditsTest, AnEditMarksItsPermissionUntilTheAnswer) {
    m_edits->setForRole(QStringLiteral("cashier"), Permission::sell, true);
    // Checked before the event loop runs: the mark has to be set by the time setForRole() returns,
    // so that the page can show the edit as pending at once.
    EXPECT_EQ(m_edits->state().saving, std::set<QString>{QStringLiteral("sell")});
    idle();
    EXPECT_EQ(m_edits->state().notice, PermissionEdits::kSaved);
    EXPECT_FALSE(m_edits->state().error);

    m_edits->setForRole(QStringLiteral("cashier"), Permission::manageStaff, true);
    idle();
    EXPECT_EQ(m_edits->state().error,
              QStringLiteral("هذه الصلاحية تُقرّر بالدور وحده — منحها هنا لا يمنحها فعلياً، لأن "
                             "الخادم يرفض العملية نفسها"));
    // The notice of the first edit must not stay beside the error of the second.
    EXPECT_FALSE(m_edits->state().notice);

    // A local refusal makes no call.
    const int calls = m_standin->requestCount("fn_set_discount_ceiling");
    // No wait is needed before looking at the error: the value is refused inside the call itself.
    m_edits->setCeiling(QStringLiteral("101"), QStringLiteral("cashier"), std::nullopt);
    EXPECT_EQ(m_edits->state().error, QStringLiteral("سقف الخصم نسبة بين 0 و100"));
    m_edits->setCeiling(QString(), QStringLiteral("cashier"), std::nullopt);
    EXPECT_EQ(m_edits->state().error,
              QStringLiteral("سقف الدور لا يُترك فارغاً — اكتب نسبة بين 0 و100"));
    // A request that was merely queued gets its chance to run here, so the unchanged count really
    // means that none was made.
    testing::drainEvents();
    EXPECT_EQ(m_standin->requestCount("fn_set_discount_ceiling"), calls);
}

TEST_F(PermissionEditsTest, AResetGoesOnAfterAFailure) {
    // Three departures; the second call is refused, the others go through.
    const QString staffId = staffOnBackend(QStringLiteral("07705556677"));
    m_standin->delayNext("fn_set_profile_permission", 0);
    // 42501 is PostgreSQL's code for insufficient privilege. The edits answer with their own
    // sentence, not with the backend's message.
    m_standin->refuseNext("fn_set_profile_permission", "42501", "not permitted to manage staff");
    const int before = m_standin->requestCount("fn_set_profile_permission");
    m_edits->resetAll(staffId, {Permission::sell, Permission::returnSale, Permission::printZ},
                      QStringLiteral("رجعت"));
    // The three permissions are marked together at the start, before the first answer is in.
    EXPECT_EQ(m_edits->state().saving.size(), 3u);
    idle();
    // Compared with the count taken before the reset, since the setup may have made such calls
    // itself. A reset that stopped at the refusal would fall short of three.
    EXPECT_EQ(m_standin->requestCount("fn_set_profile_permission"), before + 3);
    EXPECT_EQ(m_edits->state().error,
              QStringLiteral("لا تملك صلاحية تعديل الصلاحيات، أو أن هذا الحساب مالك لا تُعدَّل "
                             "صلاحياته"));
    // The notice handed to resetAll() is for a reset that went through whole; one failure among
    // the three is enough to withhold it.
    EXPECT_FALSE(m_edits->state().notice);
}

}  // namespace
}  // namespace velora
