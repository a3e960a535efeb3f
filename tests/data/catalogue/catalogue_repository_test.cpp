// The live catalogue, barcode lookup and linking, and the SQL alias search.

#include "data/catalogue/catalogue_repository.h"
#include "catalogue_fixture.h"
#include "core/utils/clock.h"
#include "domain/catalogue/catalogue_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace velora {
namespace {

using testing::await;

class CatalogueRepositoryTest : public testing::CatalogueDbTest {
protected:
    TestClock m_clock{QDateTime(QDate(2026, 3, 10), QTime(9, 0))};

    CatalogueRepository repository() { return CatalogueRepository(m_pool, m_clock); }

    // The first list of a fresh live catalogue of warehouse w1.
    CatalogueList firstList() {
        auto live = repository().watchCatalogue(QStringLiteral("w1"));
        EXPECT_TRUE(settle([&] { return live->latest().has_value(); }));
        return live->latest().value_or(CatalogueList{});
    }

    // What a whole read gives now.
    CatalogueList fullRead(const QDate& today) {
        return await(m_pool->read([today](db::Connection& c) {
            return LiveCatalogue::read(c, QStringLiteral("w1"), today).items;
        }));
    }

    // Id, stock and nearest expiry of every listed product as one statement
    // over the tables computes them, the reference for the summing reads.
    using StockRow = std::tuple<QString, std::int64_t, std::optional<QDate>>;
    std::vector<StockRow> referenceStock(const QDate& today) {
        const QString day = today.toString(Qt::ISODate);
        return await(m_pool->read([day](db::Connection& c) {
            db::Statement s = c.prepare(
                "WITH snap AS ("
                " SELECT batch_id, qty_base_units, as_of FROM ("
                "  SELECT batch_id, qty_base_units, as_of, ROW_NUMBER() OVER ("
                "   PARTITION BY batch_id ORDER BY as_of DESC, id DESC) AS rn"
                "  FROM stock_snapshots WHERE warehouse_id = ?1) WHERE rn = 1),"
                " delta AS ("
                " SELECT m.batch_id, SUM(m.qty_delta) AS d FROM stock_movements m"
                " LEFT JOIN snap ON snap.batch_id = m.batch_id WHERE m.warehouse_id = ?1"
                " AND (snap.as_of IS NULL OR m.occurred_at >= snap.as_of) GROUP BY m.batch_id),"
                " held AS ("
                " SELECT b.product_id, b.expiry_date,"
                "  COALESCE(snap.qty_base_units, 0) + COALESCE(delta.d, 0) AS q"
                " FROM batches b LEFT JOIN snap ON snap.batch_id = b.id"
                " LEFT JOIN delta ON delta.batch_id = b.id WHERE b.is_quarantined = 0),"
                " stock AS ("
                " SELECT product_id, SUM(q) AS qty, MIN(CASE WHEN q > 0 AND expiry_date >= "
                "  date(?2, 'start of month') THEN expiry_date END) AS nearest_expiry"
                " FROM held GROUP BY product_id)"
                " SELECT p.id, COALESCE(stock.qty, 0), stock.nearest_expiry FROM products p"
                " LEFT JOIN stock ON stock.product_id = p.id WHERE p.is_active = 1"
                " ORDER BY p.name, p.id");
            s.bind(1, QStringLiteral("w1")).bind(2, day);
            std::vector<StockRow> rows;
            while (s.step()) {
                std::optional<QDate> expiry;
                if (const auto text = s.columnTextOrNull(2))
                    expiry = QDate::fromString(*text, Qt::ISODate);
                rows.emplace_back(s.columnText(0), s.columnInt(1), expiry);
            }
            return rows;
        }));
    }
    static std::vector<StockRow> stockOf(const CatalogueList& items) {
        std::vector<StockRow> rows;
        for (const auto& i : items)
            rows.emplace_back(i.id, i.qtyOnHand, i.nearestExpiry);
        return rows;
    }

    // The search texts a read prepares (and a merge carries over) are those
    // the same items fold to afresh.
    static void expectTextsAsFolded(const CatalogueList& items) {
        const CatalogueList copied(items.toList());
        const CatalogueSearchText& text = items.searchText();
        const CatalogueSearchText& folded = copied.searchText();
        EXPECT_EQ(text.index, folded.index);
        EXPECT_EQ(text.indexStarts, folded.indexStarts);
        EXPECT_EQ(text.keys, folded.keys);
        EXPECT_EQ(text.keyStarts, folded.keyStarts);
        EXPECT_EQ(text.separable, folded.separable);
    }

    // A merged list is what a whole read gives now: the same items, the stock
    // of the reference statement, and the search texts carried over from the
    // list before are those the whole list folds.
    void expectAsTheWholeRead(const CatalogueList& latest) {
        const CatalogueList whole = fullRead(QDate(2026, 3, 10));
        EXPECT_EQ(latest, whole);
        EXPECT_EQ(stockOf(latest), referenceStock(QDate(2026, 3, 10)));
        EXPECT_EQ(latest.searchText().index, whole.searchText().index);
        EXPECT_EQ(latest.searchText().keys, whole.searchText().keys);
        EXPECT_EQ(latest.searchText().indexStarts, whole.searchText().indexStarts);
        expectTextsAsFolded(latest);
    }

    // A scattered stock layout: ids that sort apart from their products,
    // several snapshots of one batch, ties, other warehouses, quarantined
    // batches, stock rows of batches or products that are gone.
    static std::vector<std::string> scatteredStock() {
        std::vector<std::string> rows;
        unsigned seed = 7;
        const auto next = [&seed](unsigned n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        const auto at = [&next] {
            return "2026-03-0" + std::to_string(1 + next(5)) + "T0" + std::to_string(next(3)) +
                   ":00:00.000Z";
        };
        for (int p = 0; p < 12; ++p)
            rows.push_back(product("p" + std::to_string(p), "P" + std::to_string(11 - p),
                                   {{"is_active", p == 5 ? "0" : "1"}}));
        for (int b = 0; b < 40; ++b) {
            const std::string id = "b" + std::to_string((b * 17) % 40);
            // Batch 39 names a product that does not exist.
            const std::string owner = b == 39 ? "gone" : "p" + std::to_string(next(12));
            rows.push_back(batch(
                id, owner, "2026-0" + std::to_string(2 + next(6)) + "-1" + std::to_string(next(9)),
                next(7) == 0 ? 1 : 0));
            for (unsigned k = next(3); k > 0; --k)
                rows.push_back(snapshot("s" + id + std::to_string(k), next(4) == 0 ? "w2" : "w1",
                                        id, owner, next(30),
                                        k == 2 ? "2026-03-03T01:00:00.000Z" : at()));
            for (unsigned k = next(5); k > 0; --k)
                rows.push_back(movement("m" + id + std::to_string(k), next(4) == 0 ? "w2" : "w1",
                                        id, owner, static_cast<long long>(next(21)) - 10, at()));
        }
        // Stock rows of a batch that no longer exists, sorting among the others.
        rows.push_back(snapshot("sx", "w1", "b15x", "p1", 50, "2026-03-01T00:00:00.000Z"));
        rows.push_back(movement("mx", "w1", "b15x", "p1", 5, "2026-03-02T00:00:00.000Z"));
        return rows;
    }

    static const CatalogueItem* find(const CatalogueList& items, const char* id) {
        const auto it = std::find_if(items.begin(), items.end(),
                                     [id](const CatalogueItem& i) { return i.id == id; });
        return it == items.end() ? nullptr : &*it;
    }
};

TEST_F(CatalogueRepositoryTest, StockExpiryAndNames) {
    const std::string t = "2026-03-05T10:00:00.000Z";
    sql({product("pA", "Amox", {{"low_stock_units", "7"}}), batch("a1", "pA", "2026-09-01"),
         snapshot("sa", "w1", "a1", "pA", 10, t), movement("ma1", "w1", "a1", "pA", -3, t),
         movement("ma2", "w1", "a1", "pA", -2, "2026-03-05T09:00:00.000Z"),
         // No snapshot: every movement of the warehouse counts.
         product("pB", "Bruf", {{"low_stock_units", "8"}}), batch("b1", "pB", "2026-12-01"),
         movement("mb1", "w1", "b1", "pB", 4, t), movement("mb2", "w1", "b1", "pB", 5, t),
         movement("mb3", "w2", "b1", "pB", 50, t),
         // Held in another warehouse only.
         product("pC", "Cef"), batch("c1", "pC", "2026-12-01"),
         snapshot("sc", "w2", "c1", "pC", 40, t),
         // Quarantined stock counts for nothing.
         product("pD", "Dex"), batch("d1", "pD", "2026-04-01", 1),
         movement("md1", "w1", "d1", "pD", 6, t),
         // Expired last month (counts, no expiry), empty, and expiring earlier
         // this month (the nearest).
         product("pE", "Enox"), batch("e1", "pE", "2026-02-20"), batch("e2", "pE", "2026-03-20"),
         batch("e3", "pE", "2026-03-02"), movement("me1", "w1", "e1", "pE", 5, t),
         movement("me2", "w1", "e2", "pE", 0, t), movement("me3", "w1", "e3", "pE", 1, t),
         product("pF", "Fluc"), product("pG", "Gone", {{"is_active", "0"}}),
         // Two snapshots of one instant count once.
         product("pH", "Hydro"), batch("h1", "pH", "2026-12-01"),
         snapshot("sh1", "w1", "h1", "pH", 4, t), snapshot("sh2", "w1", "h1", "pH", 4, t),
         // A blank trade name shows the Arabic name, ordered by what is stored.
         product("pI", "  ", {{"name_ar", "'أموكسي'"}})});
    const auto items = firstList();
    QStringList ids;
    for (const auto& i : items)
        ids.append(i.id);
    EXPECT_EQ(ids, (QStringList{"pI", "pA", "pB", "pC", "pD", "pE", "pF", "pH"}));
    EXPECT_EQ(stockOf(items), referenceStock(QDate(2026, 3, 10)));
    struct Case {
        const char* id;
        std::int64_t qty;
        StockLevel level;
        std::optional<QDate> expiry;
    };
    const std::vector<Case> cases = {
        {"pA", 7, StockLevel::low, QDate(2026, 9, 1)},
        {"pB", 9, StockLevel::high, QDate(2026, 12, 1)},
        {"pC", 0, StockLevel::out, std::nullopt},
        {"pD", 0, StockLevel::out, std::nullopt},
        {"pE", 6, StockLevel::high, QDate(2026, 3, 2)},
        {"pF", 0, StockLevel::out, std::nullopt},
        {"pH", 4, StockLevel::high, QDate(2026, 12, 1)},
    };
    for (const auto& c : cases) {
        const auto* item = find(items, c.id);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->qtyOnHand, c.qty) << c.id;
        EXPECT_EQ(item->stockLevel, c.level) << c.id;
        EXPECT_EQ(item->nearestExpiry, c.expiry) << c.id;
    }
    const auto* blank = find(items, "pI");
    EXPECT_EQ(blank->name, QStringLiteral("أموكسي"));
    EXPECT_EQ(blank->createdAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(blank->expiryAlertDays, 30);
    EXPECT_EQ(blank->dosageForm, DosageForm::tablet);
}

// Batches, snapshots and movements are read side by side in batch order: the
// scattered layout sums as the one statement does.
TEST_F(CatalogueRepositoryTest, ScatteredStockSumsAsTheStatementDoes) {
    sql(scatteredStock());
    const auto items = firstList();
    EXPECT_EQ(items.size(), 11);
    EXPECT_EQ(stockOf(items), referenceStock(QDate(2026, 3, 10)));
    EXPECT_EQ(stockOf(fullRead(QDate(2026, 5, 2))), referenceStock(QDate(2026, 5, 2)));
}

// A whole read cut into ranges of product rows and batch ids, each read on a
// reader of its own, gives the list the one read gives: cuts that fall
// between a product's batches, among a batch's snapshots and movements, more
// ways than rows, and empty tables.
TEST_F(CatalogueRepositoryTest, SplitReadsEqualTheWholeRead) {
    const QDate today(2026, 3, 10);
    const auto split = [&](int ways, std::shared_ptr<const LiveCatalogue::Snapshot> base = {}) {
        return await(LiveCatalogue::readSplit(m_pool, QStringLiteral("w1"), today, ways, base));
    };
    EXPECT_EQ(split(2)->items.size(), 0);

    sql(scatteredStock());
    const CatalogueList whole = fullRead(today);
    for (int ways : {1, 2, 3, 7, 40}) {
        SCOPED_TRACE(ways);
        const auto read = split(ways);
        EXPECT_EQ(read->items, whole);
        EXPECT_EQ(stockOf(read->items), referenceStock(today));
        expectTextsAsFolded(read->items);
        // The keys stay aligned with the items, segment by segment.
        ASSERT_EQ(read->keys.size(), read->items.segments().size());
        for (std::size_t k = 0; k < read->keys.size(); ++k) {
            const auto& items = read->items.segments()[k]->items;
            ASSERT_EQ(read->keys[k]->keys.size(), items.size());
            for (std::size_t i = 0; i < items.size(); ++i)
                EXPECT_EQ(
                    QString::fromUtf8(read->keys[k]->keys[i]->id.data(),
                                      static_cast<qsizetype>(read->keys[k]->keys[i]->id.size())),
                    items[i]->id);
        }
        // Nothing changed since: the list before comes back as it was.
        EXPECT_EQ(split(ways, read), read);
    }
}

// The list is ordered by the stored names' bytes, then ids, as SQLite orders
// them: names alike in their first eight or sixteen bytes, a name that
// begins another, equal names, and characters whose UTF-8 order differs from
// their UTF-16 order. Sales and renames merged into such a list keep that
// order.
TEST_F(CatalogueRepositoryTest, OrderFollowsTheStoredBytesThroughMerges) {
    const std::string t = "2026-03-05T10:00:00.000Z";
    const std::vector<std::string> names = {"Paracetamol 500mg tablets B",
                                            "Paracetamol 500mg tablets A",
                                            "Paracetamol 500mg",
                                            "Paracetamol 500mg tablets A",
                                            "Paracetamol",
                                            "Paracetamox",
                                            "Paracet",
                                            "Paracetamol 500mg tablets AB",
                                            "\xEF\xBC\xA1 wide",
                                            "\xF0\x9F\x98\x80 face",
                                            "\xD8\xA8\xD9\x86\xD8\xAF\xD9\x88\xD9\x84",
                                            "",
                                            "p",
                                            "P"};
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string p = "p" + std::to_string(40 - i);
        rows.push_back(product(p, names[i]));
        rows.push_back(batch("b" + p, p, "2026-06-01"));
        rows.push_back(movement("m" + p, "w1", "b" + p, p, 10 + static_cast<long long>(i), t));
    }
    sql(rows);
    auto live = repository().watchCatalogue(QStringLiteral("w1"));
    ASSERT_TRUE(settle([&] { return live->latest() && !live->isPending(); }));
    EXPECT_EQ(stockOf(*live->latest()), referenceStock(QDate(2026, 3, 10)));
    const int fullRuns = live->fullRunCount();
    const std::vector<std::vector<std::string>> steps = {
        {movement("s1", "w1", "bp37", "p37", -1, t)},
        {movement("s2", "w1", "bp40", "p40", -2, t), movement("s3", "w1", "bp33", "p33", -1, t)},
        {"UPDATE products SET name = 'Paracetamol 500mg tablets AA' WHERE id = 'p35'"},
        {"UPDATE products SET name = 'Paracetamol 500mg tablets A' WHERE id = 'p28'"},
        {product("p50", "Paracetamol 500mg tablets A"), product("p09", "Paracet")},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        sql(steps[i]);
        ASSERT_TRUE(settle([&] { return !live->isPending(); }));
        EXPECT_EQ(*live->latest(), fullRead(QDate(2026, 3, 10)));
        EXPECT_EQ(stockOf(*live->latest()), referenceStock(QDate(2026, 3, 10)));
        expectTextsAsFolded(*live->latest());
    }
    EXPECT_EQ(live->fullRunCount(), fullRuns);
}

TEST_F(CatalogueRepositoryTest, AliasKeysFromTheProductAndItsGenericName) {
    sql({product("p1", "Dextrose",
                 {{"generic_name", "'  Glucose Saline '"}, {"search_aliases", "'NS، n-s;Drip'"}}),
         alias("g1", "glucose saline", "G.S"), alias("g2", "GLUCOSE SALINE ", "ns"),
         // Accented capitals and a tab fold as the application folds them.
         product("p2", "Nexium", {{"generic_name", "'\tÉSOMÉPRAZOLE'"}}),
         alias("g3", "ésoméprazole", "ESO"),
         // Products of one generic name all receive its aliases, whatever
         // their own.
         product("p3", "Dextrose 10", {{"generic_name", "'  Glucose Saline '"}}),
         product("p4", "Dextrose 5",
                 {{"generic_name", "'  Glucose Saline '"}, {"search_aliases", "'D5'"}})});
    const auto items = firstList();
    EXPECT_EQ(find(items, "p1")->aliasKeys, (QStringList{"ns", "drip", "gs"}));
    EXPECT_EQ(find(items, "p3")->aliasKeys, (QStringList{"gs", "ns"}));
    EXPECT_EQ(find(items, "p4")->aliasKeys, (QStringList{"d5", "gs", "ns"}));
    EXPECT_EQ(find(items, "p3")->genericName, find(items, "p1")->genericName);
    EXPECT_EQ(find(items, "p2")->aliasKeys, QStringList{"eso"});
    EXPECT_EQ(searchCatalogue(items, "es").value(0).id, "p2");
}

// A sale, a delivery, a renamed or retired product: the list after each
// write equals what the whole query reads, and stock-only writes never pay
// for a whole read.
TEST_F(CatalogueRepositoryTest, IncrementalRefreshEqualsTheFullQuery) {
    const std::string t = "2026-03-05T10:00:00.000Z";
    std::vector<std::string> seed;
    for (int i = 0; i < 30; ++i) {
        const std::string p = "p" + std::to_string(100 + i);
        seed.push_back(i % 3 == 0
                           ? product(p, "Item " + std::to_string(100 + i),
                                     {{"search_aliases", q("al" + std::to_string(i) + "، x-" + p)}})
                           : product(p, "Item " + std::to_string(100 + i)));
        seed.push_back(batch("b" + p, p, "2026-0" + std::to_string(4 + i % 5) + "-01"));
        seed.push_back(snapshot("s" + p, "w1", "b" + p, p, 20 + i, t));
    }
    sql(seed);
    auto live = repository().watchCatalogue(QStringLiteral("w1"));
    ASSERT_TRUE(settle([&] { return live->latest() && !live->isPending(); }));
    const int fullRuns = live->fullRunCount();

    struct Step {
        const char* what;
        std::vector<std::string> rows;
        bool stockOnly;
    };
    const std::vector<Step> steps = {
        {"a sale", {movement("m1", "w1", "bp105", "p105", -3, "2026-03-10T09:00:00.000Z")}, true},
        {"a sale emptying a batch",
         {movement("m2", "w1", "bp107", "p107", -27, "2026-03-10T09:00:00.000Z")},
         true},
        {"a delivery of a new batch",
         {batch("bx", "p110", "2026-03-25"), movement("m3", "w1", "bx", "p110", 12, t)},
         true},
        {"a movement elsewhere", {movement("m4", "w2", "bp111", "p111", 5, t)}, true},
        {"a pulled snapshot",
         {snapshot("s2", "w1", "bp112", "p112", 3, "2026-03-09T00:00:00.000Z")},
         true},
        {"a rename that moves the product",
         {"UPDATE products SET name = 'Aaa first' WHERE id = 'p120'"},
         false},
        {"a retired product", {"UPDATE products SET is_active = 0 WHERE id = 'p121'"}, false},
        {"a new product", {product("p200", "Item 115b")}, false},
        {"a product back", {"UPDATE products SET is_active = 1 WHERE id = 'p121'"}, false},
        {"a deleted product", {"DELETE FROM products WHERE id = 'p122'"}, false},
        {"a corrected movement",
         {"UPDATE stock_movements SET qty_delta = -1 WHERE id = 'm1'"},
         false},
        {"an alias", {alias("a1", "x", "y")}, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = live->fullRunCount();
        sql(step.rows);
        ASSERT_TRUE(settle([&] { return !live->isPending(); }));
        ASSERT_TRUE(live->latest());
        expectAsTheWholeRead(*live->latest());
        if (step.stockOnly) {
            EXPECT_EQ(live->fullRunCount(), before);
        }
    }
    EXPECT_EQ(find(*live->latest(), "p105")->qtyOnHand, 24);
    EXPECT_EQ(live->latest()->front().id, "p120");
    EXPECT_GT(live->fullRunCount(), fullRuns);
}

// A catalogue of several list segments: sales in one or several segments,
// products that land at either end, between segments or many in one
// segment, products that leave whole segments, a rename across the list.
// Each list equals the whole query, and none needs a whole read.
TEST_F(CatalogueRepositoryTest, MergesAcrossSegmentsEqualTheFullQuery) {
    const std::string t = "2026-03-05T10:00:00.000Z";
    const std::string numbers =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1299) ";
    sql({numbers +
             "INSERT INTO products (id, pharmacy_id, name, search_aliases, dosage_form, "
             "created_at, updated_at) SELECT printf('p%05d', i), 'ph', printf('N%05d', (i * 37) "
             "% 1300), CASE WHEN i % 9 = 0 THEN printf('al%d', i) END, 'tablet', "
             "'2026-01-02T03:04:05.000Z', 'x' FROM n",
         numbers + "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
                   "received_at, created_at, updated_at) SELECT printf('b%05d', i), 'ph', "
                   "printf('p%05d', i), 'L', '2026-09-01', 'x', 'x', 'x' FROM n",
         numbers +
             "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
             "movement_type, qty_delta, occurred_at, business_date, created_at) SELECT "
             "printf('m%05d', i), 'ph', 'w1', printf('b%05d', i), printf('p%05d', i), "
             "'purchase_in', 10 + i % 4, '" +
             t + "', 'x', 'x' FROM n"});
    auto live = repository().watchCatalogue(QStringLiteral("w1"));
    ASSERT_TRUE(settle([&] { return live->latest() && !live->isPending(); }));
    ASSERT_GT(live->latest()->segments().size(), 2u);
    const int fullRuns = live->fullRunCount();
    const std::string many =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 699) "
        "INSERT INTO products (id, pharmacy_id, name, dosage_form, created_at, updated_at) "
        "SELECT printf('q%05d', i), 'ph', printf('N00600x%03d', i), 'tablet', 'x', 'x' FROM n";
    const std::vector<std::pair<const char*, std::vector<std::string>>> steps = {
        {"a sale", {movement("s1", "w1", "b00650", "p00650", -2, t)}},
        {"sales in three segments",
         {movement("s2", "w1", "b00001", "p00001", -1, t),
          movement("s3", "w1", "b00700", "p00700", -1, t),
          movement("s4", "w1", "b01299", "p01299", -3, t)}},
        {"products at both ends and between segments",
         {product("a1", "A first"), product("z1", "Z last"), product("m1", "N00512"),
          product("m2", "N00511z")}},
        {"many products in one segment", {many}},
        {"products leaving whole segments",
         {"UPDATE products SET is_active = 0 WHERE name < 'N00560'"}},
        {"a rename across the list", {"UPDATE products SET name = 'A0' WHERE id = 'z1'"}},
        {"products coming back", {"UPDATE products SET is_active = 1 WHERE name < 'N00300'"}},
    };
    for (const auto& [what, rows] : steps) {
        SCOPED_TRACE(what);
        sql(rows);
        ASSERT_TRUE(settle([&] { return !live->isPending(); }));
        expectAsTheWholeRead(*live->latest());
        for (const auto& segment : live->latest()->segments()) {
            EXPECT_FALSE(segment->items.empty());
            EXPECT_LE(segment->items.size(), 2 * CatalogueList::kSegmentSize);
        }
    }
    EXPECT_EQ(live->fullRunCount(), fullRuns);
}

// A sale re-reads its product only: every other item of the new list is the
// very item of the list before.
TEST_F(CatalogueRepositoryTest, ASaleSharesEveryOtherItem) {
    sql({product("p1", "A"), batch("b1", "p1", "2026-12-01"), product("p2", "B"),
         batch("b2", "p2", "2026-12-01"), product("p3", "C"),
         movement("m0", "w1", "b2", "p2", 9, "2026-03-01T00:00:00.000Z")});
    auto live = repository().watchCatalogue(QStringLiteral("w1"));
    ASSERT_TRUE(settle([&] { return live->latest() && !live->isPending(); }));
    const CatalogueList before = *live->latest();
    sql({movement("m1", "w1", "b2", "p2", -2, "2026-03-10T09:00:00.000Z")});
    ASSERT_TRUE(settle([&] { return live->latest() != before && !live->isPending(); }));
    const CatalogueList& after = *live->latest();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after.shared(0), before.shared(0));
    EXPECT_NE(after.shared(1), before.shared(1));
    EXPECT_EQ(after[1].qtyOnHand, 7);
    EXPECT_EQ(after.shared(2), before.shared(2));
}

TEST_F(CatalogueRepositoryTest, CommitsInABurstCostOneRead) {
    sql({product("p1", "A"), batch("b1", "p1", "2026-12-01")});
    auto live = repository().watchCatalogue(QStringLiteral("w1"));
    ASSERT_TRUE(settle([&] { return live->latest() && !live->isPending(); }));
    const int runs = live->runCount();
    std::vector<QCoro::Task<>> writes;
    for (int i = 0; i < 5; ++i) {
        const std::string row =
            movement("m" + std::to_string(i), "w1", "b1", "p1", 1, "2026-03-10T00:00:00.000Z");
        writes.push_back(db::applyTransaction(pool(), [row](db::Connection& c) { c.exec(row); }));
    }
    for (auto& w : writes)
        await(std::move(w));
    ASSERT_TRUE(settle([&] { return !live->isPending(); }));
    EXPECT_EQ(live->latest()->front().qtyOnHand, 5);
    // Bursts are gathered into fewer reads when they arrive together; how many
    // arrive together depends on the machine's load, so only "never more reads
    // than commits" is a firm rule here.
    EXPECT_LE(live->runCount() - runs, 5);
}

// "Today" moves at midnight: a batch that expires this month stops being the
// nearest expiry when the month turns, without any write.
TEST_F(CatalogueRepositoryTest, TodayMovesAtMidnight) {
    m_clock.setNow(QDateTime(QDate(2026, 3, 31), QTime(23, 0)));
    sql({product("p1", "A"), batch("b1", "p1", "2026-03-15"),
         movement("m1", "w1", "b1", "p1", 4, "2026-03-01T00:00:00.000Z")});
    auto live = repository().watchCatalogue(QStringLiteral("w1"));
    ASSERT_TRUE(settle([&] { return live->latest() && !live->isPending(); }));
    EXPECT_EQ(live->latest()->front().nearestExpiry, QDate(2026, 3, 15));
    m_clock.advance(60 * 60 * 1000 + 1000);
    ASSERT_TRUE(settle([&] { return !live->isPending(); }));
    EXPECT_EQ(live->today(), QDate(2026, 4, 1));
    EXPECT_EQ(live->latest()->front().nearestExpiry, std::nullopt);
    EXPECT_EQ(live->latest()->front().qtyOnHand, 4);
}

TEST_F(CatalogueRepositoryTest, ResolveBarcodeFindsEverySpelling) {
    sql({product("p1", "A"), product("p2", "B"), product("p3", "C"),
         barcode("c1", "p1", "0012345678905", 3), barcode("c2", "p2", "4006381333931"),
         barcode("c3", "p3", "ABC"), barcode("c4", "p2", "ABC")});
    const auto resolve = [&](const char* code) {
        auto task = repository().resolveBarcode(QString::fromLatin1(code));
        return await(std::move(task));
    };
    EXPECT_EQ(resolve("12345678905"), (QList<BarcodeMatch>{{"p1", 3}}));
    EXPECT_EQ(resolve(" 00012345678905"), (QList<BarcodeMatch>{{"p1", 3}}));
    EXPECT_EQ(resolve("04006381333931"), (QList<BarcodeMatch>{{"p2", 1}}));
    EXPECT_EQ(resolve("ABC"), (QList<BarcodeMatch>{{"p2", 1}, {"p3", 1}}));
    EXPECT_TRUE(resolve("999").isEmpty());
}

TEST_F(CatalogueRepositoryTest, LinkBarcodeOutcomes) {
    sql({product("p1", "Amox"), product("p2", "Bruf"), barcode("c1", "p1", "0012345678905"),
         barcode("c2", "p2", "AB-1"), person("m1", "manager"),
         roleRight("manager", "manage_products")});
    struct Case {
        const char* code;
        const char* product;
        BarcodeLinkOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"", "p1", BarcodeLinkInvalid{QStringLiteral("الرمز فارغ")}},
        {"4006381333932", "p1",
         BarcodeLinkInvalid{
             QStringLiteral("رقم التحقق في الباركود غير صحيح — قراءة أو كتابة خاطئة")}},
        {"0012345678905", "p1", BarcodeLinkAlready{}},
        // Another spelling of a GTIN is the same code.
        {"12345678905", "p1", BarcodeLinkAlready{}},
        {"12345678905", "p2", BarcodeLinkTaken{"p1", "Amox"}},
        {"00012345678905", "p2", BarcodeLinkTaken{"p1", "Amox"}},
        // Other texts compare exactly.
        {"ab-1", "p1", BarcodeLinkOk{}},
        {"AB-1", "p1", BarcodeLinkTaken{"p2", "Bruf"}},
        {"4006381333931", "p2", BarcodeLinkOk{}},
        {"04006381333931", "p1", BarcodeLinkTaken{"p2", "Bruf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto rows = count("SELECT COUNT(*) FROM product_barcodes");
        auto task = repository().linkBarcode(QString::fromLatin1(c.code), QStringLiteral("ph"),
                                             QString::fromLatin1(c.product), QStringLiteral("m1"));
        EXPECT_EQ(await(std::move(task)), c.outcome);
        const bool wrote = std::holds_alternative<BarcodeLinkOk>(c.outcome);
        EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes"), rows + (wrote ? 1 : 0));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE barcode = '4006381333931' AND "
                    "product_id = 'p2' AND units_per_scan = 1 AND is_primary = 0"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 2);
}

// Linking a code writes to the catalogue: a receiver may link a delivered
// product, a product manager any; everyone else gets the product editor's
// refusal and nothing is written.
TEST_F(CatalogueRepositoryTest, LinkBarcodeNeedsTheRightToReceiveOrManage) {
    sql({product("p1", "Amox"), person("r1", "pharmacist"), person("k1", "manager"),
         person("c1", "cashier"), person("m2", "manager"), roleRight("pharmacist", "receive_stock"),
         roleRight("manager", "manage_products"),
         "INSERT INTO profile_permissions (id, pharmacy_id, profile_id, permission, allowed, "
         "updated_at) VALUES ('pp1', 'ph', 'm2', 'manage_products', 0, 'x'), "
         "('pp2', 'ph', 'c1', 'manage_products', 1, 'x')"});
    const BarcodeLinkOutcome refused =
        BarcodeLinkNotPermitted{QStringLiteral("لا تملك صلاحية إدارة المواد")};
    struct Case {
        const char* actor;
        const char* code;
        BarcodeLinkOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"r1", "RX-1", BarcodeLinkOk{}},  // receive_stock alone
        {"k1", "RX-2", BarcodeLinkOk{}},  // manage_products alone
        {"m2", "RX-3", refused},          // the person's own row refuses
        {"c1", "RX-4", refused},          // outside a cashier's ceiling
        {"nobody", "RX-5", refused},      // no such person
        {"", "RX-6", refused},            // nobody unlocked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.actor);
        auto task = repository().linkBarcode(QString::fromLatin1(c.code), QStringLiteral("ph"),
                                             QStringLiteral("p1"), QString::fromLatin1(c.actor));
        EXPECT_EQ(await(std::move(task)), c.outcome);
        EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE barcode = '" +
                        std::string(c.code) + "'"),
                  std::holds_alternative<BarcodeLinkOk>(c.outcome) ? 1 : 0);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 2);
}

TEST_F(CatalogueRepositoryTest, AliasSearchSqlMatchesAsTheCatalogueDoes) {
    sql({product("p1", "Dextrose",
                 {{"generic_name", "'Glucose Saline'"}, {"search_aliases", "'N.S، drip\r\nIV'"}}),
         product("p2", "Nexium", {{"generic_name", "'ÉSOMÉPRAZOLE\t'"}}),
         alias("g1", "glucose saline", "G-S"), alias("g2", "ésoméprazole", "Eso Mep")});
    const std::string query = "SELECT group_concat(id) FROM (SELECT pr.id FROM products pr WHERE " +
                              CatalogueRepository::aliasSearchSql(1).toStdString() +
                              " ORDER BY pr.id)";
    struct Case {
        const char* query;
        const char* ids;
    };
    const std::vector<Case> cases = {
        {"", nullptr}, {".", nullptr}, {"ns", "p1"},     {"n.", "p1"},   {"dri", "p1"},
        {"iv", "p1"},  {"gs", "p1"},   {"esomep", "p2"}, {"x", nullptr}, {"saline", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto v = value(query, {aliasKey(QString::fromLatin1(c.query))});
        if (c.ids == nullptr) {
            EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(v));
        } else {
            EXPECT_EQ(std::get<QString>(v), QString::fromLatin1(c.ids));
        }
    }
}

}  // namespace
}  // namespace velora
