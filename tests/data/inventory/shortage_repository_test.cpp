/*
 * Checks which products the shortage repository lists for a warehouse, in what order, and what
 * each row carries: stock, reorder point, level, suggested quantity, last purchase and pack. The
 * helpers insert products, batches, movements and purchases, and the tests compare the list with
 * tables of expected rows. The first test also keeps a live list open while the pharmacy's floor
 * changes, to see products enter and leave it.
 */
#include "data/inventory/shortage_repository.h"
#include "inventory_fixture.h"
#include "support/print_to.h"
#include "support/rows.h"

#include <gtest/gtest.h>

namespace velora {

// GoogleTest finds this function through the namespace of its argument, so it must stay in velora,
// outside the testing namespace. Failed comparisons then print readable rows.
void PrintTo(const ShortageRow& row, std::ostream* os) {
    *os << row.productId.toStdString() << " «" << row.displayName.toStdString() << "» "
        << row.onHand << "/" << row.effectiveReorderPoint << " suggest " << row.suggestedQty
        << " cost " << row.lastCostIqd << " supplier "
        << row.supplierId.value_or(QStringLiteral("-")).toStdString();
}

namespace testing {
namespace {

class ShortageRepositoryTest : public InventoryDbTest {
protected:
    void SetUp() override {
        InventoryDbTest::SetUp();
        // The floor starts at 0, so at first only a product's own reorder point can put it on the
        // list.
        sql("INSERT INTO pharmacies (id, name, low_stock_floor_units, created_at, updated_at) "
            "VALUES ('ph', 'ص', 0, 'x', 'x')");
    }

    // Tests fill this by position, so the order of the fields matters: {"h", "Hexamine", 10} sets
    // the reorder point and leaves the rest at their defaults.
    struct Item {
        QString id;
        QString name;
        std::int64_t reorderPoint = 20;
        std::optional<QString> nameAr = std::nullopt;
        bool active = true;
        std::int64_t lowStock = 0;
    };
    void item(const Item& p) {
        sql("INSERT INTO products (id, pharmacy_id, name, name_ar, dosage_form, "
            "reorder_point_units, low_stock_units, is_active, created_at, updated_at) "
            "VALUES (?, 'ph', ?, ?, 'tablet', ?, ?, ?, 'x', 'x')",
            {p.id, p.name, p.nameAr, p.reorderPoint, p.lowStock, std::int64_t{p.active ? 1 : 0}});
    }
    // A product with one batch holding `qty` in w1 (a movement, no snapshot).
    void stocked(const Item& p, std::int64_t qty) {
        item(p);
        // The batch is always named after the product with "-b" added. Tests that move more stock,
        // and the purchase lines in bought(), rely on that name.
        batch(p.id + QStringLiteral("-b"), p.id);
        // A quantity of 0 writes no movement, so such a product has a batch that never moved.
        if (qty != 0)
            movement(QStringLiteral("w1"), p.id + QStringLiteral("-b"), qty, afterT());
    }
    // A purchase line of `product` on invoice `invoice`.
    void bought(const std::string& invoice, const std::string& product, const std::string& status,
                const std::string& at, const std::string& supplier, int cost,
                const std::string& type = "purchase", const std::string& warehouse = "w1") {
        sql(insertRow("invoices", {{"id", invoice},
                                   {"doc_type", type},
                                   {"doc_no", "PUR-" + invoice},
                                   {"status", status},
                                   {"warehouse_id", warehouse},
                                   {"supplier_id", supplier},
                                   {"occurred_at", at}}));
        // The line id is derived from the invoice id, so each invoice can be used once and has one
        // line. The line points at the batch that stocked() creates, so the product is stocked
        // first.
        sql(insertRow("invoice_items", {{"id", invoice + "-1"},
                                        {"invoice_id", invoice},
                                        {"product_id", product},
                                        {"batch_id", product + "-b"},
                                        {"unit_cost_iqd", std::to_string(cost)}}));
    }
    QList<ShortageRow> list() {
        return await(ShortageRepository(m_pool).shortages(QStringLiteral("w1")));
    }
    static QStringList idsOf(const QList<ShortageRow>& rows) {
        QStringList ids;
        for (const ShortageRow& r : rows)
            ids << r.productId;
        return ids;
    }
    // The pointer leads into the given list and is valid only as long as that list; null means the
    // product is not listed.
    static const ShortageRow* find(const QList<ShortageRow>& rows, const char* id) {
        for (const ShortageRow& r : rows) {
            if (r.productId == QLatin1String(id))
                return &r;
        }
        return nullptr;
    }
};

// Reorder point 20 unless told; stock in w1 unless told. Listed fewest
// pieces first, then by stored name in binary order (capitals first).
TEST_F(ShortageRepositoryTest, ListsWhatLiesBelowItsReorderPoint) {
    stocked({"a", " Amox"}, -4);
    stocked({"b", "Bisoprolol"}, 0);
    item({"k", "Zinc"});  // no batch at all
    // Stock only in quarantine.
    item({"l", "aspirin"});
    // All 50 pieces lie in a quarantined batch, so the product is expected with 0 on hand, as if
    // it had none.
    batch(QStringLiteral("l-q"), QStringLiteral("l"), 100, true);
    movement(QStringLiteral("w1"), QStringLiteral("l-q"), 50, afterT());
    stocked({"c", "Cetirizine"}, 1);
    stocked({"d", "Dexa"}, 5);
    stocked({"e", "   ", 20, QStringLiteral("ستة")}, 6);  // a blank name shows name_ar
    stocked({"f", "Fucidin"}, 19);
    // Stock equal to the reorder point is not below it, so 20 of 20 stays off the list while
    // Fucidin's 19 of 20 is on it. Ibuprofen repeats the check at 10.
    stocked({"g", "Gaviscon"}, 20);
    stocked({"h", "Hexamine", 10}, 9);
    stocked({"i", "Ibuprofen", 10}, 10);
    stocked({"j", "Juniper", 0}, 0);  // no reorder point, floor 0
    stocked({"o", "Omeprazole", 20, std::nullopt, false}, 0);
    stocked({"p", "Paracetamol", 0, std::nullopt, true, 50}, 0);  // low_stock_units plays no part
    // Another warehouse's stock does not lift it.
    stocked({"m", "Metformin"}, 3);
    movement(QStringLiteral("w2"), QStringLiteral("m-b"), 50, afterT());
    // A snapshot of 10 with −2 at its very instant and −1 before it.
    item({"n", "Naproxen"});
    // Only the movement at the snapshot's instant is applied on top of it: 10 - 2 = 8. The earlier
    // one is already part of the snapshot, and subtracting it again would give 7.
    batch(QStringLiteral("n-b"), QStringLiteral("n"));
    movement(QStringLiteral("w1"), QStringLiteral("n-b"), -1, beforeT());
    snapshot(QStringLiteral("sn"), QStringLiteral("w1"), QStringLiteral("n-b"), 10, T());
    movement(QStringLiteral("w1"), QStringLiteral("n-b"), -2, T());

    const QList<ShortageRow> rows = list();
    // The products g, i, j, o and p are missing here. Among those with 0 on hand the stored name
    // decides, and "aspirin" comes after "Zinc" because lower case sorts after capitals.
    EXPECT_EQ(idsOf(rows), (QStringList{"a", "b", "k", "l", "c", "m", "d", "e", "n", "h", "f"}));
    struct Case {
        const char* id;
        std::int64_t onHand;
        std::int64_t reorderPoint;
        ShortageLevel level;
        std::int64_t suggested;
        const char* name;
    };
    // The suggested quantity in every row is three times the reorder point less the stock: 60 - 19
    // = 41 for f, and 60 + 4 = 64 for a, whose negative stock adds to the need. With a reorder
    // point of 20, the level changes from critical to low between 5 and 6 pieces.
    const Case cases[] = {
        {"a", -4, 20, ShortageLevel::out, 64, " Amox"},
        {"b", 0, 20, ShortageLevel::out, 60, "Bisoprolol"},
        {"k", 0, 20, ShortageLevel::out, 60, "Zinc"},
        {"l", 0, 20, ShortageLevel::out, 60, "aspirin"},
        {"c", 1, 20, ShortageLevel::critical, 59, "Cetirizine"},
        {"m", 3, 20, ShortageLevel::critical, 57, "Metformin"},
        {"d", 5, 20, ShortageLevel::critical, 55, "Dexa"},
        {"e", 6, 20, ShortageLevel::low, 54, "ستة"},
        {"n", 8, 20, ShortageLevel::low, 52, "Naproxen"},
        {"h", 9, 10, ShortageLevel::low, 21, "Hexamine"},
        {"f", 19, 20, ShortageLevel::low, 41, "Fucidin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ShortageRow* row = find(rows, c.id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->onHand, c.onHand);
        EXPECT_EQ(row->effectiveReorderPoint, c.reorderPoint);
        EXPECT_EQ(row->level(), c.level);
        EXPECT_EQ(row->suggestedQty, c.suggested);
        EXPECT_EQ(row->displayName, QString::fromUtf8(c.name));
    }

    // The floor lifts the products without a reorder point of their own,
    // the live list follows it at once, and without a pharmacies row it is 0.
    auto live = ShortageRepository(m_pool).watchShortages(QStringLiteral("w1"));
    ASSERT_TRUE(waitUntil([&] { return live->latest().has_value(); }));
    EXPECT_EQ(idsOf(*live->latest()), idsOf(rows));
    sql("UPDATE pharmacies SET low_stock_floor_units = 30");
    ASSERT_TRUE(waitUntil([&] { return find(*live->latest(), "j") != nullptr; }));
    // The floor stands in for a missing reorder point, so j and p, both stored with 0, now count
    // as needing 30.
    EXPECT_EQ(find(*live->latest(), "j")->effectiveReorderPoint, 30);
    EXPECT_NE(find(*live->latest(), "p"), nullptr);
    // g has 20 pieces and would be short if the floor of 30 could raise a reorder point that is
    // already set.
    EXPECT_EQ(find(*live->latest(), "g"), nullptr);  // its own 20 still holds
    sql("DELETE FROM pharmacies");
    ASSERT_TRUE(waitUntil([&] { return find(*live->latest(), "j") == nullptr; }));
    // With the floor gone the list must return to exactly the products and order it had at the
    // start.
    EXPECT_EQ(idsOf(*live->latest()), idsOf(rows));
}

// The latest posted purchase in any warehouse gives the cost and the
// supplier: by time, then by invoice id; voided, unposted and other documents
// never count.
TEST_F(ShortageRepositoryTest, TheLatestPostedPurchaseGivesCostAndSupplier) {
    sql(insertRow("suppliers", {{"id", "s1"}, {"name", "First"}}));
    sql(insertRow("suppliers", {{"id", "s2"}, {"name", "Second"}}));
    stocked({"c", "Cetirizine"}, 1);
    stocked({"d", "Dexa"}, 2);
    stocked({"z", "Never bought"}, 3);
    stocked({"y", "Never posted"}, 4);
    bought("inv1", "c", "posted", "2026-03-01T08:00:00.000Z", "s1", 700);
    // This is the purchase expected to win for c: it is later than inv1 and was made in w2,
    // although the list is for w1. The three that follow are later still, but are ruled out by
    // status or document type.
    bought("inv2", "c", "posted", "2026-03-05T08:00:00.000Z", "s2", 800, "purchase", "w2");
    bought("inv3", "c", "void", "2026-03-08T08:00:00.000Z", "s1", 999);
    bought("inv4", "c", "draft", "2026-03-09T08:00:00.000Z", "s1", 998);
    bought("inv5", "c", "posted", "2026-03-09T09:00:00.000Z", "s1", 997, "sale");
    // Two at one instant: the later id is the later invoice.
    bought("inv-b", "d", "posted", "2026-03-02T08:00:00.000Z", "s2", 420);
    // inv-a is inserted last but has the smaller id, so taking the most recently inserted row
    // would wrongly give 410 instead of 420.
    bought("inv-a", "d", "posted", "2026-03-02T08:00:00.000Z", "s1", 410);
    bought("inv6", "y", "draft", "2026-03-02T08:00:00.000Z", "s1", 10);

    const QList<ShortageRow> rows = list();
    // Stopping here on a mismatch also protects the loop below, which uses the found rows without
    // a null check.
    ASSERT_EQ(idsOf(rows), (QStringList{"c", "d", "z", "y"}));
    struct Case {
        const char* id;
        std::int64_t cost;
        std::optional<QString> supplierId;
        std::optional<QString> supplierName;
    };
    const Case cases[] = {
        {"c", 800, QString("s2"), QString("Second")},
        {"d", 420, QString("s2"), QString("Second")},
        {"z", 0, std::nullopt, std::nullopt},
        {"y", 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ShortageRow* row = find(rows, c.id);
        EXPECT_EQ(row->lastCostIqd, c.cost);
        EXPECT_EQ(row->supplierId, c.supplierId);
        EXPECT_EQ(row->supplierName, c.supplierName);
    }
}

// The product's pack and prices as stored.
TEST_F(ShortageRepositoryTest, RowsCarryThePackFormAndPrices) {
    stocked({"e", "Erythro"}, 0);
    stocked({"f", "Fucidin"}, 0);
    stocked({"g", "Glucose"}, 0);
    sql("UPDATE products SET units_per_pack = 20, units_per_strip = 10, default_price_iqd = 1500, "
        "box_price_iqd = 28000, dosage_form = 'capsule' WHERE id = 'e'");
    // Ten pieces do not divide into strips of three, and for such a product no pack is expected,
    // although both numbers are stored.
    sql("UPDATE products SET units_per_pack = 10, units_per_strip = 3 WHERE id = 'f'");
    const QList<ShortageRow> rows = list();
    ASSERT_EQ(rows.size(), 3);
    // The reference points into rows, which therefore has to stay alive and unchanged until the
    // end of the test.
    const ShortageRow& e = *find(rows, "e");
    EXPECT_EQ(e.piecesPerBox, 20);
    EXPECT_EQ(e.piecesPerStrip, 10);
    EXPECT_EQ(e.dosageForm, DosageForm::capsule);
    EXPECT_EQ(e.defaultPriceIqd, 1500);
    EXPECT_EQ(e.boxPriceIqd, 28000);
    // The check comes first because the next statement reads the optional pack directly.
    ASSERT_TRUE(e.pack());
    EXPECT_EQ(e.pack()->levels(),
              (QList<PackLevel>{PackLevel::box, PackLevel::strip, PackLevel::piece}));
    EXPECT_EQ(find(rows, "f")->pack(), std::nullopt);
    const ShortageRow& g = *find(rows, "g");
    EXPECT_EQ(g.pack(), std::nullopt);  // one piece a box
    // An unset box price stays empty, while an unset piece price reads as 0, so callers can tell
    // "no price" apart only for the box.
    EXPECT_EQ(g.boxPriceIqd, std::nullopt);
    EXPECT_EQ(g.defaultPriceIqd, 0);
}

}  // namespace
}  // namespace testing
}  // namespace velora
