/*
 * Runs the movement repository against a test database and checks its two live queries: one
 * product's ledger, with running balances, totals and document details, and the net quantity per
 * product. Rows are written through small insert helpers, and a test then opens a watched query
 * and waits for it to settle before comparing. The second fixture puts a provider container over
 * the same pool, so its tests write with the same helpers and see the change arrive through
 * providers. Instants come from one minute counter, which makes the expected order and balances
 * computable by hand.
 */
#include "data/inventory/movement_repository.h"

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/session/session_providers.h"
#include "data/inventory/movement_providers.h"
#include "inventory_fixture.h"
#include "support/rows.h"

#include <gtest/gtest.h>

#include <string>

namespace velora::testing {
namespace {

// Every test starts from two warehouses, product p1 with batches b1 and b2 (the second in
// quarantine) and product p2 with batch b9. No movement exists yet, so each expected balance is
// the sum of what the test itself writes.
class MovementRepositoryTest : public InventoryDbTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since the inserts below already need its database.
        InventoryDbTest::SetUp();
        sql("INSERT INTO warehouses (id, pharmacy_id, name, kind, created_at, updated_at) VALUES "
            "('w1', 'ph', 'المخزن الرئيسي', 'main', 'x', 'x'), "
            "('w2', 'ph', 'فرع الكرادة', 'branch', 'x', 'x')");
        product("p1", "Amoxil");
        product("p2", "Panadol");
        batch("b1", "p1");
        batch("b2", "p1", 100, true);  // quarantined
        batch("b9", "p2");
    }

    MovementRepository repo() { return MovementRepository(m_pool); }

    // Statements written in one transaction, as one posting writes them.
    void together(std::vector<std::string> statements) {
        // The statements are captured by value, so the callback owns its strings whenever it runs.
        // Waiting for the transaction means the rows are there when the caller goes on, and a
        // watcher cannot see the first statement without the rest.
        await(db::applyTransaction(pool(), [statements](db::Connection& c) {
            for (const std::string& s : statements)
                c.exec(s);
        }));
    }

    // A movement with the columns these cases care about.
    void move(const std::string& id, const std::string& batchId, long long qty,
              const std::string& at, const std::string& type,
              std::optional<std::string> docId = std::nullopt,
              std::optional<std::string> note = std::nullopt, const std::string& warehouse = "w1") {
        // The sign of qty alone gives the direction here; the type is stored as passed and not
        // checked against it. product_id is p1 whatever the batch, which matters to a test that
        // moves p2's batch b9.
        sql(insertRow("stock_movements", {{"id", id},
                                          {"warehouse_id", warehouse},
                                          {"batch_id", batchId},
                                          {"product_id", "p1"},
                                          {"movement_type", type},
                                          {"qty_delta", std::to_string(qty)},
                                          {"occurred_at", at},
                                          {"created_at", at},
                                          {"doc_id", docId},
                                          {"note", note}}));
    }
    void invoice(const std::string& id, const std::string& type, const std::string& docNo,
                 RowCells more = {}) {
        // The defaults describe a posted invoice in w1. A test that needs a draft or a void one
        // overrides the status cell.
        RowCells cells{{"id", id},
                       {"doc_type", type},
                       {"doc_no", docNo},
                       {"status", "posted"},
                       {"warehouse_id", "w1"},
                       {"occurred_at", "2026-03-10T08:00:00.000Z"}};
        // Assigning by column name replaces a default or adds a new cell, so {"status", "void"}
        // ends as one status column and not two.
        for (auto& [column, cell] : more)
            cells[column] = cell;
        sql(insertRow("invoices", cells));
    }

    // Waiting for a value alone is not enough: one may be there while a newer run is still
    // pending, and the test would compare an outdated result. Both conditions have to hold at the
    // same moment.
    template <class T>
    T latest(const std::shared_ptr<db::WatchedQuery<T>>& query) {
        EXPECT_TRUE(
            waitUntil([&] { return query->latest().has_value() && !query->isPending(); }, 20000));
        // After a timeout the failure is already recorded, and the default value lets the test go
        // on without reading an empty optional.
        return query->latest().value_or(T{});
    }
    ProductLedger ledger(const QString& productId = "p1") {
        return latest(repo().watchLedger(productId));
    }
    // Minutes are counted from the start of 2026 in UTC and written in one fixed-width format, so
    // text order equals time order. at(449) is 07:29 on 1 January.
    static std::string at(int minute) {
        return QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)
            .addSecs(minute * 60)
            .toString(Qt::ISODateWithMs)
            .toStdString();
    }
    // The pointer leads into the ledger's own rows, so the ledger must outlive it; a temporary
    // ledger will do only within one expression. An id that is not listed gives null.
    static const ProductMovement* rowOf(const ProductLedger& l, const QString& id) {
        for (const ProductMovement& m : l.rows) {
            if (m.id == id)
                return &m;
        }
        return nullptr;
    }
};

TEST_F(MovementRepositoryTest, AProductWithoutMovementsHasTheEmptyLedger) {
    const ProductLedger none = ledger();
    // Having no movements is a loaded result, equal to the named empty ledger, and not an absent
    // value.
    EXPECT_EQ(none, ProductLedger::empty());
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_EQ(none.totalRows, 0);
    EXPECT_EQ(none.totalIn, 0);
    EXPECT_EQ(none.totalOut, 0);
}

TEST_F(MovementRepositoryTest, TheNewestThreeHundredAreListedWithBalancesAndTotalsOverAll) {
    // The expected figures are built next to the inserts, oldest first. balances[i] is the stock
    // after movement i, which the ledger should show as that row's balance.
    std::int64_t balance = 0;
    std::int64_t in = 0;
    std::int64_t out = 0;
    std::vector<std::int64_t> balances;
    for (int i = 0; i < 450; ++i) {
        // Each group of three adds 2 + 2 - 1 = 3 pieces. Over 450 movements that gives 600 in, 150
        // out and a final balance of 450.
        const long long qty = i % 3 == 2 ? -1 : 2;
        // Across both warehouses and both batches, the quarantined one included.
        move("m" + std::to_string(1000 + i), i % 2 ? "b2" : "b1", qty, at(i),
             qty < 0 ? "sale_out" : "purchase_in", std::nullopt, std::nullopt, i % 5 ? "w1" : "w2");
        balance += qty;
        (qty > 0 ? in : out) += qty > 0 ? qty : -qty;
        balances.push_back(balance);
    }
    const ProductLedger l = ledger();
    // Only the list is cut to 300 rows. The row count and both totals still cover the 150 oldest
    // movements that are not listed.
    ASSERT_EQ(l.rows.size(), 300);
    EXPECT_EQ(l.totalRows, 450);
    EXPECT_EQ(l.totalIn, in);
    EXPECT_EQ(l.totalOut, out);
    EXPECT_EQ(l.rows.first().id, QStringLiteral("m1449"));
    EXPECT_EQ(l.rows.first().balanceAfter, balances[449]);
    EXPECT_EQ(l.rows.last().id, QStringLiteral("m1150"));
    // The oldest listed row is movement 150, whose balance is 50 groups of 3 plus its own 2, so
    // 152. A sum begun at the first listed row would give 2, so the balance has to be worked out
    // before the list is cut.
    EXPECT_EQ(l.rows.last().balanceAfter, balances[150]);
    EXPECT_EQ(l.rows[1].warehouseName, QStringLiteral("المخزن الرئيسي"));
    // Rows run backwards from m1449, so index 4 is i = 445. That is a multiple of 5 and was
    // therefore written to w2, while index 1 is i = 448 in w1.
    EXPECT_EQ(l.rows[4].warehouseName, QStringLiteral("فرع الكرادة"));  // m1445
}

TEST_F(MovementRepositoryTest, OneInstantIsOrderedByIdSmallerFirstInTheSumAndLastInTheList) {
    move("m-a", "b1", 10, at(1), "purchase_in");
    // m-c is inserted before m-b on purpose, so insertion order cannot produce the expected
    // result. By id the sum runs 10, then 10 - 3 = 7 for m-b, then 7 - 4 = 3 for m-c. The list is
    // the exact reverse, which keeps the final balance in the first row.
    move("m-c", "b1", -4, at(2), "sale_out");
    move("m-b", "b1", -3, at(2), "sale_out");
    const ProductLedger l = ledger();
    ASSERT_EQ(l.rows.size(), 3);
    EXPECT_EQ(l.rows[0].id, QStringLiteral("m-c"));
    EXPECT_EQ(l.rows[0].balanceAfter, 3);
    EXPECT_EQ(l.rows[1].id, QStringLiteral("m-b"));
    EXPECT_EQ(l.rows[1].balanceAfter, 7);
    EXPECT_EQ(l.rows[2].balanceAfter, 10);
    EXPECT_EQ(l.rows[0].occurredAt, QDateTime(QDate(2026, 1, 1), QTime(0, 2), Qt::UTC));
}

TEST_F(MovementRepositoryTest, DocumentsGiveNumberPartyAndSupplierPaper) {
    together({insertRow("customers", {{"id", "c1"}, {"name", "أحمد"}}),
              insertRow("suppliers", {{"id", "s1"}, {"name", "مذخر النور"}}),
              insertRow("suppliers", {{"id", "s2"}, {"name", "مذخر الرافدين"}})});
    // A named walk-in typed at the sale wins over the linked customer.
    invoice("i-walkin", "sale", "S-1", {{"customer_id", "c1"}, {"customer_name_snapshot", "زينب"}});
    invoice("i-cust", "sale", "S-2", {{"customer_id", "c1"}});
    invoice("i-ret", "sale_return", "R-1", {{"customer_id", "c1"}});
    // One supplier paper in three posted parts; a voided part, a draft one and
    // another supplier's paper of the same number do not count.
    for (int part = 1; part <= 3; ++part) {
        // The three parts share the supplier and the paper number and differ only in
        // supplier_doc_part. The void and draft invoices below carry the same pair, so only their
        // status keeps the count at 3 instead of 5.
        invoice("i-part" + std::to_string(part), "purchase", "P-" + std::to_string(part),
                {{"supplier_id", "s1"},
                 {"supplier_doc_no", "INV-77"},
                 {"supplier_doc_part", std::to_string(part)}});
    }
    invoice("i-void", "purchase", "P-4",
            {{"supplier_id", "s1"}, {"supplier_doc_no", "INV-77"}, {"status", "void"}});
    invoice("i-draft", "purchase", "P-5",
            {{"supplier_id", "s1"}, {"supplier_doc_no", "INV-77"}, {"status", "draft"}});
    invoice("i-other", "purchase", "P-6", {{"supplier_id", "s2"}, {"supplier_doc_no", "INV-77"}});
    invoice("i-nopaper", "purchase", "P-7", {{"supplier_id", "s2"}});
    invoice("i-preturn", "purchase_return", "PRT-1", {{"supplier_id", "s2"}});

    move("sale-walkin", "b1", -1, at(1), "sale_out", "i-walkin");
    move("sale-cust", "b1", -1, at(2), "sale_out", "i-cust");
    move("return", "b1", 1, at(3), "sale_return_in", "i-ret");
    move("part2", "b1", 10, at(4), "purchase_in", "i-part2");
    move("part3", "b2", 10, at(5), "purchase_in", "i-part3");
    move("other", "b1", 10, at(6), "purchase_in", "i-other");
    move("nopaper", "b1", 10, at(7), "purchase_in", "i-nopaper");
    move("preturn", "b1", -2, at(8), "purchase_return_out", "i-preturn");
    // The movement has a document id, but no invoice has that id. The row must still be listed,
    // only without document details.
    move("dangling", "b1", 1, at(9), "purchase_in", "no-such-invoice");

    const ProductLedger l = ledger();
    struct Case {
        const char* id;
        std::optional<QString> docNo;
        std::optional<QString> party;
        std::optional<QString> supplierDocNo;
        std::int64_t part;
        std::int64_t parts;
    };
    // The last two columns are the part and the number of parts. Rows without a supplier paper
    // show 1 and 0, so it is the count of 0, not the part, that tells them from a paper in a
    // single part, which shows 1 and 1.
    const Case cases[] = {
        {"sale-walkin", "S-1", QStringLiteral("زينب"), std::nullopt, 1, 0},
        {"sale-cust", "S-2", QStringLiteral("أحمد"), std::nullopt, 1, 0},
        {"return", "R-1", QStringLiteral("أحمد"), std::nullopt, 1, 0},
        {"part2", "P-2", QStringLiteral("مذخر النور"), "INV-77", 2, 3},
        {"part3", "P-3", QStringLiteral("مذخر النور"), "INV-77", 3, 3},
        {"other", "P-6", QStringLiteral("مذخر الرافدين"), "INV-77", 1, 1},
        {"nopaper", "P-7", QStringLiteral("مذخر الرافدين"), std::nullopt, 1, 0},
        {"preturn", "PRT-1", QStringLiteral("مذخر الرافدين"), std::nullopt, 1, 0},
        {"dangling", std::nullopt, std::nullopt, std::nullopt, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ProductMovement* m = rowOf(l, QLatin1String(c.id));
        // This stops the test before a missing row is dereferenced below.
        ASSERT_TRUE(m);
        EXPECT_EQ(m->docNo, c.docNo);
        // The invoice id is present exactly when a number was found. For the dangling row it must
        // be empty, although the movement itself stores a document id.
        EXPECT_EQ(m->invoiceId.has_value(), c.docNo.has_value());
        EXPECT_EQ(m->partyName, c.party);
        EXPECT_EQ(m->supplierDocNo, c.supplierDocNo);
        EXPECT_EQ(m->supplierDocPart, c.part);
        EXPECT_EQ(m->supplierDocParts, c.parts);
    }
    EXPECT_EQ(rowOf(l, "part2")->invoiceId, QStringLiteral("i-part2"));
    EXPECT_EQ(rowOf(l, "part3")->movementType, QStringLiteral("purchase_in"));
}

TEST_F(MovementRepositoryTest, StockMovementsWithoutADocumentCarryNone) {
    // Two adjustments carry this note and two others do not. The type is the same, so the note has
    // to be what keeps a leg out of the totals.
    const std::string leg = "تصحيح التعبئة";
    move("open", "b1", 50, at(1), "opening", std::nullopt, std::string("رصيد افتتاحي"));
    move("count", "b1", -2, at(2), "adjustment_out", std::nullopt, std::string("جرد CNT-T-1"));
    move("out", "b1", -5, at(3), "transfer_out", std::nullopt, std::string("نقل TRF-T-1"));
    // Both legs of the transfer count in the totals, 5 in and 5 out, and cancel out in the
    // balance, because the ledger runs over both warehouses together.
    move("in", "b1", 5, at(3), "transfer_in", std::nullopt, std::string("نقل TRF-T-1"), "w2");
    move("waste", "b2", -1, at(4), "damage_out", std::nullopt, std::string("تالف WST-T-1"));
    // The two legs of a pack correction restate pieces: in the rows and the
    // balance, not in the totals.
    move("leg-out", "b1", -42, at(5), "adjustment_out", std::nullopt, leg);
    move("leg-in", "b1", 420, at(5), "adjustment_in", std::nullopt, leg);
    // An adjustment with another note counts.
    move("found", "b1", 3, at(6), "adjustment_in", std::nullopt, std::string("جرد CNT-T-2"));

    const ProductLedger l = ledger();
    ASSERT_EQ(l.rows.size(), 8);
    EXPECT_EQ(l.totalIn, 50 + 5 + 3);
    EXPECT_EQ(l.totalOut, 2 + 5 + 1);
    // The balance comes to 428, while totals of 58 in and 8 out differ by only 50. The missing 378
    // is the pack correction, 420 - 42, so the balance cannot be derived from the totals.
    EXPECT_EQ(l.rows.first().balanceAfter, 50 - 2 - 5 + 5 - 1 - 42 + 420 + 3);
    // One instant: "leg-in" sorts before "leg-out".
    EXPECT_EQ(rowOf(l, "leg-in")->balanceAfter, 50 - 2 - 5 + 5 - 1 + 420);
    EXPECT_EQ(rowOf(l, "leg-out")->balanceAfter, 50 - 2 - 5 + 5 - 1 + 420 - 42);
    for (const ProductMovement& m : l.rows) {
        SCOPED_TRACE(m.id.toStdString());
        EXPECT_FALSE(m.docNo);
        EXPECT_FALSE(m.invoiceId);
        EXPECT_FALSE(m.partyName);
        EXPECT_FALSE(m.supplierDocNo);
        EXPECT_EQ(m.supplierDocPart, 1);
        EXPECT_EQ(m.supplierDocParts, 0);
    }
    // The quarantined batch's movement is listed like any other.
    EXPECT_EQ(rowOf(l, "waste")->movementType, QStringLiteral("damage_out"));
    EXPECT_EQ(rowOf(l, "in")->warehouseName, QStringLiteral("فرع الكرادة"));
}

TEST_F(MovementRepositoryTest, TheNetMapHoldsEveryProductThatMovedPackLegsIncluded) {
    product("p3", "Still");
    batch("b3", "p3");
    move("a", "b1", 10, at(1), "purchase_in");
    move("b", "b2", -3, at(2), "sale_out", std::nullopt, std::nullopt, "w2");
    move("c", "b1", 40, at(3), "adjustment_in", std::nullopt, std::string("تصحيح التعبئة"));
    // These two rows are written with product_id p1 like all others from this helper, so the p2
    // entry expected below can only come from the product of batch b9.
    move("d", "b9", 6, at(1), "purchase_in");
    move("e", "b9", -6, at(2), "sale_out");
    const QMap<QString, MovementListEntry> net = latest(repo().watchNetByProduct());
    EXPECT_EQ(net.keys(), (QStringList{"p1", "p2"}));
    // 10 - 3 + 40 = 47: both warehouses, the quarantined batch and the pack correction leg all
    // count.
    EXPECT_EQ(net.value("p1"), MovementListEntry{47});
    EXPECT_EQ(net.value("p2"), MovementListEntry{0});  // cancels out: still listed
    // p3 has a batch but no movement, so it has no entry at all; that is different from p2, whose
    // entry is 0.
    EXPECT_FALSE(net.contains("p3"));
}

// Adds a provider container over the fixture's own pool and clock, so a row written with the
// helpers reaches the providers under test.
class MovementProvidersTest : public MovementRepositoryTest {
protected:
    void SetUp() override {
        MovementRepositoryTest::SetUp();
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(m_pool),
            clockProvider.overrideWithValue(static_cast<Clock*>(&m_clock))});
    }
    // The order runs from user to used: subscriptions go before the container they listen to, and
    // the container goes before the base class tears down the database its providers read.
    void TearDown() override {
        m_subscriptions.clear();
        m_container.reset();
        MovementRepositoryTest::TearDown();
    }
    // The callback does nothing, as the tests read values from the container. What counts is the
    // stored subscription, which keeps the provider listened to until tear-down.
    template <class P>
    void keep(const P& provider) {
        m_subscriptions.push_back(m_container->listen(provider, [](const auto&) {}));
    }

    std::unique_ptr<ProviderContainer> m_container;
    std::vector<ProviderSubscription> m_subscriptions;
};

TEST_F(MovementProvidersTest, AnOpenLedgerFollowsASaleWithoutBeingAsked) {
    move("in", "b1", 20, at(1), "purchase_in");
    keep(productLedgerProvider("p1"));
    keep(movementNetByProductProvider);
    // A ledger that is still loading reads as zero rows, so the waits below can simply compare the
    // size.
    const auto rows = [&] {
        return m_container->read(productLedgerProvider("p1")).valueOr(ProductLedger::empty()).rows;
    };
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 1; }, 20000));

    // The sale's own transaction: its invoice and its movement.
    together({insertRow("invoices", {{"id", "i-sale"},
                                     {"doc_type", "sale"},
                                     {"doc_no", "S-9"},
                                     {"status", "posted"},
                                     {"customer_name_snapshot", "زبون"}}),
              insertRow("stock_movements", {{"id", "sale"},
                                            {"warehouse_id", "w1"},
                                            {"batch_id", "b1"},
                                            {"product_id", "p1"},
                                            {"movement_type", "sale_out"},
                                            {"qty_delta", "-4"},
                                            {"occurred_at", at(2)},
                                            {"doc_id", "i-sale"}})});
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 2; }, 20000));
    EXPECT_EQ(rows().first().docNo, QStringLiteral("S-9"));
    EXPECT_EQ(rows().first().partyName, QStringLiteral("زبون"));
    EXPECT_EQ(rows().first().balanceAfter, 16);
    // The net map is a provider of its own and may update later than the ledger, so it gets its
    // own wait for 20 - 4 = 16.
    ASSERT_TRUE(waitUntil(
        [&] {
            return m_container->read(movementNetByProductProvider).valueOr({}).value("p1").net ==
                   16;
        },
        20000));
}

TEST_F(MovementProvidersTest, TheInvoiceIsLoadedOnceAndOnlyWhenPosted) {
    invoice("i-sale", "sale", "S-1", {{"total_iqd", "2500"}, {"paid_iqd", "2500"}});
    invoice("i-draft", "sale", "S-2", {{"status", "draft"}});
    keep(movementInvoiceProvider("i-sale"));
    keep(movementInvoiceProvider("i-draft"));
    keep(movementInvoiceProvider("nothing"));
    // Loaded: the provider's data (itself none for no posted invoice).
    const auto loaded = [&](const QString& id) -> std::optional<std::optional<ReceiptData>> {
        // The result has two layers. An empty outer optional means the provider has no data yet;
        // an outer value holding an empty one means it finished and found no posted invoice.
        const auto value = m_container->read(movementInvoiceProvider(id));
        if (const auto* data = value.valueOrNull())
            return *data;
        return std::nullopt;
    };
    // All three must finish loading first, or the draft and the unknown id could look like "no
    // invoice" merely because they had not answered yet.
    ASSERT_TRUE(waitUntil(
        [&] { return loaded("i-sale") && loaded("i-draft") && loaded("nothing"); }, 20000));
    ASSERT_TRUE(loaded("i-sale")->has_value());
    EXPECT_EQ((*loaded("i-sale"))->docNo, QStringLiteral("S-1"));
    EXPECT_EQ((*loaded("i-sale"))->totalIqd, 2500);
    EXPECT_FALSE(loaded("i-draft")->has_value());
    EXPECT_FALSE(loaded("nothing")->has_value());

    // Kept while listened to: a later change does not reload it.
    sql("UPDATE invoices SET doc_no = 'S-1-changed' WHERE id = 'i-sale'");
    // Pending events get time to run, so that a reload set off by the update would show up.
    // Without this the old number would prove nothing.
    drainEvents(50);
    EXPECT_EQ((*loaded("i-sale"))->docNo, QStringLiteral("S-1"));
}

}  // namespace
}  // namespace velora::testing
