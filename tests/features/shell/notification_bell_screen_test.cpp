// The bell over the stock of a warehouse and the other sources: its groups
// in the kinds' order, the unread badge and "تعليم الكل".

#include "data/parties/rep_bonus_providers.h"
#include "data/parties/rep_providers.h"
#include "data/shifts/day_sweep_providers.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/shell/application/notification_providers.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/nav_rail.h"
#include "features/shell/presentation/notification_bell.h"
#include "features/shell/presentation/pos_home.h"
#include "features/shifts/application/day_auto_close.h"
#include "kit/text/text_block.h"
#include "shell_fixture.h"
#include "support/print_to.h"
#include "support/rows.h"

#include <QScrollArea>
#include <QScrollBar>

namespace velora {
namespace {

// Shows the bell inside the whole home screen. Stock entries come from rows in the database, while
// day closing and bonus entries come from overridden providers. Together they give seven entries,
// the number the tests wait for, so a change to seedStock() or sources() must be matched in
// openBell() and in the expected lists.
class NotificationBellScreen : public testing::ShellFixture {
protected:
    // Stock of w1: Amox past its expiry, Zinc within its period, Bisacodyl
    // out, Panadol low; one representative's commitment late.
    void seedStock() {
        // Each product is built to raise one kind of entry. A reorder point of 0 keeps p1 (24
        // units) and p2 (30 units) out of the low stock group. p2's batch ends 43 days after
        // 2026-03-10, inside its 60 alert days. p3 has no movement at all, so it counts as out. p4
        // has 15 units against a reorder point of 40, and its 2028 batch keeps it out of the
        // expiry groups.
        sql({testing::insertRow("warehouses", {{"id", "w1"}}),
             testing::insertRow("products", {{"id", "p1"},
                                             {"name", "Amoxicillin 500"},
                                             {"expiry_alert_days", "60"},
                                             {"reorder_point_units", "0"}}),
             testing::insertRow("products", {{"id", "p2"},
                                             {"name", "Zinc 50"},
                                             {"expiry_alert_days", "60"},
                                             {"reorder_point_units", "0"}}),
             testing::insertRow(
                 "products", {{"id", "p3"}, {"name", "Bisacodyl"}, {"reorder_point_units", "12"}}),
             testing::insertRow(
                 "products",
                 {{"id", "p4"}, {"name", "Panadol Extra"}, {"reorder_point_units", "40"}}),
             testing::insertRow(
                 "batches", {{"id", "b1"}, {"product_id", "p1"}, {"expiry_date", "2026-03-04"}}),
             testing::insertRow(
                 "batches", {{"id", "b2"}, {"product_id", "p2"}, {"expiry_date", "2026-04-22"}}),
             testing::insertRow(
                 "batches", {{"id", "b4"}, {"product_id", "p4"}, {"expiry_date", "2028-01-01"}}),
             testing::insertRow("stock_movements", {{"id", "m1"},
                                                    {"warehouse_id", "w1"},
                                                    {"batch_id", "b1"},
                                                    {"product_id", "p1"},
                                                    {"qty_delta", "24"}}),
             testing::insertRow("stock_movements", {{"id", "m2"},
                                                    {"warehouse_id", "w1"},
                                                    {"batch_id", "b2"},
                                                    {"product_id", "p2"},
                                                    {"qty_delta", "30"}}),
             testing::insertRow("stock_movements", {{"id", "m4"},
                                                    {"warehouse_id", "w1"},
                                                    {"batch_id", "b4"},
                                                    {"product_id", "p4"},
                                                    {"qty_delta", "15"}})});
    }
    // Adds three entries to the four from the stock: one for the two automatically closed dates
    // together, one for the unswept day of T2 and one for the late commitment. The commitment was
    // expected on 2026-03-05 and the bonus date is 2026-03-10, so it is five days late. The empty
    // mismatch list adds nothing.
    std::vector<ProviderOverride> sources() {
        BonusCommitment late;
        late.id = QStringLiteral("c1");
        late.repId = QStringLiteral("r1");
        late.promisedQty = 10;
        late.promisedOn = QDate(2026, 2, 1);
        late.expectedBy = QDate(2026, 3, 5);
        Rep rep;
        rep.id = QStringLiteral("r1");
        rep.name = QStringLiteral("سامر الحلبي");
        AutoCloseOutcome closed;
        closed.closed = {QStringLiteral("2026-03-08"), QStringLiteral("2026-03-09")};
        return {activeWarehouseIdProvider.overrideWithValue(QStringLiteral("w1")),
                dayAutoCloseAlertsProvider.overrideWithValue(
                    dayAutoCloseAlertsOf({false, closed, std::nullopt})),
                unsweptDaysProvider.overrideWithValue({{"2026-03-07", "T2", false}}),
                closureMismatchesProvider.overrideWithValue({}),
                openBonusCommitmentsProvider.overrideWithValue({late}),
                bonusTodayProvider.overrideWithValue(QDate(2026, 3, 10)),
                repsProvider.overrideWithValue({rep})};
    }
    NotificationBell* openBell() {
        // Selecting a page leaves the launcher, so the home screen opens on a page with the rail
        // that holds the bell.
        active().select(Destination::customers);
        host(new PosHome(*m_container), 1366, 768);
        NotificationBell* bell = find<AppShell>(QStringLiteral("appShell"))->rail()->bell();
        if (!bell)
            return nullptr;
        // The sources deliver at different times, so the list is opened once all seven entries
        // have arrived. The result of the wait is not checked here; a count that never gets there
        // shows up in the test's own check of unread().
        testing::waitUntil([bell] { return bell->unread() == 7; });
        QTest::mouseClick(bell, Qt::LeftButton);
        settle();
        return bell;
    }
    ActiveDestination& active() { return m_container->read(activeDestinationProvider); }
};

TEST_F(NotificationBellScreen, TheOpenListGroupsEveryKindOfEntryInTheKindsOrder) {
    seedStock();
    start(testing::owner(), true, sources());
    NotificationBell* bell = openBell();
    ASSERT_NE(bell, nullptr);
    ASSERT_TRUE(bell->isOpen());
    ASSERT_NE(bell->badge(), nullptr);
    EXPECT_EQ(bell->unread(), 7);

    // Headings are read in the order of the child widgets, so this checks the order of the groups
    // as well as their labels. There are six headings for seven entries because the closed dates
    // and the unswept day share the first group.
    QStringList groups;
    for (QWidget* head : bell->panel()->findChildren<QWidget*>(QStringLiteral("notificationGroup")))
        groups << head->findChild<TextBlock*>(QStringLiteral("notificationGroupLabel"))->text();
    EXPECT_EQ(groups, (QStringList{"إغلاق اليوم", "بونص متأخر", "منتهية الصلاحية",
                                   "قرب انتهاء الصلاحية", "نفدت من المخزون", "مخزون منخفض"}));
    QStringList rows;
    for (QWidget* row : bell->panel()->findChildren<QWidget*>(QStringLiteral("notificationRow"))) {
        // The accessible name of a row carries the entry's title, which lets the rows be compared
        // without looking into their inner widgets.
        rows << row->accessibleName();
        EXPECT_TRUE(row->property("unread").toBool());
    }
    EXPECT_EQ(rows, (QStringList{"أُغلقت 2 أيام تلقائياً", "يوم 2026-03-07 جاهز للختم ولم يُختم بعد",
                                 "التزام متأخر على مندوب", "Amoxicillin 500", "Zinc 50",
                                 "Bisacodyl", "Panadol Extra"}));
    snapshot(QStringLiteral("bell-sources-1366x768.png"));
    auto* scroll = bell->panel()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The first picture shows the top of the list; scrolling to the maximum brings its last
    // entries into the second.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    snapshot(QStringLiteral("bell-sources-end-1366x768.png"));

    // "تعليم الكل" marks every listed entry: the badge goes.
    auto* markAll = bell->panel()->findChild<QWidget*>(QStringLiteral("notificationMarkAll"));
    ASSERT_NE(markAll, nullptr);
    QTest::mouseClick(markAll, Qt::LeftButton);
    settle();
    // The count may drop a little after the click, so it is awaited. The badge is then gone as a
    // widget, badge() being null, rather than showing a zero.
    EXPECT_TRUE(testing::waitUntil([bell] { return bell->unread() == 0; }));
    EXPECT_EQ(bell->badge(), nullptr);
}

}  // namespace
}  // namespace velora
