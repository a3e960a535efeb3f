// The shell's rules that need no screen: the session clock, the bell panel's
// size and place, the day-summary texts, the lists hub's groups and grid,
// the rail editing rules, the open bills and how they are kept, and the scan
// router.

#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/scanner/scan_capture_providers.h"
#include "core/session/session_providers.h"
#include "data/inventory/inventory_scan_providers.h"
#include "data/sale/parked_bills_repository.h"
#include "domain/common/iqd.h"
#include "features/lists/presentation/lists_page.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/scanner/application/scan_router.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/presentation/confirm_close_bill.h"
#include "features/shell/application/notification_providers.h"
#include "features/shell/application/rail_editing.h"
#include "features/shell/application/shift_clock.h"
#include "features/shell/application/shift_switch.h"
#include "features/shell/presentation/notification_bell.h"
#include "support/migrated_db.h"
#include "support/print_to.h"
#include "support/wait.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <tuple>

#include <gtest/gtest.h>

namespace velora {
namespace {

using D = Destination;

TEST(ShiftClock, TwelveHourClockWithMorningAndEveningMarks) {
    const struct {
        QTime time;
        const char* text;
    } cases[] = {{QTime(0, 5), "12:05 ص"},
                 {QTime(13, 7), "1:07 م"},
                 {QTime(12, 0), "12:00 م"},
                 {QTime(11, 59), "11:59 ص"},
                 {QTime(9, 3), "9:03 ص"}};
    for (const auto& c : cases) {
        EXPECT_EQ(shiftClockOf(c.time), QString::fromUtf8(c.text))
            << c.time.toString().toStdString();
    }
    EXPECT_EQ(shiftClock(std::nullopt), QStringLiteral("—"));
    Shift shift;
    shift.openedAt = QDateTime(QDate(2026, 3, 10), QTime(13, 7)).toUTC();
    EXPECT_EQ(shiftClock(shift), QStringLiteral("1:07 م"));
}

TEST(RoleLabel, FourRolesAndADashForAnythingElse) {
    EXPECT_EQ(roleLabelOf("owner"), QStringLiteral("الحساب الرئيسي"));
    EXPECT_EQ(roleLabelOf("manager"), QStringLiteral("مدير"));
    EXPECT_EQ(roleLabelOf("pharmacist"), QStringLiteral("صيدلي"));
    EXPECT_EQ(roleLabelOf("cashier"), QStringLiteral("كاشير"));
    EXPECT_EQ(roleLabelOf("Owner"), QStringLiteral("—"));
    EXPECT_EQ(roleLabelOf(""), QStringLiteral("—"));
}

TEST(BellPanel, WidthHeightAndHeaderNudgeFollowTheScreen) {
    EXPECT_EQ(NotificationBell::panelWidthFor(360), 336);
    EXPECT_EQ(NotificationBell::panelWidthFor(1920), 378);
    EXPECT_EQ(NotificationBell::panelWidthFor(10), 0);
    EXPECT_NEAR(NotificationBell::panelMaxHeightFor(800), 592, 1e-9);
    EXPECT_EQ(NotificationBell::panelMaxHeightFor(1080), 620);
    // A bell near the right edge: the panel ends 12 from it; near the left: 12.
    const qreal w = 1366;
    const qreal p = NotificationBell::panelWidthFor(w);
    EXPECT_EQ(1300 + NotificationBell::headerNudge(1300, w), w - p - 12);
    EXPECT_EQ(3 + NotificationBell::headerNudge(3, w), 12);
    EXPECT_EQ(NotificationBell::headerNudge(500, w), 0);
    EXPECT_EQ(toString(BellPlacement::rail), "BellPlacement.rail");
}

TEST(DaySummaryRow, TitleInWordsAndTheNetGroupedWithDinar) {
    const bool was = Iqd::groupThousands;
    Iqd::groupThousands = false;  // the row groups whatever the pharmacy says
    EXPECT_EQ(daySummaryTitle("2025-03-03"), QStringLiteral("ملخص يوم 3 آذار"));
    EXPECT_EQ(daySummaryTitle("2025-12-31"), QStringLiteral("ملخص يوم 31 كانون الأول"));
    EXPECT_EQ(daySummaryLine(1234567), QStringLiteral("تم ختم اليوم · صافي 1,234,567 دينار"));
    Iqd::groupThousands = was;
}

TEST(Notifications, UnreadCountsAllWhileTheSetLoads) {
    const QList<AppNotification> list = {{"a", AppNotificationKind::out, "x", "y", "0"},
                                         {"b", AppNotificationKind::low, "x", "y", "2"}};
    EXPECT_EQ(unreadCount(list, std::nullopt), 2);
    EXPECT_EQ(unreadCount(list, QSet<QString>{"a"}), 1);
    EXPECT_EQ(unreadCount(list, QSet<QString>{"a", "b", "gone"}), 0);
    EXPECT_EQ(notification_kinds::destination(AppNotificationKind::out), D::shortage);
    EXPECT_EQ(notification_kinds::destination(AppNotificationKind::expiring), D::expiry);
    EXPECT_EQ(notification_kinds::label(AppNotificationKind::idleShift),
              QStringLiteral("جلسة لم تتحرك"));
}

QList<D> flat(const QList<lists_hub::Group>& groups) {
    QList<D> all;
    for (const auto& g : groups) {
        all += g.destinations;
    }
    return all;
}

TEST(ListsHub, GroupsInOrderWithEveryPermission) {
    const auto groups = lists_hub::groupsFor([](Permission) { return true; });
    const QList<lists_hub::Group> expected = {
        {"المخزون",
         {D::materials, D::movement, D::damaged, D::expiry, D::shortage, D::transfers, D::stocktake,
          D::kits}},
        {"المشتريات", {D::bonus, D::purchaseReturns}},
        {"الحسابات", {D::customers, D::receipts, D::vouchers, D::sessions, D::expenses}},
        {"التقارير", {D::salesReport, D::profits, D::stockValue, D::bestsellers, D::busyHours}},
        {"الجلسة والأمان", {D::endOfDay, D::quarantine, D::audit}},
        {"الإعدادات", {D::users, D::categories, D::warehouses, D::settings}},
    };
    EXPECT_EQ(groups, expected);
    for (const D never : {D::sell, D::buy, D::lists, D::permissions}) {
        EXPECT_FALSE(flat(groups).contains(never));
    }
}

TEST(ListsHub, ACashiersGroupsLeaveOutWhatTheyMayNotOpen) {
    const auto groups = lists_hub::groupsFor([](Permission p) { return p == Permission::sell; });
    QStringList labels;
    for (const auto& g : groups) {
        labels << g.label;
    }
    EXPECT_EQ(labels,
              (QStringList{"المخزون", "المشتريات", "الحسابات", "الجلسة والأمان", "الإعدادات"}));
    EXPECT_FALSE(flat(groups).contains(D::kits));
    EXPECT_FALSE(flat(groups).contains(D::audit));
    EXPECT_EQ(groups.last().destinations, (QList<D>{D::categories, D::warehouses, D::settings}));
}

TEST(ListsHub, GridColumnsHuesAndColours) {
    EXPECT_EQ(lists_hub::gridShape(1000, false), (lists_hub::GridShape{4, 241}));
    EXPECT_EQ(lists_hub::gridShape(600, true), (lists_hub::GridShape{1, 600}));
    EXPECT_EQ(lists_hub::gridShape(5000, false).columns, 8);
    EXPECT_EQ(lists_hub::gridShape(10, false).columns, 1);
    EXPECT_EQ(lists_hub::hueOf("المشتريات"), lists_hub::hueOf("المخزون"));
    EXPECT_EQ(lists_hub::hueOf("التقارير"), 260);
    // White and a mid grey through the conversion.
    EXPECT_EQ(lists_hub::oklch(1, 0, 0), QColor(255, 255, 255));
    EXPECT_EQ(lists_hub::oklch(0, 0, 0), QColor(0, 0, 0));
}

TEST(RailEditing, ToggleMoveAddAndRemoveKeepTheRules) {
    const RailList base = destinations::railItems();       // 8 entries
    EXPECT_EQ(rail_editing::toggle(base, D::sell), base);  // fixed
    EXPECT_EQ(rail_editing::toggle(base, D::customers).size(), 7);
    RailList eleven = base;
    eleven << D::expiry << D::vouchers << D::shortage;
    EXPECT_EQ(rail_editing::toggle(eleven, D::users), eleven);  // a twelfth is ignored
    EXPECT_EQ(rail_editing::add(eleven, D::users), eleven);
    EXPECT_EQ(rail_editing::add(base, D::sell), base);  // no repeats
    EXPECT_EQ(rail_editing::remove(base, D::lists), base);
    EXPECT_EQ(rail_editing::move(base, 0, -1), base);
    EXPECT_EQ(rail_editing::move(base, 7, 1), base);
    EXPECT_EQ(rail_editing::move(base, 0, 1).first(), D::buy);
    EXPECT_TRUE(rail_editing::spares(base).contains(D::permissions));
    EXPECT_FALSE(rail_editing::spares(base).contains(D::settings));
    EXPECT_EQ(rail_editing::spares(base).size(), 30 - 8);
}

// A migrated database file of its own, closed after the last save.
struct TillFile {
    TillFile() {
        velora::testing::ensureCoreApp();
        EXPECT_TRUE(QFile::copy(velora::testing::migratedTemplate(), path));
        pool = velora::testing::openPool(path);
    }
    ~TillFile() { velora::testing::await(pool->close()); }
    // Writes run in call order: once an empty write is through, so is every
    // save started before it.
    void flush() const {
        velora::testing::await(pool->write([](db::Connection&) {}));
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("till.db"));
    std::shared_ptr<db::ConnectionPool> pool;
};

class BillsTest : public ::testing::Test {
protected:
    TillFile file;
    ProviderContainer container{{databaseProvider.overrideWithValue(file.pool)}};
    Bills& bills = container.read(billsProvider);
    Cart& cart = container.read(cartProvider);
    const CartLine line{"p1", QStringLiteral("بنادول"), 1500, 2};
};

TEST_F(BillsTest, AtMostSixOpenAndEachKeepsItsCart) {
    cart.add(line);
    const QString first = bills.state().activeId;
    for (int i = 0; i < 8; ++i) {
        bills.openNew();
    }
    EXPECT_EQ(bills.state().order.size(), Bills::kMaxBills);
    EXPECT_FALSE(bills.canOpenMore());
    EXPECT_TRUE(cart.state().isEmpty());
    bills.switchTo(first);
    EXPECT_EQ(cart.state().lineCount(), 1);
    EXPECT_EQ(bills.state().activeId, first);
    EXPECT_FALSE(bills.state().parked.contains(first));
    bills.switchTo(QStringLiteral("nope"));
    EXPECT_EQ(bills.state().activeId, first);
}

TEST_F(BillsTest, ClosingTheActiveOrTheOnlyBill) {
    const QString first = bills.state().activeId;
    cart.add(line);
    bills.openNew();
    const QString second = bills.state().activeId;
    bills.openNew();
    const QString third = bills.state().activeId;
    bills.switchTo(second);
    bills.close(second);  // the last of the order becomes active
    EXPECT_EQ(bills.state().activeId, third);
    EXPECT_EQ(bills.state().order, (QStringList{first, third}));
    bills.close(first);  // a parked one: the active bill stays
    EXPECT_EQ(bills.state().activeId, third);
    cart.add(line);
    bills.close(third);  // the only bill: one fresh empty bill
    EXPECT_EQ(bills.state().order.size(), 1);
    EXPECT_NE(bills.state().activeId, third);
    EXPECT_TRUE(cart.state().isEmpty());
}

// The till is restarted on the same database file, as a new start of the
// program does.
class BillsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { restart(); }
    void TearDown() override {
        file.flush();
        m_container.reset();
    }

    void restart() {
        if (m_container) {
            file.flush();
        }
        m_container.reset();
        m_container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{databaseProvider.overrideWithValue(file.pool)});
        m_container->read(billsProvider);
    }
    // A restart that lets the stored bills arrive.
    void restartAndRestore(int ms = 3000) {
        restart();
        velora::testing::waitUntil([this] { return bills().state().restored; }, ms);
        velora::testing::drainEvents();
    }
    Bills& bills() { return m_container->read(billsProvider); }
    Cart& cart() { return m_container->read(cartProvider); }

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
    std::int64_t rows(const std::string& sql) {
        const auto v = velora::testing::await(file.pool->read(
            [sql](db::Connection& c) { return c.queryValue(sql).value_or(db::SqlValue{}); }));
        return std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : -1;
    }

    TillFile file;
    std::unique_ptr<ProviderContainer> m_container;
    const CartLine strip{"p1", QStringLiteral("بنادول"), 1500, 2};
    const CartLine box{"p2", QStringLiteral("أموكسيل"), 9000, 1, PackLevel::box, 30, 320};
};

TEST_F(BillsStoreTest, OpenBillsComeBackAfterARestartWithTheirLines) {
    const QString first = bills().state().activeId;
    cart().add(strip);
    bills().openNew();
    const QString second = bills().state().activeId;
    cart().add(box);
    bills().openNew();
    const QString third = bills().state().activeId;
    bills().switchTo(second);
    cart().add(strip);  // an edit of the active bill is stored at once

    restartAndRestore();
    EXPECT_EQ(bills().state().order, (QStringList{first, second, third}));
    EXPECT_EQ(bills().state().activeId, second);
    EXPECT_EQ(cart().state().lines, (QList<CartLine>{box, strip}));
    EXPECT_EQ(bills().state().parked.value(first).lines, QList<CartLine>{strip});
    EXPECT_TRUE(bills().state().parked.value(third).isEmpty());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM parked_bills"), 3);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM outbox"), 0);  // never synchronised

    bills().close(second);  // and a closed bill stays closed
    restartAndRestore();
    EXPECT_EQ(bills().state().order, (QStringList{first, third}));
    EXPECT_EQ(bills().state().activeId, third);
}

TEST_F(BillsStoreTest, RestoresWhatCanBeReadAndKeepsOneActiveBill) {
    const QString good = ParkedBillsRepository::encode("A", CartState{{strip}});
    const QString other = ParkedBillsRepository::encode("B", CartState{{box}});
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
         {{"A", 0, good}, {"B", 1, other}, {"C", 1, good}},
         {"A", "B", "C"},
         "B"},
        {"nothing readable", {{"X", 1, "[]"}}, {}, {}},
    };
    for (const auto& c : cases) {
        storeRows(c.stored);
        restartAndRestore(c.order.isEmpty() ? 300 : 3000);
        if (c.order.isEmpty()) {
            EXPECT_EQ(bills().state().order.size(), 1) << c.what;
            EXPECT_FALSE(bills().state().order.contains("X")) << c.what;
            continue;
        }
        EXPECT_EQ(bills().state().order, c.order) << c.what;
        EXPECT_EQ(bills().state().activeId, c.active) << c.what;
        EXPECT_EQ(cart().state().lines.first().productId, c.active == "B" ? "p2" : "p1") << c.what;
        EXPECT_FALSE(bills().state().parked.contains(c.active)) << c.what;
    }
}

TEST_F(BillsStoreTest, LinesPutOnABillBeforeTheStoredOnesArriveWin) {
    storeRows({{"A", 1, ParkedBillsRepository::encode("A", CartState{{box}})}});
    m_container.reset();
    m_container = std::make_unique<ProviderContainer>(
        std::vector<ProviderOverride>{databaseProvider.overrideWithValue(file.pool)});
    bills();
    cart().add(strip);  // a scan before the first turn of the event loop
    velora::testing::drainEvents();
    file.flush();
    velora::testing::drainEvents();
    EXPECT_FALSE(bills().state().restored);
    EXPECT_EQ(cart().state().lines, QList<CartLine>{strip});
    bills().openNew();  // the next full save replaces the stored bill
    file.flush();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM parked_bills WHERE id = 'A'"), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM parked_bills"), 2);
}

TEST(ParkedBillPayload, ReadsBackWhatItWritesAndRefusesWrongTypes) {
    const CartLine strip{"p1", QStringLiteral("بنادول"), 1500, 2};
    const CartLine box{"p2", "Amoxil \"500\"", 9000, 1, PackLevel::box, 30, 320};
    const CartLine pieces{"p3", "x", 40, 7, PackLevel::piece, 1, 40};
    const CartState cart{{strip, box, pieces}};
    const QString stored = ParkedBillsRepository::encode("b1", cart);
    EXPECT_EQ(ParkedBillsRepository::decode(stored), cart);
    EXPECT_TRUE(stored.contains(R"("p":"p1")"));  // ids stand as whole JSON strings
    EXPECT_TRUE(stored.startsWith(R"({"id":"b1","lines":[)"));

    const struct {
        const char* payload;
        std::optional<CartLine> line;  // none: unreadable
    } cases[] = {
        {R"({"lines":[{"p":"a","n":"b","u":10.9,"q":2}]})", CartLine{"a", "b", 10, 2}},
        {R"({"lines":[{"p":"a","u":5,"q":1,"lv":"bag","ps":0,"pp":2}]})",
         CartLine{"a", "", 5, 1, PackLevel::strip, 1, 2}},
        {R"({"lines":[{"p":"a","u":5,"q":1,"lv":"box","sb":3,"ps":10}]})",
         CartLine{"a", "", 5, 1, PackLevel::box, 30, 5}},
        {R"({"lines":[{"p":"a","u":"5","q":1}]})", std::nullopt},
        {R"({"lines":[{"p":7,"u":5,"q":1}]})", std::nullopt},
        {R"({"lines":{}})", std::nullopt},
        {R"({"id":3,"lines":[]})", std::nullopt},
        {R"(["lines"])", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        if (!c.line) {
            EXPECT_THROW(ParkedBillsRepository::decode(c.payload), UnreadableBillError)
                << c.payload;
            continue;
        }
        try {
            EXPECT_EQ(ParkedBillsRepository::decode(c.payload).lines, QList<CartLine>{*c.line})
                << c.payload;
        } catch (const UnreadableBillError& e) {
            ADD_FAILURE() << c.payload << ": " << e.what();
        }
    }
    EXPECT_TRUE(ParkedBillsRepository::decode("{}").isEmpty());
}

TEST(ConfirmCloseBill, MessageAndEmptyCartAnswersAtOnce) {
    CartState cart;
    cart.lines = {{"p1", "a", 1000, 1200}, {"p2", "b", 1, 3}};
    Iqd::groupThousands = true;
    EXPECT_EQ(closeBillMessage(cart), QStringLiteral("1,203 وحدة · 2 مادة لم تُرحَّل بعد"));
    EXPECT_TRUE(velora::testing::await(confirmCloseBill(nullptr, CartState{})));
}

TEST(ScanRouter, TrimsEmptyIsUnknownAndCaptureOnlyRecords) {
    ProviderContainer container;
    ScanRouter& router = container.read(scanRouterProvider);
    EXPECT_EQ(velora::testing::await(router.handle("   ")), ScanOutcome::unknown);
    EXPECT_EQ(velora::testing::await(router.handle(" 6291041500213 ")), ScanOutcome::unknown);
    EXPECT_EQ(router.state().lastObserved, std::nullopt);
    container.read(scanCaptureProvider).set(true);
    EXPECT_EQ(velora::testing::await(router.handle(" 6291041500213 ")), ScanOutcome::observed);
    EXPECT_EQ(router.state().lastObserved, std::optional<QString>("6291041500213"));
}

}  // namespace
}  // namespace velora

namespace velora {
namespace {

TEST(ScanRouter, StockScreensTakeTheScanAsTheirSearch) {
    TillFile file;
    velora::testing::await(db::applyTransaction(*file.pool, [](db::Connection& c) {
        c.exec(
            "INSERT INTO products (id, pharmacy_id, name, dosage_form, created_at, updated_at) "
            "VALUES ('p2', 'ph', 'Panadol', 'tablet', '2026-01-02T03:04:05.000Z', 'x')");
        c.exec(
            "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, units_per_scan, "
            "created_at) VALUES ('k2', 'ph', 'p2', '12345678905', 1, 'x')");
    }));
    ProviderContainer container{{databaseProvider.overrideWithValue(file.pool)}};
    ScanRouter& router = container.read(scanRouterProvider);
    auto& events = container.read(inventoryScanProvider);
    const struct {
        Destination showing;
        const char* code;
        ScanOutcome outcome;
        const char* search;  // none: nothing handed to a stock screen
    } cases[] = {
        {D::materials, "0012345678905", ScanOutcome::sentToScreen, "12345678905"},
        {D::movement, " 12345678905 ", ScanOutcome::sentToScreen, "12345678905"},
        {D::stocktake, "NOPE-1", ScanOutcome::sentToScreen, "NOPE-1"},
        {D::shortage, "1726020010LOT77", ScanOutcome::sentToScreen, "LOT77"},
        {D::expiry, "1726020011250101", ScanOutcome::detailsUnmatched, nullptr},
        {D::sell, "12345678905", ScanOutcome::unknown, nullptr},
        {D::customers, "12345678905", ScanOutcome::unknown, nullptr},
    };
    for (const auto& c : cases) {
        container.read(activeDestinationProvider).select(c.showing);
        const auto before = events.state() ? events.state()->sequence : 0;
        EXPECT_EQ(velora::testing::await(router.handle(c.code)), c.outcome) << c.code;
        const auto after = events.state() ? events.state()->sequence : 0;
        if (!c.search) {
            EXPECT_EQ(after, before) << c.code;
            continue;
        }
        ASSERT_EQ(after, before + 1) << c.code;
        EXPECT_EQ(events.state()->searchText, QString::fromUtf8(c.search)) << c.code;
    }
    EXPECT_EQ(events.state()->productIds, std::nullopt);  // a batch number only: no lookup
    container.read(activeDestinationProvider).select(D::materials);
    velora::testing::await(router.handle("12345678905"));
    EXPECT_EQ(events.state()->productIds, QStringList{"p2"});
    file.flush();
}

}  // namespace
}  // namespace velora
