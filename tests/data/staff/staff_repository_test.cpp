// The staff directory over a migrated database: the staff list, the
// permission maps, and the two writes with their guards.

#include "data/staff/staff_repository.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "support/migrated_db.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velora {
namespace {

using testing::await;
using testing::drainEvents;
using testing::waitUntil;

// Checks the staff repository's live queries and its two guarded writes over a migrated database.
// Seed rows go in through pulled(), which bypasses the change capture, so the outbox counts only
// what the repository itself wrote. Queries are read with first(), which waits for a settled
// result. Writes go through setActive() and setRole(), and refusal() turns a thrown StaffFailure
// into its message. The guard tests therefore compare the message, the profile row and the outbox,
// to show that a refused write left nothing behind.
const QString kToday = QStringLiteral("2026-03-10");
const QString kSelfOff = QStringLiteral("لا يمكنك إيقاف حسابك أنت");
// The same text is expected whether the actor has the wrong role, is inactive, does not exist or
// is denied by a personal row.
const QString kNoRight =
    QStringLiteral("تغيير الأدوار وتفعيل الحسابات يحتاج صلاحية «إدارة الموظفين والصلاحيات»");

class StaffRepositoryTest : public testing::MigratedDbTest {
protected:
    void SetUp() override {
        MigratedDbTest::SetUp();
        m_staff = std::make_unique<StaffRepository>(m_pool, Clock::system());
        pulled(
            {"INSERT INTO pharmacies (id, name, created_at, updated_at) "
             "VALUES ('ph', 'صيدلية', 'x', 'x')",
             // Owners and managers may manage staff by their rows; the
             // manager's row lies outside the role's ceiling.
             "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('r1', 'ph', 'owner', 'manage_staff', 1, 'x'), "
             "('r2', 'ph', 'manager', 'manage_staff', 1, 'x')"});
    }

    // Rows as the pull writes them (no capture).
    void pulled(std::vector<std::string> statements) {
        // The statements are captured by value, so the work handed to the pool owns its copy. They
        // run in the order given, on one connection.
        await(db::applyTransaction(pool(), [statements](db::Connection& c) {
            for (const auto& s : statements)
                c.exec(s);
        }));
    }
    // Id, name and role are quoted here, but pin and phone are pasted in as raw SQL. A caller
    // passes "'hash'" with its own quotes, "''" for an empty text, and the default NULL stays a
    // real null.
    void person(const char* id, const char* role, int active = 1, const char* name = "أمل",
                const char* pin = "NULL", const char* phone = "NULL") {
        pulled({std::string("INSERT INTO profiles (id, pharmacy_id, full_name, role, pin_hash, "
                            "phone, is_active, created_at, updated_at) VALUES ('") +
                id + "', 'ph', '" + name + "', '" + role + "', " + pin + ", " + phone + ", " +
                std::to_string(active) + ", 'x', 'x')"});
    }
    // The date and the instant are set separately: `date` fills business_date, which decides
    // whether a sale belongs to today, and `at` fills occurred_at, which feeds the last activity.
    // The id also serves as the document number.
    void invoice(const char* id, const char* by, const char* type, const char* status,
                 const char* date, const char* at) {
        pulled({std::string("INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, "
                            "warehouse_id, shift_id, terminal_id, occurred_at, business_date, "
                            "created_at, updated_at, device_created_at, created_by) VALUES ('") +
                id + "', 'ph', '" + type + "', '" + id + "', '" + status + "', 'w', 's', 't', '" +
                at + "', '" + date + "', 'x', 'x', 'x', '" + by + "')"});
    }

    template <class T>
    T first(const std::shared_ptr<db::WatchedQuery<T>>& live) {
        // Waits for a value that is not about to be replaced. On a time-out the expectation
        // records the failure and an empty T is returned, so callers that index into the result
        // check its size first.
        EXPECT_TRUE(waitUntil([&] { return live->latest() && !live->isPending(); }));
        return live->latest().value_or(T{});
    }

    // The message of the StaffFailure `run` throws, or "" when it throws none.
    template <class F>
    static QString refusal(F run) {
        try {
            // Only a StaffFailure becomes text. Another exception passes through and fails the
            // test, so it cannot be mistaken for a refusal.
            run();
        } catch (const StaffFailure& failure) {
            return failure.message();
        }
        return {};
    }
    void setActive(bool active, const QString& actor, const QString& profile) {
        await(m_staff->setActive(active, actor, profile));
    }
    // Mind the order: the actor comes last here but in the middle of setActive(). The arguments
    // are all strings, so the compiler does not notice a swap.
    void setRole(const QString& profile, const QString& role, const QString& actor) {
        await(m_staff->setRole(profile, role, actor));
    }
    // A missing profile or a value that is not text reads as an empty string, which matches none
    // of the roles.
    QString roleOf(const char* id) {
        const auto v = value("SELECT role FROM profiles WHERE id = ?", {QString::fromLatin1(id)});
        return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
    }
    std::int64_t activeOf(const char* id) {
        return count("SELECT is_active FROM profiles WHERE id = ?", {QString::fromLatin1(id)});
    }
    // Seeding adds no rows here, so a test that has written nothing through the repository sees 0.
    std::int64_t outboxRows() { return count("SELECT count(*) FROM outbox"); }

    std::unique_ptr<StaffRepository> m_staff;
};

TEST_F(StaffRepositoryTest, ListsEveryoneActiveFirstWithTodaysSalesAndLastActivity) {
    person("a", "owner", 1, "زينب", "'hash'", "'9647701234567'");
    person("b", "cashier", 0, "أحمد");
    person("c", "pharmacist", 1, "باسم", "''");
    pulled(
        {"INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
         "updated_at) VALUES ('d', 'ph', '', 'manager', 1, 'x', 'x')"});
    invoice("i1", "a", "sale", "posted", "2026-03-10", "2026-03-10T08:00:00.000Z");
    invoice("i2", "a", "sale", "posted", "2026-03-10", "2026-03-10T09:00:00.000Z");
    invoice("i3", "a", "sale", "draft", "2026-03-10", "2026-03-10T11:00:00.000Z");
    invoice("i4", "a", "sale", "posted", "2026-03-09", "2026-03-09T09:00:00.000Z");
    // A return today: activity, but no sale of today.
    invoice("i5", "c", "sale_return", "posted", "2026-03-10", "2026-03-10T10:30:00+00:00");

    const auto list = first(m_staff->watchStaff(kToday));
    ASSERT_EQ(list.size(), 4);
    QStringList order;
    for (const auto& m : list)
        order << m.id;
    // Active people come first, sorted by name: the empty name, then باسم, then زينب. أحمد would
    // sort before both names but is inactive and so comes last.
    EXPECT_EQ(order, (QStringList{"d", "c", "a", "b"}));

    const auto& owner = list[2];
    // Of the four sales, i1 and i2 count. i3 is a draft and i4 has yesterday's business date.
    EXPECT_EQ(owner.invoicesToday, 2);
    EXPECT_TRUE(owner.hasPin);
    EXPECT_EQ(owner.phone, QStringLiteral("9647701234567"));
    // The latest posted document is i2 at 09:00 UTC. The draft at 11:00 does not count as
    // activity. The value is handed out in local time.
    EXPECT_EQ(owner.lastAt, QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC).toLocalTime());
    EXPECT_TRUE(owner.isOwner());
    EXPECT_EQ(owner.roleAr(), QStringLiteral("مدير النظام"));
    EXPECT_EQ(owner.initial(), QStringLiteral("ز"));

    const auto& pharmacist = list[1];
    EXPECT_EQ(pharmacist.invoicesToday, 0);
    EXPECT_TRUE(pharmacist.hasPin) << "an empty pin_hash counts as set in the list";
    // The return's time is stored with "+00:00" and no milliseconds, and must parse to the same
    // kind of instant as the "Z" form of the other rows.
    EXPECT_EQ(pharmacist.lastAt,
              QDateTime(QDate(2026, 3, 10), QTime(10, 30), Qt::UTC).toLocalTime());

    const auto& inactive = list[3];
    EXPECT_FALSE(inactive.isActive);
    EXPECT_FALSE(inactive.hasPin);
    EXPECT_FALSE(inactive.lastAt);
    EXPECT_EQ(inactive.invoicesToday, 0);
    EXPECT_FALSE(inactive.phone);
    // With no name to take a letter from, the initial is a question mark.
    EXPECT_EQ(list[0].initial(), QStringLiteral("؟"));
}

TEST_F(StaffRepositoryTest, PermissionMapsFollowTheRows) {
    // The rows seeded by SetUp are removed first, so the expected maps come from the rows below
    // alone.
    pulled({"DELETE FROM role_permissions",
            "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
            "ceiling_pct, updated_at) VALUES "
            "('1', 'ph', 'cashier', 'sell', 1, NULL, 'x'), "
            "('2', 'ph', 'cashier', 'apply_discount', 1, 12.7, 'x'), "
            "('3', 'ph', 'cashier', 'report_waste', 0, NULL, 'x'), "
            "('4', 'ph', 'pharmacist', 'apply_discount', 1, NULL, 'x'), "
            "('5', 'ph', 'manager', 'approve_waste', 1, NULL, 'x'), "
            "('6', 'ph', 'manager', 'apply_discount', 0, 30, 'x'), "
            "('7', 'ph', 'owner', 'apply_discount', 1, 150, 'x')",
            "INSERT INTO profile_permissions (id, pharmacy_id, profile_id, permission, allowed, "
            "ceiling_pct, updated_at) VALUES "
            "('p1', 'ph', 'u1', 'apply_discount', 0, 10, 'x'), "
            "('p2', 'ph', 'u1', 'sell', 1, NULL, 'x'), "
            "('p3', 'ph', 'u2', 'apply_discount', 1, NULL, 'x'), "
            "('p4', 'ph', 'u3', 'apply_discount', 1, -4, 'x')"});

    // The cashier's allowed sell and apply_discount rows show the sell badge alone, and the denied
    // report_waste row adds none.
    const auto badges = first(m_staff->watchRolePermissions());
    EXPECT_EQ(badges.value(QStringLiteral("cashier")),
              std::set<PermissionGroup>{PermissionGroup::sell});
    EXPECT_FALSE(badges.contains(QStringLiteral("manager"))) << "approve_waste stands for no badge";

    const auto matrix = first(m_staff->watchRolePermissionMatrix());
    EXPECT_TRUE(matrix[QStringLiteral("cashier")][QStringLiteral("sell")]);
    // Indexing an absent key would also read false, so the contains() check that follows is what
    // proves the denied row is in the map.
    EXPECT_FALSE(matrix[QStringLiteral("cashier")][QStringLiteral("report_waste")]);
    EXPECT_TRUE(matrix[QStringLiteral("cashier")].contains(QStringLiteral("report_waste")));

    // Overrides keep denied rows too: u1 has two entries, one of them false. Dropping the false
    // one would let the role's setting show through.
    const auto overrides = first(m_staff->watchProfileOverrides());
    EXPECT_EQ(overrides.value(QStringLiteral("u1")).size(), 2);
    EXPECT_FALSE(overrides[QStringLiteral("u1")][QStringLiteral("apply_discount")]);

    // Roles: allowed rows with a ceiling, truncated and clamped.
    EXPECT_EQ(first(m_staff->watchDiscountCeilings()),
              (CeilingMap{{QStringLiteral("cashier"), 12}, {QStringLiteral("owner"), 100}}));
    // People: any row with a ceiling, allowed or not.
    EXPECT_EQ(first(m_staff->watchProfileDiscountCeilings()),
              (CeilingMap{{QStringLiteral("u1"), 10}, {QStringLiteral("u3"), 0}}));
}

TEST_F(StaffRepositoryTest, SwitchingAccountsOnAndOff) {
    person("o1", "owner");
    person("o2", "owner");
    person("c1", "cashier");

    EXPECT_EQ(refusal([&] { setActive(false, "o1", "o1"); }), kSelfOff);
    EXPECT_EQ(outboxRows(), 0);
    // o1 is active already, yet a row is written: setActive() does not skip an unchanged value the
    // way setRole() does.
    setActive(true, "o1", "o1");  // switching oneself on is written
    EXPECT_EQ(outboxRows(), 1);

    // Two active owners: one may switch the other off.
    setActive(false, "o1", "o2");
    EXPECT_EQ(activeOf("o2"), 0);
    setActive(false, "o1", "c1");
    EXPECT_EQ(activeOf("c1"), 0);
    setActive(true, "o1", "c1");
    EXPECT_EQ(activeOf("c1"), 1);
    EXPECT_EQ(refusal([&] { setActive(false, "o1", "gone"); }),
              QStringLiteral("لم يعد هذا الحساب موجوداً"));
    // Four writes went through: o1 on, o2 off, c1 off and c1 on. The refusal for the missing
    // account added nothing.
    EXPECT_EQ(outboxRows(), 4);
    // Once o2 is off, o1 is the last active owner and o2 cannot act at all.
    EXPECT_EQ(refusal([&] { setActive(false, "o2", "o1"); }), kNoRight);
    EXPECT_EQ(activeOf("o1"), 1);
    EXPECT_EQ(outboxRows(), 4);
}

TEST_F(StaffRepositoryTest, OnlyAnActiveOwnerSwitchesAccounts) {
    person("o1", "owner");
    person("o2", "owner", 0);
    person("m1", "manager");
    person("c1", "cashier");
    // A person row granting manage_staff to the cashier: outside the ceiling.
    pulled(
        {"INSERT INTO profile_permissions (id, pharmacy_id, profile_id, permission, allowed, "
         "updated_at) VALUES ('x1', 'ph', 'c1', 'manage_staff', 1, 'x'), "
         "('x2', 'ph', 'o1', 'manage_staff', 0, 'x')"});
    struct Case {
        const char* actor;
        const char* target;
    };
    // Each pair fails for a different cause: m1 relies on a role row outside the ceiling, c1 on a
    // personal row outside it, o2 is inactive, "nobody" has no profile, and o1 is denied by the
    // personal row x2.
    const Case refused[] = {{"m1", "c1"}, {"m1", "o1"},     {"c1", "m1"},
                            {"o2", "c1"}, {"nobody", "c1"}, {"o1", "c1"}};
    for (const Case& c : refused) {
        EXPECT_EQ(refusal([&] {
                      setActive(false, QString::fromLatin1(c.actor), QString::fromLatin1(c.target));
                  }),
                  kNoRight)
            << c.actor << " -> " << c.target;
    }
    EXPECT_EQ(outboxRows(), 0);
    EXPECT_EQ(activeOf("c1"), 1);
    // The owner's own row decides over the role row; taken away, the role
    // row lets o1 act again.
    pulled({"DELETE FROM profile_permissions WHERE id = 'x2'"});
    setActive(false, "o1", "c1");
    EXPECT_EQ(activeOf("c1"), 0);
}

TEST_F(StaffRepositoryTest, RoleChangesNeedTheRightAndKeepAnOwner) {
    person("o1", "owner");
    person("o2", "owner", 0);
    person("m1", "manager");
    person("c1", "cashier");

    // Who may act: only someone who effectively holds manageStaff within
    // their role's ceiling, so only an owner makes an owner.
    struct Case {
        const char* actor;
        const char* target;
        const char* role;
        bool allowed;
    };
    // The rounds share one database and build on each other. The last two make c1 a pharmacist and
    // m1 an owner, and the steps after the loop rely on both.
    const Case cases[] = {
        {"c1", "c1", "owner", false},  // a cashier promoting themself
        {"m1", "c1", "owner", false},  // a manager's row outside the ceiling
        {"m1", "c1", "pharmacist", false},  {"o2", "c1", "manager", false},  // an inactive owner
        {"nobody", "c1", "manager", false}, {"o1", "c1", "pharmacist", true},
        {"o1", "m1", "owner", true},
    };
    for (const Case& c : cases) {
        // The role and the outbox count are taken anew in each round, because the allowed rounds
        // change them.
        const QString before = roleOf(c.target);
        const auto outbox = outboxRows();
        const QString failure = refusal([&] {
            setRole(QString::fromLatin1(c.target), QString::fromLatin1(c.role),
                    QString::fromLatin1(c.actor));
        });
        if (c.allowed) {
            EXPECT_EQ(failure, QString()) << c.actor << " -> " << c.target;
            EXPECT_EQ(roleOf(c.target), QString::fromLatin1(c.role));
            EXPECT_EQ(outboxRows(), outbox + 1);
        } else {
            EXPECT_EQ(failure, kNoRight) << c.actor << " -> " << c.target;
            EXPECT_EQ(roleOf(c.target), before);
            EXPECT_EQ(outboxRows(), outbox);
        }
    }

    // The same role writes nothing; m1 is an owner now, so o1 may step down
    // once, and then m1 is the last active owner.
    const auto outbox = outboxRows();
    setRole("c1", "pharmacist", "o1");
    EXPECT_EQ(outboxRows(), outbox);
    setRole("o1", "manager", "m1");
    EXPECT_EQ(roleOf("o1"), QStringLiteral("manager"));
    // o2 still has the owner role but is inactive, so it does not count and m1 may not step down.
    EXPECT_EQ(refusal([&] { setRole("m1", "cashier", "m1"); }),
              QStringLiteral("لا يمكن تغيير دور آخر حساب بصلاحية مدير النظام"));
    // An inactive owner beside the acting one may be given another role.
    setRole("o2", "cashier", "m1");
    EXPECT_EQ(roleOf("o2"), QStringLiteral("cashier"));
    EXPECT_EQ(refusal([&] { setRole("gone", "cashier", "m1"); }),
              QStringLiteral("لم يعد هذا الحساب موجوداً"));
    EXPECT_EQ(roleOf("m1"), QStringLiteral("owner"));
}

TEST_F(StaffRepositoryTest, LiveListFollowsARoleChange) {
    person("o1", "owner");
    person("c1", "cashier", 1, "بلال");
    auto live = m_staff->watchStaff(kToday);
    // Waits for the first result before the write. Otherwise the new role could already be in the
    // initial result, and the test would not show that the running query updates.
    first(live);
    setRole("c1", "manager", "o1");
    // Both people stay active and أمل, the default name, sorts before بلال, so the cashier is at
    // index 1.
    EXPECT_TRUE(waitUntil([&] {
        return live->latest() && live->latest()->size() == 2 &&
               live->latest()->at(1).role == QStringLiteral("manager");
    }));
    drainEvents();
}

}  // namespace
}  // namespace velora
