// What the purchase screens read: suppliers with balances, the last box cost
// of every product (and which commits may move it: a sale never does), past
// deliveries without bonus receipts, and the paid lines of one to clone.

#include "core/providers/async_helpers.h"
#include "data/purchasing/purchasing_providers.h"
#include "support/provider_fixture.h"
#include "support/rows.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;
using testing::insertRow;

// Checks what the purchase screens read, with real rows written to the database and the answers
// taken from the providers. SetUp lays down one shared ground, and the tests add to it through
// purchase() and item(), which build insert statements that sql() or a transaction then runs. The
// reads are asynchronous, so a test keeps a provider, waits until it has a value and then looks at
// it. Later commits must reach the kept providers by themselves; the last test also moves the
// fixture's clock to hold such a re-read back.
class PurchaseProvidersTest : public testing::ProviderFixture {
protected:
    void SetUp() override {
        ProviderFixture::SetUp();
        // The expectations lean on odd details here: the rating has blanks around it, s0 is
        // inactive, and supplier s9 of the last purchase has no row of its own.
        sql({insertRow("suppliers", {{"id", "s1"}, {"name", "Alpha"}, {"rating", " a "}}),
             insertRow("suppliers", {{"id", "s0"}, {"name", "Old"}, {"is_active", "0"}}),
             // P1: 20 pieces, bought by the strip of 10 at 6,000. P2: only an
             // opening batch at 150 a piece. P3: only a reference cost. P4:
             // nothing.
             insertRow("products", {{"id", "P1"},
                                    {"name", "One"},
                                    {"units_per_pack", "20"},
                                    {"units_per_strip", "10"},
                                    {"dosage_form", "tablet"}}),
             insertRow("products", {{"id", "P2"}, {"name", "Two"}, {"units_per_pack", "30"}}),
             insertRow("products", {{"id", "P3"},
                                    {"name", "Three"},
                                    {"units_per_pack", "30"},
                                    {"reference_cost_iqd", "9000"}}),
             insertRow("products", {{"id", "P4"}, {"name", "Four"}}),
             insertRow("batches", {{"id", "b2"}, {"product_id", "P2"}, {"unit_cost_iqd", "150"}}),
             purchase("i1", "s1", "PO-T1-000001", "2026-03-09T08:00:00.000Z"),
             item("i1", 1, "P1", 6000, "10", 20),
             item("i1", 2, "P1", 0, "10", 10),  // free goods never count
             purchase("bon", std::nullopt, "BON-T1-000001", "2026-03-10T08:00:00.000Z", "r1"),
             item("bon", 1, "P3", 0, std::nullopt, 4),
             purchase("gone", "s9", "PO-T1-000002", "2026-03-08T08:00:00.000Z"),
             insertRow("party_ledger",
                       {{"party_kind", "supplier"}, {"party_id", "s1"}, {"amount_iqd", "25000"}})});
    }
    // A bonus receipt is a posted purchase as well; what sets it apart here is the missing
    // supplier, the rep and the BON number. The total is a fixed 12000 whatever the lines add up
    // to, so don't compare it with them.
    static std::string purchase(const char* id, std::optional<std::string> supplier,
                                const char* docNo, const char* at,
                                std::optional<std::string> rep = std::nullopt) {
        return insertRow("invoices", {{"id", id},
                                      {"doc_type", "purchase"},
                                      {"status", "posted"},
                                      {"doc_no", docNo},
                                      {"supplier_id", supplier},
                                      {"rep_id", rep},
                                      {"occurred_at", at},
                                      {"total_iqd", "12000"}});
    }
    // The price is for one unit of `factor` pieces, while the quantity is in single pieces: 6000,
    // "10", 20 means two strips of ten at 6,000 each.
    static std::string item(const char* invoice, int lineNo, const char* product,
                            std::int64_t price, std::optional<std::string> factor,
                            std::int64_t pieces) {
        return insertRow("invoice_items", {{"invoice_id", invoice},
                                           {"line_no", std::to_string(lineNo)},
                                           {"product_id", product},
                                           {"unit_price_iqd", std::to_string(price)},
                                           {"unit_factor", factor},
                                           {"qty_base_units", std::to_string(pieces)}});
    }
    // Waits for hasValue() before value() is called, so a provider that is still loading is not
    // unpacked too early.
    template <class T>
    T valueOf(const FutureProvider<T>& provider) {
        keep(provider);
        settleUntil([&] { return m_container->read(provider).hasValue(); });
        return m_container->read(provider).value();
    }
};

TEST_F(PurchaseProvidersTest, LastBoxCostsComeFromLinesBatchesOrTheReference) {
    keep(lastCostByProductProvider);
    settleUntil([&] { return m_container->read(lastCostByProductProvider).hasValue(); });
    // A copy of the first answer. It does not follow later commits, which is why the new price
    // below is read from the container again.
    const QHash<QString, std::int64_t> costs = m_container->read(lastCostByProductProvider).value();
    // 6,000 for 10 pieces is 600 a piece, times 20 in the box. The free line of the same invoice
    // must not pull this down to 0.
    EXPECT_EQ(costs.value(QStringLiteral("P1")), 12000);
    EXPECT_EQ(costs.value(QStringLiteral("P2")), 150 * 30);
    // P3 does have a purchase line, but at price 0 on the bonus receipt, so the reference cost
    // answers. It is already the cost of a box and is not multiplied by 30.
    EXPECT_EQ(costs.value(QStringLiteral("P3")), 9000);
    // A product without a known cost is absent from the hash, which differs from a cost of 0.
    EXPECT_FALSE(costs.contains(QStringLiteral("P4")));

    // A delivery at a new price is read again.
    sql({purchase("i2", "s1", "PO-T1-000003", "2026-03-10T09:00:00.000Z"),
         item("i2", 1, "P1", 7000, "10", 10)});
    // While the re-read is under way there may be no current value. The empty hash then gives 0
    // for P1, and the wait goes on until 7,000 / 10 * 20 = 14,000 appears.
    settleUntil([&] {
        return currentOrNone(m_container->read(lastCostByProductProvider))
                   .value_or(QHash<QString, std::int64_t>())
                   .value(QStringLiteral("P1")) == 14000;
    });
    EXPECT_EQ(m_container->read(lastCostByProductProvider).value().value(QStringLiteral("P1")),
              14000);
}

// Only commits that wrote products, batches or purchase lines re-read the
// last costs.
TEST_F(PurchaseProvidersTest, ASaleNeverMovesTheLastCosts) {
    std::vector<db::RowChangesPtr> seen;
    QObject::connect(m_pool.get(), &db::ConnectionPool::rowsChanged, m_pool.get(),
                     [&seen](const db::RowChangesPtr& rows) { seen.push_back(rows); });
    // Runs the statements as one commit, catches the row changes it announces and asks the
    // repository whether they touch the last costs. The statements are captured by value, so the
    // transaction works on its own copy.
    const auto moves = [&](std::vector<std::string> statements) {
        // Drops what earlier calls collected, so that the count below is about this commit alone.
        seen.clear();
        auto task = db::syncedTransaction(pool(), [statements](db::Connection& c) {
            for (const auto& s : statements)
                c.exec(s);
        });
        await(std::move(task));
        // The commit is done by now, but its signal may still be waiting in the event queue.
        testing::drainEvents(10);
        // One transaction gives one signal, even for the four inserts of the sale. This is EXPECT
        // because ASSERT needs a function returning void, and this lambda returns a bool.
        EXPECT_EQ(seen.size(), 1u);
        auto check =
            m_container->read(purchaseLookupRepositoryProvider)->movesLastCosts(seen.back());
        return await(std::move(check));
    };
    // The sale writes an invoice line for P1 just as a purchase does, so the table name is not
    // enough to decide: the kind of the invoice has to count too.
    EXPECT_FALSE(moves({insertRow("invoices", {{"id", "sale1"}, {"doc_type", "sale"}}),
                        item("sale1", 1, "P1", 700, "1", 1),
                        insertRow("stock_movements", {{"product_id", "P1"}, {"batch_id", "b2"}}),
                        insertRow("cash_ledger", {{"amount_iqd", "700"}})}));
    EXPECT_TRUE(moves({purchase("i3", "s1", "PO-T1-000004", "2026-03-10T10:00:00.000Z"),
                       item("i3", 1, "P2", 100, "1", 1)}));
    // No invoice is involved here; a changed reference cost on the product is enough.
    EXPECT_TRUE(moves({"UPDATE products SET reference_cost_iqd = 1 WHERE id = 'P4'"}));
}

TEST_F(PurchaseProvidersTest, SuppliersPastPurchasesAndLinesToClone) {
    keep(suppliersProvider);
    settleUntil([&] { return m_container->read(suppliersProvider).hasValue(); });
    const QList<SupplierRow> suppliers = m_container->read(suppliersProvider).value();
    // s0 is inactive, and s9 is known just as an id on an invoice, so neither is listed.
    ASSERT_EQ(suppliers.size(), 1);
    // The balance is the ledger row's amount; the 12,000 totals of the purchases do not enter it.
    EXPECT_EQ(suppliers[0].balanceIqd, 25000);
    EXPECT_EQ(suppliers[0].rating, QStringLiteral("a"));

    const QList<PastPurchase> past = valueOf(pastPurchasesProvider(12));
    ASSERT_EQ(past.size(), 2);  // the bonus receipt is no delivery
    // Newest first: the 9th of March comes before the 8th. The bonus receipt of the 10th would
    // have headed the list.
    EXPECT_EQ(past[0].docNo, QStringLiteral("PO-T1-000001"));
    // The free line counts here, although the lines to clone below leave it out.
    EXPECT_EQ(past[0].lineCount, 2);
    // The delivery of s9 stays in the list under the text for a deleted supplier, so a missing
    // supplier row must not drop it.
    EXPECT_EQ(past[1].supplierName, QStringLiteral("مذخر محذوف"));

    const QList<PurchaseLineRecord> lines =
        valueOf(purchaseLinesToCloneProvider(QStringLiteral("i1")));
    ASSERT_EQ(lines.size(), 1);  // the free line is left out
    EXPECT_EQ(lines[0].productName, QStringLiteral("One"));
    // The quantity is in pieces, not the two strips bought, while the cost keeps the price
    // together with its factor of 10.
    EXPECT_EQ(lines[0].qty, 20);
    EXPECT_EQ(lines[0].cost, (UnitCost{6000, 10}));
    // Asserted first because the next line dereferences the pack: 20 pieces in strips of 10 make
    // 2.
    ASSERT_TRUE(lines[0].pack);
    EXPECT_EQ(lines[0].pack->stripsPerBox(), 2);
}

}  // namespace
}  // namespace velora

namespace velora {
namespace {

// Opening stock is entered line after line: its figures are read again at
// most every 300 ms of the clock, every save meanwhile taken up by one run.
TEST_F(PurchaseProvidersTest, TheOpeningFiguresAreReadAgainAtMostEveryThreeHundredMs) {
    keep(openingProgressProvider);
    keep(openingQtyByProductProvider);
    // Both first reads have to be over before the clock moves, or they would mix with the ones
    // being timed.
    settleUntil([&] {
        return m_container->read(openingProgressProvider).hasValue() &&
               m_container->read(openingQtyByProductProvider).hasValue();
    });
    const auto movement = [](const char* id, const char* product, int qty) {
        return insertRow("stock_movements", {{"id", id},
                                             {"product_id", product},
                                             {"movement_type", "opening"},
                                             {"qty_delta", std::to_string(qty)},
                                             {"unit_cost_iqd", "100"}});
    };
    // Well past 300 ms, so the first save is not held back by an interval the opening reads may
    // have begun.
    m_clock.advance(1000);
    sql({movement("m1", "P1", 5)});
    // The two figures are read apart: wait for both before the interval starts.
    settleUntil([&] {
        return m_container->read(openingProgressProvider).value().pieces == 5 &&
               m_container->read(openingQtyByProductProvider).value().value(QStringLiteral("P1")) ==
                   5;
    });
    // Two more saves within the interval: nothing is read until it is over.
    m_clock.advance(100);
    sql({movement("m2", "P1", 3)});
    sql({movement("m3", "P2", 2)});
    // Gives an early re-read the chance to show itself; without this the old figures below would
    // prove little.
    testing::drainEvents(20);
    // The saved movements already add up to 10, yet the screen keeps 5 at 100 ms into the
    // interval.
    EXPECT_EQ(m_container->read(openingProgressProvider).value().pieces, 5);
    EXPECT_EQ(m_container->read(openingQtyByProductProvider).value().value(QStringLiteral("P1")),
              5);
    // 100 + 200 brings the clock to exactly 300 ms, where the delayed read is due.
    m_clock.advance(200);
    // 5 + 3 + 2: one later read takes up both held-back saves.
    settleUntil([&] { return m_container->read(openingProgressProvider).value().pieces == 10; });
    // Counts distinct products, P1 and P2, not the three movements.
    EXPECT_EQ(m_container->read(openingProgressProvider).value().products, 2);
    // 5 + 3 for P1 without the 2 of P2. Waited for separately, as this figure may arrive after the
    // progress.
    settleUntil([&] {
        return m_container->read(openingQtyByProductProvider).value().value(QStringLiteral("P1")) ==
               8;
    });
}

}  // namespace
}  // namespace velora
