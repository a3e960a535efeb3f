// The parties page on screen: found by object name and driven by keyboard
// alone, with pictures of the three tabs and a drawer at three widths.

#include "features/parties/presentation/parties_page.h"
#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/parties/party_providers.h"
#include "domain/common/iqd.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_text_field.h"
#include "kit/nav/page_search_field.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_button.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_table.h"
#include "kit/page/page_tabs.h"
#include "kit/page/stat_card.h"
#include "kit/text/text_block.h"
#include "parties_ground.h"
#include "support/rows.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace velora::testing {
namespace {

// Runs the parties page in a real window over a seeded database. Set-up inserts the rows and waits
// until posting is possible and the right to manage parties is granted. A test then opens the
// page, finds widgets by object name, sends keys or clicks, and waits for the result before
// touching the next widget, since dialogs and drawers need not be there at once. Outcomes are read
// from the visible texts, the page's holder and, for a receipt, the cash ledger.
class PartiesPageTest : public ScreenFixture {
protected:
    PartiesPageTest() : ScreenFixture(QStringLiteral("parties")) {}

    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    // The tests quote these figures, so change them together. Customer c1 owes 30,000 from one
    // credit invoice, c2 owes 8,000 and c3 has no ledger row; supplier s1 carries an opening
    // balance of 250,000.
    void SetUp() override {
        ScreenFixture::SetUp();
        // partiesGround puts its last argument after its own rows, so the pharmacy, profile, till
        // and shift come before the parties that refer to them. The shift and the first supplier
        // are both "s1"; they live in different tables and do not clash.
        std::vector<std::string> rows = partiesGround(
            "cashier", {"sell", "manage_parties"},
            {insertRow("customers", {{"id", "c1"},
                                     {"pharmacy_id", "ph"},
                                     {"name", "أحمد الجبوري"},
                                     {"phone", "07701234567"},
                                     {"kind", "chronic"}}),
             insertRow("customers", {{"id", "c2"},
                                     {"pharmacy_id", "ph"},
                                     {"name", "بلال العاني"},
                                     {"phone", "07809876543"},
                                     {"kind", "wholesale"}}),
             insertRow("customers", {{"id", "c3"}, {"pharmacy_id", "ph"}, {"name", "سعاد"}}),
             ledger("pl1", "c1", 30000, "2026-01-20T08:00:00.000Z"),
             ledger("pl2", "c2", 8000, "2026-03-09T08:00:00.000Z"),
             insertRow("invoices", {{"id", "i1"},
                                    {"pharmacy_id", "ph"},
                                    {"doc_type", "sale"},
                                    {"doc_no", "INV-T1-000001"},
                                    {"status", "posted"},
                                    {"customer_id", "c1"},
                                    {"total_iqd", "30000"},
                                    {"payment_method", "credit"},
                                    {"occurred_at", "2026-01-20T08:00:00.000Z"}}),
             insertRow("suppliers", {{"id", "s1"},
                                     {"pharmacy_id", "ph"},
                                     {"name", "مذخر النور"},
                                     {"phone", "07711112222"},
                                     {"city", "بغداد"},
                                     {"rating", "A"},
                                     {"payment_terms_days", "30"}}),
             insertRow("suppliers", {{"id", "s2"}, {"pharmacy_id", "ph"}, {"name", "مذخر الشفاء"}}),
             "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, "
             "doc_type, occurred_at, business_date, created_at, memo) VALUES ('pl3', 'ph', "
             "'supplier', 's1', 250000, NULL, '2026-03-01T08:00:00.000Z', '2026-03-01', 'x', "
             "'رصيد افتتاحي')",
             insertRow("reps", {{"id", "r1"},
                                {"pharmacy_id", "ph"},
                                {"name", "كريم حسن"},
                                {"company", "شركة الدواء"},
                                {"phone", "07901231234"}}),
             insertRow(
                 "reps",
                 {{"id", "r2"}, {"pharmacy_id", "ph"}, {"name", "ليث"}, {"is_active", "0"}})});
        sql(rows);
        // The rows go in before these are kept and read, so the gate and the rights are resolved
        // from the seeded profile, till and shift.
        keep(postingGateProvider);
        keep(canProvider(Permission::sell));
        keep(canProvider(Permission::manageParties));
        keep(customerSummariesProvider);
        settleUntil([&] {
            return std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)) &&
                   m_container->read(canProvider(Permission::manageParties));
        });
        // Repeats the condition for the case where the wait ran out. A fatal failure during set-up
        // makes GoogleTest skip the test body, so no test goes on without a posting context.
        ASSERT_TRUE(std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)));
    }

    // One customer debt row; a positive amount raises what the customer owes. Only the time
    // follows the argument, the business date is the same for each row. The values are joined
    // straight into the SQL, so they must not contain a quote.
    static std::string ledger(const char* id, const char* customer, std::int64_t amount,
                              const char* at) {
        return "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, "
               "doc_type, occurred_at, business_date, created_at, memo) VALUES ('" +
               std::string(id) + "', 'ph', 'customer', '" + customer + "', " +
               std::to_string(amount) + ", 'sale', '" + at + "', '2026-03-09', 'x', NULL)";
    }

    // The first call creates the window and later calls resize it and put a new page in.
    // QMainWindow deletes the central widget it replaces, so after a second call every pointer
    // into the earlier page is dead and has to be found again.
    PartiesPage* openPage(int width, int height) {
        if (!m_window)
            window(width, height);
        else
            m_window->resize(width, height);
        // Created without a parent: the window takes ownership of the scope when it becomes the
        // central widget.
        auto* scope = new PosLayoutScope;
        m_page = new PartiesPage(*m_container);
        scope->setChild(m_page);
        m_window->setCentralWidget(scope);
        // Three is the number of customers seeded in SetUp; adding one there means changing it
        // here as well.
        settleUntil([&] { return m_page->holder().state().customers.size() == 3; });
        settle();
        return m_page;
    }
    // Returns the first visible match, or null. Hidden widgets are passed over, so the same call
    // serves to wait for something to appear and for it to go away.
    template <class W = QWidget>
    W* find(const char* name) const {
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    // Sends Tab to whichever widget has the focus at that moment, since each press moves it, or to
    // the window when none has. Forty presses are the limit, so an unreachable target fails
    // instead of looping forever. The assertion leaves only this helper; the calling test goes on.
    void tabTo(QWidget* target) {
        for (int i = 0; i < 40 && !target->hasFocus(); ++i) {
            QWidget* at = QApplication::focusWidget();
            QTest::keyClick(at ? at : target->window(), Qt::Key_Tab);
        }
        ASSERT_TRUE(target->hasFocus()) << target->objectName().toStdString();
    }
    // Removes the direction isolates around a figure, so that a test can compare the bare digits.
    static QString plain(QString text) {
        for (const QChar mark : {QChar(0x2066), QChar(0x2068), QChar(0x2069)})
            text.remove(mark);
        return text;
    }
    // Gives an empty string while the figure is not on screen, which lets a wait poll it before
    // the drawer is there. The temporary byte array lives until find returns, so its pointer holds
    // for the whole lookup.
    QString figure(int i) {
        auto* block = find<TextBlock>(QStringLiteral("drawerFigure%1").arg(i).toLatin1());
        return block ? plain(block->text()) : QString();
    }

    PartiesPage* m_page = nullptr;
};

TEST_F(PartiesPageTest, FindACustomerOpenTheDrawerTakeAReceiptAndSeeTheBalance) {
    // A static switch shared by the whole program, set before the page opens because the texts
    // expected below have grouped thousands.
    Iqd::groupThousands = true;
    openPage(1366, 900);
    auto* search = find<PageSearchField>("partiesSearch");
    ASSERT_NE(search, nullptr);
    tabTo(search->edit());
    // Of the seeded phones only 07701234567 contains these digits; 07809876543 does not, and the
    // third customer has no phone.
    QTest::keyClicks(search->edit(), QStringLiteral("0770"));
    settle();
    ASSERT_EQ(m_page->holder().state().customers.size(), 1);
    auto* table = find<PageTable>("partiesCustomers");
    ASSERT_NE(table, nullptr);

    // Into the list, Enter on the one row: its drawer opens beneath it.
    tabTo(table->view());
    QTest::keyClick(table->view(), Qt::Key_Return);
    settleUntil([&] { return find("partiesDrawer") != nullptr; });
    ASSERT_NE(find("partiesDrawer"), nullptr);
    // The drawer can be on screen before its invoices are, so they get a wait of their own.
    settleUntil([&] { return find("drawerInvoice") != nullptr; });
    EXPECT_EQ(figure(1), QStringLiteral("30,000"));
    EXPECT_NE(find("drawerInvoice"), nullptr) << "the latest invoices are listed";
    // The invoice's figure is one left-to-right run (a return's would read
    // its minus sign before the digits).
    auto* invoiceAmount = find<TextBlock>("drawerInvoiceAmount");
    ASSERT_NE(invoiceAmount, nullptr);
    // Compared with its marks and not through plain(), because the isolates are what is being
    // checked.
    EXPECT_EQ(invoiceAmount->text(), QStringLiteral("\u206630,000\u2069"));
    snapshot(QStringLiteral("parties-drawer-1366.png"));

    auto* pay = find<PageButton>("drawerPay");
    ASSERT_NE(pay, nullptr);
    tabTo(pay);
    QTest::keyClick(pay, Qt::Key_Space);
    settleUntil([&] { return find<ModalTextField>("voucherAmount") != nullptr; }, 3000);
    auto* amount = find<ModalTextField>("voucherAmount");
    ASSERT_NE(amount, nullptr);
    // The dialog is expected to give the amount field the focus by itself, so no Tab is sent;
    // typing starts after that.
    settleUntil([&] { return amount->edit()->hasFocus(); }, 2000);
    QTest::keyClicks(amount->edit(), QStringLiteral("12000"));
    QTest::keyClick(amount->edit(), Qt::Key_Return);
    // 30,000 owed less the 12,000 received leaves 18,000.
    settleUntil([&] { return figure(1) == QStringLiteral("18,000"); });
    // One receipt has to show in three places: the cash ledger, the open drawer and the customer's
    // row in the list. Index 0 is still c1 there because the search keeps the list to one
    // customer.
    EXPECT_EQ(count("SELECT amount_iqd FROM cash_ledger"), 12000);
    EXPECT_EQ(figure(1), QStringLiteral("18,000")) << "the drawer shows the new debt";
    EXPECT_EQ(m_page->holder().state().customers[0].debt, QStringLiteral("18,000"));
    settle();
    snapshot(QStringLiteral("parties-after-receipt-1366.png"));
}

// Follows a chain of two dialogs, from the statement to the voucher, and checks that the 30,000 is
// carried along.
TEST_F(PartiesPageTest, TheStatementsPayActionOpensTheVoucherAtTheStatementsBalance) {
    Iqd::groupThousands = true;
    openPage(1366, 900);
    // Opens the row through the holder; the way there by keyboard is covered by the test before.
    m_page->holder().tapRow(QStringLiteral("c1"));
    settleUntil([&] { return find("drawerStatement") != nullptr; });
    auto* statement = find<PageButton>("drawerStatement");
    ASSERT_NE(statement, nullptr);
    tabTo(statement);
    QTest::keyClick(statement, Qt::Key_Space);
    settleUntil([&] { return find("statementPay") != nullptr; }, 3000);
    auto* pay = find("statementPay");
    ASSERT_NE(pay, nullptr);
    tabTo(pay);
    QTest::keyClick(pay, Qt::Key_Space);
    settleUntil([&] { return find<ModalTextField>("voucherAmount") != nullptr; }, 3000);
    ASSERT_NE(find<ModalTextField>("voucherAmount"), nullptr) << "the voucher follows at once";
    auto* modal = find("voucherModal");
    ASSERT_NE(modal, nullptr);
    bool balanceShown = false;
    // Looks through all texts in the voucher because the balance may stand inside a longer
    // sentence, and strips the marks first so that they cannot split the match.
    for (TextBlock* block : modal->findChildren<TextBlock*>()) {
        if (plain(block->text()).contains(QStringLiteral("30,000")))
            balanceShown = true;
    }
    EXPECT_TRUE(balanceShown) << "the voucher carries the statement's balance";
}

// The statement's answer comes back after the row it was opened from has been closed. Acting on it
// would open a voucher for a customer no longer selected, so the answer must be dropped.
TEST_F(PartiesPageTest, AStatementClosedAfterItsDrawerWentOpensNothing) {
    openPage(1366, 900);
    m_page->holder().tapRow(QStringLiteral("c1"));
    settleUntil([&] { return find("drawerStatement") != nullptr; });
    auto* statement = find<PageButton>("drawerStatement");
    tabTo(statement);
    QTest::keyClick(statement, Qt::Key_Space);
    settleUntil([&] { return find("statementPay") != nullptr; }, 3000);
    // The row is closed behind the dialog before its pay action is taken.
    m_page->holder().tapRow(QStringLiteral("c1"));
    // Lets the closing of the row take effect before the pay action is pressed, which is the order
    // this test is about.
    settle();
    auto* pay = find("statementPay");
    ASSERT_NE(pay, nullptr);
    tabTo(pay);
    QTest::keyClick(pay, Qt::Key_Space);
    // First the statement has to be gone, then one more settle gives a voucher the chance to
    // appear. Checking straight after the key press could pass merely because it was too early.
    settleUntil([&] { return find("statementPay") == nullptr; });
    settle();
    EXPECT_EQ(find("voucherAmount"), nullptr);
}

TEST_F(PartiesPageTest, TabsSwitchByKeyboardAndClearTheDrawer) {
    openPage(1366, 900);
    m_page->holder().tapRow(QStringLiteral("c1"));
    settleUntil([&] { return find("partiesDrawer") != nullptr; });
    auto* suppliers = find<PageTab>("partiesTabSuppliers");
    ASSERT_NE(suppliers, nullptr);
    // Leaving the tab has to clear the open row as well as hide its drawer; otherwise the id of a
    // customer would stay open on the suppliers' tab.
    tabTo(suppliers);
    QTest::keyClick(suppliers, Qt::Key_Space);
    settle();
    EXPECT_EQ(m_page->holder().state().tab, PartiesTab::supplier);
    EXPECT_FALSE(m_page->holder().input().openId.has_value());
    EXPECT_EQ(find("partiesDrawer"), nullptr);
    ASSERT_EQ(m_page->holder().state().suppliers.size(), 2);

    // A supplier's drawer: its balance isolated left to right, its terms
    // ("آجل 30 يوم") and its city in their own Arabic order, never forced
    // left to right.
    m_page->holder().tapRow(QStringLiteral("s1"));
    settleUntil([&] { return find("partiesDrawer") != nullptr; });
    auto* balance = find<TextBlock>("drawerFigure0");
    auto* terms = find<TextBlock>("drawerFigure3");
    ASSERT_TRUE(balance && terms);
    // The two figures use different isolates on purpose: U+2066 forces the amount left to right,
    // while U+2068 takes the direction from the text itself, so the Arabic terms stay right to
    // left. The 30 comes from the supplier's payment_terms_days.
    EXPECT_EQ(balance->text(), QStringLiteral("\u2066250,000\u2069"));
    EXPECT_EQ(terms->text(), QStringLiteral("\u2068آجل 30 يوم\u2069"));
    snapshot(QStringLiteral("parties-supplier-drawer-1366.png"));
}

TEST_F(PartiesPageTest, AddMenuOpensFromTheButtonAndClosesOnItsBackdrop) {
    openPage(1366, 900);
    auto* fab = find<PageFab>("partiesAdd");
    ASSERT_NE(fab, nullptr);
    tabTo(fab);
    QTest::keyClick(fab, Qt::Key_Space);
    settle();
    EXPECT_NE(find("partiesAddCustomer"), nullptr) << "the first item shows at once";
    // The items appear one after another on the test clock. Before it moves, the representative
    // item must still be absent.
    EXPECT_EQ(find("partiesAddRep"), nullptr);
    // Moves the test clock instead of sleeping, far enough for all three items to be shown.
    m_clock.advance(100);
    settle();
    // Index 2 is the last of the three items, so once it is shown the picture below has the whole
    // menu.
    ASSERT_TRUE(m_page->addMenu().shown()[2]);
    EXPECT_NE(find("partiesAddCustomer"), nullptr);
    EXPECT_NE(find("partiesAddRep"), nullptr);
    snapshot(QStringLiteral("parties-add-menu-1366.png"));
    auto* backdrop = find("partiesBackdrop");
    ASSERT_NE(backdrop, nullptr);
    // Clicked at a point near the backdrop's corner, so that the click lands on it and not on a
    // menu item.
    QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(20, 20));
    settle();
    EXPECT_FALSE(m_page->addMenu().isOpen());
    EXPECT_EQ(find("partiesAddCustomer"), nullptr);
}

// Every point of an open menu's item belongs to the item, also where it
// stands over the add button's shadow room: a click low on "إضافة عميل"
// opens the customer form rather than closing the menu.
TEST_F(PartiesPageTest, AClickAnywhereOnAnAddItemRunsIt) {
    // The menu is laid out again at a wide and a phone-like size, since the overlap with the
    // button depends on where the items end up.
    for (const QSize size : {QSize(1366, 900), QSize(390, 844)}) {
        SCOPED_TRACE(size.width());
        openPage(size.width(), size.height());
        find<PageFab>("partiesAdd")->activate();
        // find() sees only visible widgets, so all three items must have appeared before the loop
        // below looks for them.
        m_clock.advance(100);
        settle();
        for (const char* name : {"partiesAddCustomer", "partiesAddSupplier", "partiesAddRep"}) {
            QWidget* item = find(name);
            ASSERT_NE(item, nullptr) << name;
            const int h = item->height();
            // The middle of the item, and three pixels above its bottom edge, where the button's
            // shadow room can reach over it.
            for (const int y : {h / 2, h - 3}) {
                // Walks across in steps of six pixels, leaving out half the item's height at each
                // end.
                for (int x = h / 2; x < item->width() - h / 2; x += 6) {
                    const QPoint at = item->mapTo(m_page, QPoint(x, y));
                    // childAt returns the deepest widget at the point, so a label inside the item
                    // counts as the item too. It returns null where there is no child, and
                    // isAncestorOf is then false, so that point fails.
                    QWidget* hit = m_page->childAt(at);
                    EXPECT_TRUE(hit == item || item->isAncestorOf(hit))
                        << name << " at " << x << "," << y << " reaches "
                        << (hit ? hit->objectName().toStdString() : "nothing");
                }
            }
        }
        QWidget* customer = find("partiesAddCustomer");
        // The same low band as above, this time with a real click: reaching the item is not
        // enough, it also has to run.
        QTest::mouseClick(customer, Qt::LeftButton, {},
                          QPoint(customer->height() / 2 + 2, customer->height() - 3));
        settleUntil([&] { return find("customerName") != nullptr; }, 3000);
        EXPECT_NE(find("customerName"), nullptr) << "the customer form opened";
        EXPECT_FALSE(m_page->addMenu().isOpen());
        // Closes the form so that the next size starts without a dialog. The key goes to the
        // focused widget, or to the window when nothing has the focus.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : m_window.get(), Qt::Key_Escape);
        settleUntil([&] { return find("customerName") == nullptr; }, 3000);
    }
}

TEST_F(PartiesPageTest, PicturesOfTheTabsAndADrawerAtEachWidth) {
    Iqd::groupThousands = true;
    struct Size {
        int width;
        int height;
    };
    // A new page is built for each size, so a pass is expected to begin on the customers' tab
    // again although the one before ended on the representatives.
    for (const Size size : {Size{1366, 900}, Size{900, 900}, Size{390, 844}}) {
        SCOPED_TRACE(size.width);
        openPage(size.width, size.height);
        const QString w = QString::number(size.width);
        snapshot(QStringLiteral("parties-customers-%1.png").arg(w));
        m_page->holder().tapRow(QStringLiteral("c1"));
        // Waits for an invoice and not just for the drawer, so that the picture is not taken while
        // the list is still empty.
        settleUntil([&] { return find("drawerInvoice") != nullptr; });
        settle();
        EXPECT_NE(find("partiesDrawer"), nullptr);
        snapshot(QStringLiteral("parties-customer-drawer-%1.png").arg(w));
        m_page->holder().switchTab(PartiesTab::supplier);
        m_page->holder().tapRow(QStringLiteral("s1"));
        // Waits for a button of the supplier's drawer, so the picture cannot show the customer's
        // drawer from the step before.
        settleUntil([&] { return find("drawerBuy") != nullptr; });
        settle();
        snapshot(QStringLiteral("parties-supplier-drawer-%1.png").arg(w));
        m_page->holder().switchTab(PartiesTab::rep);
        settle();
        EXPECT_NE(find("partiesReps"), nullptr);
        snapshot(QStringLiteral("parties-reps-%1.png").arg(w));
    }
}

}  // namespace
}  // namespace velora::testing
