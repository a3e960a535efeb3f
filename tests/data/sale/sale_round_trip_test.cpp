// A sale posted at the till reaches the backend stand-in through the uploader
// and comes back with the pull unchanged: into the terminal that posted it,
// and into a second terminal's empty database, column for column.

#include "core/backend/backend_client.h"
#include "core/database/synced_transaction.h"
#include "core/sync/outbox_uploader.h"
#include "core/sync/puller.h"
#include "core/sync/push_transport.h"
#include "core/utils/clock.h"
#include "data/sale/inventory_repository.h"
#include "data/sale/sales_repository.h"
#include "data/shifts/shift_repository.h"
#include "sales_fixture.h"
#include "support/migrated_db.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>
#include <QFile>

#include <map>

namespace velora {
namespace {

using velora::testing::await;

// Every row of the sale, table by table, as "column=value" texts without the
// backend's sync columns.
std::map<QString, std::vector<QStringList>> roundTripRowsOf(db::ConnectionPool& pool,
                                                            const QString& invoiceId) {
    // The id is captured by value, so the body that runs on the pool's connection carries its own
    // copy and does not lean on the caller's reference.
    return await(pool.read([invoiceId](db::Connection& c) {
        // Results are compared as ordered lists, so tables that can hold several rows of the sale
        // are sorted by a column that travels with the row; without that, two databases could list
        // equal rows differently. The two ledgers hold one row each for this sale: 5,000 in the
        // drawer and 6,500 owed.
        const std::vector<std::pair<QString, std::string>> tables = {
            {"invoices", "SELECT * FROM invoices WHERE id = ?1"},
            {"invoice_items", "SELECT * FROM invoice_items WHERE invoice_id = ?1 ORDER BY line_no"},
            {"stock_movements",
             "SELECT * FROM stock_movements WHERE doc_id = ?1 ORDER BY doc_line_id"},
            {"invoice_tenders", "SELECT * FROM invoice_tenders WHERE invoice_id = ?1 ORDER BY id"},
            {"cash_ledger", "SELECT * FROM cash_ledger WHERE doc_id = ?1"},
            {"party_ledger", "SELECT * FROM party_ledger WHERE doc_id = ?1"},
            {"document_overrides",
             "SELECT * FROM document_overrides WHERE invoice_id = ?1 ORDER BY id"},
        };
        std::map<QString, std::vector<QStringList>> out;
        for (const auto& [table, sql] : tables) {
            auto s = c.prepare(sql);
            s.bindAll({invoiceId});
            while (s.step()) {
                QStringList row;
                for (int i = 0; i < s.columnCount(); ++i) {
                    const QString name = s.columnName(i);
                    // These two are given by the backend, so they differ between a sale just
                    // posted and the same sale pulled back. Comparing them would fail a round trip
                    // that kept everything else.
                    if (name == "sync_xid" || name == "sync_seq")
                        continue;
                    const db::SqlValue v = s.columnValue(i);
                    // Text is shown in quotes so that the text 5, the number 5 and a missing value
                    // stay three different results: "5", 5 and NULL. A value that is neither
                    // integer nor text keeps NULL.
                    QString shown = QStringLiteral("NULL");
                    if (const auto* n = std::get_if<std::int64_t>(&v))
                        shown = QString::number(*n);
                    else if (const auto* t = std::get_if<QString>(&v))
                        shown = QLatin1Char('"') + *t + QLatin1Char('"');
                    row << name + QLatin1Char('=') + shown;
                }
                // A key appears with a table's first row. A table without rows is absent from the
                // map, so the at() calls in the test throw instead of reading an empty list.
                out[table].push_back(row);
            }
        }
        return out;
    }));
}

class SaleRoundTripTest : public velora::testing::StandinFixture<> {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        m_client = standinClient(m_clock);
        m_client->setTimeoutMs(10000);
        createOwnerPharmacy(*m_client);
        m_pharmacy = standinFirstId("pharmacies");
        m_owner = standinFirstId("profiles");
        m_warehouse = standinFirstId("warehouses");
    }

    // The pool is a parameter so that one helper serves both terminals. The transport gets a bare
    // pointer to m_client, which therefore has to outlive the puller. In the calls below the
    // temporary puller lives to the end of the full expression, past the await.
    std::unique_ptr<sync::Puller> puller(std::shared_ptr<db::ConnectionPool> on) {
        return std::make_unique<sync::Puller>(
            std::move(on), std::make_shared<sync::SupabasePullTransport>(m_client.get()), m_clock);
    }

    TestClock m_clock{sales_test::saleTime()};
    QString m_pharmacy;
    QString m_owner;
    QString m_warehouse;
};

TEST_F(SaleRoundTripTest, APostedSaleReachesTheBackendAndComesBackUnchanged) {
    // The pharmacy, its owner and rights and its warehouse arrive by the first pull.
    ASSERT_EQ(await(puller(m_pool)->run()).status, sync::PullStatus::synced);

    // The till: an open shift, two batches bought in, a customer.
    ShiftRepository shifts(m_pool, m_clock);
    auto opening = shifts.openShift(sales_test::kDay, 0, m_pharmacy, m_owner, "T1", "t1");
    const QString shiftId = await(std::move(opening));
    // Local copies let the lambda below capture plain values instead of reaching the members
    // through this.
    const QString pharmacy = m_pharmacy;
    const QString warehouse = m_warehouse;
    // A synced transaction captures these rows in the outbox, so batches, movements and customer
    // go up along with the sale. Apply mode, used by the other suites for seeding, would leave
    // them on this terminal.
    await(db::syncedTransaction(pool(), [pharmacy, warehouse](db::Connection& c) {
        sales_test::batch(c, "b1", "p", "2027-06-30", "2026-01-02T08:00:00.000Z", 400, pharmacy);
        sales_test::batch(c, "b2", "p", "2027-09-30", "2026-02-02T08:00:00.000Z", 500, pharmacy);
        for (const char* b : {"b1", "b2"})
            c.exec(
                "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
                "movement_type, qty_delta, occurred_at, business_date, created_at) "
                "VALUES (?, ?, ?, ?, 'p', 'purchase_in', 5, '2026-01-01T08:00:00.000Z', "
                "'2026-01-01', '2026-01-01T08:00:00.000Z')",
                {QStringLiteral("in-") + b, pharmacy, warehouse, QString::fromLatin1(b)});
        sales_test::customer(c, "c1", 1000000, pharmacy);
    }));

    // A credit sale with cash paid now, over both batches, oversold by one
    // piece, with a discount approval that carries its detail.
    PostingContext ctx = sales_test::context(true, 250, m_pharmacy);
    // The context helper fills in the fixture's own people, warehouse and shift; each is replaced
    // by one that exists on the backend.
    ctx.actorId = m_owner;
    ctx.warehouseId = m_warehouse;
    ctx.shiftId = shiftId;
    // 11 pieces at 1,100 make 12,100, less 500 is 11,600, and rounding to steps of 250 gives
    // 11,500. With 5,000 paid now, 6,500 goes on account, well within the customer's limit of
    // 1,000,000.
    SaleDraft d = sales_test::draft("0190a000-0000-7000-8000-0000000000c1",
                                    {sales_test::line("p", 11, 1100, 500)});
    d.paymentKind = PaymentKind::mixed;
    d.cashPaidIqd = 5000;
    d.customerId = QStringLiteral("c1");
    d.customerName = QStringLiteral("زبون c1");
    d.overrides = {sales_test::grant(OverrideKind::negativeStock, QStringLiteral("p"), m_owner),
                   sales_test::grant(OverrideKind::discountOverCeiling, std::nullopt, m_owner)};
    // The detail mixes text, an integer, a null and Arabic script, so that each kind of value has
    // to survive the trip through JSON. The 4.1 is 500 of 12,100 in percent.
    d.overrides[1].detail = DetailMap{{QStringLiteral("discount_pct"), QStringLiteral("4.1")},
                                      {QStringLiteral("ceiling_pct"), std::int64_t{0}},
                                      {QStringLiteral("product_name"), std::monostate{}},
                                      {QStringLiteral("prompt"), QStringLiteral("الخصم ٤٫١٪")}};
    const InventoryRepository inventory;
    SalesRepository sales(m_pool, inventory, m_clock);
    auto posting = sales.postSale(ctx, d);
    const PostedSale sale = await(std::move(posting));
    EXPECT_EQ(sale.totalIqd, 11500);
    const auto posted = roundTripRowsOf(pool(), d.id);
    // Five pieces from b1, five from b2, and the oversold piece as an item of its own.
    ASSERT_EQ(posted.at("invoice_items").size(), 3u);
    ASSERT_EQ(posted.at("document_overrides").size(), 2u);

    // Up through the uploader: every captured transaction once, the sale whole.
    sync::OutboxUploader uploader(m_pool,
                                  std::make_shared<sync::SupabasePushTransport>(m_client.get()),
                                  m_clock, sync::OutboxUploader::Options{"t1", {}, 12, 0});
    const sync::DrainReport report = await(uploader.drain());
    EXPECT_EQ(report.status, sync::DrainStatus::drained) << report.toString().toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);
    EXPECT_EQ(m_standin->store().rows("invoices").size(), 1u);
    EXPECT_EQ(m_standin->store().rows("invoice_items").size(), 3u);
    EXPECT_EQ(m_standin->store().rows("document_overrides").size(), 2u);

    // Back down into the terminal that posted it: nothing changes but the
    // backend's sequence.
    ASSERT_EQ(await(puller(m_pool)->run()).status, sync::PullStatus::synced);
    EXPECT_EQ(roundTripRowsOf(pool(), d.id), posted);
    // The rows were here before the pull, so equality alone would also hold if the pull had done
    // nothing. A sequence on the invoice shows that the backend's copy was applied.
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE sync_seq IS NULL"), 0);
    // Pulled rows must not be captured again, or each pull would cause another upload.
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);

    // And into another terminal that never saw it.
    ASSERT_TRUE(QFile::copy(velora::testing::migratedTemplate(), path("other.db")));
    auto other = velora::testing::openPool(path("other.db"));
    // Nothing is seeded here: the copied template brings the schema, and what the comparison finds
    // has to come from the backend.
    ASSERT_EQ(await(puller(other)->run()).status, sync::PullStatus::synced);
    EXPECT_EQ(roundTripRowsOf(*other, d.id), posted);
    await(other->close());
}

}  // namespace
}  // namespace velora
