// Opening stock: movements with stable ids, re-posting, loose pieces, the
// right it needs, its watched figures, and the device flags of the mode.

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/logger.h"
#include "data/purchasing/opening_balance_access_repository.h"
#include "data/purchasing/purchasing_providers.h"
#include "domain/common/new_id.h"
#include "domain/purchasing/opening_balance.h"
#include "purchase_fixture.h"

#include <gtest/gtest.h>
#include <QTimeZone>

#include <mutex>

namespace velora {
namespace {

using purchase_test::PurchaseFixture;
using testing::await;

class PurchaseOpeningTest : public PurchaseFixture {
protected:
    // 2 boxes and 5 loose pieces of P1 at 1,400 a box, and 3 bandages.
    PurchaseDraft openingDraft() {
        // Two draft lines give three movements: 2 × 20 = 40 pieces from boxes, 5 loose pieces and
        // 3 bandages, 48 in all. A box at 1,400 makes a piece 70, so the value is 2,800 + 350 +
        // 750 = 3,900.
        PurchaseDraftLine boxes = line("P1", 2, 1400, "OB1");
        boxes.loosePieces = 5;
        PurchaseDraft d = draft({boxes, line("P3", 3, 250, "OB2")}, "open-1");
        // draft() fills in supplier s1. Opening stock has none, and the batch is later expected to
        // have a null supplier_id.
        d.supplierId.clear();
        d.opening = true;
        return d;
    }

    // The messages logged on "purchases" while `run` runs.
    QStringList purchaseLogOf(const std::function<void()>& run) {
        std::mutex lock;
        QStringList lines;
        // The mutex covers records logged from another thread, and the logger name keeps messages
        // from other parts of the program out of the list.
        logging::setListener([&](const LogRecord& r) {
            std::lock_guard<std::mutex> hold(lock);
            if (r.logger == QLatin1String("purchases"))
                lines.push_back(r.message);
        });
        run();
        logging::setListener(nullptr);
        return lines;
    }
};

TEST_F(PurchaseOpeningTest, MovementsTakeIdsFromTheDraftAndARepostWritesNothing) {
    PostedPurchase posted;
    const QStringList log = purchaseLogOf([&] { posted = postOpening(openingDraft()); });
    EXPECT_TRUE(posted.opening);
    EXPECT_FALSE(posted.alreadyPosted);
    // An opening posting makes no invoice, so there is no document number to report.
    EXPECT_EQ(posted.docNo, QString());
    EXPECT_EQ(posted.receivedUnits, 48);
    EXPECT_EQ(posted.totalIqd, 2800 + 350 + 750);
    EXPECT_EQ(posted.costVarianceIqd, 0);
    // The log counts 3 lines although the draft has 2, because loose pieces count apart from their
    // boxes. They share a batch, so batches stay at 2.
    EXPECT_EQ(log, QStringList{QStringLiteral("Posted opening balance:48 units over 3 line(s), "
                                              "2 new batch(es), 3 movement(s) written")});

    // A version 5 UUID is the same whenever its namespace and name are the same. The name is the
    // draft id, ":opening:" and a number counted from 1 over the movements, not over the draft
    // lines. With another namespace or format, a repost of a stored draft would work out different
    // ids.
    const QString ns = QStringLiteral("3f2a91c6-5d84-4b17-9a0e-6c1d8e5b7f42");
    for (int n = 1; n <= 3; ++n) {
        const QString id = uuidV5(ns, QStringLiteral("open-1:opening:") + QString::number(n));
        EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE id = ? AND "
                        "movement_type = 'opening' AND doc_type IS NULL AND doc_id IS NULL AND "
                        "doc_line_id IS NULL AND note = 'رصيد افتتاحي' AND shift_id = 'sh1' AND "
                        "business_date = '2026-05-04'",
                        {id}),
                  1)
            << n;
    }
    // The boxes and the loose pieces share the batch and its cost per piece.
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements m JOIN batches b ON b.id = m.batch_id "
                    "WHERE b.batch_number = 'OB1' AND m.unit_cost_iqd = 70 AND b.unit_cost_iqd = "
                    "70 AND m.qty_delta IN (40, 5) AND b.supplier_id IS NULL"),
              2);
    EXPECT_EQ(count("SELECT count(*) FROM invoices"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM party_ledger"), 0);

    const std::int64_t rows = writtenRows();
    PostedPurchase again;
    const QStringList second = purchaseLogOf([&] { again = postOpening(openingDraft()); });
    EXPECT_TRUE(again.alreadyPosted);
    // The report repeats the draft's 48 units; the zeros for batches and movements show that
    // nothing was written. A repeated delivery differs, as it reports zero received units.
    EXPECT_EQ(second, QStringList{QStringLiteral("Posted opening balance:48 units over 3 "
                                                 "line(s), 0 new batch(es), 0 movement(s) "
                                                 "written")});
    // The repost writes no movement and no batch; only its empty capture
    // transaction's bookkeeping may differ.
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM batches"), 2);
    EXPECT_EQ(writtenRows(), rows);
}

// The cashier has no permission row at all, while the later update turns the owner's rows off.
// Both must be refused.
TEST_F(PurchaseOpeningTest, WithoutManageSettingsNothingIsWritten) {
    const std::int64_t rows = writtenRows();
    const auto failure = failureOf([&] { postOpening(openingDraft(), QStringLiteral("cashier")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), QStringLiteral("not_permitted"));
    EXPECT_EQ(failure->details().text(QStringLiteral("permission")).value_or(QString()),
              QStringLiteral("إعدادات النظام"));
    EXPECT_EQ(writtenRows(), rows);
    // The right is read inside the transaction: taken away, it refuses.
    sql("UPDATE role_permissions SET allowed = 0 WHERE role = 'owner'");
    EXPECT_TRUE(failureOf([&] { postOpening(openingDraft()); }));
    EXPECT_EQ(writtenRows(), rows);
}

TEST_F(PurchaseOpeningTest, AnExistingBatchKeepsItsCostAndRefusalsRollBack) {
    // The stored lot matches the draft's P3 line in number and expiry but costs 111 instead of
    // 250. The movement takes 111, so the batch keeps one cost. Only OB1 is then new, which makes
    // two batches.
    sql("INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
        "unit_cost_iqd, received_at, created_at, updated_at) VALUES ('b-old', 'ph', 'P3', "
        "'OB2', '2027-03-01', 111, 'x', 'x', 'x')");
    postOpening(openingDraft());
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE batch_id = 'b-old' AND "
                    "unit_cost_iqd = 111"),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM batches"), 2);

    sql("UPDATE shifts SET status = 'closed'");
    PurchaseDraft other = openingDraft();
    // A new draft id keeps this from being taken as a repost. The lot NEW is not stored yet, so a
    // batch that survived the rollback would raise the row count.
    other.id = QStringLiteral("open-2");
    other.lines[0].batchNumber = QStringLiteral("NEW");
    const std::int64_t rows = writtenRows();
    const auto failure = failureOf([&] { postOpening(other); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), QStringLiteral("no_open_shift"));
    EXPECT_EQ(writtenRows(), rows);
}

TEST_F(PurchaseOpeningTest, ProgressAndQuantitiesFollowTheMovements) {
    // The watches open before anything is posted, so the first values show the empty state: zero
    // products and no last time.
    auto progress = m_purchases->watchOpeningProgress();
    auto perProduct = m_purchases->watchOpeningQtyByProduct();
    auto delivered = m_purchases->watchHasReceivedDelivery();
    ASSERT_TRUE(testing::waitUntil([&] { return progress->latest().has_value(); }));
    EXPECT_EQ(progress->latest()->products, 0);
    EXPECT_FALSE(progress->latest()->lastAt);

    postOpening(openingDraft());
    // The watches are separate streams, so the wait covers both before either one is read.
    ASSERT_TRUE(testing::waitUntil([&] {
        return progress->latest() && progress->latest()->pieces == 48 && perProduct->latest() &&
               perProduct->latest()->size() == 2;
    }));
    EXPECT_EQ(progress->latest()->products, 2);
    // 45 × 70 = 3,150 and 3 × 250 = 750, together the same 3,900 that the posting reports as its
    // total.
    EXPECT_EQ(progress->latest()->valueIqd, 45 * 70 + 3 * 250);
    EXPECT_EQ(progress->latest()->lastAt, QDateTime(QDate(2026, 5, 3), QTime(22, 30), Qt::UTC));
    EXPECT_EQ(perProduct->latest()->value(QStringLiteral("P1")), 45);
    ASSERT_TRUE(testing::waitUntil([&] { return delivered->latest().has_value(); }));
    // Opening stock does not count as a delivery; the flag turns true only once post() has booked
    // a purchase.
    EXPECT_FALSE(*delivered->latest());
    post(draft({tenBoxes()}));
    ASSERT_TRUE(testing::waitUntil([&] { return delivered->latest() == true; }));
}

TEST_F(PurchaseOpeningTest, DeviceFlagsAreSetOnlyByAOne) {
    OpeningBalanceAccessRepository access(m_pool, *m_clock);
    auto allowed = access.watch();
    auto inProgress = access.watchInProgress();
    // This waits for both flags to have a value, not for them to be true: latest() is an optional,
    // and testing it alone asks only whether it is filled.
    ASSERT_TRUE(testing::waitUntil([&] { return allowed->latest() && inProgress->latest(); }));
    EXPECT_FALSE(*allowed->latest());
    auto save = access.save(true);
    await(std::move(save));
    ASSERT_TRUE(testing::waitUntil([&] { return allowed->latest() == true; }));
    EXPECT_EQ(text("SELECT value FROM device_state WHERE id = 'allow_opening_balance'"),
              QStringLiteral("1"));
    auto start = access.setInProgress(true);
    await(std::move(start));
    ASSERT_TRUE(testing::waitUntil([&] { return inProgress->latest() == true; }));
    auto finish = access.setInProgress(false);
    await(std::move(finish));
    ASSERT_TRUE(testing::waitUntil([&] { return inProgress->latest() == false; }));
    EXPECT_EQ(text("SELECT value FROM device_state WHERE id = 'opening_in_progress'"),
              QStringLiteral("0"));

    // Spaces around the 1 are ignored, but the word true does not count as set. The raw updates
    // also show that the watch follows the table and not just the repository's own writes.
    sql("UPDATE device_state SET value = ' 1 ' WHERE id = 'opening_in_progress'");
    ASSERT_TRUE(testing::waitUntil([&] { return inProgress->latest() == true; }));
    sql("UPDATE device_state SET value = 'true' WHERE id = 'opening_in_progress'");
    ASSERT_TRUE(testing::waitUntil([&] { return inProgress->latest() == false; }));
}

TEST(OpeningBalanceOfferedTest, FollowsItsRulesInOrder) {
    struct Case {
        bool can;
        std::optional<bool> inProgress;
        std::optional<bool> delivered;
        std::optional<bool> allowed;
        bool offered;
    };
    // An empty optional is a flag that has not been read yet. Every row fits one rule: the right
    // is required, and then one of three things is enough: in progress is true, allowed is true,
    // or delivered is known to be false. An unknown delivery flag alone does not offer the mode.
    const Case cases[] = {
        {false, true, false, true, false},                        // never without the right
        {true, std::nullopt, false, std::nullopt, true},          // fresh: no delivery yet
        {true, true, true, false, true},                          // in progress after deliveries
        {true, false, true, false, false},                        // closed
        {true, false, true, true, true},                          // reopened
        {true, std::nullopt, std::nullopt, std::nullopt, false},  // still loading
        {true, false, std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(openingBalanceOffered(c.can, c.inProgress, c.delivered, c.allowed), c.offered)
            << c.can << " " << c.inProgress.value_or(-1) << " " << c.delivered.value_or(-1) << " "
            << c.allowed.value_or(-1);
    }
}

}  // namespace
}  // namespace velora

namespace velora {
namespace {

class OpeningOfferedProviderTest : public purchase_test::PurchaseFixture {
protected:
    // The container runs on the fixture's database and clock, so its flags react to what post()
    // writes. The right is overridden directly and does not depend on role_permissions. The cast
    // passes the clock as the Clock interface instead of as a TestClock.
    std::unique_ptr<ProviderContainer> containerFor(bool holdsManageSettings) {
        return std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(m_pool),
            clockProvider.overrideWithValue(static_cast<Clock*>(m_clock.get())),
            canProvider(Permission::manageSettings).overrideWithValue(holdsManageSettings)});
    }
    // The offer once the watched flags have settled on `expected`.
    static bool settlesOn(ProviderContainer& container, bool expected) {
        // The subscription is held while waiting. The result of the wait is dropped and the final
        // value returned, so a timeout shows up in the caller's expectation.
        auto keep = container.listen(openingBalanceOfferedProvider, [](const auto&) {});
        testing::waitUntil(
            [&] { return container.read(openingBalanceOfferedProvider) == expected; });
        return container.read(openingBalanceOfferedProvider);
    }
};

// One container lives through all the steps, so the expectations show the offer reacting to stored
// changes: no delivery gives true, a delivery false, in progress true, finished false, reopened
// true.
TEST_F(OpeningOfferedProviderTest, OfferedUntilTheFirstDeliveryUnlessInProgressOrReopened) {
    auto container = containerFor(true);
    EXPECT_TRUE(settlesOn(*container, true));
    // The second container lives only for this expression. Without the right the offer stays off,
    // although no delivery is stored yet.
    EXPECT_FALSE(settlesOn(*containerFor(false), false));

    post(draft({tenBoxes()}));
    EXPECT_FALSE(settlesOn(*container, false));
    auto start = container->read(openingBalanceAccessRepositoryProvider)->setInProgress(true);
    await(std::move(start));
    EXPECT_TRUE(settlesOn(*container, true));
    auto finish = container->read(openingBalanceAccessRepositoryProvider)->setInProgress(false);
    await(std::move(finish));
    EXPECT_FALSE(settlesOn(*container, false));
    auto reopen = container->read(openingBalanceAccessRepositoryProvider)->save(true);
    await(std::move(reopen));
    EXPECT_TRUE(settlesOn(*container, true));
}

}  // namespace
}  // namespace velora
