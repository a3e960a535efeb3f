/*
 * Checks the warehouse repository against a seeded test database, comparing its summaries, batch
 * and movement lists, writes and refusals with figures worked out by hand. Helpers write rows with
 * plain SQL, past the repository, so a test can set up states such as negative stock, a movement
 * without its batch or another pharmacy's warehouse. Lists come from watched queries that are
 * polled until they settle; writes are awaited, and a refusal is compared by its message. Time
 * comes from the fixture's clock, moved by hand, which makes stamps and the thirty-day window
 * exact. The closing test reads the same data through the providers.
 */
#include "data/inventory/warehouse_repository.h"

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/session/session_providers.h"
#include "data/inventory/warehouse_providers.h"
#include "domain/inventory/warehouse_failure.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"
#include "inventory_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace velora::testing {
namespace {

// Two people carry the permission tests: u1 may manage warehouses, while u2 is known and active
// but may merely sell. Tests about a missing row act as u1, so the right cannot be what stopped
// the write.
class WarehouseRepositoryTest : public InventoryDbTest {
protected:
    void SetUp() override {
        InventoryDbTest::SetUp();
        person(QStringLiteral("u1"), QStringLiteral("manager"),
               {QStringLiteral("manage_warehouses")});
        person(QStringLiteral("u2"), QStringLiteral("pharmacist"), {QStringLiteral("sell")});
    }

    // A new repository is built for each call over the same pool and clock, so a later step sees
    // what the database holds and not what an object remembered. Queries kept by a test must
    // therefore work after the temporary repository that made them is gone.
    WarehouseRepository repo() { return WarehouseRepository(m_pool, m_clock); }

    // The stamps lie in January, well before the test clock's date in March, so a write that
    // touches the row shows as a changed updated_at. A cold kind also sets is_cooled, which keeps
    // seeded rows within the rule that a cold room is cooled. Nothing goes to the outbox here, and
    // the tests that expect an empty outbox depend on that.
    void warehouse(const QString& id, const QString& name, const QString& kind = "main",
                   bool active = true, std::optional<QString> manager = {},
                   std::optional<std::int64_t> capacity = {}, const QString& pharmacy = "ph") {
        sql("INSERT INTO warehouses (id, pharmacy_id, name, kind, manager_id, capacity_units, "
            "is_cooled, is_active, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '2026-01-01T08:00:00.000Z', "
            "'2026-01-01T08:00:00.000Z')",
            {id, pharmacy, name, kind, manager, capacity,
             std::int64_t{kind == QLatin1String("cold") ? 1 : 0}, std::int64_t{active ? 1 : 0}});
    }
    // The price belongs to a whole strip: with ten pieces a strip, 1000 makes one piece worth 100.
    // The values are bound in placeholder order, price first, the reverse of the parameters.
    void price(const QString& productId, std::int64_t stripPrice) {
        sql("UPDATE products SET default_price_iqd = ? WHERE id = ?", {stripPrice, productId});
    }
    void terminal(const QString& id, const QString& code, const QString& name,
                  const QString& warehouseId, bool active = true) {
        sql("INSERT INTO terminals (id, pharmacy_id, code, name, default_warehouse_id, is_active, "
            "created_at, updated_at) VALUES (?, 'ph', ?, ?, ?, ?, 'x', 'x')",
            {id, code, name, warehouseId, std::int64_t{active ? 1 : 0}});
    }

    // Both conditions matter: a value alone could date from before a run that is still pending.
    template <class T>
    T latest(const std::shared_ptr<db::WatchedQuery<T>>& query) {
        // A timeout is recorded without leaving the function, because the fatal ASSERT macros need
        // a void return type. The caller then goes on with an empty T.
        EXPECT_TRUE(
            waitUntil([&] { return query->latest().has_value() && !query->isPending(); }, 20000));
        return query->latest().value_or(T{});
    }
    // Keyed by id so the case table does not depend on the order of the list, which has a test of
    // its own.
    std::map<QString, WarehouseSummary> summariesById() {
        std::map<QString, WarehouseSummary> out;
        for (const WarehouseSummary& s : latest(repo().watchSummaries()))
            out.emplace(s.id, s);
        return out;
    }

    // Failure has to be named by the caller, while Task is deduced. An exception of another type
    // is not caught here, so it fails the test instead of passing for the expected refusal. If
    // nothing is thrown, the failure is recorded and an empty message returned.
    template <class Failure, class Task>
    QString refusal(Task task) {
        try {
            await(std::move(task));
        } catch (const Failure& f) {
            return f.message();
        }
        ADD_FAILURE() << "the write was not refused";
        return {};
    }

    // Without an id the draft creates a warehouse; with one it edits that row. Location, manager
    // and capacity stay unset unless the test fills them, so an edit made from a plain draft
    // clears all three columns.
    static WarehouseDraft draft(std::optional<QString> id, const QString& name,
                                WarehouseKind kind = WarehouseKind::branch, bool cooled = false) {
        WarehouseDraft d;
        d.id = std::move(id);
        d.pharmacyId = QStringLiteral("ph");
        d.name = name;
        d.kind = kind;
        d.isCooled = cooled;
        return d;
    }
    // Counts the rows of every table's changes together, so zero after a refusal means that
    // nothing at all was queued.
    std::int64_t outbox() { return count("SELECT count(*) FROM outbox"); }
};

// One warehouse per case, so each summary shows one rule.
TEST_F(WarehouseRepositoryTest, SummariesCountPositivePairsAtTheirPiecePrice) {
    // The strips hold 10, 3 and 1 pieces, so the value has to be divided differently for each:
    // 1000 / 10 is exact, 1000 / 3 leaves a remainder, and 200 / 1 is the strip price itself.
    product("p10", "Ten a strip", {}, {}, 30, 10);
    product("p3", "Three a strip", {}, {}, 9, 3);
    product("p1", "Loose", {}, {}, 1, 1);
    price("p10", 1000);
    price("p3", 1000);
    price("p1", 200);
    struct Case {
        const char* warehouse;
        std::function<void(const QString&)> seed;
        std::int64_t units;
        std::int64_t products;
        std::int64_t value;
    };
    // The lambdas are merely stored here and run in the loop below, once the batches they name
    // exist. A value is pieces times strip price over pieces a strip, cut to a whole number: one
    // piece of p3 gives 1000 / 3 = 333.
    const std::vector<Case> cases = {
        {"c01", [&](const QString& w) { movement(w, "b10", 15, afterT(), "purchase_in"); }, 15, 1,
         1500},
        {"c02", [&](const QString& w) { movement(w, "b3", 1, afterT(), "purchase_in"); }, 1, 1,
         333},
        // A pair below zero adds nothing, also beside a positive one.
        {"c03",
         [&](const QString& w) {
             // Netting the two pairs would give -2 pieces. Each pair is cut at zero before the
             // sum, which leaves 2 pieces of one product, worth 2 * 1000 / 3 = 666.
             movement(w, "b10", -4, afterT());
             movement(w, "b3", 2, afterT(), "purchase_in");
         },
         2, 1, 666},
        {"c04", [&](const QString& w) { movement(w, "bq", 5, afterT(), "purchase_in"); }, 5, 1,
         1000},
        // A snapshot newer than every movement of its pair is the pair's figure.
        {"c05",
         [&](const QString& w) {
             // The 50 pieces are already covered by the later snapshot; adding them again would
             // show 57. The figure stays 7, worth 7 * 200 = 1400.
             movement(w, "b1", 50, beforeT(), "purchase_in");
             snapshot("snap-" + w, w, "b1", 7, T());
         },
         7, 1, 1400},
        // A movement at the snapshot's very instant is added to it.
        {"c06",
         [&](const QString& w) {
             // The instants are equal on purpose: 10 - 2 = 8 pieces, worth 1600. A strict "later
             // than the snapshot" comparison would lose the movement and show 10.
             snapshot("snap-" + w, w, "b1", 10, T());
             movement(w, "b1", -2, T());
         },
         8, 1, 1600},
        // A pair whose batch is not in `batches` is dropped.
        {"c07",
         [&](const QString& w) {
             // The movement names p1, a product that exists, so counting by the movement's own
             // product_id would show nine pieces. Going through the batch is what makes the
             // figures zero.
             sql("INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, "
                 "product_id, movement_type, qty_delta, occurred_at, business_date, created_at) "
                 "VALUES ('ghost-move', 'ph', ?, 'ghost', 'p1', 'purchase_in', 9, ?, "
                 "'2026-03-10', ?)",
                 {w, afterT(), afterT()});
         },
         0, 0, 0},
        {"c08", [](const QString&) {}, 0, 0, 0},
        {"c09",
         [&](const QString& w) {
             // The two batches of p10 count as one product, so the warehouse has 2 products and 33
             // pieces. The value also shows that rounding comes after multiplying: 3 * 1000 / 3 is
             // 1000, while three pieces at a rounded 333 would make 999.
             movement(w, "b10", 20, afterT(), "purchase_in");
             movement(w, "b10b", 10, afterT(), "purchase_in");
             movement(w, "b3", 3, afterT(), "purchase_in");
         },
         33, 2, 3000 + 1000},
    };
    batch("b10", "p10");
    batch("b10b", "p10");
    batch("b3", "p3");
    batch("b1", "p1");
    batch("bq", "p1", 100, true);  // quarantined: still counted
    for (const Case& c : cases) {
        warehouse(QLatin1String(c.warehouse), QLatin1String(c.warehouse));
        c.seed(QLatin1String(c.warehouse));
    }
    const auto summaries = summariesById();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warehouse);
        // Fatal, since at() would throw on a missing id. It also requires the empty warehouse c08
        // to be listed with zeros and not left out.
        ASSERT_TRUE(summaries.count(QLatin1String(c.warehouse)));
        const WarehouseSummary& s = summaries.at(QLatin1String(c.warehouse));
        EXPECT_EQ(s.units, c.units);
        EXPECT_EQ(s.products, c.products);
        EXPECT_EQ(s.valueIqd, c.value);
    }
}

TEST_F(WarehouseRepositoryTest, SummariesListActiveWarehousesMainThenColdThenTheRest) {
    product("p1", "Amoxil");
    batch("b1", "p1");
    // The rows go in out of order, so neither insertion order nor id order can pass for the
    // expected sort.
    warehouse("w-br", "فرع الكرادة", "branch");
    warehouse("w-main2", "مخزن ب", "main", true, QStringLiteral("u1"), 200);
    warehouse("w-cold", "ثلاجة", "cold");
    warehouse("w-main1", "مخزن أ");
    warehouse("w-off", "مخزن قديم", "main", false);
    warehouse("w-br0", "فرع أ", "branch");
    // The deactivated warehouse still holds stock: it is not summarised anyway.
    movement("w-off", "b1", 40, afterT(), "purchase_in");
    movement("w-main2", "b1", 7, afterT(), "purchase_in");

    const QList<WarehouseSummary> list = latest(repo().watchSummaries());
    QStringList ids;
    for (const WarehouseSummary& s : list)
        ids << s.id;
    // The name settles the order within a kind, which puts w-br0 ahead of w-br although it was
    // inserted last.
    EXPECT_EQ(ids, (QStringList{"w-main1", "w-main2", "w-cold", "w-br0", "w-br"}));
    const WarehouseSummary& managed = list[1];
    EXPECT_EQ(managed.name, QStringLiteral("مخزن ب"));
    EXPECT_EQ(managed.kind, WarehouseKind::main);
    EXPECT_EQ(managed.managerId, QStringLiteral("u1"));
    EXPECT_EQ(managed.managerName, QStringLiteral("name of u1"));
    EXPECT_EQ(managed.capacityUnits, 200);
    // The exact share is 3.5 percent, so the result is rounded to the nearest whole number and not
    // cut to 3.
    EXPECT_EQ(managed.fillPercent(), 4);  // 7 of 200
    EXPECT_EQ(list[2].kind, WarehouseKind::cold);
    EXPECT_TRUE(list[2].isCooled);
    // A missing manager or capacity stays missing. In particular, no capacity gives no percentage,
    // which differs from a warehouse that is 0 percent full.
    EXPECT_FALSE(list[0].managerId);
    EXPECT_FALSE(list[0].managerName);
    EXPECT_FALSE(list[0].fillPercent());
}

TEST_F(WarehouseRepositoryTest, MovesCountTheThirtyDaysBeforeTheQueryWasMade) {
    product("p1", "Amoxil");
    batch("b1", "p1");
    warehouse("w1", "المخزن");
    warehouse("w2", "الآخر");
    // The clock stands at 2026-03-10T12:00Z: the window opens at 2026-02-08T12:00Z.
    movement("w1", "b1", 5, "2026-02-08T11:59:59.999Z", "purchase_in");
    // This movement lies exactly on the opening instant and is counted, while the one a
    // millisecond earlier is not. With the sale below, w1 comes to 2 moves.
    movement("w1", "b1", 5, "2026-02-08T12:00:00.000Z", "purchase_in");
    movement("w1", "b1", -1, afterT());
    movement("w2", "b1", 3, afterT(), "purchase_in");
    auto query = repo().watchSummaries();
    const auto first = latest(query);
    ASSERT_EQ(first.size(), 2);
    // Both warehouses are of the main kind, so the name decides and w2 stands at index 0. The
    // checks further down rely on w1 being at index 1.
    EXPECT_EQ(first[1].id, QStringLiteral("w1"));
    EXPECT_EQ(first[1].moves, 2);
    EXPECT_EQ(first[0].moves, 1);

    // Days later the running query still counts from the same cut-off.
    m_clock.advance(std::int64_t{40} * 24 * 60 * 60 * 1000);
    // The clock now stands at 2026-04-19T12:00Z. The step is computed in 64 bits because forty
    // days are 3,456,000,000 milliseconds, more than a 32-bit int can hold.
    movement("w1", "b1", -1, "2026-04-19T12:00:00.000Z");
    ASSERT_TRUE(waitUntil([&] { return query->latest()->at(1).moves == 3; }, 20000));
    // A query made now opens its window at 2026-03-20T12:00Z, so the March movements fall outside
    // and the April one is left. A long-lived query therefore keeps an older window than a fresh
    // one.
    EXPECT_EQ(latest(repo().watchSummaries())[1].moves, 1);
}

TEST_F(WarehouseRepositoryTest, LargestBatchesAreTwelveOfActiveProductsByPiecesThenExpiry) {
    warehouse("w1", "المخزن");
    // The padded name must come back trimmed, and the empty name of p2 must give way to its second
    // name. p2 also has no pack sizes, which is why its batches carry no pack.
    product("p1", "  Amoxil 500 ", {}, {}, 20, 10);
    product("p2", "", QStringLiteral("باراسيتامول"));
    product("p3", "Retired");
    sql("UPDATE products SET is_active = 0 WHERE id = 'p3'");
    // Thirteen qualifying batches: 30, then two of 25 (earlier expiry first), then 20 … 11.
    batch("big", "p1", 100, false, "2027-09-30", "AX-1");
    movement("w1", "big", 30, afterT(), "purchase_in");
    batch("tie-late", "p2", 100, false, "2027-12-31");
    batch("tie-early", "p2", 100, true, "2027-01-31");  // quarantined: listed
    movement("w1", "tie-late", 25, afterT(), "purchase_in");
    movement("w1", "tie-early", 25, afterT(), "purchase_in");
    // Gives n0 to n9 the quantities 20 down to 11, all distinct, so none of them needs the expiry
    // to settle its place.
    for (int i = 0; i < 10; ++i) {
        const QString id = QStringLiteral("n%1").arg(i);
        batch(id, "p2");
        movement("w1", id, 20 - i, afterT(), "purchase_in");
    }
    batch("retired", "p3");
    // Its 99 pieces would head the list if inactive products were let in, as would the 500 pieces
    // held by the other warehouse further down.
    movement("w1", "retired", 99, afterT(), "purchase_in");
    batch("short", "p1");
    movement("w1", "short", -3, afterT());
    batch("elsewhere", "p1");
    movement("w2", "elsewhere", 500, afterT(), "purchase_in");

    const WarehouseBatchPage page = latest(repo().watchLargestBatches("w1"));
    // The total is taken before the list is cut to twelve, so a reader can tell that more batches
    // exist than are shown.
    EXPECT_EQ(page.totalRows, 13);
    ASSERT_EQ(page.batches.size(), 12);
    EXPECT_EQ(page.batches[0].id, QStringLiteral("big"));
    EXPECT_EQ(page.batches[1].id, QStringLiteral("tie-early"));
    EXPECT_EQ(page.batches[2].id, QStringLiteral("tie-late"));
    // Index 0 is the batch of 30, 1 and 2 are the tie, and 3 to 11 are n0 to n8. n9, with 11
    // pieces, is the one cut off.
    EXPECT_EQ(page.batches[11].id, QStringLiteral("n8"));
    const WarehouseBatch& big = page.batches[0];
    EXPECT_EQ(big.name, QStringLiteral("Amoxil 500"));
    EXPECT_EQ(big.qty, 30);
    EXPECT_EQ(big.batchNumber, QStringLiteral("AX-1"));
    // The stored date has no time of day and is read as midnight in local time, not UTC.
    EXPECT_EQ(big.expiryDate, QDateTime(QDate(2027, 9, 30), QTime(0, 0)));
    ASSERT_TRUE(big.pack);
    EXPECT_EQ(big.pack->factor(PackLevel::box), 20);
    EXPECT_EQ(page.batches[1].name, QStringLiteral("باراسيتامول"));
    EXPECT_FALSE(page.batches[1].pack);

    EXPECT_EQ(latest(repo().watchLargestBatches("nowhere")), WarehouseBatchPage{});
}

TEST_F(WarehouseRepositoryTest, LatestMovementsAreEightByTimeThenIdWithoutOrphans) {
    warehouse("w1", "المخزن");
    product("p1", "Amoxil");
    batch("b1", "p1");
    sql("INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
        "received_at, created_at, updated_at) VALUES ('orphan', 'ph', 'gone', 'L', '2027-01-01', "
        "'x', 'x', 'x')");
    // The ids are chosen by the caller because they settle the order of movements at one instant.
    // The type follows the sign of the quantity.
    const auto insert = [&](const QString& id, const QString& batchId, std::int64_t qty,
                            const QString& at, const QString& warehouseId = "w1") {
        sql("INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, qty_delta, occurred_at, business_date, created_at) "
            "VALUES (?, 'ph', ?, ?, 'p1', ?, ?, ?, '2026-03-10', ?)",
            {id, warehouseId, batchId, qty < 0 ? "sale_out" : "purchase_in", qty, at, at});
    };
    for (int i = 1; i <= 8; ++i)
        insert(QStringLiteral("m%1").arg(i), "b1", i, afterT(i));
    insert("m9a", "b1", -1, afterT(20));  // one instant: the greater id first
    insert("m9b", "b1", -2, afterT(20));
    insert("x-nobatch", "missing", 5, afterT(30));
    // The movement itself names p1, which exists, but its batch points to a product without a row.
    // It must still be dropped, so the product is found through the batch.
    insert("x-noproduct", "orphan", 5, afterT(31));
    insert("x-elsewhere", "b1", 5, afterT(32), "w2");

    const QList<WarehouseMovement> list = latest(repo().watchLatestMovements("w1"));
    QStringList ids;
    for (const WarehouseMovement& m : list)
        ids << m.id;
    // Ten movements qualify, and the limit of eight cuts m2 and m1. The three x- rows are the
    // newest of all, so letting one in would put it at the front.
    EXPECT_EQ(ids, (QStringList{"m9b", "m9a", "m8", "m7", "m6", "m5", "m4", "m3"}));
    EXPECT_EQ(list[0].qtyDelta, -2);
    EXPECT_EQ(list[0].movementType, QStringLiteral("sale_out"));
    EXPECT_EQ(list[0].name, QStringLiteral("Amoxil"));
}

TEST_F(WarehouseRepositoryTest, ANameIsTakenExactlyByAnotherRowOfThePharmacy) {
    warehouse("w1", "المخزن الرئيسي");
    warehouse("w-old", "Store B", "branch", false);
    warehouse("w-other", "Elsewhere", "main", true, {}, {}, "ph2");
    struct Case {
        std::optional<QString> own;
        QString name;
        bool taken;
    };
    // The first field is the id of the warehouse being edited, whose own row does not count as a
    // clash. An id without a row, such as w9, excludes nothing. Letter case and inner spaces make
    // a different name.
    const Case cases[] = {
        {QStringLiteral("w1"), QStringLiteral("المخزن الرئيسي"), false},  // its own row
        {std::nullopt, QStringLiteral("المخزن الرئيسي"), true},
        {QStringLiteral("w9"), QStringLiteral("المخزن الرئيسي"), true},
        {std::nullopt, QStringLiteral("Store B"), true},  // a deactivated warehouse
        {std::nullopt, QStringLiteral("store b"), false},
        {std::nullopt, QStringLiteral("Store  B"), false},
        {std::nullopt, QStringLiteral("Elsewhere"), false},  // another pharmacy's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(await(repo().nameTaken(c.own, c.name, "ph")), c.taken);
    }
}

TEST_F(WarehouseRepositoryTest, SaveCreatesAndEditsLeavingPharmacyActiveFlagAndCreation) {
    WarehouseDraft d = draft(std::nullopt, "فرع المنصور", WarehouseKind::branch, true);
    d.location = QStringLiteral("شارع 14");
    d.managerId = QStringLiteral("u1");
    d.capacityUnits = 5000;
    // The new id is made by the save and returned. Both stamps come from the test clock, so they
    // are equal on a new row.
    const QString id = await(repo().save(d, "u1"));
    EXPECT_EQ(count("SELECT count(*) FROM warehouses WHERE id = ? AND pharmacy_id = 'ph' AND "
                    "name = 'فرع المنصور' AND kind = 'branch' AND location = 'شارع 14' AND "
                    "manager_id = 'u1' AND capacity_units = 5000 AND is_cooled = 1 AND "
                    "is_active = 1 AND created_at = '2026-03-10T12:00:00.000Z' AND "
                    "updated_at = created_at",
                    {id}),
              1);
    EXPECT_GT(count("SELECT count(*) FROM outbox WHERE table_name = 'warehouses'"), 0);

    // Edited later, by the same id, to a cold room; a deactivated row stays so.
    sql("UPDATE warehouses SET is_active = 0 WHERE id = ?", {id});
    m_clock.advance(60 * 1000);
    // The draft names another pharmacy and leaves the optional fields empty. The pharmacy must be
    // ignored on an edit, while the empty fields must overwrite the old location, manager and
    // capacity with NULL.
    WarehouseDraft edit = draft(id, "غرفة التبريد", WarehouseKind::cold, true);
    edit.pharmacyId = QStringLiteral("another");
    EXPECT_EQ(await(repo().save(edit, "u1")), id);
    EXPECT_EQ(count("SELECT count(*) FROM warehouses WHERE id = ? AND pharmacy_id = 'ph' AND "
                    "name = 'غرفة التبريد' AND kind = 'cold' AND location IS NULL AND "
                    "manager_id IS NULL AND capacity_units IS NULL AND is_cooled = 1 AND "
                    "is_active = 0 AND created_at = '2026-03-10T12:00:00.000Z' AND "
                    "updated_at = '2026-03-10T12:01:00.000Z'",
                    {id}),
              1);
}

TEST_F(WarehouseRepositoryTest, AColdRoomThatIsNotCooledIsRefusedBeforeAnyWrite) {
    try {
        await(repo().save(draft(std::nullopt, "ثلاجة", WarehouseKind::cold, false), "u1"));
        ADD_FAILURE() << "a warm cold room was saved";
    } catch (const WarehouseArgumentError& e) {
        EXPECT_EQ(e.name(), QStringLiteral("isCooled"));
        EXPECT_EQ(e.message(),
                  QStringLiteral("a cold room must be cooled — warehouse_cold_is_cooled (0002)"));
    }
    // Also on an edit, and before the right is asked.
    warehouse("w1", "المخزن");
    // u2 lacks the right, yet the argument error is what arrives. Swapping the two checks would
    // raise WarehouseFailure here instead.
    EXPECT_THROW(await(repo().save(draft("w1", "ثلاجة", WarehouseKind::cold, false), "u2")),
                 WarehouseArgumentError);
    // The one row is the w1 seeded above, so neither refused save added a warehouse.
    EXPECT_EQ(count("SELECT count(*) FROM warehouses"), 1);
    EXPECT_EQ(value("SELECT kind FROM warehouses WHERE id = 'w1'"),
              db::SqlValue(QStringLiteral("main")));
    EXPECT_EQ(outbox(), 0);
    // A cooled branch is fine.
    const QString id =
        await(repo().save(draft(std::nullopt, "فرع بارد", WarehouseKind::branch, true), "u1"));
    EXPECT_EQ(value("SELECT kind FROM warehouses WHERE id = ?", {id}),
              db::SqlValue(QStringLiteral("branch")));
}

// Before the mend any caller could create, rename or deactivate the
// warehouse every terminal sells from.
TEST_F(WarehouseRepositoryTest, WritesNeedTheRightToManageWarehouses) {
    warehouse("w1", "المخزن الرئيسي");
    const QString notPermitted =
        SaleFailure::notPermitted(permissions::label(Permission::manageWarehouses)).message();
    EXPECT_EQ(WarehouseFailure::notPermitted().message(), notPermitted);
    // The three actors fail in different ways: known without the right, not in the database, and
    // no id at all. They get one and the same message.
    for (const QString& actor : {QStringLiteral("u2"), QStringLiteral("ghost"), QString()}) {
        SCOPED_TRACE(actor.toStdString());
        EXPECT_EQ(refusal<WarehouseFailure>(repo().save(draft(std::nullopt, "جديد"), actor)),
                  notPermitted);
        EXPECT_EQ(refusal<WarehouseFailure>(repo().save(draft("w1", "اسم آخر"), actor)),
                  notPermitted);
        EXPECT_EQ(refusal<WarehouseFailure>(repo().setActive("w1", actor)), notPermitted);
    }
    // u1 keeps the permission and loses just the active flag, so the right alone is not enough.
    sql("UPDATE profiles SET is_active = 0 WHERE id = 'u1'");
    EXPECT_EQ(refusal<WarehouseFailure>(repo().setActive("w1", "u1")), notPermitted);
    EXPECT_EQ(count("SELECT count(*) FROM warehouses"), 1);
    // The January stamp is part of the check: it would change even if a refused write had put the
    // same name back.
    EXPECT_EQ(count("SELECT count(*) FROM warehouses WHERE name = 'المخزن الرئيسي' AND "
                    "kind = 'main' AND is_active = 1 AND updated_at = '2026-01-01T08:00:00.000Z'"),
              1);
    EXPECT_EQ(outbox(), 0);
}

// Before the mend an edit or deactivation of a missing id wrote nothing and
// reported success.
TEST_F(WarehouseRepositoryTest, AnEditOrDeactivationOfAMissingWarehouseIsRefused) {
    const QString gone = QStringLiteral("لم يعد هذا المخزن موجوداً");
    EXPECT_EQ(WarehouseFailure::warehouseGone().message(), gone);
    // u1 holds the right, so the missing row is the sole reason left to refuse. An edit must not
    // fall back to creating a warehouse under the given id.
    EXPECT_EQ(refusal<WarehouseFailure>(repo().save(draft("nowhere", "مخزن"), "u1")), gone);
    EXPECT_EQ(refusal<WarehouseFailure>(repo().setActive("nowhere", "u1")), gone);
    EXPECT_EQ(count("SELECT count(*) FROM warehouses"), 0);
    EXPECT_EQ(outbox(), 0);
}

TEST_F(WarehouseRepositoryTest, DeactivatingDropsTheWarehouseFromTheSummaries) {
    warehouse("w1", "المخزن الرئيسي");
    warehouse("w2", "فرع", "branch");
    auto query = repo().watchSummaries();
    ASSERT_EQ(latest(query).size(), 2);
    m_clock.advance(5 * 60 * 1000);
    await(repo().setActive("w2", "u1"));
    EXPECT_EQ(value("SELECT is_active || ' ' || updated_at FROM warehouses WHERE id = 'w2'"),
              db::SqlValue(QStringLiteral("0 2026-03-10T12:05:00.000Z")));
    // The query was opened before the write and is not asked again, so the shorter list has to
    // reach it through the database change.
    ASSERT_TRUE(waitUntil([&] { return query->latest()->size() == 1; }, 20000));
    EXPECT_EQ(query->latest()->front().id, QStringLiteral("w1"));
    // Deactivating again changes nothing more and is not refused.
    await(repo().setActive("w2", "u1"));
}

TEST_F(WarehouseRepositoryTest, UsageCountsHeldPiecesAndNamesEveryTerminalSellingFromIt) {
    warehouse("w1", "المخزن");
    product("p1", "Amoxil");
    batch("b1", "p1");
    batch("b2", "p1", 100, true);
    batch("b3", "p1");
    movement("w1", "b1", 12, afterT(), "purchase_in");
    movement("w1", "b2", 3, afterT(), "purchase_in");  // quarantined stock still holds it
    movement("w1", "b3", -5, afterT());                // a shortage does not offset it
    movement("w2", "b1", 40, afterT(), "purchase_in");
    terminal("t1", "T1", "الكاونتر", "w1");
    terminal("t2", "T2", "   ", "w1", false);  // inactive, blank name: by its code
    terminal("t3", "", "", "w1");
    terminal("t4", "T4", "الفرع", "w2");

    const WarehouseUsage u = await(repo().usage("w1"));
    // 12 + 3 = 15. Netting the shortage of 5 would show 10 and understate what is physically
    // there; the 40 pieces of b1 in w2 belong to that warehouse.
    EXPECT_EQ(u.units, 15);
    // The label falls back from the name to the code and then to a dash. Inactive terminals are
    // included because they still point at the warehouse.
    EXPECT_EQ(u.terminals, (QStringList{"الكاونتر", "T2", "—"}));
    EXPECT_EQ(await(repo().usage("w9")), WarehouseUsage{});
}

TEST_F(WarehouseRepositoryTest, ProvidersFollowTheDatabase) {
    // Pool and clock are the fixture's own, so rows written by the helpers are what the providers
    // read. The container is a local and is destroyed before the fixture's members.
    ProviderContainer container({databaseProvider.overrideWithValue(m_pool),
                                 clockProvider.overrideWithValue(static_cast<Clock*>(&m_clock))});
    warehouse("w1", "المخزن");
    product("p1", "Amoxil");
    batch("b1", "p1");
    auto summaries = container.listen(warehouseSummariesProvider, [](const auto&) {});
    auto batches = container.listen(warehouseBatchesProvider("w1"), [](const auto&) {});
    auto moves = container.listen(warehouseMovementsProvider("w1"), [](const auto&) {});
    // Answers -1 while no list has arrived, which keeps "not loaded yet" apart from a loaded
    // warehouse with 0 pieces.
    const auto units = [&] {
        const auto list = container.read(warehouseSummariesProvider).valueOr({});
        return list.isEmpty() ? std::int64_t{-1} : list.front().units;
    };
    // Waiting for 0 first proves that the list had loaded before the movement is written, so the
    // later 6 must come from an update and not from the first load.
    ASSERT_TRUE(waitUntil([&] { return units() == 0; }, 20000));
    movement("w1", "b1", 6, afterT(), "purchase_in");
    ASSERT_TRUE(waitUntil([&] { return units() == 6; }, 20000));
    ASSERT_TRUE(waitUntil(
        [&] {
            return container.read(warehouseBatchesProvider("w1")).valueOr({}).totalRows == 1 &&
                   container.read(warehouseMovementsProvider("w1")).valueOr({}).size() == 1;
        },
        20000));
}

}  // namespace
}  // namespace velora::testing
