/*
 * Runs Seeder::provision against a migrated database and reads back the rows it leaves in
 * terminals, device_state and outbox. SetUp stores one pharmacy and four profiles, the tests add
 * warehouses or an older terminal where they need them, and then they provision through a helper
 * that builds a new Seeder each time. Repeated calls within a test therefore share the database
 * and the test clock, not a Seeder object.
 */
#include "core/database/seeder.h"
#include "core/database/synced_transaction.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;

const QString kSeederPharmacy = QStringLiteral("ph-1");
// Earlier than the test clock, so a timestamp kept from the seeded rows can be told from one
// written by provisioning.
const QString kT0 = QStringLiteral("2026-01-01T00:00:00.000Z");

class SeederTest : public testing::MigratedDbTest {
protected:
    // The base SetUp must run first, because seed() needs its pool.
    void SetUp() override {
        MigratedDbTest::SetUp();
        seed([](db::Connection& c) {
            c.exec(
                "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES (?, 'P', ?, ?)",
                {kSeederPharmacy, kT0, kT0});
            // Each profile's id is its role, so a test picks a role by passing its name as the
            // profile. Any other name, such as "stranger", has no profile row.
            for (const char* role : {"owner", "manager", "pharmacist", "cashier"}) {
                c.exec(
                    "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, "
                    "updated_at) VALUES (?, ?, ?, ?, ?, ?)",
                    {QString(role), kSeederPharmacy, QString(role), QString(role), kT0, kT0});
            }
        });
    }

    // Rows written this way leave the outbox empty; the outbox counts below rely on that.
    template <class F>
    void seed(F body) {
        await(db::applyTransaction(pool(), std::move(body)));
    }
    // The id also serves as the name. createdAt is a parameter because the choice of default
    // warehouse depends on age.
    void addWarehouse(const QString& id, const char* kind, int active, const QString& createdAt) {
        seed([=](db::Connection& c) {
            c.exec(
                "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
                "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {id, kSeederPharmacy, id, QString(kind), std::int64_t{active}, createdAt,
                 createdAt});
        });
    }
    QString provision(const QString& profile, const QString& code = "T1",
                      const QString& name = "Counter") {
        Seeder seeder(m_pool, m_clock);
        return await(seeder.provision(kSeederPharmacy, profile, code, name));
    }
    // Gives nullopt both when the key has no row and when its value is not text.
    std::optional<QString> state(const QString& key) {
        const auto v = value("SELECT value FROM device_state WHERE id = ?", {key});
        if (const auto* s = std::get_if<QString>(&v))
            return *s;
        return std::nullopt;
    }
    // Anything but text comes back as "<null>", integers included, so number columns are joined
    // with || first. One NULL operand makes the whole joined string NULL.
    QString text(const std::string& sql, db::SqlArgs args = {}) {
        const auto v = value(sql, std::move(args));
        const auto* s = std::get_if<QString>(&v);
        return s ? *s : QStringLiteral("<null>");
    }

    TestClock m_clock{QDateTime(QDate(2026, 4, 2), QTime(10, 30), Qt::UTC)};
};

// The two oldest warehouses each fail one condition: w-cold has the wrong kind and w-old-inactive
// is inactive. Of the two left, February beats March although it was inserted last, so insertion
// order does not decide.
TEST_F(SeederTest, AnOwnerProvisionsATerminalOnTheOldestActiveMainWarehouse) {
    addWarehouse("w-cold", "cold", 1, "2025-01-01T00:00:00.000Z");
    addWarehouse("w-old-inactive", "main", 0, "2025-01-02T00:00:00.000Z");
    addWarehouse("w-main-2", "main", 1, "2025-03-01T00:00:00.000Z");
    addWarehouse("w-main-1", "main", 1, "2025-02-01T00:00:00.000Z");

    const QString id = provision("owner");
    EXPECT_EQ(state("terminal_id"), id);
    EXPECT_EQ(state("profile_id"), QString("owner"));
    EXPECT_EQ(count("SELECT count(*) FROM terminals"), 1);
    EXPECT_EQ(text("SELECT default_warehouse_id FROM terminals WHERE id = ?", {id}), "w-main-1");
    // A newly created terminal uses its own id as device id; a taken-over one does not.
    EXPECT_EQ(text("SELECT device_id FROM terminals WHERE id = ?", {id}), id);
    EXPECT_EQ(text("SELECT platform || '/' || code || '/' || name || '/' || pharmacy_id || '/' "
                   "|| is_active || '/' || created_at FROM terminals"),
              "windows/T1/Counter/ph-1/1/2026-04-02T10:30:00.000Z");
    EXPECT_EQ(text("SELECT updated_at FROM device_state WHERE id = 'terminal_id'"),
              "2026-04-02T10:30:00.000Z");
    // The terminal row travels with the next upload; device_state never does.
    EXPECT_EQ(count("SELECT count(*) FROM outbox WHERE table_name = 'terminals'"), 1);
    // A total of one also shows that the seeded warehouses were not queued.
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 1);
}

TEST_F(SeederTest, WithoutAnActiveMainWarehouseTheDefaultIsNull) {
    const QString id = provision("manager");
    EXPECT_EQ(text("SELECT default_warehouse_id FROM terminals WHERE id = ?", {id}), "<null>");
}

TEST_F(SeederTest, OnlyOwnersAndManagersMayProvision) {
    struct Case {
        QString profile;
        std::string text;
    };
    for (const Case& c : {Case{"cashier", "ProvisioningRefused(cashier)"},
                          Case{"pharmacist", "ProvisioningRefused(pharmacist)"},
                          Case{"stranger", "ProvisioningRefused(no profile on this device)"}}) {
        try {
            provision(c.profile);
            ADD_FAILURE() << "provisioned for " << c.profile.toStdString();
        } catch (const ProvisioningRefused& refused) {
            // The message carries the role found, or says that there is no profile; in that last
            // case role() is empty.
            EXPECT_EQ(refused.what(), c.text);
            EXPECT_EQ(refused.role().has_value(), c.profile != "stranger");
        }
    }
    // A refusal leaves nothing behind: no device state, no terminal and nothing to upload.
    EXPECT_FALSE(state("terminal_id"));
    EXPECT_FALSE(state("profile_id"));
    EXPECT_EQ(count("SELECT count(*) FROM terminals"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);
}

// Cashier and stranger would be refused on a fresh device, yet here both get the existing id. The
// new code "ZZ" creates no second terminal.
TEST_F(SeederTest, AProvisionedDeviceKeepsItsTerminalWhoeverAsks) {
    const QString id = provision("owner");
    EXPECT_EQ(provision("cashier", "ZZ"), id);
    EXPECT_EQ(provision("stranger"), id);
    EXPECT_EQ(count("SELECT count(*) FROM terminals"), 1);
}

TEST_F(SeederTest, AnExistingCodeIsTakenOverNotDuplicated) {
    addWarehouse("w-main", "main", 1, kT0);
    seed([](db::Connection& c) {
        c.exec(
            "INSERT INTO terminals (id, pharmacy_id, code, name, platform, device_id, "
            "default_warehouse_id, is_active, created_at, updated_at) VALUES ('t-old', ?, "
            "'T1', 'Old', 'linux', 'dev-old', 'w-old', 0, ?, ?)",
            {kSeederPharmacy, kT0, kT0});
    });
    const QString id = provision("owner", "T1", "New name");
    EXPECT_EQ(id, "t-old");
    EXPECT_EQ(count("SELECT count(*) FROM terminals"), 1);
    // The takeover renames, reactivates and re-homes the row, but created_at keeps its seeded
    // value while updated_at follows the clock.
    EXPECT_EQ(text("SELECT name || '/' || platform || '/' || is_active || '/' || "
                   "default_warehouse_id || '/' || created_at || '/' || updated_at FROM terminals"),
              "New name/windows/1/w-main/2026-01-01T00:00:00.000Z/2026-04-02T10:30:00.000Z");
    const QString device = text("SELECT device_id FROM terminals");
    // The row keeps its id but gets a new device id, equal neither to the old device's nor to the
    // terminal id.
    EXPECT_NE(device, "dev-old");
    EXPECT_NE(device, id);
    EXPECT_EQ(state("terminal_id"), QString("t-old"));
}

// With no main warehouse to offer, the takeover must not overwrite w-old with NULL.
TEST_F(SeederTest, TakingOverWithoutAMainWarehouseKeepsTheOldDefault) {
    seed([](db::Connection& c) {
        c.exec(
            "INSERT INTO terminals (id, pharmacy_id, code, name, default_warehouse_id, "
            "is_active, created_at, updated_at) VALUES ('t-old', ?, 'T1', 'Old', 'w-old', 1, "
            "?, ?)",
            {kSeederPharmacy, kT0, kT0});
    });
    provision("owner");
    EXPECT_EQ(text("SELECT default_warehouse_id FROM terminals"), "w-old");
}

}  // namespace
}  // namespace velora
