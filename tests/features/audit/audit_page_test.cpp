// The audit page on screen over a seeded log: the failed-PIN banner and its
// tap, the keyboard-only path through the chips, the range select, a row and
// a sitting, a range switch before its list arrives, and the pictures.

#include "features/audit/presentation/audit_page.h"

#include "core/sync/sync_providers.h"
#include "data/audit/audit_providers.h"
#include "features/audit/application/audit_page_view.h"
#include "features/audit/presentation/audit_list.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_chip.h"
#include "kit/theme/display_scale.h"
#include "support/rows.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QMainWindow>

namespace velora::audit_page_test {
namespace {

using testing::insertRow;

// Writes a local time the way the rows hold it: UTC with milliseconds and a closing Z. The change
// to UTC must come before the Z is added. On a machine at UTC+3, at(10, 8, 30) gives
// 2026-03-10T05:30:00.000Z.
std::string at(int day, int h, int m) {
    return QDateTime(QDate(2026, 3, day), QTime(h, m))
               .toUTC()
               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
               .toStdString() +
           "Z";
}

// 10 March 2026, 09:00 local time.
class AuditPageTest : public testing::ScreenFixture {
protected:
    AuditPageTest() : ScreenFixture(QStringLiteral("audit")) {}
    // The device is given the id "t1", which is also the first till in seed(), so the events there
    // happened on this very terminal.
    std::vector<ProviderOverride> overrides() override {
        return {noCloudIdentity(),
                terminalIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("t1")))};
    }
    void TearDown() override {
        // Set back through the same static call, so that the picture at 125 doesn't change the
        // size for later tests.
        DisplayScale::setPercent(100);
        ScreenFixture::TearDown();
    }

    // Gives the SQL text only; nothing is stored until seed() hands it to sql(). The defaults make
    // a failed PIN at till t1, the row seed() needs most often.
    static std::string login(const char* id, const std::string& when,
                             const char* kind = "pin_failed", const char* terminal = "t1") {
        return insertRow("login_events", {{"id", id},
                                          {"profile_id", "u1"},
                                          {"terminal_id", terminal},
                                          {"kind", kind},
                                          {"occurred_at", when}});
    }
    // The person, product and till are the same for each change, so that changes a few minutes
    // apart gather into one sitting.
    static std::string price(const char* id, const std::string& when, const char* from,
                             const char* to) {
        return insertRow("price_changes", {{"id", id},
                                           {"product_id", "p1"},
                                           {"field", "default"},
                                           {"old_price_iqd", from},
                                           {"new_price_iqd", to},
                                           {"changed_by", "u1"},
                                           {"terminal_id", "t1"},
                                           {"occurred_at", when}});
    }
    // Today holds a return at 8:30, price changes at 8:00, 8:05 and 8:10 that form one sitting,
    // three failed PINs from 7:10 to 7:20 and a lock at 7:00. Yesterday holds the reopened day.
    // The sale of yesterday is there as the return's parent and makes no entry in the list. The
    // tests count these entries, so a new row here changes what they expect.
    void seed() {
        sql({insertRow("profiles", {{"id", "u1"}, {"full_name", "سارة الكاتب"}}),
             insertRow("profiles", {{"id", "u2"}, {"full_name", "عمر الراوي"}}),
             insertRow("terminals", {{"id", "t1"}, {"code", "T1"}, {"name", "الكاونتر 1"}}),
             insertRow("terminals", {{"id", "t2"}, {"code", "T2"}, {"name", "الكاونتر 2"}}),
             insertRow("products", {{"id", "p1"}, {"name", "Augmentin 1g"}}),
             insertRow("invoices", {{"id", "s1"},
                                    {"doc_type", "sale"},
                                    {"doc_no", "S-000377"},
                                    {"status", "posted"},
                                    {"terminal_id", "t1"},
                                    {"total_iqd", "27500"},
                                    {"created_by", "u1"},
                                    {"occurred_at", at(9, 19, 10)}}),
             insertRow("invoices", {{"id", "r1"},
                                    {"doc_type", "sale_return"},
                                    {"doc_no", "R-000031"},
                                    {"status", "posted"},
                                    {"parent_invoice_id", "s1"},
                                    {"terminal_id", "t1"},
                                    {"total_iqd", "-7500"},
                                    {"created_by", "u2"},
                                    {"note", "أعاد الزبون علبة لم تُفتح"},
                                    {"occurred_at", at(10, 8, 30)}}),
             price("c3", at(10, 8, 10), "1000", "1100"), price("c2", at(10, 8, 5), "2000", "1800"),
             price("c1", at(10, 8, 0), "3000", "3300"), login("f3", at(10, 7, 20)),
             login("f2", at(10, 7, 15)), login("f1", at(10, 7, 10)),
             login("k1", at(10, 7, 0), "lock"),
             insertRow("day_closures", {{"id", "d1"},
                                        {"business_date", "2026-03-08"},
                                        {"closed_at", at(8, 22, 0)},
                                        {"closed_by", "u1"},
                                        {"reopened_at", at(9, 9, 0)},
                                        {"reopened_by", "u2"},
                                        {"reopen_reason", "فاتورة شراء سُجّلت بعد الإغلاق"},
                                        {"total_sales_iqd", "1250000"},
                                        {"invoice_count", "84"},
                                        {"closing_cash_iqd", "990000"}})});
    }

    // Puts a new page into a window of the given size and returns it only when its first list and
    // the filters' sources are in. The page belongs to the widget tree through the scope and the
    // scaler, so the tests must not delete it.
    AuditPage* openPage(int width, int height = 800, int percent = 100) {
        auto* w = window(width, height);
        auto* scaler = new DisplayScaler(percent);
        auto* scope = new PosLayoutScope;
        auto* page = new AuditPage(*m_container);
        scope->setChild(page);
        scaler->setChild(scope);
        w->setCentralWidget(scaler);
        // Each source that arrives redraws the filters, which would take an
        // open menu with them: the page is ready once all have arrived.
        settleUntil([this, page] { return page->holder().state().listed && sourcesRead(page); });
        settle();
        return page;
    }
    // Asks for the events of the range chosen at this moment, then for the people and both till
    // sources. A source that ended in an error also counts as read, since only loading is tested.
    bool sourcesRead(AuditPage* page) {
        return !m_container->read(auditEventsProvider(page->holder().choices().range))
                    .isLoading() &&
               !m_container->read(auditPeopleProvider).isLoading() &&
               !m_container->read(auditTillsProvider).isLoading() &&
               !m_container->read(auditTillsHeardProvider).isLoading();
    }
    // The first visible widget of that name, or null. Hidden ones are passed over, so a banner
    // that is only hidden counts as gone.
    template <class W = QWidget>
    W* shown(const char* name) const {
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    // Climbs from the focused widget through its parents, because the focus may sit on a widget
    // inside the named one. It is false when nothing has the focus.
    bool focusIn(const char* name) const {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (w->objectName() == QString::fromLatin1(name))
                return true;
        }
        return false;
    }
    // Without a focused widget the key goes to the window, which lets the first Tab of a test find
    // its way into the page.
    void key(Qt::Key k) {
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f ? f : m_window.get(), k);
        settle();
    }
    // Presses nothing if the focus is already there and gives up after 40 Tabs. The assertion
    // needs a function that returns void, and when it fails it leaves only this helper, not the
    // test that called it.
    void tabTo(const char* name) {
        for (int i = 0; i < 40 && !focusIn(name); ++i)
            key(Qt::Key_Tab);
        ASSERT_TRUE(focusIn(name)) << name;
    }
    // The kinds of the list's items, in order.
    static QStringList kinds(const AuditList* list) {
        // Reduces the list to the kinds of its items, so that a test can compare order and
        // grouping without the texts. What is none of the first four is written as "line", an
        // opened sitting's own entries.
        QStringList out;
        for (const AuditListItem& item : list->items()) {
            out << (std::holds_alternative<AuditDayHeadItem>(item)   ? QStringLiteral("day")
                    : std::holds_alternative<AuditEventItem>(item)   ? QStringLiteral("event")
                    : std::holds_alternative<AuditFailRunItem>(item) ? QStringLiteral("fails")
                    : std::holds_alternative<AuditSittingItem>(item) ? QStringLiteral("sitting")
                                                                     : QStringLiteral("line"));
        }
        return out;
    }
};

TEST_F(AuditPageTest, TheBannerShowsTheLoginsAndTheKeyboardReachesEverything) {
    seed();
    AuditPage* page = openPage(1366, 768);
    // Logins hidden: the three failed PINs are a banner, the lock is not listed.
    ASSERT_TRUE(shown("auditAlert0"));
    // Newest first: the day's head, the return at 8:30, then the three price changes as one closed
    // sitting.
    EXPECT_EQ(kinds(page->list()), (QStringList{"day", "event", "sitting"}));

    // Tab through the chips to the login chip; Space shows the logins.
    tabTo("auditChip-reopen");
    tabTo("auditChip-login");
    key(Qt::Key_Space);
    EXPECT_TRUE(page->holder().choices().shown.contains(AuditType::login));
    // Showing the logins redraws the filters, and the focus must stay on the chip; the second
    // Space below depends on it.
    EXPECT_TRUE(focusIn("auditChip-login"));
    EXPECT_FALSE(shown("auditAlert0"));
    // The three failed PINs become one run, and the lock at 7:00 follows as an event of its own
    // because it is older than they are.
    EXPECT_EQ(kinds(page->list()), (QStringList{"day", "event", "sitting", "fails", "event"}));
    // The same key hides the logins again and brings the banner back, which the tap below needs.
    key(Qt::Key_Space);
    ASSERT_TRUE(shown("auditAlert0"));

    // The banner's tap does the same.
    QTest::mouseClick(shown("auditAlert0"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(page->holder().choices().shown.contains(AuditType::login));
    EXPECT_FALSE(shown("auditAlert0"));

    // Into the list: Enter on the sitting's header opens it, on a row opens
    // its pane, and Esc closes the pane.
    tabTo("auditList");
    AuditList* list = page->list();
    // On entering, the list stands on the first event and not on the day's head. One Down
    // therefore reaches the sitting.
    ASSERT_TRUE(std::holds_alternative<AuditEventItem>(list->items()[list->current()]));
    key(Qt::Key_Down);
    ASSERT_TRUE(std::holds_alternative<AuditSittingItem>(list->items()[list->current()]));
    key(Qt::Key_Return);
    // One line for each of the price changes c1, c2 and c3.
    EXPECT_EQ(kinds(list).count(QStringLiteral("line")), 3);
    // Opening the sitting adds its lines below the header, so one Up still leads back to the
    // return, and Enter opens that row's pane.
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    ASSERT_TRUE(shown("auditDetail"));
    snapshot(QStringLiteral("page-detail-1366.png"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(shown("auditDetail"));
}

TEST_F(AuditPageTest, TheRangeSelectByKeyboardAndARangeBeforeItsListArrives) {
    seed();
    AuditPage* page = openPage(1280);
    tabTo("auditRange");
    key(Qt::Key_Return);
    auto* range = shown<PageSelect>("auditRange");
    ASSERT_TRUE(range);
    // The menu opens on the turn after the key.
    settleUntil([range] { return range->openMenu() != nullptr; });
    ASSERT_TRUE(range->openMenu());
    // The menu's entries take the focus in turn; Enter picks "أمس".
    settleUntil(
        [this] { return !m_window->findChildren<HoverButton*>("pageSelectMenuEntry").isEmpty(); });
    // Read only after the entries exist, as the pointers are used in the loop below. Index 1 is
    // "أمس", and the size check guards that access.
    const auto entries = m_window->findChildren<HoverButton*>("pageSelectMenuEntry");
    ASSERT_GE(entries.size(), 2);
    // At most twelve Tabs, so an entry that never takes the focus fails the check below instead of
    // hanging the test.
    for (int i = 0; i < 12 && !entries[1]->hasFocus(); ++i)
        key(Qt::Key_Tab);
    ASSERT_TRUE(entries[1]->hasFocus());
    key(Qt::Key_Return);
    EXPECT_EQ(page->holder().choices().range, AuditRange::yesterday);
    // The new range loads its own list, so the items can be compared only once it is marked as
    // arrived.
    settleUntil([page] { return page->holder().state().listed; });
    // Yesterday has the reopened day alone; the sale at 19:10 of the same day isn't listed.
    EXPECT_EQ(kinds(page->list()), (QStringList{"day", "event"}));

    // Until the month's list has arrived the area below the filters is empty.
    page->holder().setRange(AuditRange::month);
    // Checked before the event loop turns again: the range has changed, its list can't have
    // arrived yet, and the old list must no longer count as this one's.
    EXPECT_FALSE(page->holder().state().listed);
    settle();
    // The message for an empty result would be untrue here, both while the list is on its way and
    // after it has come, since the month has events.
    EXPECT_FALSE(shown("auditEmpty"));
    settleUntil([page] { return page->holder().state().listed; });
    settle();
    EXPECT_TRUE(page->list()->isVisible());
    // The 9th and the 10th of March. The closing on the 8th gives no head, because the reopened
    // day stands under the time of its reopening.
    EXPECT_EQ(kinds(page->list()).count(QStringLiteral("day")), 2);
}

TEST_F(AuditPageTest, Pictures) {
    seed();
    const struct {
        int width;
        int height;
        int percent;
        const char* tag;
    } sizes[] = {{1366, 768, 100, "1366"},     {1280, 800, 100, "1280"},
                 {900, 1100, 100, "900"},      {1366, 768, 125, "1366-125"},
                 {1280, 700, 100, "1280x700"}, {640, 1100, 100, "640"}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.tag);
        AuditPage* page = openPage(size.width, size.height, size.percent);
        // A new page starts with the logins hidden, so one toggle shows them and the picture has
        // the run of failed PINs in it.
        page->holder().toggle(AuditType::login);
        // c3 is the latest of the three price changes, and its id names the sitting that is opened
        // for the picture.
        const QString sitting = QStringLiteral("c3");
        page->holder().toggleSitting(sitting);
        settle();
        snapshot(QStringLiteral("page-%1.png").arg(QString::fromLatin1(size.tag)));
    }
    AuditPage* page = openPage(1366, 768);
    // Hides whatever is still shown. The choices are read afresh on each turn, so only a kind that
    // is on gets toggled and none is switched on by mistake.
    for (AuditType kind : audit_type::all) {
        if (page->holder().choices().shown.contains(kind))
            page->holder().toggle(kind);
    }
    settle();
    // With no kind left the page must show its message for an empty list, although the log itself
    // has entries.
    ASSERT_TRUE(shown("auditEmpty"));
    snapshot(QStringLiteral("page-empty-1366.png"));
}

}  // namespace
}  // namespace velora::audit_page_test
