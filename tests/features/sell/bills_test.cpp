// The open bills: tabs, how they are stored and read back after a restart,
// and what a stored bill may hold that the till must mend.

#include "features/sell/application/bills.h"
#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/session_providers.h"
#include "data/sale/parked_bills_repository.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/scanner/application/scan_landing.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/application/open_bills.h"
#include "features/sell/presentation/resolve_open_bills.h"
#include "support/migrated_db.h"
#include "support/print_to.h"
#include "support/wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <tuple>

#include <gtest/gtest.h>

namespace velora {
namespace {

// A migrated database file of its own, closed after the last save.
struct SellTillFile {
    // Copies the prepared template instead of running the migrations for each test. The members
    // below are initialised before this body runs, so dir and path exist when the copy is made and
    // the pool is opened on it.
    SellTillFile() {
        velora::testing::ensureCoreApp();
        EXPECT_TRUE(QFile::copy(velora::testing::migratedTemplate(), path));
        pool = velora::testing::openPool(path);
    }
    // The pool is closed and waited for here, while dir still exists. The members go afterwards in
    // reverse order, so the temporary directory is removed last, once the database is no longer
    // open.
    ~SellTillFile() { velora::testing::await(pool->close()); }
    // Writes run in call order: once an empty write is through, so is every
    // save started before it.
    void flush() const {
        velora::testing::await(pool->write([](db::Connection&) {}));
    }

    QTemporaryDir dir;
    // Built from dir, so it must stay declared after it.
    QString path = dir.filePath(QStringLiteral("till.db"));
    std::shared_ptr<db::ConnectionPool> pool;
};

// A line sold at one level: unit, strip and piece price are the same. The pack fields keep their
// defaults, which is why its stored form carries no pack keys.
CartLine billsTestLine(const char* id, std::int64_t price, std::int64_t qty) {
    CartLine line;
    line.productId = id;
    line.productName = QString::fromUtf8(id);
    line.unitPriceIqd = price;
    line.qty = qty;
    line.stripPriceIqd = price;
    line.piecePriceIqd = price;
    return line;
}

// A box of 3 strips of 10 tablets: box 8,000, strip 3,000, piece 320.
CartLine billsTestBoxLine() {
    // The unit price equals the box price because the line is sold by the box. The piece price of
    // 320 is not a tenth of the strip's 3,000, so a price worked out from another level would show
    // up as wrong.
    CartLine line = billsTestLine("p2", 8000, 1);
    line.productName = QStringLiteral("أموكسيل");
    line.level = PackLevel::box;
    line.stripsPerBox = 3;
    line.piecesPerStrip = 10;
    line.stripPriceIqd = 3000;
    line.boxPriceIqd = 8000;
    line.piecePriceIqd = 320;
    line.requiresPrescription = true;
    return line;
}

// A below-cost approval for p1, the product that billsTestLine is given in the tests. The tests
// use it to see when approvals are dropped from a bill and how one is stored.
OverrideGrant billsTestGrant() {
    OverrideGrant grant;
    grant.kind = OverrideKind::belowCost;
    grant.approvedBy = "a";
    grant.requestedBy = "r";
    grant.why = kDirectOverrideReason;
    grant.productId = QStringLiteral("p1");
    return grant;
}

// One till on its own database file, with Bills and Cart taken from the same container so that
// they work on the same active bill. The order of the members counts: the container uses
// file.pool, so it is built after the file and destroyed before it.
class BillsTabs : public ::testing::Test {
protected:
    SellTillFile file;
    ProviderContainer container{
        {databaseProvider.overrideWithValue(file.pool),
         cloudIdentityProvider.overrideWithValue(std::shared_ptr<CloudIdentity>())}};
    Bills& bills = container.read(billsProvider);
    Cart& cart = container.read(cartProvider);
    const CartLine line = billsTestLine("p1", 1500, 2);

    // Runs while the container and the pool are both still alive, so saves that the test started
    // get through before either is taken down.
    ~BillsTabs() override { file.flush(); }
};

TEST_F(BillsTabs, AtMostSixAndEachKeepsItsBill) {
    EXPECT_EQ(bills.state().order, QStringList{cart.state().id});  // the cart's id is the tab's
    cart.add(line);
    const QString first = bills.state().activeId;
    // One bill is open at the start, so five of these calls fill the six places and the last one
    // must change nothing.
    for (int i = 0; i < 6; ++i)
        bills.openNew();  // the seventh does nothing
    EXPECT_EQ(bills.state().order.size(), Bills::kMaxBills);
    EXPECT_FALSE(bills.canOpenMore());
    EXPECT_TRUE(cart.state().isEmpty());
    EXPECT_EQ(cart.state().id, bills.state().activeId);
    EXPECT_EQ(cart.state().paymentKind, PaymentKind::cash);
    bills.switchTo(first);
    EXPECT_EQ(cart.state().lineCount(), 1);
    EXPECT_EQ(cart.state().id, first);
    // The active bill lives in the cart, not among the parked ones. A copy left in parked would be
    // a second, ageing version of the same bill.
    EXPECT_FALSE(bills.state().parked.contains(first));
    // An unknown id and the id that is already active must both leave the whole state as it was.
    // The comparison covers order, active id and parked bills together.
    const BillsState before = bills.state();
    bills.switchTo(QStringLiteral("nope"));
    bills.switchTo(first);
    EXPECT_EQ(bills.state(), before);
    // Tab numbers start at 1, so 0 is free to mean that there is no such bill.
    EXPECT_EQ(bills.state().numberOf(first), 1);
    EXPECT_EQ(bills.state().numberOf("nope"), 0);
}

// Closes an active bill, an inactive one and then the last one left. With the order first, second,
// third and first active, closing it must activate third and not second, which stands next to it.
TEST_F(BillsTabs, ClosingActivatesTheLastRemainingTab) {
    const QString first = bills.state().activeId;
    cart.add(line);
    bills.openNew();
    const QString second = bills.state().activeId;
    bills.openNew();
    const QString third = bills.state().activeId;
    bills.switchTo(first);
    bills.close(first);  // the active of three: the last remaining, not a neighbour
    EXPECT_EQ(bills.state().activeId, third);
    EXPECT_EQ(bills.state().order, (QStringList{second, third}));
    cart.add(line);
    bills.close(second);  // not active: the cart is untouched
    EXPECT_EQ(bills.state().activeId, third);
    EXPECT_EQ(cart.state().lineCount(), 1);
    bills.close(third);  // the only bill: a fresh one under a new id
    ASSERT_EQ(bills.state().order.size(), 1);
    EXPECT_NE(bills.state().activeId, third);
    EXPECT_TRUE(cart.state().isEmpty());
    EXPECT_EQ(cart.state().id, bills.state().activeId);
}

// Covers pending(), the change of tab after a sale, and discardAll() in one run. pending() skips
// the empty second bill and keeps tab order, taking first from the parked bills and third from the
// cart.
TEST_F(BillsTabs, PendingDiscardAllAndAPostedBillsTab) {
    cart.add(line);
    const QString first = bills.state().activeId;
    bills.openNew();  // empty
    bills.openNew();
    cart.add(billsTestBoxLine());
    const QString third = bills.state().activeId;
    const QList<CartState> pending = bills.pending();
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending[0].id, first);
    EXPECT_EQ(pending[1].id, third);  // the active one, from the cart

    // A posted sale resets the cart; the new id takes the posted bill's tab.
    cart.reset();
    const QString next = cart.state().id;
    EXPECT_EQ(bills.state().activeId, third);
    bills.activeWasPosted();
    EXPECT_EQ(bills.state().order[2], next);
    EXPECT_EQ(bills.state().activeId, next);
    EXPECT_FALSE(bills.state().order.contains(third));

    // Parked and active bills go together. What is left is one empty bill, so there is an active
    // tab even after discarding.
    bills.discardAll();
    ASSERT_EQ(bills.state().order.size(), 1);
    EXPECT_FALSE(bills.state().order.contains(first));
    EXPECT_TRUE(bills.state().parked.isEmpty());
    EXPECT_TRUE(cart.state().isEmpty());
    EXPECT_TRUE(bills.pending().isEmpty());
}

// One granted bill is parked and the other is in the cart, so both places must be reached.
// pending() returns both because each holds a line.
TEST_F(BillsTabs, GrantsAreDroppedFromEveryBill) {
    cart.add(line);
    cart.grantOverride(billsTestGrant());
    bills.openNew();
    cart.add(line);
    cart.grantOverride(billsTestGrant());
    bills.dropGrants();
    for (const CartState& bill : bills.pending())
        EXPECT_TRUE(bill.overrides.isEmpty());
}

TEST_F(BillsTabs, AnotherPersonAtTheTillDropsTheGrants) {
    // The statements are captured by value, so the transaction holds its own copy while it runs.
    // They go through in one transaction and the helper waits for it to finish.
    const auto seed = [this](std::vector<std::string> statements) {
        velora::testing::await(db::applyTransaction(*file.pool, [statements](db::Connection& c) {
            for (const std::string& sql : statements)
                c.exec(sql);
        }));
    };
    // Gives an empty id both while the profile is still loading and when there is none, so the
    // waits below can simply compare ids.
    const auto unlocked = [this] {
        const auto value = container.read(currentProfileProvider);
        const auto* profile = value.valueOrNull();
        return profile && *profile ? (*profile)->id : QString();
    };
    // The pharmacy goes in before the profiles that name it, and device_state comes last. Its
    // profile_id row is what decides who is at the till.
    seed(
        {"INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) "
         "VALUES ('ph', 'P', '00:00', 'x', 'x')",
         "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
         "updated_at) VALUES ('u1', 'ph', 'A', 'cashier', 1, 'x', 'x'), "
         "('u2', 'ph', 'B', 'cashier', 1, 'x', 'x')",
         "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')"});
    // The grants must be given with u1 already in place, so that the later change is from one
    // person to another and not from nobody to u1.
    ASSERT_TRUE(velora::testing::waitUntil([&] { return unlocked() == "u1"; }, 3000));
    cart.add(line);
    cart.grantOverride(billsTestGrant());
    bills.openNew();
    cart.add(line);
    cart.grantOverride(billsTestGrant());
    seed({"UPDATE device_state SET value = 'u2' WHERE id = 'profile_id'"});
    ASSERT_TRUE(velora::testing::waitUntil([&] { return unlocked() == "u2"; }, 3000));
    // The profile can read as u2 before those who listen for the change have run. Draining the
    // events gives them their turn before the bills are checked.
    velora::testing::drainEvents();
    // Without this size check an empty list would let the loop below pass without looking at a
    // single bill.
    ASSERT_EQ(bills.pending().size(), 2);
    for (const CartState& bill : bills.pending())
        EXPECT_TRUE(bill.overrides.isEmpty());
}

// Four bills are open and the second and fourth hold something. The test checks what the question
// shows, then both answers, by calling openBillsView and settleOpenBills directly instead of
// working a dialog.
TEST_F(BillsTabs, TheOpenBillsQuestionGoesBackToTheFirstPendingBill) {
    QStringList ids{bills.state().activeId};
    for (int i = 0; i < 3; ++i) {
        bills.openNew();
        ids << bills.state().activeId;
    }
    // With only empty bills there is no question.
    EXPECT_TRUE(velora::testing::await(resolveOpenBills(nullptr, container)));
    EXPECT_EQ(bills.state().order, ids);

    bills.switchTo(ids[1]);
    cart.add(line);
    bills.switchTo(ids[3]);
    cart.add(billsTestBoxLine());
    // The first bill, which is empty, is made active and another screen is shown. Both must change
    // on going back, so the checks below cannot pass by accident.
    bills.switchTo(ids[0]);
    ActiveDestination& destination = container.read(activeDestinationProvider);
    destination.select(Destination::receipts);

    const OpenBillsView view = openBillsView(bills);
    EXPECT_EQ(view.title, QStringLiteral("فواتير مفتوحة"));
    ASSERT_EQ(view.rows.size(), 2);
    // Rows keep their tab numbers, 2 and 4, so they match what the till shows; they are not
    // numbered afresh. The totals are 2 + 1 = 3 units and 2 × 1,500 + 8,000 = 11,000.
    EXPECT_EQ(view.rows[0].number, 2);
    EXPECT_EQ(view.rows[1].number, 4);
    EXPECT_EQ(view.rows[0].counts, QStringLiteral("2 وحدة · 1 مادة"));
    EXPECT_EQ(view.summary, QStringLiteral("2 فاتورة · 3 وحدة"));
    EXPECT_EQ(view.summaryNet, QStringLiteral("11,000 د.ع"));

    // False means that the caller must not go ahead. No bill is lost: the till returns to the
    // selling screen with the first non-empty bill active.
    EXPECT_FALSE(settleOpenBills(bills, destination, false));  // back, or dismissed
    EXPECT_EQ(bills.state().activeId, ids[1]);
    EXPECT_EQ(destination.state(), Destination::sell);
    EXPECT_EQ(bills.state().order, ids);

    EXPECT_TRUE(settleOpenBills(bills, destination, true));  // discard
    ASSERT_EQ(bills.state().order.size(), 1);
    EXPECT_FALSE(ids.contains(bills.state().activeId));
    EXPECT_TRUE(cart.state().isEmpty());
}

// The till is restarted on the same database file, as a new start of the
// program does.
class BillsRestart : public ::testing::Test {
protected:
    void SetUp() override { restart(); }
    // Waits for the saves, then drops the container while the file is still open, as the file
    // member is destroyed later.
    void TearDown() override {
        file.flush();
        m_container.reset();
    }

    // Saves are let through before the old container goes, and it is gone before the new one is
    // built, so two tills do not work on one file. On the first call there is no container and
    // nothing to wait for. Reading billsProvider creates Bills, which starts loading the stored
    // rows.
    void restart() {
        if (m_container)
            file.flush();
        m_container.reset();
        m_container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{databaseProvider.overrideWithValue(file.pool)});
        m_container->read(billsProvider);
    }
    // A restart that lets the stored bills arrive.
    void restartAndRestore() {
        restart();
        // The rows arrive later than the container does. The flag tells that loading is over, and
        // draining the events lets what follows from it settle before a test looks.
        velora::testing::waitUntil([this] { return bills().state().restored; }, 3000);
        velora::testing::drainEvents();
    }
    Bills& bills() { return m_container->read(billsProvider); }
    Cart& cart() { return m_container->read(cartProvider); }

    // Replaces the whole table in a single write, so no bill of an earlier case stays behind. The
    // position follows the order of the list, from 0. The payload is stored as given, which lets
    // tests put in text that cannot be read.
    void storeRows(const QList<std::tuple<QString, int, QString>>& rows) {
        velora::testing::await(file.pool->write([rows](db::Connection& c) {
            c.exec("DELETE FROM parked_bills");
            int position = 0;
            for (const auto& [id, active, payload] : rows) {
                c.exec(
                    "INSERT INTO parked_bills (id, position, is_active, payload, updated_at) "
                    "VALUES (?, ?, ?, ?, '2026-12-15T10:00:00.000Z')",
                    {id, position++, active, payload});
            }
        }));
    }
    // Gives -1 when the query yields no integer, which cannot be mistaken for a row count.
    std::int64_t count(const std::string& sql) {
        const auto v = velora::testing::await(file.pool->read(
            [sql](db::Connection& c) { return c.queryValue(sql).value_or(db::SqlValue{}); }));
        return std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : -1;
    }
    QString payloadOf(const QString& id) {
        return velora::testing::await(file.pool->read([id](db::Connection& c) {
            return c.queryOne<QString>("SELECT payload FROM parked_bills WHERE id = ?", {id})
                .value_or(QString());
        }));
    }
    // Encodes with the repository's own writer, so a test row has the form that the program
    // stores.
    static QString bill(const char* id, const QList<CartLine>& lines) {
        CartState cart;
        cart.id = id;
        cart.lines = lines;
        return ParkedBillsRepository::encode(cart);
    }

    // Declared before the container so that it is destroyed after it; the container works on this
    // file's pool.
    SellTillFile file;
    std::unique_ptr<ProviderContainer> m_container;
    const CartLine strip = billsTestLine("p1", 1500, 2);
    const CartLine box = billsTestBoxLine();
};

// Gives each bill something different to lose: a line discount on the first, a customer, credit
// and a part payment on the second, and a discount on the third. The second is active at the
// restart though it is not the last tab, so the active mark must be stored too.
TEST_F(BillsRestart, ThreeBillsComeBackAsTheyWere) {
    const QString first = bills().state().activeId;
    cart().add(strip);
    cart().setLineDiscount("p1", 500);
    bills().openNew();
    const QString second = bills().state().activeId;
    cart().add(box);
    cart().setCustomer("c1", QStringLiteral("أحمد"));
    cart().setPaymentKind(PaymentKind::credit);
    cart().setCashPaid(2000);
    bills().openNew();
    const QString third = bills().state().activeId;
    cart().add(strip);
    cart().setDiscounts({}, 1000);
    bills().switchTo(second);
    cart().add(strip);  // an edit of the active bill is stored at once
    // Taken as copies because the restart destroys the container that holds the originals. The
    // active bill is read from the cart and the other two from parked, where the active one does
    // not appear.
    const CartState secondBill = cart().state();
    const CartState firstBill = bills().state().parked.value(first);
    const CartState thirdBill = bills().state().parked.value(third);

    restartAndRestore();
    EXPECT_EQ(bills().state().order, (QStringList{first, second, third}));
    EXPECT_EQ(bills().state().activeId, second);
    EXPECT_EQ(cart().state(), secondBill);
    EXPECT_EQ(bills().state().parked.value(first), firstBill);
    EXPECT_EQ(bills().state().parked.value(third), thirdBill);
    EXPECT_EQ(count("SELECT COUNT(*) FROM parked_bills"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 0);  // never synchronised

    // The closed bill is the active one, so the last remaining tab takes over, and that choice
    // must survive the restart as well.
    bills().close(second);  // and a closed bill stays closed
    restartAndRestore();
    EXPECT_EQ(bills().state().order, (QStringList{first, third}));
    EXPECT_EQ(bills().state().activeId, third);
}

// The program stops after a sale's commit and before the save that gives the
// tab its next bill: the posted bill must not come back to be posted again.
TEST_F(BillsRestart, APostedBillNeverComesBackAsATab) {
    // A is the bill that was sold and is still marked active. Its two units at 1,500 make the
    // 3,000 of the invoice below.
    storeRows({{"A", 1, bill("A", {strip})}, {"B", 0, bill("B", {box})}});
    velora::testing::await(db::applyTransaction(*file.pool, [](db::Connection& c) {
        // The invoice has the same id as the stored bill, and that link is what tells on loading
        // that the bill was posted. With A left out no row is marked active, so B takes over
        // although it was stored as inactive.
        c.exec(
            "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
            "shift_id, terminal_id, total_iqd, paid_iqd, occurred_at, business_date, "
            "created_at, created_by, updated_at, device_created_at) VALUES "
            "('A', 'ph', 'sale', 'INV-T1-000001', 'posted', 'w', 's', 't', 3000, 3000, "
            "'2026-12-15T06:05:00.000Z', '2026-12-15', 'x', 'u', 'x', 'x')");
    }));
    restartAndRestore();
    EXPECT_EQ(bills().state().order, QStringList{"B"});
    EXPECT_EQ(cart().state().id, "B");
    EXPECT_EQ(cart().state().lines, QList<CartLine>{box});
}

TEST_F(BillsRestart, RestoresWhatCanBeReadAndKeepsOneActiveBill) {
    const QString good = bill("A", {strip});
    const QString other = bill("B", {box});
    // The stored rows of one start, with the tab order and active bill expected afterwards. The
    // text in what is printed with a failure, since the cases share one loop.
    const struct {
        const char* what;
        QList<std::tuple<QString, int, QString>> stored;
        QStringList order;  // empty: nothing restored
        QString active;
    } cases[] = {
        {"unreadable bills are dropped",
         {{"A", 1, good}, {"X", 0, "{not json"}, {"Y", 0, R"({"lines":[1]})"}, {"B", 0, other}},
         {"A", "B"},
         "A"},
        {"no bill marked active: the first", {{"A", 0, good}, {"B", 0, other}}, {"A", "B"}, "A"},
        {"two marked active: the first of them",
         {{"A", 0, good}, {"B", 1, other}, {"C", 1, bill("C", {strip})}},
         {"A", "B", "C"},
         "B"},
        {"nothing readable", {{"X", 1, "[]"}}, {}, {}},
    };
    for (const auto& c : cases) {
        storeRows(c.stored);
        restartAndRestore();
        if (c.order.isEmpty()) {
            // With nothing to restore the till must still have one bill open, a fresh one under
            // its own id.
            EXPECT_EQ(bills().state().order.size(), 1) << c.what;
            EXPECT_FALSE(bills().state().order.contains("X")) << c.what;
            continue;
        }
        EXPECT_EQ(bills().state().order, c.order) << c.what;
        EXPECT_EQ(bills().state().activeId, c.active) << c.what;
        EXPECT_EQ(cart().state().id, c.active) << c.what;
        // In these cases B holds the box, p2, and the others hold p1. The check shows that the
        // cart has the lines of the active bill and not just its id.
        EXPECT_EQ(cart().state().lines.first().productId, c.active == "B" ? "p2" : "p1") << c.what;
        EXPECT_FALSE(bills().state().parked.contains(c.active)) << c.what;
    }
}

// A stored bill whose payload names another id, holds a count or discount
// the cart never makes, or carries grants: mended as it is read back.
TEST_F(BillsRestart, ARestoredBillIsMendedAndSavedUnderItsRowsId) {
    // Each fault here is of a kind the cart does not produce itself. The count of 0 becomes 1, and
    // the discount of 90,000 is cut to the line's worth, 8,000 × 1. The row's id A wins over the
    // payload's, or later saves would go to another row.
    CartState stored;
    stored.id = "other";
    CartLine zero = strip;
    zero.qty = 0;
    CartLine over = box;
    over.discountIqd = 90000;
    stored.lines = {zero, over};
    stored.overrides = {billsTestGrant()};
    storeRows({{"A", 1, ParkedBillsRepository::encode(stored)}});
    restartAndRestore();
    const CartState& cart = this->cart().state();
    EXPECT_EQ(cart.id, "A");
    ASSERT_EQ(cart.lines.size(), 2);
    EXPECT_EQ(cart.lines[0].qty, 1);
    EXPECT_EQ(cart.lines[1].discountIqd, 8000);
    EXPECT_TRUE(cart.overrides.isEmpty());  // checkout asks again

    // this-> is needed because the local cart hides the method of that name. The count goes from
    // the mended 1 to 2, and finding 2 in row A shows that the edit reached the row the bill came
    // from.
    this->cart().increment("p1");  // and its edits are saved under the row's id
    file.flush();
    const StoredBill saved = ParkedBillsRepository::decode(payloadOf("A"));
    EXPECT_EQ(saved.cart.id, "A");
    EXPECT_EQ(saved.cart.lines[0].qty, 2);
}

// The fresh bill that is open at the start is replaced when the stored ones arrive, so a scan put
// straight into it would be lost with it. ScanLanding must hold such scans back and then put them
// into the active restored bill.
TEST_F(BillsRestart, ScansBeforeTheStoredBillsArriveWaitAndLandInTheRestoredBill) {
    storeRows({{"A", 0, bill("A", {box})}, {"B", 1, bill("B", {strip})}});
    m_container.reset();
    // Built by hand instead of through restartAndRestore, which would wait for the stored bills.
    // Nothing here lets the event loop run before the scans below.
    m_container = std::make_unique<ProviderContainer>(
        std::vector<ProviderOverride>{databaseProvider.overrideWithValue(file.pool)});
    bills();
    CatalogueItem plain;
    plain.id = "p3";
    plain.name = QStringLiteral("Plain");
    plain.defaultPriceIqd = 1000;
    // Two scans before the first turn of the event loop, into the fresh bill.
    const std::shared_ptr<ScanLanding> landing = m_container->read(scanLandingProvider);
    landing->addScanned(landing->activeBill(), plain, 1);
    landing->addScanned(landing->activeBill(), plain, 1);
    EXPECT_TRUE(cart().state().isEmpty()) << "the scans wait for the stored bills";
    EXPECT_TRUE(velora::testing::waitUntil([this] { return bills().state().restored; }, 3000));
    velora::testing::drainEvents();
    // Both stored bills came back; the scans landed in the active one, B.
    EXPECT_EQ(bills().state().order, (QStringList{"A", "B"}));
    EXPECT_EQ(bills().state().activeId, "B");
    // B came back with its own p1 line, and the two waiting scans of p3 follow as one line with a
    // count of 2. Neither was lost and they did not make two lines.
    ASSERT_EQ(cart().state().lines.size(), 2);
    EXPECT_EQ(cart().state().lines[1].productId, "p3");
    EXPECT_EQ(cart().state().lines[1].qty, 2);
    // A scan once they are back lands at once.
    landing->addScanned(landing->activeBill(), plain, 1);
    // Checked without a wait in between, so the scan must have landed within the call itself.
    EXPECT_EQ(cart().state().lines[1].qty, 3);
    // The first flush lets the saves already started through. Draining the events may start
    // another, and the second flush waits for that one.
    file.flush();
    velora::testing::drainEvents();
    file.flush();
    // The fresh bill from the start must not be left behind as a third row. The next two checks
    // show that the scans were saved to B and that A kept its own line.
    EXPECT_EQ(count("SELECT COUNT(*) FROM parked_bills"), 2);
    EXPECT_TRUE(payloadOf("B").contains("p3"));
    EXPECT_TRUE(payloadOf("A").contains("p2"));
}

// The first writer stored a box line's unit size as "sb" and no dosage form
// or strip price: read as it stands, a 3×10 box would come back as a box of
// 30 strips, each at the box price. Such a line takes its pack and prices
// from the catalogue again, or is dropped when the catalogue no longer has it.
TEST(BillsOldWriter, AMultiLevelLineWithoutItsFormIsPricedAgainFromTheCatalogue) {
    SellTillFile file;
    // Three lines, three outcomes. p2 is sold by the box and known to the catalogue, gone is sold
    // by the strip and unknown to it, and p1 names no level. None of them has the form key f or
    // the strip price sp.
    const QString old =
        QStringLiteral(R"({"id":"A","lines":[)"
                       R"({"p":"p2","n":"Amoxil","u":8000,"q":2,"lv":"box","sb":30,"ps":1,)"
                       R"("pp":320},)"
                       R"({"p":"gone","n":"Gone","u":500,"q":1,"lv":"strip","sb":1,"ps":10,)"
                       R"("pp":60},)"
                       R"({"p":"p1","n":"Plain","u":1500,"q":3}],"pay":"cash"})");
    velora::testing::await(file.pool->write([old](db::Connection& c) {
        c.exec(
            "INSERT INTO parked_bills (id, position, is_active, payload, updated_at) "
            "VALUES ('A', 0, 1, ?, '2026-12-15T10:00:00.000Z')",
            {old});
    }));
    CatalogueItem amoxil;
    amoxil.id = "p2";
    amoxil.name = QStringLiteral("Amoxil");
    amoxil.dosageForm = DosageForm::capsule;
    // 30 units in a pack and 10 in a strip give 30 / 10 = 3 strips, the value the stored line
    // lacks. For this item the default price is the strip price: 3,000 comes back as stripPriceIqd
    // below.
    amoxil.unitsPerPack = 30;
    amoxil.unitsPerStrip = 10;
    amoxil.defaultPriceIqd = 3000;
    amoxil.boxPriceIqd = 8000;
    amoxil.piecePriceIqd = 320;
    Cart cart;
    auto store = std::make_shared<ParkedBillsRepository>(file.pool, Clock::system());
    // Bills is built without a container so that the test can hand it its own catalogue loader.
    // The cart is declared first because Bills refers to it and must go before it does.
    Bills bills(cart, store,
                [amoxil]() -> QCoro::Task<CatalogueList> { co_return CatalogueList{amoxil}; });
    velora::testing::waitUntil([&] { return bills.state().restored; }, 3000);
    ASSERT_EQ(cart.state().lines.size(), 2);  // the line the catalogue lacks is dropped
    const CartLine& line = cart.state().lines[0];
    EXPECT_EQ(line.level, PackLevel::box);
    EXPECT_EQ(line.qty, 2);
    EXPECT_EQ(line.stripsPerBox, 3);
    EXPECT_EQ(line.piecesPerStrip, 10);
    // 3 strips × 10 pieces = 30 pieces in a box. The count of 2 boxes is kept from the stored
    // line; pack and prices are what the catalogue supplies.
    EXPECT_EQ(line.unitFactor(), 30);
    EXPECT_EQ(line.stripPriceIqd, 3000);
    EXPECT_EQ(line.dosageForm, DosageForm::capsule);
    EXPECT_EQ(cart.state().lines[1].productId, "p1");  // a one-level line is read as it is
    EXPECT_EQ(cart.state().lines[1].unitFactor(), 1);
    // Lets saves of the mended bill finish before Bills, the store and the file are destroyed.
    file.flush();
}

// Pins the stored text character by character, since bills written before an update must still be
// readable after it. Renaming, moving or adding a key makes this test fail.
TEST(ParkedBillPayload, WritesItsKeysInOrderAndReadsBackTheSameBill) {
    CartState cart;
    cart.id = "b1";
    CartLine box = billsTestBoxLine();
    box.discountIqd = 250;
    box.isControlled = true;
    // One plain line and one with a pack, to show what is left out. The plain one has no discount,
    // flags, level, pack or extra prices in the text, while the box has them in full.
    cart.lines = {billsTestLine("p1", 1500, 2), box};
    cart.paymentKind = PaymentKind::credit;
    cart.cashPaidIqd = 1000;
    cart.customerId = "c";
    cart.customerName = QStringLiteral("أحمد");
    cart.note = "n";
    cart.invoiceDiscountIqd = 500;
    OverrideGrant grant = billsTestGrant();
    // Set to false so that the rec key appears in the text. The reader takes a missing or unusable
    // rec as true, so the false value has to be written out.
    grant.recorded = false;
    grant.detail = DetailMap{};
    cart.overrides = {grant};
    const QString stored = ParkedBillsRepository::encode(cart);
    EXPECT_EQ(
        stored,
        QStringLiteral(R"({"id":"b1","lines":[{"p":"p1","n":"p1","u":1500,"q":2,"f":"tablet"},)"
                       R"({"p":"p2","n":"أموكسيل","u":8000,"q":1,"f":"tablet","d":250,"rx":true,)"
                       R"("ctl":true,"lv":"box","sb":3,"ps":10,"sp":3000,"bp":8000,"pp":320}],)"
                       R"("pay":"credit","cash":1000,"cid":"c","cnm":"أحمد","note":"n","idsc":500,)"
                       R"("ovr":[{"k":"below_cost","a":"a","r":"r","why":"تجاوز مباشر","p":"p1",)"
                       R"("rec":false}]})"));
    // Reading back must give an equal bill, which shows that the keys left out return as the same
    // defaults.
    CartState back = ParkedBillsRepository::decode(stored).cart;
    grant.detail = std::nullopt;  // the detail is not stored
    cart.overrides = {grant};
    EXPECT_EQ(back, cart);
}

// Draws the line between two kinds of odd input. A missing key or an unknown word falls back to a
// default so that the bill survives, while many values of the wrong type make the whole payload
// unreadable.
TEST(ParkedBillPayload, TheReaderTakesDefaultsAndRefusesWrongTypes) {
    const auto first = [](const char* payload) {
        return ParkedBillsRepository::decode(QString::fromUtf8(payload));
    };
    EXPECT_EQ(first(R"({"pay":"barter"})").cart.paymentKind, PaymentKind::cash);
    EXPECT_EQ(first(R"({"pay":"mixed"})").cart.paymentKind, PaymentKind::mixed);
    // One line with a fault in nearly every field. The price 5.9 is cut to 5, the unknown level
    // becomes strip, and pack sizes of 0 and -2 become 1. The number 1 does not count as true for
    // rx. The missing strip and piece prices take the unit price, 5.
    const StoredBill odd =
        first(R"({"lines":[{"p":"a","u":5.9,"q":1,"f":"potion","lv":"bag","sb":0,"ps":-2,"rx":1}],)"
              R"("ovr":[3,{"k":"magic","rec":0}]})");
    ASSERT_EQ(odd.cart.lines.size(), 1);
    const CartLine& line = odd.cart.lines[0];
    EXPECT_EQ(line.unitPriceIqd, 5);
    EXPECT_EQ(line.level, PackLevel::strip);
    EXPECT_EQ(line.stripsPerBox, 1);
    EXPECT_EQ(line.piecesPerStrip, 1);
    // An unknown form is read as device, whereas a missing one is read as tablet, as a later check
    // shows. The two cases must not be merged.
    EXPECT_EQ(line.dosageForm, DosageForm::device);
    EXPECT_FALSE(line.requiresPrescription);
    EXPECT_EQ(line.stripPriceIqd, 5);
    EXPECT_EQ(line.piecePriceIqd, 5);
    ASSERT_EQ(odd.cart.overrides.size(), 1);  // the entry that is not an object is skipped
    // The unknown kind falls back to negativeStock, and the 0 in rec is not a boolean, so the
    // default of true holds.
    EXPECT_EQ(odd.cart.overrides[0].kind, OverrideKind::negativeStock);
    EXPECT_TRUE(odd.cart.overrides[0].recorded);
    EXPECT_EQ(first(R"({"lines":[{"p":"a"}]})").cart.lines[0].dosageForm, DosageForm::tablet);
    EXPECT_TRUE(first("{}").cart.isEmpty());

    // Compare these with the accepted inputs above: a price may be missing but not be a string,
    // and an override entry may be a bare number, which is skipped, but not an object with a
    // numeric approver. The error must be UnreadableBillError, the type named for a bill that
    // cannot be read.
    for (const char* unreadable :
         {R"({"lines":[{"p":"a","u":"5","q":1}]})", R"({"lines":[{"p":7}]})",
          R"({"lines":[{"p":"a","f":3}]})", R"({"lines":[1]})", R"({"lines":{}})", R"({"id":3})",
          R"({"cash":"x"})", R"({"ovr":[{"a":1}]})", R"({"ovr":{}})", R"(["lines"])", ""}) {
        EXPECT_THROW(first(unreadable), UnreadableBillError) << unreadable;
    }
}

}  // namespace
}  // namespace velora
