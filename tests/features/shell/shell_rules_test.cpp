// The shell's rules that need no screen: the session clock, the bell panel's
// size and place, the day-summary texts, the lists hub's groups and grid,
// the rail editing rules, closing a bill, and the scan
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

// Hour 0 reads as 12 in the morning, 12:00 already counts as evening, and 13 becomes 1. Minutes
// keep two digits, the hour does not.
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
    // The opening time is stored in UTC and shown in local time: 13:07 here goes to UTC and must
    // come back as 1:07, whatever zone the test runs in.
    shift.openedAt = QDateTime(QDate(2026, 3, 10), QTime(13, 7)).toUTC();
    EXPECT_EQ(shiftClock(shift), QStringLiteral("1:07 م"));
}

TEST(RoleLabel, FourRolesAndADashForAnythingElse) {
    EXPECT_EQ(roleLabelOf("owner"), QStringLiteral("الحساب الرئيسي"));
    EXPECT_EQ(roleLabelOf("manager"), QStringLiteral("مدير"));
    EXPECT_EQ(roleLabelOf("pharmacist"), QStringLiteral("صيدلي"));
    EXPECT_EQ(roleLabelOf("cashier"), QStringLiteral("كاشير"));
    // The match is exact to the letter case, so a capital O already makes the role unknown.
    EXPECT_EQ(roleLabelOf("Owner"), QStringLiteral("—"));
    EXPECT_EQ(roleLabelOf(""), QStringLiteral("—"));
}

TEST(BellPanel, WidthHeightAndHeaderNudgeFollowTheScreen) {
    // 12 stays free on each side: 360 - 24 = 336. A wide screen stops at 378, and 10 - 24 would be
    // negative, so it becomes 0.
    EXPECT_EQ(NotificationBell::panelWidthFor(360), 336);
    EXPECT_EQ(NotificationBell::panelWidthFor(1920), 378);
    EXPECT_EQ(NotificationBell::panelWidthFor(10), 0);
    // 592 is 0.74 of 800, hence the tolerance; on the taller screen the height stops at 620.
    EXPECT_NEAR(NotificationBell::panelMaxHeightFor(800), 592, 1e-9);
    EXPECT_EQ(NotificationBell::panelMaxHeightFor(1080), 620);
    // A bell near the right edge: the panel ends 12 from it; near the left: 12.
    const qreal w = 1366;
    // At 1366 the panel has its full 378, so its left edge may be at most 1366 - 378 - 12 = 976. A
    // bell at 1300 is nudged by -324 and one at 3 by +9. At 500 the panel ends at 878, well
    // inside, and stays put.
    const qreal p = NotificationBell::panelWidthFor(w);
    EXPECT_EQ(1300 + NotificationBell::headerNudge(1300, w), w - p - 12);
    EXPECT_EQ(3 + NotificationBell::headerNudge(3, w), 12);
    EXPECT_EQ(NotificationBell::headerNudge(500, w), 0);
    EXPECT_EQ(toString(BellPlacement::rail), "BellPlacement.rail");
}

TEST(DaySummaryRow, TitleInWordsAndTheNetGroupedWithDinar) {
    // The flag is shared by the whole process, so it is put back at the end for the tests that
    // follow.
    const bool was = Iqd::groupThousands;
    Iqd::groupThousands = false;  // the row groups whatever the pharmacy says
    // The day loses its leading zero and the year is left out.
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
    // An id that is no longer in the list does not lower the count: the unread entries of the list
    // are counted, not the two sizes subtracted, which would give -1 here.
    EXPECT_EQ(unreadCount(list, QSet<QString>{"a", "b", "gone"}), 0);
    EXPECT_EQ(notification_kinds::destination(AppNotificationKind::out), D::shortage);
    EXPECT_EQ(notification_kinds::destination(AppNotificationKind::expiring), D::expiry);
    EXPECT_EQ(notification_kinds::label(AppNotificationKind::idleShift),
              QStringLiteral("جلسة لم تتحرك"));
}

// Joins the groups' destinations in order, for checks that do not care which group an entry is in.
QList<D> flat(const QList<lists_hub::Group>& groups) {
    QList<D> all;
    for (const auto& g : groups) {
        all += g.destinations;
    }
    return all;
}

TEST(ListsHub, GroupsInOrderWithEveryPermission) {
    const auto groups = lists_hub::groupsFor([](Permission) { return true; });
    // Comparing whole lists pins the order of the groups and of the entries inside them, so adding
    // or moving a destination in the hub means changing this list too.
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
    // Permission is not what keeps these four out: the predicate above grants everything.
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
    // A group with nothing left to open disappears along with its heading: the reports group is
    // missing, while the other five each keep at least one entry.
    EXPECT_EQ(labels,
              (QStringList{"المخزون", "المشتريات", "الحسابات", "الجلسة والأمان", "الإعدادات"}));
    EXPECT_FALSE(flat(groups).contains(D::kits));
    EXPECT_FALSE(flat(groups).contains(D::audit));
    // The settings group shows the other case: it only loses its users entry and keeps the order
    // of the rest.
    EXPECT_EQ(groups.last().destinations, (QList<D>{D::categories, D::warehouses, D::settings}));
}

TEST(ListsHub, GridColumnsHuesAndColours) {
    // Four columns of 241 and three gaps of 12 fill the width: 964 + 36 = 1000. With the flag set,
    // a single column takes the full 600.
    EXPECT_EQ(lists_hub::gridShape(1000, false), (lists_hub::GridShape{4, 241}));
    EXPECT_EQ(lists_hub::gridShape(600, true), (lists_hub::GridShape{1, 600}));
    // The column count is held between 1 and 8, however wide or narrow the space is.
    EXPECT_EQ(lists_hub::gridShape(5000, false).columns, 8);
    EXPECT_EQ(lists_hub::gridShape(10, false).columns, 1);
    EXPECT_EQ(lists_hub::hueOf("المشتريات"), lists_hub::hueOf("المخزون"));
    EXPECT_EQ(lists_hub::hueOf("التقارير"), 260);
    // White and a mid grey through the conversion.
    EXPECT_EQ(lists_hub::oklch(1, 0, 0), QColor(255, 255, 255));
    // The first number is the lightness. With a chroma of 0 the hue has no effect, so 1 gives
    // white and 0 gives black.
    EXPECT_EQ(lists_hub::oklch(0, 0, 0), QColor(0, 0, 0));
}

TEST(RailEditing, ToggleMoveAddAndRemoveKeepTheRules) {
    const RailList base = destinations::railItems();       // 8 entries
    EXPECT_EQ(rail_editing::toggle(base, D::sell), base);  // fixed
    // Customers is among the eight, so toggling takes it off.
    EXPECT_EQ(rail_editing::toggle(base, D::customers).size(), 7);
    // Eight and three more fill the rail to its limit. From here both `toggle` and `add` must
    // return the list unchanged instead of dropping an entry to make room.
    RailList eleven = base;
    eleven << D::expiry << D::vouchers << D::shortage;
    EXPECT_EQ(rail_editing::toggle(eleven, D::users), eleven);  // a twelfth is ignored
    EXPECT_EQ(rail_editing::add(eleven, D::users), eleven);
    EXPECT_EQ(rail_editing::add(base, D::sell), base);  // no repeats
    EXPECT_EQ(rail_editing::remove(base, D::lists), base);
    // Indexes run from 0 to 7, so these two moves would leave the list at either end and change
    // nothing.
    EXPECT_EQ(rail_editing::move(base, 0, -1), base);
    EXPECT_EQ(rail_editing::move(base, 7, 1), base);
    // Moving the first entry down by one swaps it with its neighbour, which brings buy to the
    // front.
    EXPECT_EQ(rail_editing::move(base, 0, 1).first(), D::buy);
    EXPECT_TRUE(rail_editing::spares(base).contains(D::permissions));
    EXPECT_FALSE(rail_editing::spares(base).contains(D::settings));
    // The spares are the destinations the rail does not hold: 30 in all, less the 8 on it. A new
    // destination changes the 30.
    EXPECT_EQ(rail_editing::spares(base).size(), 30 - 8);
}

// A migrated database file of its own, closed after the last save.
struct TillFile {
    TillFile() {
        // Comes first because `await` in the destructor and in `flush` needs an application with
        // an event loop.
        velora::testing::ensureCoreApp();
        // Each test works on its own copy, so rows written here never reach the template. It is an
        // EXPECT because the fatal ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(QFile::copy(velora::testing::migratedTemplate(), path));
        pool = velora::testing::openPool(path);
    }
    // Waits for the pool to close before the members go, so the database file is no longer open
    // when the temporary directory is removed.
    ~TillFile() { velora::testing::await(pool->close()); }
    // Writes run in call order: once an empty write is through, so is every
    // save started before it.
    void flush() const {
        velora::testing::await(pool->write([](db::Connection&) {}));
    }

    // The order of the members matters: `path` is built from `dir`, and destruction runs
    // backwards, so the directory is removed last.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("till.db"));
    std::shared_ptr<db::ConnectionPool> pool;
};

TEST(ConfirmCloseBill, MessageAndEmptyCartAnswersAtOnce) {
    CartState cart;
    // The last number of a line is its quantity: 1200 + 3 = 1,203 units over 2 lines. The prices
    // play no part in the message.
    cart.lines = {{"p1", "a", 1000, 1200}, {"p2", "b", 1, 3}};
    // Set here so that the comma in the message does not depend on what an earlier test left in
    // the shared flag.
    Iqd::groupThousands = true;
    EXPECT_EQ(closeBillMessage(cart), QStringLiteral("1,203 وحدة · 2 مادة لم تُرحَّل بعد"));
    // No window is passed: an empty cart must be answered with yes before any dialog needs a
    // parent.
    EXPECT_TRUE(velora::testing::await(confirmCloseBill(nullptr, CartState{})));
}

TEST(ScanRouter, TrimsEmptyIsUnknownAndCaptureOnlyRecords) {
    // This container is given no database, unlike the stock-screen test below; both scans here are
    // expected to be answered without looking up a product.
    ProviderContainer container;
    ScanRouter& router = container.read(scanRouterProvider);
    auto& last = container.read(lastScanProvider);
    // Three spaces trim to nothing. The answer is unknown, and the last scan stays unset as if
    // nothing had been read.
    EXPECT_EQ(velora::testing::await(router.handle("   ")), ScanOutcome{ScanUnknown{}});
    EXPECT_EQ(last.state(), std::nullopt);
    // In capture mode the trimmed code comes back as observed and is kept as the last scan, with
    // no product attached.
    container.read(scanCaptureProvider).set(true);
    EXPECT_EQ(velora::testing::await(router.handle(" 6291041500213 ")),
              ScanOutcome{ScanObserved{"6291041500213"}});
    EXPECT_EQ(last.state(), std::optional<ScanOutcome>(ScanObserved{"6291041500213"}));
}

}  // namespace
}  // namespace velora

namespace velora {
namespace {

TEST(ScanRouter, StockScreensTakeTheScanAsTheirSearch) {
    TillFile file;
    // One product under an eleven-digit barcode. The first two cases and the lookup at the end
    // must find their way to it.
    velora::testing::await(db::applyTransaction(*file.pool, [](db::Connection& c) {
        c.exec(
            "INSERT INTO products (id, pharmacy_id, name, dosage_form, created_at, updated_at) "
            "VALUES ('p2', 'ph', 'Panadol', 'tablet', '2026-01-02T03:04:05.000Z', 'x')");
        c.exec(
            "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, units_per_scan, "
            "created_at) VALUES ('k2', 'ph', 'p2', '12345678905', 1, 'x')");
    }));
    // Declared after `file`, so the container is destroyed before the file's destructor closes the
    // pool.
    ProviderContainer container{{databaseProvider.overrideWithValue(file.pool)}};
    ScanRouter& router = container.read(scanRouterProvider);
    auto& events = container.read(inventoryScanProvider);
    // Leading zeros fall away (0012345678905 becomes 12345678905), spaces are trimmed, and a code
    // that fits nothing is searched as it stands. 1726020010LOT77 reads as GS1 fields: 17 with the
    // expiry 260200, then 10 with the batch LOT77, which becomes the search. The last code holds
    // only two dates, under 17 and 11, so there is nothing to search by.
    const struct {
        Destination showing;
        const char* code;
        bool sent;           // else the details carried nothing to search by
        const char* search;  // none: nothing handed to a stock screen
    } cases[] = {
        {D::materials, "0012345678905", true, "12345678905"},
        {D::movement, " 12345678905 ", true, "12345678905"},
        {D::stocktake, "NOPE-1", true, "NOPE-1"},
        {D::shortage, "1726020010LOT77", true, "LOT77"},
        {D::expiry, "1726020011250101", false, nullptr},
    };
    for (const auto& c : cases) {
        container.read(activeDestinationProvider).select(c.showing);
        // The events outlive each case, and the first two cases send the same query, so only the
        // sequence number tells a new event from the one before. It counts as 0 while there has
        // been none.
        const auto before = events.state() ? events.state()->seq : 0;
        const ScanOutcome outcome = velora::testing::await(router.handle(c.code));
        EXPECT_EQ(std::holds_alternative<ScanSentToScreen>(outcome), c.sent) << c.code;
        EXPECT_EQ(std::holds_alternative<ScanDetailsUnmatched>(outcome), !c.sent) << c.code;
        const auto after = events.state() ? events.state()->seq : 0;
        if (!c.search) {
            EXPECT_EQ(after, before) << c.code;
            continue;
        }
        // Fatal, because the next line reads the event, and this check is what proves there is
        // one.
        ASSERT_EQ(after, before + 1) << c.code;
        EXPECT_EQ(events.state()->query, QString::fromUtf8(c.search)) << c.code;
    }
    // The expiry case sent nothing, so the latest event is still the one for LOT77.
    EXPECT_EQ(events.state()->productIds, std::nullopt);  // a batch number only: no lookup
    container.read(activeDestinationProvider).select(D::materials);
    // A barcode that is stored does get looked up, and the event then carries the product's id
    // beside the query.
    velora::testing::await(router.handle("12345678905"));
    EXPECT_EQ(events.state()->productIds, QStringList{"p2"});
    // Lets saves that are already under way finish while the container and the pool both still
    // exist.
    file.flush();
}

}  // namespace
}  // namespace velora
