// Sales the backend stand-in refuses, mended end to end: posted late into the
// cash session that closed before they arrived, reposted after the owner
// reopens the sealed day, both in turn, cancelled with their stock and cash
// back, or discarded and reported.

#include "core/backend/backend_client.h"
#include "core/database/synced_transaction.h"
#include "core/sync/checksum_verifier.h"
#include "core/sync/late_post.h"
#include "core/sync/outbox_uploader.h"
#include "core/sync/puller.h"
#include "core/sync/push_transport.h"
#include "core/sync/quarantine_reporter.h"
#include "core/sync/quarantine_repository.h"
#include "core/sync/resync_service.h"
#include "core/utils/clock.h"
#include "data/sale/inventory_repository.h"
#include "data/sale/sales_repository.h"
#include "data/shifts/day_closure_repository.h"
#include "data/shifts/shift_repository.h"
#include "sales_fixture.h"
#include "support/migrated_db.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using velora::testing::await;

// Each test starts from the till SetUp leaves: one open shift and twenty pieces of batch b1, known
// both here and on the backend. A test then changes the backend or makes it refuse a push, sells,
// drains, and mends the sale that is held.
class HeldSaleRoundTripTest : public velora::testing::StandinFixture<> {
protected:
    // The order matters: the ids can be read only once the pharmacy has been created, and the pull
    // comes before the first local write. A failed ASSERT in here keeps the test body from running
    // at all.
    void SetUp() override {
        StandinFixture::SetUp();
        m_client = standinClient(m_clock);
        m_client->setTimeoutMs(10000);
        createOwnerPharmacy(*m_client);
        m_pharmacy = standinFirstId("pharmacies");
        m_owner = standinFirstId("profiles");
        m_warehouse = standinFirstId("warehouses");
        m_repo = std::make_unique<sync::QuarantineRepository>(m_pool, m_clock);
        // The sink gets a raw pointer and does not own the client, so the client has to outlive
        // it.
        m_sink = std::make_shared<sync::SupabaseLatePostSink>(m_client.get());
        ASSERT_EQ(pull(), sync::PullStatus::synced);

        // The till: an open shift and stock, all of it on the backend.
        ShiftRepository shifts(m_pool, m_clock);
        m_shift = await(shifts.openShift(sales_test::kDay, 0, m_pharmacy, m_owner, "T1", "t1"));
        const QString pharmacy = m_pharmacy;
        const QString warehouse = m_warehouse;
        // The movement goes through a synced transaction, so it is queued for the backend like
        // real work at the till. The ids are copied into locals first, so the body captures values
        // and not the fixture.
        await(db::syncedTransaction(pool(), [pharmacy, warehouse](db::Connection& c) {
            sales_test::batch(c, "b1", "p", "2027-06-30", "2026-01-02T08:00:00.000Z", 400,
                              pharmacy);
            c.exec(
                "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, "
                "product_id, movement_type, qty_delta, occurred_at, business_date, created_at) "
                "VALUES ('in-b1', ?, ?, 'b1', 'p', 'purchase_in', 20, '2026-01-01T08:00:00.000Z', "
                "'2026-01-01', '2026-01-01T08:00:00.000Z')",
                {pharmacy, warehouse});
        }));
        // With the set-up rows already sent, the first drain of a test has just the sale to send,
        // which is why the tests can expect exactly one quarantined transaction.
        ASSERT_EQ(drain().status, sync::DrainStatus::drained);
    }

    // A new puller is built for each call, so nothing carries over in the object itself; what one
    // pull leaves for the next is in the database.
    sync::PullStatus pull() {
        sync::Puller puller(m_pool, std::make_shared<sync::SupabasePullTransport>(m_client.get()),
                            m_clock);
        return await(puller.run()).status;
    }
    // The "t1" is the same one given to openShift, to the reporter and to the late posts, so all
    // of them speak for one terminal.
    sync::DrainReport drain() {
        sync::OutboxUploader uploader(m_pool,
                                      std::make_shared<sync::SupabasePushTransport>(m_client.get()),
                                      m_clock, sync::OutboxUploader::Options{"t1", {}, 12, 0});
        return await(uploader.drain());
    }
    // Tells the backend about the sales held here. A late post depends on it: latePost answers
    // notReported until this has run.
    void report() {
        sync::QuarantineReporter reporter(
            m_pool, std::make_shared<sync::SupabaseQuarantineSink>(m_client.get()), "t1");
        await(reporter.run());
    }
    // A cash sale of three pieces in the open shift.
    QString sell(const QString& id) {
        // The fixture's context is pointed at the rows pulled from the backend and at the shift
        // from SetUp. With another shift id, closing m_shift on the backend would not touch the
        // sale.
        PostingContext ctx = sales_test::context(true, 250, m_pharmacy);
        ctx.actorId = m_owner;
        ctx.warehouseId = m_warehouse;
        ctx.shiftId = m_shift;
        const InventoryRepository inventory;
        SalesRepository sales(m_pool, inventory, m_clock);
        // Three pieces at 1500 put 4500 in the drawer and take 3 of the 20 pieces, the figures the
        // cancel test checks.
        await(sales.postSale(ctx, sales_test::draft(id, {sales_test::line("p", 3, 1500)})));
        return id;
    }
    // The backend's own changes: the owner closed the shift elsewhere, or
    // another device sealed the day.
    void closeShiftOnTheBackend() {
        // Pulling does not bring this change to the terminal: the rebuild test pulls after it and
        // still finds the shifts table diverged. The shift therefore stays open here, so sell()
        // goes through and the refusal comes at the push. The ASSERT leaves just this helper, not
        // the calling test.
        ASSERT_TRUE(m_standin->store().changeBehindTheBacks("shifts", m_shift.toStdString(),
                                                            "status", "closed"));
    }
    // Seeded after the pull in SetUp, so the terminal does not know of the seal when it sells. The
    // day is kDay, and a null reopened_at means the seal is in force.
    void sealDayOnTheBackend() {
        m_standin->store().seedRow("day_closures",
                                   {{"id", "0190a000-0000-7000-8000-0000000000d1"},
                                    {"pharmacy_id", m_pharmacy.toStdString()},
                                    {"business_date", sales_test::kDay.toStdString()},
                                    {"closed_at", "2026-03-10T20:00:00.000Z"},
                                    {"closed_by", m_owner.toStdString()},
                                    {"reopened_at", nullptr},
                                    {"created_at", "2026-03-10T20:00:00.000Z"}});
    }
    // Three steps in a fixed order: fetch the seal, reopen the day locally, send the reopening.
    // Calling it before a resend is what lets the backend take the sale.
    void reopenHere() {
        // Until this pull the seal exists on the backend alone, and there would be no closed day
        // here to reopen.
        ASSERT_EQ(pull(), sync::PullStatus::synced);
        DayClosureRepository days(m_pool, m_clock);
        await(days.reopenDay(sales_test::kDay,
                             SettlementContext{m_pharmacy, m_owner, "T1", sales_test::kDay}, true,
                             QStringLiteral("بيع وصل بعد الختم"), true));
        // The backend keeps its seal until the reopening reaches it, so a sale sent before this
        // drain would be refused again.
        ASSERT_EQ(drain().status, sync::DrainStatus::drained);
        ASSERT_FALSE(await(m_repo->isQueued()));
    }
    // openForReview still lists an entry after it was discarded, so entries with a resolvedAt are
    // dropped here. A test that wants to see the discarded one calls openForReview directly.
    std::vector<sync::QuarantinedTransaction> openHeld() {
        std::vector<sync::QuarantinedTransaction> open;
        for (auto& t : await(m_repo->openForReview())) {
            if (!t.resolvedAt) {
                open.push_back(t);
            }
        }
        return open;
    }
    // Reads the backend's own rows, so it proves arrival independently of what the terminal
    // believes. A row without an id compares as an empty string and does not match.
    bool onTheBackend(const QString& invoiceId) {
        for (const auto& row : m_standin->store().rows("invoices")) {
            if (row.value("id", std::string()) == invoiceId.toStdString()) {
                return true;
            }
        }
        return false;
    }
    // Checks both ends: the invoice has arrived, and no failure is left open here. These are
    // EXPECTs, so one run shows every part that is wrong.
    void expectReposted(const QString& invoiceId) {
        EXPECT_TRUE(onTheBackend(invoiceId));
        EXPECT_TRUE(openHeld().empty());
        EXPECT_EQ(count("SELECT count(*) FROM sync_failures WHERE resolved_at IS NULL"), 0);
        // In SQL a NULL resolution is not "<> 'reposted'", so an unresolved failure would slip
        // past this count; the count before it catches that case.
        EXPECT_EQ(count("SELECT count(*) FROM sync_failures WHERE resolution <> 'reposted'"), 0);
    }

    // One clock for the client, the repositories and the sync classes, set to the sale's time, so
    // the results do not depend on when the test runs.
    TestClock m_clock{sales_test::saleTime()};
    std::unique_ptr<sync::QuarantineRepository> m_repo;
    std::shared_ptr<sync::SupabaseLatePostSink> m_sink;
    QString m_pharmacy;
    QString m_owner;
    QString m_warehouse;
    // The id given out locally in SetUp; the backend stores the shift under the same id, which is
    // how closeShiftOnTheBackend finds it.
    QString m_shift;
};

// The whole path of a late post: refused at the push, held, reported, then posted into the closed
// shift. No day is sealed here, so one late post is enough.
TEST_F(HeldSaleRoundTripTest, ASaleRefusedForItsClosedShiftIsPostedLateIntoIt) {
    closeShiftOnTheBackend();
    const QString sale = sell(QStringLiteral("0190a000-0000-7000-8000-0000000000e1"));
    EXPECT_EQ(drain().quarantined, 1);
    auto held = openHeld();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].sqlstate, QStringLiteral("P0001"));
    EXPECT_EQ(held[0].diagnosis().cause, sync::QuarantineCause::closedShift);
    // The diagnosis has to name the shift as well as the cause, since that is the session the sale
    // belongs in.
    EXPECT_EQ(held[0].diagnosis().shiftId, m_shift);

    // Not reported yet: nothing is sent.
    EXPECT_EQ(await(m_repo->latePost(held[0].id, m_sink, QStringLiteral("t1"))).result,
              sync::LatePostResult::notReported);
    // The attempt before this left the entry untouched, so the same id can be used again once the
    // report is in.
    report();
    const auto outcome = await(m_repo->latePost(held[0].id, m_sink, QStringLiteral("t1")));
    EXPECT_EQ(outcome.result, sync::LatePostResult::posted) << outcome.toString().toStdString();
    expectReposted(sale);
    // No report() runs after the late post, so the post itself must have settled the entry on the
    // backend.
    EXPECT_EQ(m_standin->store().rows("sync_quarantine").at(0)["resolution"], "reposted");
}

// The shift is still open on the backend, so once the day is reopened the sale can go the ordinary
// way through the outbox.
TEST_F(HeldSaleRoundTripTest, ASaleRefusedForASealedDayIsRepostedAfterTheReopen) {
    sealDayOnTheBackend();
    const QString sale = sell(QStringLiteral("0190a000-0000-7000-8000-0000000000e2"));
    EXPECT_EQ(drain().quarantined, 1);
    auto held = openHeld();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].diagnosis().cause, sync::QuarantineCause::sealedDay);
    EXPECT_EQ(held[0].diagnosis().day, sales_test::kDay);
    report();

    reopenHere();
    EXPECT_EQ(await(m_repo->resendAfterReopen(held[0].id, m_sink, QStringLiteral("t1"))),
              std::nullopt);
    // The nullopt above means no late post was made: the sale is back in the outbox, and this
    // drain is what delivers it.
    EXPECT_EQ(drain().status, sync::DrainStatus::drained);
    expectReposted(sale);
}

// Two obstacles, met one at a time: the backend names the closed shift first, and the sealed day
// shows up only when the late post gets past it.
TEST_F(HeldSaleRoundTripTest, ASaleRefusedForBothIsPostedLateAfterTheReopen) {
    closeShiftOnTheBackend();
    sealDayOnTheBackend();
    const QString sale = sell(QStringLiteral("0190a000-0000-7000-8000-0000000000e3"));
    EXPECT_EQ(drain().quarantined, 1);
    report();
    const auto first = openHeld();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0].diagnosis().cause, sync::QuarantineCause::closedShift);

    // Late, into its session: now the sealed day refuses it.
    const auto refused = await(m_repo->latePost(first[0].id, m_sink, QStringLiteral("t1")));
    EXPECT_EQ(refused.result, sync::LatePostResult::refused);
    EXPECT_EQ(refused.code, QStringLiteral("P0002"));
    const auto second = openHeld();
    // The second refusal updates the held sale and does not add another entry. Its attempts are 2:
    // the first push and the late post.
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].diagnosis().cause, sync::QuarantineCause::sealedDay);
    EXPECT_EQ(second[0].attempts, 2);
    report();

    reopenHere();
    // The shift is still closed after the reopening, so this resend is itself a late post and
    // returns its outcome. No drain follows, unlike in the test where the shift was open.
    const auto outcome =
        await(m_repo->resendAfterReopen(second[0].id, m_sink, QStringLiteral("t1")));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result, sync::LatePostResult::posted) << outcome->toString().toStdString();
    expectReposted(sale);
}

TEST_F(HeldSaleRoundTripTest, ACancelledSaleGivesItsStockAndCashBack) {
    // Sums every movement of b1 with no warehouse filter, and coalesce gives 0 where there are no
    // rows. The test compares with the sum taken before the sale, so the starting figure does not
    // matter.
    const auto onHand = [this] {
        return count(
            "SELECT coalesce(sum(qty_delta), 0) FROM stock_movements WHERE batch_id = 'b1'");
    };
    const auto drawer = [this] {
        return count("SELECT coalesce(sum(amount_iqd), 0) FROM cash_ledger");
    };
    const std::int64_t stockBefore = onHand();
    const std::int64_t cashBefore = drawer();
    // Just the next push is refused. 23514 is PostgreSQL's check violation, so neither the shift
    // nor the day is to blame, and reopening or posting late would not be the remedy.
    m_standin->refuseNext("fn_sync_push", "23514", "new row violates check constraint \"x\"");
    sell(QStringLiteral("0190a000-0000-7000-8000-0000000000e4"));
    // Stock falls from 20 to 17 and the drawer rises by 4500 before anything is sent: the sale
    // counts locally from the moment it is posted.
    EXPECT_EQ(onHand(), stockBefore - 3);
    EXPECT_EQ(drawer(), cashBefore + 4500);
    EXPECT_EQ(drain().quarantined, 1);
    const auto held = openHeld();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(await(m_repo->cancelAndUndo(held[0].id)), std::nullopt);
    EXPECT_EQ(onHand(), stockBefore);
    EXPECT_EQ(drawer(), cashBefore);
    // Equal sums could also come from counter-entries. No invoice and an empty outbox show that
    // the sale itself is gone and that its undoing leaves nothing to push.
    EXPECT_EQ(count("SELECT count(*) FROM invoices"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);
}

TEST_F(HeldSaleRoundTripTest, ADiscardedSaleIsListedAsDiscardedAndReported) {
    m_standin->refuseNext("fn_sync_push", "23514", "new row violates check constraint \"x\"");
    sell(QStringLiteral("0190a000-0000-7000-8000-0000000000e5"));
    EXPECT_EQ(drain().quarantined, 1);
    report();
    ASSERT_EQ(pull(), sync::PullStatus::synced);
    // at(0) throws on an empty list, so a sale that was not held fails the test here and does not
    // read past the end.
    const QString id = openHeld().at(0).id;
    EXPECT_TRUE(await(m_repo->discard(id)));
    const auto listed = await(m_repo->openForReview());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].resolution, QStringLiteral("discarded"));
    EXPECT_EQ(count("SELECT count(*) FROM invoices"), 1) << "the local rows stay";
    // The first report went out before the decision. This one runs after it, and the backend's
    // entry is then expected to carry the resolution.
    report();
    EXPECT_EQ(m_standin->store().rows("sync_quarantine").at(0)["resolution"], "discarded");
}

}  // namespace
}  // namespace velora

namespace velora {
namespace {

// The shift closed on the backend behind this terminal's back: verify finds
// the drift (the held sale does not defer the check), the stored verdict is
// what the shift gate reads, and the rebuild brings the terminal back to the
// backend's figures while the sale held before it keeps its invoice and
// lines, still held for review.
TEST_F(HeldSaleRoundTripTest, ASaleHeldBeforeARebuildIsStillThereAfterIt) {
    ASSERT_EQ(pull(), sync::PullStatus::synced);  // the shift and stock came back numbered
    closeShiftOnTheBackend();
    const QString sale = sell(QStringLiteral("0190a000-0000-7000-8000-0000000000e6"));
    EXPECT_EQ(drain().quarantined, 1);
    report();
    ASSERT_EQ(pull(), sync::PullStatus::synced);
    const auto lines = count("SELECT count(*) FROM invoice_items WHERE invoice_id = ?", {sale});
    // Without this, a sale with no lines would let the comparison after the rebuild pass as 0
    // equal to 0.
    ASSERT_GT(lines, 0);

    // One puller serves both the verifier's callback and the rebuild. The lambda holds it by
    // shared pointer, so it lives as long as the verifier does.
    auto puller = std::make_shared<sync::Puller>(
        m_pool, std::make_shared<sync::SupabasePullTransport>(m_client.get()), m_clock);
    auto source = std::make_shared<sync::SupabaseChecksumSource>(m_client.get());
    sync::ChecksumVerifier verifier(m_pool, source, m_clock, [puller] { return puller->run(); });
    const sync::DivergenceReport found = await(verifier.verify());
    ASSERT_EQ(found.verdict, sync::DivergenceVerdict::diverged) << found.toString().toStdString();
    // Exactly one table may differ. The held sale has its invoice, lines and stock movement here
    // and not on the backend, yet they must not count as drift.
    ASSERT_EQ(found.deltas.size(), 1u) << found.toString().toStdString();
    EXPECT_EQ(found.deltas[0].table, QStringLiteral("shifts"));
    const auto stored = await(verifier.storedReport());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->verdict, sync::DivergenceVerdict::diverged);

    sync::ResyncService resync(m_pool, puller, source);
    const sync::ResyncOutcome outcome = await(resync.run());
    ASSERT_EQ(outcome.status, sync::ResyncStatus::rebuilt) << outcome.toString().toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM shifts WHERE id = ? AND status = 'closed'", {m_shift}), 1)
        << "the backend's figures are back";
    // The backend never took this sale, so a rebuild could not fetch it again; its invoice and
    // lines have to be kept from the local rows.
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE id = ?", {sale}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM invoice_items WHERE invoice_id = ?", {sale}), lines);
    ASSERT_EQ(openHeld().size(), 1u) << "still held for review";
    // The rebuild clears the stored verdict too; left in place, it would go on telling the shift
    // gate that the terminal has diverged.
    EXPECT_FALSE(await(verifier.storedReport()));
    const sync::DivergenceReport after = await(verifier.verify());
    EXPECT_EQ(after.verdict, sync::DivergenceVerdict::match) << after.toString().toStdString();
}

}  // namespace
}  // namespace velora
