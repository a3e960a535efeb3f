// The receipts page and the return sheet on screen, by keyboard alone: a
// sale found by its number typed as a scanner types it, its slip, a return
// of one line and the slip's figures after it, a reprint, a return refused
// on a sealed day with that reason; pictures at desktop and phone widths.

#include "features/navigation/presentation/screen_registry.h"
#include "features/printing/application/printing.h"
#include "features/printing/presentation/print_button.h"
#include "features/receipts/application/receipt_ledger_filters.h"
#include "features/receipts/presentation/receipts_page.h"
#include "features/receipts/presentation/return_sheet.h"
#include "kit/catalogue/unit_switch.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_mobile_view.h"
#include "kit/page/page_table.h"
#include "kit/text/text_block.h"
#include "receipts_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace velora::testing {
namespace {

using returns_test::line;
using returns_test::SeededSale;

// Drives the real page and sheet in a window over a seeded database. SetUp makes two sales,
// showPage mounts the page, and the other helpers move focus and press keys as a user would. Data
// changes arrive asynchronously, so a test waits with settleUntil for the state it needs before it
// asserts on it or presses the next key.
class ReceiptsScreensTest : public ReceiptsFixture {
protected:
    void SetUp() override {
        ReceiptsFixture::SetUp();
        // The print button the root hands the page.
        setReceiptPrintButtonFactory(
            [](ProviderContainer& c, const QString& label, const QString& id) -> QWidget* {
                // The print job runs when the button is pressed, after this factory has returned.
                // It therefore holds the container's address and its own copy of the id, not the
                // reference parameters.
                ProviderContainer* container = &c;
                return new PrintButton(
                    c, label,
                    [container, id]() -> QCoro::Task<PrintResult> {
                        return container->read(printingProvider).receipt(id);
                    },
                    true);
            });
        seedTill();
        sql(
            {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('cashier:reprint', 'ph', 'cashier', 'reprint_receipt', 1, 'x')",
             "INSERT INTO customers (id, pharmacy_id, name, created_at, updated_at) VALUES "
             "('c1', 'ph', 'سعاد', 'x', 'x')"});
        // The page is built later by showPage; waiting here means that the reprint right is
        // already in force when it is.
        settleUntil([&] { return m_container->read(canProvider(Permission::reprintReceipt)); });
        // An earlier cash sale, and the one returned: 3 lines, on account in part.
        SeededSale older;
        // Two pieces at 1,000, sold at 07:30. The early hour puts this sale below the others in
        // the table, which the test of the fully returned sale relies on when it counts its Down
        // presses.
        older.id = "sale-0";
        older.docNo = "INV-T1-000007";
        older.subtotal = 2000;
        older.occurredAt = "2026-03-10T07:30:00.000Z";
        seedSale(older, {line("o1", 2)});
        // Keeps the default id, which is sale-1. Its 2 + 3 + 1 pieces at 1,000 make 6,000, of
        // which 2,000 is paid, so 4,000 stays owed by customer c1.
        SeededSale s;
        s.docNo = "INV-T1-000042";
        s.subtotal = 6000;
        s.paid = 2000;
        s.customerId = "c1";
        s.paymentMethod = "mixed";
        seedSale(s, {line("i1", 2, 1000), line("i2", 3, 1000).product_("q"), line("i3", 1, 1000)});
        // The debt of that sale, 6,000 - 2,000 = 4,000, is written to the customer's ledger by
        // hand. It has to agree with the sale's own figures, because the refund is expected to
        // come off this debt before any cash is paid.
        sql(
            {"INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, "
             "doc_type, doc_id, occurred_at, business_date, created_at) VALUES ('pl', 'ph', "
             "'customer', 'c1', 4000, 'sale', 'sale-1', 'x', '2026-03-10', 'x')"});
    }

    // The factory is set through a free function and is not a member of the fixture, so it would
    // stay set for the next test. An empty one is put in its place once the base fixture is down.
    void TearDown() override {
        ReceiptsFixture::TearDown();
        setReceiptPrintButtonFactory({});
    }

    // The default of 2 rows stands for the two sales of SetUp; a test that seeds a third document
    // passes 3. The rows load asynchronously, so their count is also the sign that the page is
    // ready for keys.
    void showPage(int width = 1280, int height = 860, int rows = 2) {
        auto* w = window(width, height);
        auto* scope = new PosLayoutScope;
        scope->setChild(buildReceiptsPage(*m_container));
        w->setCentralWidget(scope);
        settleUntil([&] { return rowCount() == rows; });
        ASSERT_EQ(rowCount(), rows);
    }
    // A table that is missing or hidden counts as 0 rows, so a wait for a row count just goes on
    // while the page is still being built.
    int rowCount() {
        auto* table = part<PageTable>("receiptsTable");
        return table && table->isVisible() ? table->view()->model()->rowCount() : 0;
    }
    // Gives the first match below the window, hidden widgets included, and null when there is none
    // of that name and type. A test that waits for null is thus waiting until the widget is gone,
    // not merely out of sight.
    template <class W = QWidget>
    W* find(const char* name) {
        return m_window->findChild<W*>(QString::fromLatin1(name));
    }
    // Searches by type alone and so only inside the page body, which keeps widgets elsewhere in
    // the window from matching. The page must be on screen, since the body is used without a null
    // check.
    template <class W>
    W* find() {
        return m_window->findChild<PageBody*>()->findChild<W*>();
    }
    // Walks the focus with real Tab presses, so it also proves that the target can be reached by
    // keyboard. The focus widget is read again for each press because the last one moved it. The
    // limit of 60 ends the walk when the tab order goes round without meeting the target. A failed
    // assertion leaves this helper only, not the calling test.
    void tabTo(QWidget* target) {
        ASSERT_TRUE(target);
        for (int i = 0; i < 60 && !target->hasFocus(); ++i)
            QTest::keyClick(
                QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                Qt::Key_Tab);
        ASSERT_TRUE(target->hasFocus()) << target->objectName().toStdString();
    }
    // A label that is not there gives an empty string, so this can be polled in a wait before the
    // slip exists.
    QString textOf(const char* name) {
        auto* t = find<TextBlock>(name);
        return t ? t->text() : QString();
    }
    // Types the sale's number into the search field and opens its slip.
    void findSaleByItsNumber() {
        auto* search = find<PageSearchField>("receiptsSearch");
        ASSERT_TRUE(search);
        search->edit()->setFocus();
        typeInto(search->edit(), "INV-T1-000042");
        // The search holds back for this time after typing. Moving the fixture's clock on by the
        // same constant lets it run without a real delay; of the two seeded numbers only 000042
        // matches, so the rows go from 2 to 1.
        m_clock.advance(kReceiptSearchWaitMs);
        settleUntil([&] { return rowCount() == 1; });
        ASSERT_EQ(rowCount(), 1);
        auto* table = find<PageTable>("receiptsTable");
        tabTo(table->view());
        // Down makes the single row current and Return opens it; focus alone selects nothing here.
        QTest::keyClick(table->view(), Qt::Key_Down);
        QTest::keyClick(table->view(), Qt::Key_Return);
        // Both conditions are needed: the selection changes first, and the return button is there
        // only once the slip for it has been built.
        settleUntil([&] {
            return m_container->read(selectedReceiptProvider).state() == QString("sale-1") &&
                   find("receiptReturn") != nullptr;
        });
        ASSERT_TRUE(find("receiptReturn"));
    }
    // Opens the sheet from the slip and chooses one piece of the first line.
    void startReturnOfOnePiece(const QString& reason = "العلبة سليمة") {
        tabTo(find("receiptReturn"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settleUntil([&] { return find("returnLinePlus") != nullptr; });
        auto* plus = find<PosModalButton>("returnLinePlus");
        ASSERT_TRUE(plus);
        tabTo(plus);
        // One press raises the quantity from 0 to 1 in the line's current level, here a single
        // piece worth 1,000.
        QTest::keyClick(plus, Qt::Key_Space);
        auto* reasonArea = find<ModalTextArea>("returnReason");
        ASSERT_TRUE(reasonArea);
        tabTo(reasonArea->edit());
        typeInto(reasonArea->edit(), reason);
        // The form takes in the quantity and the reason asynchronously. Callers press confirm
        // straight after this helper, so it must not return while the button is still disabled.
        settleUntil([&] { return find<PosModalButton>("returnConfirm")->isEnabledButton(); });
    }
};

TEST_F(ReceiptsScreensTest, AReturnFromTheSlipChangesItsFiguresAndTheSlipReprints) {
    showPage();
    snapshot("receipts-desktop.png");
    findSaleByItsNumber();
    // 6,000 sold less 2,000 paid.
    EXPECT_EQ(textOf("receiptSlipRest"), "4,000");
    startReturnOfOnePiece();
    auto* confirm = find<PosModalButton>("returnConfirm");
    EXPECT_EQ(confirm->label(), "تأكيد الإرجاع · 1,000");
    // The note on how the refund is split appears later than the confirm label, and the picture
    // should include it.
    settleUntil([&] { return find("returnSplitNote") != nullptr; });
    snapshot("return-sheet-form-desktop.png");
    tabTo(confirm);
    QTest::keyClick(confirm, Qt::Key_Space);
    settleUntil([&] { return find("returnDone") != nullptr; });
    ASSERT_TRUE(find("returnDone"));
    snapshot("return-sheet-posted-desktop.png");
    // An entry is the return's id, a colon and the cash paid out. The 1,000 returned is less than
    // the 4,000 owed, so all of it reduces the debt and the entry ends in 0.
    ASSERT_EQ(m_afterwards.size(), 1);
    EXPECT_TRUE(m_afterwards.first().endsWith(":0")) << "the refund came off the debt: no cash";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settleUntil([&] { return find("returnDone") == nullptr; });

    // The slip reads the sale's figures again: returned, and less owed.
    settleUntil([&] { return textOf("receiptSlipReturned") == "أُرجع منها 1,000"; });
    EXPECT_EQ(textOf("receiptSlipReturned"), "أُرجع منها 1,000");
    // 4,000 owed less the 1,000 returned.
    EXPECT_EQ(textOf("receiptSlipRest"), "3,000");
    snapshot("receipts-after-return-desktop.png");

    auto* print = find<PrintButton>("receiptPrint");
    ASSERT_TRUE(print);
    bool printed = false;
    // Connected before the key press, so a job that ends at once is still noticed. The check is
    // that the job finishes; the result it carries is not examined.
    QObject::connect(print, &PrintButton::finished, print,
                     [&](const PrintResult&) { printed = true; });
    tabTo(print);
    QTest::keyClick(print, Qt::Key_Space);
    settleUntil([&] { return printed; });
    EXPECT_TRUE(printed);
}

TEST_F(ReceiptsScreensTest, APurchaseSlipsReturnToSupplierOpensTheSupplierReturnDialog) {
    // The cashier needs the right to receive stock before the slip offers a return to the
    // supplier. The wait below makes sure the right is known before the page is built.
    sql(
        {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
         "updated_at) VALUES ('cashier:receive', 'ph', 'cashier', 'receive_stock', 1, 'x')"});
    settleUntil([&] { return m_container->read(canProvider(Permission::receiveStock)); });
    SeededSale purchase;
    purchase.id = "pur-1";
    purchase.docType = "purchase";
    purchase.docNo = "PUR-T1-000003";
    purchase.subtotal = 5000;
    purchase.occurredAt = "2026-03-10T08:00:00.000Z";
    seedSale(purchase, {line("p1", 5)});
    showPage(1280, 860, 3);
    // Selects the purchase through the provider instead of the table, since the subject here is
    // the slip's button and the dialog it opens.
    m_container->read(selectedReceiptProvider).select(QStringLiteral("pur-1"));
    settleUntil([&] { return find("receiptSupplierReturn") != nullptr; });
    tabTo(find("receiptSupplierReturn"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settleUntil([&] { return find("purchaseReturnModal") != nullptr; });
    snapshot(QStringLiteral("receipts-purchase-return-dialog.png"));
    // The dialog starts with an empty search even though it was opened from a given purchase; the
    // user still has to find the document there.
    EXPECT_TRUE(find<QWidget>("returnSearch")->findChild<QLineEdit*>()->text().isEmpty())
        << "the slip's purchase is not preselected";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settleUntil([&] { return find("purchaseReturnModal") == nullptr; });
}

TEST_F(ReceiptsScreensTest, AReturnOnASealedDayShowsThatReason) {
    showPage();
    findSaleByItsNumber();
    // The day is closed only after the slip is open, as happens when another till closes it
    // meanwhile. The sheet can still be opened and filled in; the refusal comes on confirm.
    sql(
        {"INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
         "created_at) VALUES ('dc', 'ph', '2026-03-10', 'x', 'u1', 'x')"});
    // Without this wait, confirm could be pressed while the gate still holds the open day, and the
    // return would be posted.
    settleUntil([&] { return gateIs<DayClosed>(); });
    startReturnOfOnePiece();
    auto* confirm = find<PosModalButton>("returnConfirm");
    tabTo(confirm);
    QTest::keyClick(confirm, Qt::Key_Space);
    settleUntil([&] { return find("returnStateNote") != nullptr; });
    auto* note = find<ModalNote>("returnStateNote");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->findChild<TextBlock*>()->text().contains("تم إغلاق يوم العمل"));
    snapshot("return-sheet-day-closed-desktop.png");
    // The note alone would not prove the refusal; the count shows that no return document was
    // written.
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE doc_type = 'sale_return'"), 0);
    // Escape leaves the sheet, nothing posted.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settleUntil([&] { return find("returnForm") == nullptr; });
    EXPECT_FALSE(find("returnForm"));
}

TEST_F(ReceiptsScreensTest, AFullyReturnedSaleOffersNoReturnAndItsSheetSaysSo) {
    // Returns both pieces of the older sale. The document points to the sale by parentId and its
    // line to the sold line o1, so 2 of 2 pieces are back and nothing is left to return.
    SeededSale back;
    back.id = "ret-0";
    back.docNo = "RET-T1-000009";
    back.docType = "sale_return";
    back.parentId = "sale-0";
    back.subtotal = 2000;
    back.occurredAt = "2026-03-10T08:00:00.000Z";
    seedSale(back, {line("r1", 2).parent_("o1")});
    // Both widths share one container and database; showPage sets up the window afresh on each
    // pass, but the selection would carry over, which is why it is cleared at the end of the loop.
    for (const int width : {1280, 420}) {
        showPage(width, 860, 3);
        auto* table = find<PageTable>("receiptsTable");
        tabTo(table->view());
        // The sale returned in full is the last of the three rows.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(table->view(), Qt::Key_Down);
        QTest::keyClick(table->view(), Qt::Key_Return);
        settleUntil([&] {
            return m_container->read(selectedReceiptProvider).state() == QString("sale-0") &&
                   textOf("receiptSlipReturned") == "أُرجعت هذه الفاتورة بالكامل";
        });
        EXPECT_EQ(textOf("receiptSlipReturned"), "أُرجعت هذه الفاتورة بالكامل");
        // The button may be absent or merely hidden, depending on the layout; both count as not
        // offered.
        auto* offered = find("receiptReturn");
        EXPECT_FALSE(offered && offered->isVisible());
        const QString form = width > 900 ? "desktop" : "phone";
        snapshot("receipts-fully-returned-" + form + ".png");

        // Opened anyway (from another screen's stale row), the sheet has nothing to take.
        std::optional<ReceiptRow> row =
            m_container->read(receiptByIdProvider("sale-0")).valueOr({});
        // The provider was read once without waiting, so a row that is still loading arrives here
        // as empty and stops the test before it is dereferenced.
        ASSERT_TRUE(row);
        showReturnSheet(m_window->centralWidget(), *m_container, *row);
        settleUntil([&] { return find("returnNothingLeft") != nullptr; });
        EXPECT_TRUE(find("returnNothingLeft"));
        EXPECT_FALSE(find("returnConfirm"));
        snapshot("return-sheet-nothing-left-" + form + ".png");
        // With nothing to take, the sheet may leave no widget with the focus; the key then goes to
        // the window.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                        Qt::Key_Escape);
        settleUntil([&] { return find("returnForm") == nullptr; });
        m_container->read(selectedReceiptProvider).clear();
    }
}

// A box of 20 tablets sold for 10,101 and rounded down by 101: the sheet
// shows the box it was sold as and confirms the 10,000 it posts.
TEST_F(ReceiptsScreensTest, ARoundedSaleReturnsWhatItPosts) {
    // 20 tablets to the box and 10 to the strip, so a line of this product can be returned by the
    // box, the strip or the tablet.
    sql(
        {"INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, "
         "units_per_strip, created_at, updated_at) VALUES ('amx', 'ph', 'Amoxil', 'tablet', 20, "
         "10, 'x', 'x')"});
    SeededSale rounded;
    rounded.id = "sale-9";
    rounded.docNo = "INV-T1-000050";
    rounded.subtotal = 10101;
    // 10,101 - 101 = 10,000, the amount the customer really paid and the one a full return has to
    // give back.
    rounded.rounding = -101;
    rounded.occurredAt = "2026-03-10T08:30:00.000Z";
    // 20 tablets at 505 would make 10,100, one short of the real gross, so the gross is given
    // apart from the unit price. A unit of 20 marks the line as sold by the box.
    seedSale(rounded, {line("i9", 20, 505).gross_(10101).unit_(20).product_("amx")});
    sql({"UPDATE invoice_items SET unit_name_snapshot = 'علبة' WHERE id = 'i9'"});
    // At phone width first: the desktop run posts the return.
    for (const int width : {390, 1366}) {
        showPage(width, width > 900 ? 768 : 844, 3);
        // As another screen would: it watches the row and opens the sheet on it.
        auto row = std::make_shared<std::optional<ReceiptRow>>();
        // The listener is tied to the window and can fire after this pass of the loop, so it
        // shares ownership of the row instead of referring to a local. Loading and empty values
        // are skipped, and firing at once covers a row that is already loaded.
        m_container->listen(receiptByIdProvider("sale-9"), m_window.get(),
                            [row](const AsyncValue<std::optional<ReceiptRow>>& value) {
                                if (const auto* held = value.valueOrNull(); held && *held)
                                    *row = *held;
                            },
                            {.fireImmediately = true});
        settleUntil([&] { return row->has_value(); });
        ASSERT_TRUE(*row);
        showReturnSheet(m_window->centralWidget(), *m_container, **row);
        settleUntil([&] { return find("returnLineLevel") != nullptr; });
        auto* level = find<UnitSwitch>("returnLineLevel");
        ASSERT_TRUE(level);
        // The level decides what one press of plus means: at box level it takes back all 20
        // tablets, hence the full 10,000 below.
        EXPECT_EQ(level->level(), PackLevel::box) << "sold as a box";

        const QString form = width > 900 ? "desktop" : "phone";
        auto* plus = find<PosModalButton>("returnLinePlus");
        tabTo(plus);
        QTest::keyClick(plus, Qt::Key_Space);
        auto* reasonArea = find<ModalTextArea>("returnReason");
        tabTo(reasonArea->edit());
        typeInto(reasonArea->edit(), "العلبة سليمة");
        auto* confirm = find<PosModalButton>("returnConfirm");
        settleUntil([&] { return confirm->isEnabledButton(); });
        EXPECT_EQ(confirm->label(), "تأكيد الإرجاع · 10,000");
        // The refund's figure is its own left-to-right run, its "د.ع" after it
        // in the row's right-to-left order.
        // The totals are rebuilt as the lines change: the row in sight is
        // the newest one.
        ModalKeyValue* refund = nullptr;
        for (auto* candidate :
             m_window->findChildren<ModalKeyValue*>(QStringLiteral("returnRefund")))
            if (candidate->isVisible())
                refund = candidate;
        ASSERT_TRUE(refund);
        EXPECT_EQ(refund->valueText()->text(), "\u206610,000\u2069 د.ع");
        EXPECT_FALSE(refund->valueText()->isLtr());
        snapshot("return-sheet-rounded-sale-" + form + ".png");
        if (width > 900) {
            tabTo(confirm);
            QTest::keyClick(confirm, Qt::Key_Space);
            settleUntil([&] { return find("returnDone") != nullptr; });
            // The posted total is checked against the figure on the confirm button: 10,000, not
            // the gross of 10,101.
            EXPECT_EQ(count("SELECT total_iqd FROM invoices WHERE parent_invoice_id = 'sale-9'"),
                      10000);
            // Cash leaving the drawer is stored as a negative amount, so the sign is turned before
            // comparing. The sale has no customer debt to reduce, and the whole refund is paid in
            // cash.
            EXPECT_EQ(count("SELECT -amount_iqd FROM cash_ledger WHERE doc_id IN (SELECT id FROM "
                            "invoices WHERE parent_invoice_id = 'sale-9')"),
                      10000)
                << "the drawer pays out what the sheet said";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            settleUntil([&] { return find("returnDone") == nullptr; });
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            settleUntil([&] { return find("returnForm") == nullptr; });
        }
        // The action lives in the container and outlasts the sheet. Resetting it lets the next
        // width begin from the idle state.
        action().reset();
    }
}

// The level of a line is changed by keyboard alone inside the sheet: Enter
// opens the switch's menu on the sold level, Down and Enter pick the strip,
// Escape closes the menu again, and the focus stays on the line's switch.
TEST_F(ReceiptsScreensTest, TheSheetsLevelIsPickedByKeyboard) {
    sql(
        {"INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, "
         "units_per_strip, created_at, updated_at) VALUES ('amx', 'ph', 'Amoxil', 'tablet', 20, "
         "10, 'x', 'x')"});
    SeededSale boxed;
    boxed.id = "sale-8";
    boxed.docNo = "INV-T1-000048";
    boxed.subtotal = 10000;
    boxed.occurredAt = "2026-03-10T08:30:00.000Z";
    // 20 tablets at 500 make exactly 10,000, so rounding plays no part; the unit of 20 makes the
    // sheet open at box level.
    seedSale(boxed, {line("i8", 20, 500).gross_(10000).unit_(20).product_("amx")});
    showPage(1366, 768, 3);
    auto row = std::make_shared<std::optional<ReceiptRow>>();
    m_container->listen(receiptByIdProvider("sale-8"), m_window.get(),
                        [row](const AsyncValue<std::optional<ReceiptRow>>& value) {
                            if (const auto* held = value.valueOrNull(); held && *held)
                                *row = *held;
                        },
                        {.fireImmediately = true});
    settleUntil([&] { return row->has_value(); });
    ASSERT_TRUE(*row);
    showReturnSheet(m_window->centralWidget(), *m_container, **row);
    settleUntil([&] { return find("returnLineLevel") != nullptr; });
    auto* level = find<UnitSwitch>("returnLineLevel");
    ASSERT_TRUE(level);
    ASSERT_EQ(level->level(), PackLevel::box);
    tabTo(level);
    QTest::keyClick(level, Qt::Key_Return);
    settle();
    ASSERT_TRUE(level->isMenuOpen());
    // Later keys are sent to whichever widget has the focus, so the menu must hold it or Down and
    // Enter would go elsewhere.
    EXPECT_TRUE(level->menu()->hasFocus()) << "the open menu has the keys";
    // It stands over the sheet, not under the dialog's layer.
    QWidget* atMenu = m_window->childAt(
        m_window->mapFromGlobal(level->menu()->mapToGlobal(level->menu()->rect().center())));
    // The topmost widget at the menu's centre may be the menu itself or a child of it, such as an
    // entry; anything else there means that the menu is covered.
    EXPECT_TRUE(atMenu == level->menu() || level->menu()->isAncestorOf(atMenu))
        << "the menu is covered by " << (atMenu ? atMenu->objectName().toStdString() : "nothing");
    snapshot("return-sheet-level-menu.png");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The line's switch is built again for its new level.
    const auto shownSwitch = [&]() -> UnitSwitch* {
        for (auto* s : m_window->findChildren<UnitSwitch*>("returnLineLevel"))
            if (s->isVisible())
                return s;
        return nullptr;
    };
    settleUntil([&] { return shownSwitch() && shownSwitch()->level() == PackLevel::strip; });
    // The earlier pointer belongs to the replaced switch and must not be used from here on.
    level = shownSwitch();
    ASSERT_TRUE(level);
    EXPECT_EQ(level->level(), PackLevel::strip);
    EXPECT_FALSE(level->isMenuOpen());
    EXPECT_TRUE(find("returnForm")) << "Enter picked the level and left the sheet open";
    ASSERT_TRUE(QApplication::focusWidget());
    // Compared by name, because the focus has to pass to a new object when the line is rebuilt.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "returnLineLevel");
    // Escape closes the menu only; the level stays.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    ASSERT_TRUE(level->isMenuOpen());
    // Moves the highlight off the strip first, so that Escape has a pending choice to drop;
    // otherwise an unchanged level would prove nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(level->isMenuOpen());
    EXPECT_EQ(level->level(), PackLevel::strip);
    EXPECT_TRUE(find("returnForm")) << "Escape closed the menu, not the sheet";
    EXPECT_TRUE(level->hasFocus());
}

TEST_F(ReceiptsScreensTest, OnATabletTheSlipFollowsTheTableAndATapScrollsToIt) {
    showPage(1024, 700);
    auto* table = find<PageTable>("receiptsTable");
    tabTo(table->view());
    QTest::keyClick(table->view(), Qt::Key_Down);
    QTest::keyClick(table->view(), Qt::Key_Return);
    // At this width the slip lies below the table, so a scroll bar that has left 0 shows that
    // opening a row brought the slip into view.
    settleUntil([&] { return find<QScrollArea>()->verticalScrollBar()->value() > 0; });
    EXPECT_GT(find<QScrollArea>()->verticalScrollBar()->value(), 0);
    // The slip spans the page; its rows keep label and figure within 420 px
    // (and the margins), at the slip's start edge.
    QWidget* rows = nullptr;
    for (QWidget* w : m_window->findChildren<QWidget*>(QStringLiteral("receiptSlipRows"))) {
        if (w->isVisible())
            rows = w;
    }
    ASSERT_TRUE(rows);
    // The rows may sit several containers deep, so the walk goes up by name until it meets the
    // slip itself.
    QWidget* slip = rows->parentWidget();
    while (slip && slip->objectName() != QStringLiteral("receiptSlip"))
        slip = slip->parentWidget();
    ASSERT_TRUE(slip);
    EXPECT_GT(slip->width(), 700);
    EXPECT_LE(rows->width(), 420 + 32);
    // The layout runs right to left, so the start edge is the right one. The right end of the
    // rows, in the slip's coordinates, may fall at most 2 px short of it: in a slip 900 px wide it
    // must lie at 898 or beyond.
    EXPECT_GE(rows->mapTo(slip, QPoint(rows->width(), 0)).x(), slip->width() - 2);
    snapshot("receipts-tablet.png");
}

TEST_F(ReceiptsScreensTest, OnAPhoneASelectionOpensTheDetailAndBackClearsIt) {
    showPage(420, 860);
    snapshot("receipts-phone.png");
    auto* table = find<PageTable>("receiptsTable");
    tabTo(table->view());
    QTest::keyClick(table->view(), Qt::Key_Down);
    QTest::keyClick(table->view(), Qt::Key_Return);
    // On a phone the slip is not beside the table; the selection opens it as a separate view that
    // slides in.
    settleUntil([&] { return find("receiptsDetail") != nullptr; });
    auto* detail = find<PageMobileView>("receiptsDetail");
    ASSERT_TRUE(detail);
    detail->settle();  // its slide is not one of the kit's tracked animations
    EXPECT_EQ(detail->slideOffset(), 0);
    snapshot("receipts-detail-phone.png");
    tabTo(find("receiptReturn"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settleUntil([&] { return find("returnLinePlus") != nullptr; });
    snapshot("return-sheet-form-phone.png");
    // Escape closes only the sheet. The detail view stays open beneath it, and is left by its own
    // back step next.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settleUntil([&] { return find("returnForm") == nullptr; });
    detail->back();
    // Going back must also empty the shared selection; if it stayed set, the detail would still
    // count as open.
    settleUntil([&] { return !m_container->read(selectedReceiptProvider).state(); });
    EXPECT_FALSE(m_container->read(selectedReceiptProvider).state());
}

}  // namespace
}  // namespace velora::testing
