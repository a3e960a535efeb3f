// A posted purchase corrected from its slip on the receipts page, by keyboard
// alone: the slip opens the correction, the saved change is told, its history
// stands under the slip, and the batch and both suppliers' balances follow.
// With the posting gate closed the button says why instead.

#include "data/purchasing/purchasing_providers.h"
#include "features/documents/application/void_parts.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/purchasing/presentation/purchase_edit_dialog.h"
#include "features/receipts/application/receipt_ledger_filters.h"
#include "features/receipts/presentation/receipts_page.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/nav/page_search_field.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/page/page_table.h"
#include "kit/text/text_block.h"
#include "receipts_fixture.h"
#include "support/rows.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace velora::testing {
namespace {

// Drives the real page and dialog over the till of ReceiptsFixture. A test seeds first and opens
// the slip second, since openSlip looks the seeded purchase up by its number.
class PurchaseEditSlipTest : public ReceiptsFixture {
protected:
    void SetUp() override {
        ReceiptsFixture::SetUp();
        // The root hands the receipts page the purchasing area's dialog.
        setPurchaseEditOpener([](QWidget* context, ProviderContainer& c, const PostingContext& p,
                                 const QString& id, std::function<void(bool)> done) {
            showPurchaseEdit(context, c, p, id, std::move(done));
        });
    }
    // The opener is set through a free function and not through the test's container, so it would
    // outlast the fixture. An empty one is put back once the base has torn down its window.
    void TearDown() override {
        ReceiptsFixture::TearDown();
        setPurchaseEditOpener({});
    }

    // Purchase pur-1 "PUR-T1-000009" of sa (owing 3,000 on it), invoice
    // "INV-7", with batch b1 of Amox; sb is a second supplier.
    void seedPurchase(bool openShift = true) {
        // The till comes first: seedTill waits for the gate and for the right to sell, and the
        // statements below then raise its user u1 to manager and hang the purchase on its shift
        // s1.
        seedTill(openShift);
        // A manager: a cashier's ceiling leaves out receiving stock.
        sql(
            {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('manager:receive', 'ph', 'manager', 'receive_stock', 1, 'x')",
             "UPDATE profiles SET role = 'manager' WHERE id = 'u1'",
             insertRow("suppliers", {{"id", "sa"}, {"name", "مذخر الأمل"}, {"is_active", "1"}}),
             insertRow("suppliers", {{"id", "sb"}, {"name", "مذخر النور"}, {"is_active", "1"}}),
             insertRow("batches", {{"id", "b1"},
                                   {"product_id", "p"},
                                   {"batch_number", "L-1"},
                                   {"expiry_date", "2027-06-01"},
                                   {"supplier_id", "sa"},
                                   {"received_at", "2026-03-10T07:00:00.000Z"}}),
             insertRow("invoices", {{"id", "pur-1"},
                                    {"pharmacy_id", "ph"},
                                    {"doc_type", "purchase"},
                                    {"doc_no", "PUR-T1-000009"},
                                    {"status", "posted"},
                                    {"supplier_id", "sa"},
                                    {"supplier_doc_no", "INV-7"},
                                    {"supplier_doc_part", "1"},
                                    {"shift_id", "s1"},
                                    {"terminal_id", "t1"},
                                    {"total_iqd", "3000"},
                                    {"business_date", "2026-03-10"},
                                    {"occurred_at", "2026-03-10T07:00:00.000Z"}}),
             insertRow("invoice_items", {{"id", "pur-1-1"},
                                         {"invoice_id", "pur-1"},
                                         {"line_no", "1"},
                                         {"product_id", "p"},
                                         {"batch_id", "b1"},
                                         {"product_name_snapshot", "Amox 500"},
                                         {"qty_base_units", "10"},
                                         {"unit_cost_iqd", "300"},
                                         {"line_total_iqd", "3000"}}),
             insertRow("party_ledger", {{"id", "pl-1"},
                                        {"party_kind", "supplier"},
                                        {"party_id", "sa"},
                                        {"amount_iqd", "3000"},
                                        {"doc_type", "purchase"},
                                        {"doc_id", "pur-1"}})});
        keep(suppliersProvider);
        // The new role and its permission reach the providers some time after the insert. Opening
        // the slip before the right to receive stock has arrived could draw it without the
        // purchase buttons.
        settleUntil([&] { return m_container->read(canProvider(Permission::receiveStock)); });
    }

    // Takes the first widget of that name that is not hidden inside the window, and gives null if
    // there is none. The waits below rely on the null to tell whether a part of the screen has
    // appeared yet.
    template <class W = QWidget>
    W* find(const char* name) {
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(m_window.get()))
                return w;
        return nullptr;
    }
    // Reaches the target by Tab alone, which proves that the keyboard can get there. The 80
    // presses are a bound, so a widget outside the tab order ends in a failure and not in an
    // endless loop. A failed ASSERT leaves this helper only; the calling test goes on.
    void tabTo(QWidget* target) {
        ASSERT_TRUE(target);
        // The key goes to whichever widget has the focus at that moment, as it moves with each
        // press. The window takes it while nothing is focused.
        for (int i = 0; i < 80 && !target->hasFocus(); ++i)
            QTest::keyClick(
                QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                Qt::Key_Tab);
        ASSERT_TRUE(target->hasFocus()) << target->objectName().toStdString();
    }
    // Selecting the whole text and deleting it clears the old value first; typing straight away
    // would add to what the field already holds.
    void retype(QLineEdit* edit, const QString& text) {
        tabTo(edit);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeInto(edit, text);
        settle();
    }
    // The receipts page, with the purchase's slip opened from its number.
    void openSlip() {
        auto* w = window(1366, 768);
        auto* scope = new PosLayoutScope;
        scope->setChild(buildReceiptsPage(*m_container));
        w->setCentralWidget(scope);
        settle();
        auto* search = find<PageSearchField>("receiptsSearch");
        ASSERT_TRUE(search);
        search->edit()->setFocus();
        typeInto(search->edit(), QStringLiteral("PUR-T1-000009"));
        // The search waits for the typing to settle on the test's clock, which does not run by
        // itself. It has to be moved on by the full wait before the query can start.
        m_clock.advance(kReceiptSearchWaitMs);
        auto* table = find<PageTable>("receiptsTable");
        // One row means that the list has been read and holds the purchase, so the arrow key below
        // has a row to land on.
        settleUntil([&] { return table && table->view()->model()->rowCount() == 1; });
        tabTo(table->view());
        QTest::keyClick(table->view(), Qt::Key_Down);
        QTest::keyClick(table->view(), Qt::Key_Return);
        // The edit button stands on the slip, so its appearance shows that the slip is drawn and
        // that the right to receive stock has been taken into account.
        settleUntil([&] { return find("receiptEditPurchase") != nullptr; });
        ASSERT_TRUE(find("receiptEditPurchase"));
    }
    QString notice() {
        FloatingMessage* m = FloatingMessenger::of(m_window.get())->current();
        return m ? m->options().text : QString();
    }
    // A balance is the sum of the party's signed ledger rows, so corrections add rows and need not
    // change old ones. SUM over no rows is NULL, and COALESCE turns it into 0 for a supplier
    // without entries, such as sb before the correction.
    std::int64_t balanceOf(const char* supplier) {
        return count("SELECT COALESCE(SUM(amount_iqd), 0) FROM party_ledger WHERE party_id = ?",
                     {QString::fromLatin1(supplier)});
    }
};

// Changes three things in one save, the batch number, the expiry and the supplier, then checks the
// message, the database and the history in that order.
TEST_F(PurchaseEditSlipTest, CorrectsAPurchaseFromItsSlipAndShowsItsHistory) {
    seedPurchase();
    openSlip();
    tabTo(find("receiptEditPurchase"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The dialog has more to read after it is opened, so the test waits for a field of the batch
    // and not just for the window.
    settleUntil([&] { return find("purchaseEditLotNumber") != nullptr; });
    settle();

    auto* number = find<ModalTextField>("purchaseEditLotNumber");
    auto* expiry = find<ModalTextField>("purchaseEditLotExpiry");
    ASSERT_TRUE(number && expiry);
    retype(number->edit(), QStringLiteral("L-2"));
    // The field takes a month and a year; the database check below expects the first day of that
    // month, 2028-11-01.
    retype(expiry->edit(), QStringLiteral("11/2028"));
    auto* supplier = find<PageSelect>("purchaseEditSupplier");
    ASSERT_TRUE(supplier);
    tabTo(supplier);
    QTest::keyClick(supplier, Qt::Key_Space);
    // The menu's entries exist once it is open, so they are looked for after this wait. They are
    // searched from the window because the menu need not be a child of the select.
    settleUntil([&] { return supplier->openMenu() != nullptr; });
    settle();
    QWidget* other = nullptr;
    // The entries share one object name, so the supplier is picked by the accessible name, which
    // is also what a screen reader would say.
    for (auto* entry : m_window->findChildren<QWidget*>(QStringLiteral("pageSelectMenuEntry")))
        if (entry->accessibleName() == QStringLiteral("مذخر النور"))
            other = entry;
    ASSERT_NE(other, nullptr);
    tabTo(other);
    QTest::keyClick(other, Qt::Key_Space);
    // This note about the former supplier shows that the dialog has taken the new choice. Saving
    // before it appears could post the old supplier.
    settleUntil([&] { return find("purchaseEditSupplierWas") != nullptr; });
    snapshot(QStringLiteral("purchase-edit-from-slip.png"));
    auto* save = find<PosModalButton>("purchaseEditSave");
    ASSERT_TRUE(save && save->isEnabledButton());
    tabTo(save);
    QTest::keyClick(save, Qt::Key_Space);

    // The options are copied out because the message itself may be gone by the time they are
    // checked. Whatever message was seen last is kept, so if the save is refused with another
    // text, the comparison below prints that text.
    std::optional<FloatingMessageOptions> told;
    settleUntil([&] {
        if (FloatingMessage* m = FloatingMessenger::of(m_window.get())->current())
            told = m->options();
        return told && told->text == QStringLiteral("تم حفظ التعديلات على القائمة");
    });
    // The lambda runs only if the assertion fails. It gathers the texts of the dialog's error
    // note, so the failure tells why nothing was saved.
    ASSERT_TRUE(told) << [&] {
        std::string out;
        if (QWidget* note = find("purchaseEditError"))
            for (TextBlock* t : note->findChildren<TextBlock*>())
                out += t->text().toStdString();
        return out;
    }();
    EXPECT_EQ(told->text, QStringLiteral("تم حفظ التعديلات على القائمة"));
    EXPECT_EQ(told->durationMs, 4000);
    EXPECT_EQ(told->width, 380);
    // The row is looked up by its old id b1, so the count is 1 only if the same batch was
    // corrected in place with all three values.
    EXPECT_EQ(count("SELECT COUNT(*) FROM batches WHERE id = 'b1' AND batch_number = 'L-2' AND "
                    "expiry_date = '2028-11-01' AND supplier_id = 'sb'"),
              1);
    // The 3,000 owed moves as a whole: sa goes from 3,000 to 0 and sb from 0 to 3,000. Checking
    // both sides catches a debt that is copied or lost.
    EXPECT_EQ(balanceOf("sa"), 0);
    EXPECT_EQ(balanceOf("sb"), 3000);

    // The history under the slip, newest first.
    DocumentEditLog* log = nullptr;
    // The log is found anew on each turn, since the slip may be rebuilt when the purchase changes.
    // Three rows are expected for the three values edited.
    settleUntil([&] {
        log = find<DocumentEditLog>("receiptEditLog");
        return log && log->view() && log->view()->rows.size() == 3;
    });
    ASSERT_TRUE(log && log->view());
    EXPECT_EQ(log->view()->rows.size(), 3);
    settle();
    snapshot(QStringLiteral("slip-edit-history.png"));
}

// The purchase is still posted and its slip still opens; what is lacking is an open shift, so
// seedTill waits for NoOpenShift. The button must remain reachable by Tab, as pressing it is how
// the user learns the reason.
TEST_F(PurchaseEditSlipTest, WithTheGateClosedTheButtonSaysWhy) {
    seedPurchase(false);
    openSlip();
    tabTo(find("receiptEditPurchase"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    // No dialog may open, not even an empty one: the refusal comes before it.
    EXPECT_EQ(find("purchaseEditModal"), nullptr);
    FloatingMessage* told = FloatingMessenger::of(m_window.get())->current();
    ASSERT_NE(told, nullptr);
    // The wording is left free here; what counts is that there is a text and that it is marked as
    // a warning.
    EXPECT_FALSE(told->options().text.isEmpty());
    EXPECT_TRUE(told->options().warning);
    EXPECT_EQ(told->options().width, 380);
}

}  // namespace
}  // namespace velora::testing
