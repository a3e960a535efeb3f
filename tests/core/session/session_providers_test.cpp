// The session and permission providers over a migrated encrypted database.
// Rows are seeded with capture off, as pulled data arrives.

#include "core/session/session_providers.h"
#include "core/database/synced_transaction.h"
#include "core/session/app_session_providers.h"
#include "core/session/permission_providers.h"
#include "core/utils/clock.h"
#include "support/migrated_db.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velora {
namespace {

using testing::await;

// Runs the real providers over the test database, with the clock replaced and no cloud identity. A
// test writes rows, lets the event loop deliver the query results through settle, and then reads a
// provider from the container.
class SessionProvidersTest : public testing::MigratedDbTest {
protected:
    void SetUp() override {
        MigratedDbTest::SetUp();
        // Built after the base SetUp because it takes m_pool from there. The identity override
        // holds a null pointer, so the session here rests on database rows alone.
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(m_pool), clockProvider.overrideWithValue(&m_clock),
            cloudIdentityProvider.overrideWithValue(std::shared_ptr<CloudIdentity>())});
    }
    void TearDown() override {
        // The container goes first, since its providers still use the pool that the base class
        // tears down.
        m_container.reset();
        MigratedDbTest::TearDown();
    }

    void sql(std::vector<std::string> statements) {
        await(db::applyTransaction(pool(), [statements](db::Connection& c) {
            for (const auto& s : statements)
                c.exec(s);
        }));
    }

    // Lets queries run and results arrive until `done` holds (bounded).
    template <class F>
    void settle(F done) {
        // After five seconds the wait gives up without a failure of its own; the expectation that
        // follows in the test then reports the state reached.
        QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // Twenty more rounds let results already on their way arrive, so that a state passed
        // through briefly is not taken for the final one.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    template <class Case>
    bool gateIs() {
        return std::holds_alternative<Case>(m_container->read(postingGateProvider));
    }

    static std::string pharmacy(const char* dayStart) {
        return std::string(
                   "INSERT INTO pharmacies (id, name, day_start_time, created_at, "
                   "updated_at) VALUES ('ph', 'P', '") +
               dayStart + "', '2026-01-01', '2026-01-01')";
    }
    // pinHash is pasted in as SQL, not as a value: pass NULL bare and a hash with its own quotes,
    // as in "'argon2id$x'". The other texts are quoted here and must contain no quote themselves.
    static std::string profile(const char* id, const char* name, const char* role,
                               const char* pinHash = "NULL", int active = 1) {
        return std::string(
                   "INSERT INTO profiles (id, pharmacy_id, full_name, role, pin_hash, "
                   "is_active, created_at, updated_at) VALUES ('") +
               id + "', 'ph', '" + name + "', '" + role + "', " + pinHash + ", " +
               std::to_string(active) + ", '2026-01-01', '2026-01-01')";
    }
    // ceiling is SQL text as well, so "15" is stored as a number and the default as a real NULL.
    static std::string rolePermission(const char* id, const char* role, const char* permission,
                                      int allowed, const char* ceiling = "NULL") {
        return std::string(
                   "INSERT INTO role_permissions (id, pharmacy_id, role, permission, "
                   "allowed, ceiling_pct, updated_at) VALUES ('") +
               id + "', 'ph', '" + role + "', '" + permission + "', " + std::to_string(allowed) +
               ", " + ceiling + ", '2026-01-01')";
    }
    // Same shape as rolePermission but tied to one profile. Where both exist for a permission, the
    // tests expect this row to win.
    static std::string personPermission(const char* id, const char* profileId,
                                        const char* permission, int allowed,
                                        const char* ceiling = "NULL") {
        return std::string(
                   "INSERT INTO profile_permissions (id, pharmacy_id, profile_id, "
                   "permission, allowed, ceiling_pct, updated_at) VALUES ('") +
               id + "', 'ph', '" + profileId + "', '" + permission + "', " +
               std::to_string(allowed) + ", " + ceiling + ", '2026-01-01')";
    }
    // createdAt is a parameter because the choice between several main warehouses depends on it.
    static std::string warehouse(const char* id, const char* createdAt) {
        return std::string(
                   "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, "
                   "created_at, updated_at) VALUES ('") +
               id + "', 'ph', 'W', 'main', 1, '" + createdAt + "', '" + createdAt + "')";
    }

    // A pharmacy whose business day starts at 06:00 and an unlocked cashier.
    void seedReadyTill() {
        sql({pharmacy("06:00"), profile("u1", "A", "cashier"),
             "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')"});
    }

    // Thirty seconds before the 06:00 day start, so the calendar says 10 March while the business
    // day is still 9 March.
    TestClock m_clock{QDateTime(QDate(2026, 3, 10), QTime(5, 59, 30))};
    std::unique_ptr<ProviderContainer> m_container;
};

TEST_F(SessionProvidersTest, GateMovesThroughItsCasesInOrder) {
    // The listener is held to the end of the test so that the gate stays subscribed while the
    // tables change under it.
    auto keep = m_container->listen(postingGateProvider, [](const PostingGate&) {});
    // Empty tables: no profile and no pharmacy, once both have been read.
    settle([&] {
        // hasValue turns true once a query has answered, even when the answer is that there is no
        // row. The gate below still says loading, so a missing profile or pharmacy is treated like
        // one not read yet.
        return m_container->read(currentProfileProvider).hasValue() &&
               m_container->read(pharmacyProvider).hasValue();
    });
    EXPECT_TRUE(gateIs<SessionLoading>());

    seedReadyTill();
    settle([&] { return !gateIs<SessionLoading>(); });
    EXPECT_TRUE(gateIs<NoTerminal>());  // no terminal_id row
    // Settlement needs a terminal too, so it has no context at this step.
    EXPECT_EQ(m_container->read(settlementContextProvider), std::nullopt);

    sql(
        {"INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
         "('t1', 'ph', 'T1', 'Till', '2026-01-01', '2026-01-01')",
         "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')"});
    // The gate already says NoTerminal, so waiting for that would return at once and prove
    // nothing. Waiting for the terminal to arrive and the warehouse query to finish makes sure the
    // next check sees the missing warehouse as the cause.
    settle([&] {
        const auto terminal = m_container->read(activeTerminalProvider);
        const auto warehouse = m_container->read(activeWarehouseIdProvider);
        return terminal.hasValue() && terminal.value().has_value() && !warehouse.isLoading();
    });
    EXPECT_TRUE(gateIs<NoTerminal>());  // no warehouse to sell from

    // The newer warehouse is inserted first, so w1 can be picked further down by its creation time
    // but not by insertion order.
    sql({warehouse("w2", "2026-02-01T00:00:00.000Z"), warehouse("w1", "2026-01-01T00:00:00.000Z")});
    settle([&] { return gateIs<NoOpenShift>(); });
    ASSERT_TRUE(gateIs<NoOpenShift>());
    const auto settlement = m_container->read(settlementContextProvider);
    ASSERT_TRUE(settlement.has_value());
    // Settling works without an open shift. The third field is the terminal's code T1, not its id
    // t1, and the date is 9 March because 05:59:30 lies before 06:00.
    EXPECT_EQ(*settlement, (SettlementContext{"ph", "u1", "T1", "2026-03-09"}));

    sql(
        {"INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
         "opened_at, business_date, created_at, updated_at) VALUES ('s1', 'ph', 't1', 'SHF-1', "
         "'open', 'u1', '2026-03-09T20:00:00.000Z', '2026-03-09', '2026-03-09', '2026-03-09')"});
    settle([&] { return gateIs<PostingContext>(); });
    ASSERT_TRUE(gateIs<PostingContext>());
    auto context = std::get<PostingContext>(m_container->read(postingGateProvider));
    EXPECT_EQ(context.warehouseId, "w1");  // the oldest main warehouse
    EXPECT_EQ(context.shiftId, "s1");
    // No statement above gives a rounding, so 250 is the default.
    EXPECT_EQ(context.cashRounding, 250);
    EXPECT_EQ(context.businessDate, "2026-03-09");

    // Sealing the day wins over the open shift.
    sql(
        {"INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
         "created_at) VALUES ('d1', 'ph', '2026-03-09', '2026-03-10', 'u1', '2026-03-10')"});
    settle([&] { return gateIs<DayClosed>(); });
    ASSERT_TRUE(gateIs<DayClosed>());
    EXPECT_EQ(std::get<DayClosed>(m_container->read(postingGateProvider)).businessDate,
              "2026-03-09");
    // A sealed day stops posting, yet the settlement context remains.
    EXPECT_TRUE(m_container->read(settlementContextProvider).has_value());

    // A deactivated terminal reads as none.
    sql({"UPDATE terminals SET is_active = 0"});
    // The day is still sealed and the shift still open, so this also shows that a missing terminal
    // is reported ahead of both.
    settle([&] { return gateIs<NoTerminal>(); });
    EXPECT_TRUE(gateIs<NoTerminal>());
}

TEST_F(SessionProvidersTest, BusinessDateTurnsOneSecondAfterTheDayStart) {
    auto keep = m_container->listen(businessDateProvider, [](const QString&) {});
    // Waits for the pharmacy query to answer with no row, so the first date checked is a settled
    // one and not one from before the read.
    settle([&] { return m_container->read(pharmacyProvider).hasValue(); });
    // No pharmacy row yet: the day starts at midnight.
    EXPECT_EQ(m_container->read(businessDateProvider), "2026-03-10");
    sql({pharmacy("06:00")});
    // With the row in place the start moves from midnight to 06:00. At 05:59:30 that day has not
    // begun, so the date steps back by one.
    settle([&] { return m_container->read(businessDateProvider) == "2026-03-09"; });
    EXPECT_EQ(m_container->read(businessDateProvider), "2026-03-09");
    m_clock.advance(30'000);  // 06:00:00: the boundary itself
    // No event loop runs between the advance and the read, so the date has to be right as soon as
    // the clock has moved.
    EXPECT_EQ(m_container->read(businessDateProvider), "2026-03-09");
    m_clock.advance(999);
    EXPECT_EQ(m_container->read(businessDateProvider), "2026-03-09");
    // The new day begins a full second after the boundary: 30,000 ms reach 06:00:00, 999 more
    // still give the old date, and the last one turns it.
    m_clock.advance(1);  // 06:00:01
    EXPECT_EQ(m_container->read(businessDateProvider), "2026-03-10");
    EXPECT_EQ(m_clock.pendingTimers(), 1);  // the next boundary's, and only that
}

TEST_F(SessionProvidersTest, GrantedSetApproversAndCeiling) {
    EXPECT_FALSE(m_container->read(canProvider(Permission::sell)));  // before any profile
    // The rows set a person's own permission against the role's in both directions: sell is denied
    // to the role but granted to u1, while return_sale is granted to the role but denied to u1.
    sql({pharmacy("00:00"), profile("u1", "Basma", "pharmacist", "''"),
         profile("u2", "Ali", "cashier", "'argon2id$x'"), profile("u3", "Zaid", "owner"),
         profile("u4", "Huda", "owner", "NULL", 0),  // inactive: never an approver
         "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
         rolePermission("r1", "pharmacist", "sell", 0),
         rolePermission("r2", "pharmacist", "return_sale", 1),
         rolePermission("r3", "pharmacist", "view_audit_log", 1),
         rolePermission("r4", "pharmacist", "apply_discount", 1, "15"),
         personPermission("p1", "u1", "sell", 1), personPermission("p2", "u1", "return_sale", 0),
         personPermission("p3", "u1", "count_stock", 1),
         personPermission("p5", "u2", "approve_waste", 1)});
    auto keep = m_container->listen(grantedPermissionsProvider, [](const auto&) {});
    auto keep2 = m_container->listen(discountCeilingProvider, [](const auto&) {});
    // sell depends on the personal row p1 overriding the role's refusal, so once it reads true
    // both tables have been taken into account.
    settle([&] { return m_container->read(canProvider(Permission::sell)); });
    // sell comes from p1 over r1, applyDiscount from the role alone and countStock from the
    // personal row alone. return_sale is removed by p2. view_audit_log is missing although r3
    // allows it, so an allowing row is not enough by itself.
    EXPECT_EQ(*m_container->read(grantedPermissionsProvider).valueOrNull(),
              (PermissionSet{Permission::sell, Permission::applyDiscount, Permission::countStock}));
    // Until the profile arrives the ceiling reads 0, so wait for the figure itself.
    const auto ceiling = [&] {
        // -1 stands for "no value yet"; it cannot be mistaken for a percentage or for the interim
        // 0.
        const auto value = m_container->read(discountCeilingProvider);
        return value.hasValue() ? value.value() : -1;
    };
    settle([&] { return ceiling() == 15; });
    EXPECT_EQ(ceiling(), 15);

    // The personal ceiling replaces the role's 15 even though it is higher, so the two are not
    // combined by taking the smaller.
    sql({personPermission("p6", "u1", "apply_discount", 1, "40")});
    settle([&] { return ceiling() == 40; });
    EXPECT_EQ(ceiling(), 40);
    // A stored 150 is cut to 100, the largest discount that makes sense as a percentage.
    sql({"UPDATE profile_permissions SET ceiling_pct = 150 WHERE id = 'p6'"});
    settle([&] { return ceiling() == 100; });
    EXPECT_EQ(ceiling(), 100);

    auto keep3 =
        m_container->listen(approversProvider(Permission::approveWaste), [](const auto&) {});
    settle(
        [&] { return m_container->read(approversProvider(Permission::approveWaste)).hasValue(); });
    const auto approvers = m_container->read(approversProvider(Permission::approveWaste)).value();
    // Ali by his own row, Zaid by the owner's ceiling; Basma's ceiling excludes her.
    ASSERT_EQ(approvers.size(), 2);
    // The last field tells whether a PIN hash is stored: Ali has one, Zaid's is NULL. A person
    // without a PIN is still listed.
    EXPECT_EQ(approvers[0], (ApproverProfile{"u2", "Ali", QStringLiteral("كاشير"), true}));
    EXPECT_EQ(approvers[1], (ApproverProfile{"u3", "Zaid", QStringLiteral("مدير النظام"), false}));
}

}  // namespace
}  // namespace velora
