/*
 * Seeds inventory rows and reads stock back for the suites built on it. The seeding helpers all go
 * through sql(), which waits for its transaction, so each can build on the rows of the one before.
 * Order matters: snapshot() and movement() take the product from the batch row, so batch() has to
 * come first. The fixed ids fit together, as context() names the shift that openShift() makes by
 * default and the warehouse w1, and onHandForms() reads one pair by three routes for comparison.
 */
#pragma once

// A migrated database with two warehouses (w1, w2), products, batches,
// snapshots and movements at chosen instants, people with rights and an open
// shift on terminal t1. Rows are seeded through applyTransaction, as pulled
// data arrives (snapshots can only arrive that way).

#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/inventory/stock_on_hand.h"
#include "domain/session/posting_gate.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <string>
#include <vector>

namespace velora::testing {

class InventoryDbTest : public MigratedDbTest {
protected:
    // The instant of a snapshot in these suites, and neighbours of it.
    static QString T() { return QStringLiteral("2026-03-10T06:00:00.000Z"); }
    // One second before T, for movements that fall on the earlier side of a snapshot.
    static QString beforeT() { return QStringLiteral("2026-03-10T05:59:59.000Z"); }
    // Takes 0 to 59, since the number goes straight into the seconds field. It is padded to two
    // digits, so 2 gives 06:00:02, and the fixed width keeps text order equal to time order.
    static QString afterT(int seconds = 1) {
        return QStringLiteral("2026-03-10T06:00:%1.000Z").arg(seconds, 2, 10, QLatin1Char('0'));
    }

    // Each call is a transaction of its own. The lambda holds copies of the statement and its
    // arguments, so it does not depend on the caller's variables.
    void sql(const std::string& statement, db::SqlArgs args = {}) {
        await(db::applyTransaction(
            pool(), [statement, args](db::Connection& c) { c.exec(statement, args); }));
    }

    void product(const QString& id, const QString& name, std::optional<QString> nameAr = {},
                 std::optional<QString> category = {}, std::int64_t unitsPerPack = 1,
                 std::int64_t unitsPerStrip = 1, const QString& form = QStringLiteral("tablet")) {
        // The 'x' in the time columns here and in other helpers is not a time; a test that depends
        // on such a column must set it itself.
        sql("INSERT INTO products (id, pharmacy_id, name, name_ar, category_id, dosage_form, "
            "units_per_pack, units_per_strip, created_at, updated_at) "
            "VALUES (?, 'ph', ?, ?, ?, ?, ?, ?, 'x', 'x')",
            {id, name, nameAr, category, form, unitsPerPack, unitsPerStrip});
    }
    void batch(const QString& id, const QString& productId, std::int64_t cost = 100,
               bool quarantined = false, const QString& expiry = QStringLiteral("2027-06-30"),
               const QString& number = {}) {
        // An empty number becomes "L-" and the id, so batch b1 gets L-b1 and batches differ in
        // number without the test naming any.
        sql("INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
            "unit_cost_iqd, received_at, is_quarantined, created_at, updated_at) "
            "VALUES (?, 'ph', ?, ?, ?, ?, '2026-01-05T08:00:00.000Z', ?, 'x', 'x')",
            {id, productId, number.isEmpty() ? QStringLiteral("L-") + id : number, expiry, cost,
             std::int64_t{quarantined ? 1 : 0}});
    }
    void snapshot(const QString& id, const QString& warehouse, const QString& batchId,
                  std::int64_t qty, const QString& asOf) {
        // INSERT ... SELECT copies the product from the batch, so the two cannot disagree. For an
        // unknown batch id the SELECT finds nothing and no row is written, without an error. The
        // arguments follow the placeholders and not the parameters: the instant comes before the
        // quantity.
        sql("INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "as_of, qty_base_units, created_at) "
            "SELECT ?, 'ph', ?, id, product_id, ?, ?, 'x' FROM batches WHERE id = ?",
            {id, warehouse, asOf, qty, batchId});
    }
    void movement(const QString& warehouse, const QString& batchId, std::int64_t qty,
                  const QString& occurredAt, const QString& type = QStringLiteral("sale_out")) {
        // The random id lets equal movements be added repeatedly. The quantity is stored with the
        // sign given, whatever the type, so a positive one adds stock even under the default
        // sale_out. The instant is also used as created_at, but the business date stays 2026-03-10
        // for any instant. As with snapshots, an unknown batch writes nothing.
        sql("INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, qty_delta, occurred_at, business_date, created_at) "
            "SELECT lower(hex(randomblob(16))), 'ph', ?, id, product_id, ?, ?, ?, "
            "'2026-03-10', ? FROM batches WHERE id = ?",
            {warehouse, type, qty, occurredAt, occurredAt, batchId});
    }
    // A person whose role grants `rights` (wire names).
    void person(const QString& id, const QString& role, const std::vector<QString>& rights) {
        sql("INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
            "VALUES (?, 'ph', ?, ?, 'x', 'x')",
            {id, QStringLiteral("name of ") + id, role});
        for (const QString& right : rights) {
            // Rights belong to the role, so one granted here holds for everyone with that role.
            // The id is role:right, and a second person of the same role repeats it; OR IGNORE
            // skips the repeat. It also skips rows that break a NOT NULL or CHECK constraint, so a
            // faulty grant would go unnoticed.
            sql("INSERT OR IGNORE INTO role_permissions (id, pharmacy_id, role, permission, "
                "allowed, updated_at) VALUES (?, 'ph', ?, ?, 1, 'x')",
                {role + QLatin1Char(':') + right, role, right});
        }
    }
    // The default id s1 is the shift named by context(). The opener u1 is only an id here;
    // person() has to be called for a profile.
    void openShift(const QString& id = QStringLiteral("s1")) {
        sql("INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
            "opened_at, business_date, created_at, updated_at) "
            "VALUES (?, 'ph', 't1', ?, 'open', 'u1', 'x', '2026-03-10', 'x', 'x')",
            {id, QStringLiteral("SHF-") + id});
    }
    void seal(const QString& date) {
        // The id comes from the date, so seal each date once; a second call would insert the same
        // id again.
        sql("INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
            "created_at) VALUES (?, 'ph', ?, 'x', 'u1', 'x')",
            {QStringLiteral("dc-") + date, date});
    }

    // The posting context of the till: terminal t1 (code T), warehouse w1.
    static PostingContext context(const QString& actor = QStringLiteral("u1")) {
        // Only fills the struct and writes nothing: the shift, the person and their rights must be
        // seeded separately when a test needs them.
        PostingContext c;
        c.pharmacyId = QStringLiteral("ph");
        c.actorId = actor;
        c.terminalId = QStringLiteral("t1");
        c.terminalCode = QStringLiteral("T");
        c.warehouseId = QStringLiteral("w1");
        c.shiftId = QStringLiteral("s1");
        c.businessDate = QStringLiteral("2026-03-10");
        return c;
    }

    // The three forms of the stock rule for one pair.
    struct OnHandForms {
        std::int64_t perBatch = 0;
        std::int64_t warehouseWide = 0;
        std::int64_t allWarehouses = 0;
    };
    // Takes all three figures in one read on one connection, so that they can be compared with
    // each other.
    OnHandForms onHandForms(const QString& warehouse, const QString& batchId) {
        return await(pool().read([warehouse, batchId](db::Connection& c) {
            OnHandForms f;
            // The outer query of the next form names only ?2, so the warehouse in ?1 can take
            // effect only inside the CTE. The third form filters on both outside its CTE.
            f.perBatch = stock::onHand(c, warehouse, batchId);
            f.warehouseWide =
                c.queryOne<std::int64_t>("WITH " VELORA_WAREHOUSE_ON_HAND_CTE
                                         " SELECT qty FROM on_hand WHERE batch_id = ?2",
                                         {warehouse, batchId})
                    .value_or(0);
            // A pair with no row in the CTE counts as 0, in this form and the one above.
            f.allWarehouses = c.queryOne<std::int64_t>("WITH " VELORA_ALL_WAREHOUSES_ON_HAND_CTE
                                                       " SELECT qty FROM pair_on_hand"
                                                       " WHERE warehouse_id = ?1 AND batch_id = ?2",
                                                       {warehouse, batchId})
                                  .value_or(0);
            return f;
        }));
    }
    std::int64_t onHand(const QString& warehouse, const QString& batchId) {
        return await(pool().read([warehouse, batchId](db::Connection& c) {
            return stock::onHand(c, warehouse, batchId);
        }));
    }

    // Noon UTC is six hours after T(), so the snapshots and movements seeded around T() lie in the
    // past for this clock.
    TestClock m_clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc())};
};

}  // namespace velora::testing
