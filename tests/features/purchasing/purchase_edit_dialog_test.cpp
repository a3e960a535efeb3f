// The purchase correction dialog on screen, driven by keyboard and found by
// object name: a correction saved in the person's name, a refusal kept as a
// note until the next change, a failure that is no refusal leaving the form
// usable, a purchase gone, and the looks at the sizes the till runs at.

#include "features/purchasing/presentation/purchase_edit_dialog.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/purchasing/purchasing_providers.h"
#include "features/purchasing/application/purchase_edit_view.h"
#include "kit/layout/display_scaler.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"
#include "purchasing_ground.h"
#include "support/rows.h"
#include "support/screen_fixture.h"
#include "support/wait.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace velora::testing {
namespace {

// Runs the dialog in a real window over a seeded database, sends it key events and compares what
// it shows with the rows it leaves behind. SetUp seeds first and then reads the posting context,
// which open hands to the dialog, so a test adds its own rows before open or, to stand for a
// change made meanwhile, after it. The dialog reports back through a callback that fills m_result,
// and the tests wait on that value to learn that it was saved or cancelled. Widgets are looked up
// by object name, so renaming one in the dialog breaks the tests that ask for it.
class PurchaseEditDialogTest : public ScreenFixture {
protected:
    PurchaseEditDialogTest() : ScreenFixture(QStringLiteral("purchasing")) {}

    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    void SetUp() override {
        ScreenFixture::SetUp();
        // Purchase p1 of s1, its invoice "INV-7" of 2026-03-05, owing 1,500:
        // b1 of Amox (L-1, 06/2027) and b2 of Panadol entered without a
        // number. s2 is another supplier, whose other paper is "INV-8".
        sql(purchasingGround({
            insertRow("suppliers", {{"id", "s2"}, {"name", "مذخر النور"}, {"is_active", "1"}}),
            insertRow("products", {{"id", "pa"}, {"name", "Amox 500"}}),
            insertRow("products", {{"id", "pb"}, {"name", "Panadol"}}),
        }));
        // Two batches with the ids p1b1 and p1b2, which the queries in the tests name directly.
        seedPurchase(QStringLiteral("p1"), 2);
        // The ledger row is the debt that a change of supplier must carry over: balanceOf gives
        // 1500 for s1 and 0 for s2 until a save moves it.
        sql({insertRow("invoices", {{"id", "z1"},
                                    {"doc_type", "purchase"},
                                    {"doc_no", "PUR-z1"},
                                    {"status", "posted"},
                                    {"supplier_id", "s2"},
                                    {"supplier_doc_no", "INV-8"},
                                    {"business_date", "2026-03-01"}}),
             insertRow("party_ledger", {{"id", "l1"},
                                        {"party_kind", "supplier"},
                                        {"party_id", "s1"},
                                        {"amount_iqd", "1500"},
                                        {"doc_type", "purchase"},
                                        {"doc_id", "p1"}})});
        // Both providers are kept before the wait, which reads them again and again until the gate
        // holds a PostingContext and the supplier list has a value.
        keep(postingGateProvider);
        keep(suppliersProvider);
        settleUntil([&] {
            return std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)) &&
                   m_container->read(suppliersProvider).valueOrNull();
        });
        // Checked once more because std::get throws on any other alternative; here a gate that
        // never opened ends the set-up with a plain failure instead.
        ASSERT_TRUE(std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)));
        m_context = std::get<PostingContext>(m_container->read(postingGateProvider));
    }

    // A purchase of s1 with `lots` batches: b1 (Amox, L-1) and b2 (Panadol,
    // no number), then further Amox batches N3, N4, …
    void seedPurchase(const QString& id, int lots) {
        // Every id below starts with the purchase's id, so p1 and q1 can stand in one database
        // without their batches or lines colliding.
        const std::string inv = id.toStdString();
        std::vector<std::string> rows{insertRow("invoices", {{"id", inv},
                                                             {"doc_type", "purchase"},
                                                             {"doc_no", "PUR-T1-000007"},
                                                             {"status", "posted"},
                                                             {"supplier_id", "s1"},
                                                             {"supplier_doc_no", "INV-7"},
                                                             {"supplier_doc_part", "1"},
                                                             {"business_date", "2026-03-05"}})};
        // Counts from 1, so i is both the batch's suffix and its line number. With nine lots the
        // numbers run L-1, the placeholder, then N3 to N9, and b2 is the one Panadol among them.
        for (int i = 1; i <= lots; ++i) {
            const std::string b = inv + "b" + std::to_string(i);
            // The placeholder ends in the batch's own id, as in p1b2, which keeps it different for
            // each purchase. The dialog must show such a number as an empty field.
            const std::string number =
                i == 1 ? "L-1" : (i == 2 ? "غير معروف·" + b : "N" + std::to_string(i));
            rows.push_back(insertRow("batches", {{"id", b},
                                                 {"product_id", i == 2 ? "pb" : "pa"},
                                                 {"batch_number", number},
                                                 {"expiry_date", "2027-06-01"},
                                                 {"supplier_id", "s1"},
                                                 {"received_at", "2026-03-05T07:30:00.000Z"}}));
            // The batch row holds no invoice id; this line's invoice_id and batch_id are what tie
            // the batch to the purchase.
            rows.push_back(insertRow("invoice_items",
                                     {{"id", b + "-line"},
                                      {"invoice_id", inv},
                                      {"line_no", std::to_string(i)},
                                      {"product_id", i == 2 ? "pb" : "pa"},
                                      {"batch_id", b},
                                      {"product_name_snapshot", i == 2 ? "Panadol" : "Amox 500"},
                                      {"qty_base_units", "20"},
                                      {"unit_factor", "10"},
                                      {"unit_name_snapshot", "علبة"},
                                      {"unit_cost_iqd", "2500"}}));
        }
        // Written in one go with the invoice first and each batch ahead of the line that refers to
        // it.
        sql(rows);
    }

    // Shows the dialog for one purchase and returns once it has settled on either the form or the
    // text for a missing purchase. A test may call it twice, so nothing from an earlier dialog may
    // carry over.
    void open(const QString& id, int width = 1366, int height = 768) {
        auto* w = window(width, height);
        w->setCentralWidget(new QWidget);
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // keyboard steps need the window active before the dialog takes the focus.
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        // Emptied before the dialog is shown; otherwise a second open in the same test would find
        // the first dialog's answer and a wait on it would end at once.
        m_result.reset();
        m_route = showPurchaseEdit(w->centralWidget(), *m_container, m_context, id,
                                   [this](bool saved) { m_result = saved; });
        // Waiting for the number field alone would never end well for a purchase that is gone,
        // since that dialog has no form.
        settleUntil([&] {
            return part("purchaseEditNumber") != nullptr || part("purchaseEditMissing") != nullptr;
        });
        settle();
    }
    // Presses Tab until the target has the focus, as a person would, which also proves that the
    // keyboard can reach it. The ASSERTs leave this helper only; the calling test goes on.
    void tabTo(QWidget* target) {
        ASSERT_TRUE(target);
        // The limit of 60 presses turns a target outside the tab order into a failure instead of
        // an endless loop.
        for (int i = 0; i < 60 && !target->hasFocus(); ++i) {
            QWidget* at = QApplication::focusWidget();
            QTest::keyClick(at ? at : target->window(), Qt::Key_Tab);
        }
        ASSERT_TRUE(target->hasFocus()) << target->objectName().toStdString();
    }
    // One entry per batch, in the order the batches are found. A batch lacking the field adds a
    // null pointer rather than being skipped, so index 1 means the second batch in every list.
    QList<ModalTextField*> lotFields(const char* name) {
        QList<ModalTextField*> fields;
        for (QWidget* lot : m_window->findChildren<QWidget*>(QStringLiteral("purchaseEditLot")))
            fields.append(lot->findChild<ModalTextField*>(QString::fromLatin1(name)));
        return fields;
    }
    // Gives an empty string when the block is absent, hidden itself or inside a hidden parent, or
    // simply blank. Comparing with an empty string therefore means that the person sees no such
    // text.
    QString textOf(const char* name) {
        auto* block = part<TextBlock>(name);
        return block && block->isVisibleTo(m_window.get()) ? block->text() : QString();
    }
    // Erases by key events rather than by setting the text, so the dialog hears of the change as
    // it does from a person. An empty text leaves the field erased.
    void retype(QLineEdit* edit, const QString& text) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeInto(edit, text);
        settle();
    }
    // The first picture carries 1366 in its name without resizing, so the window must already be
    // that wide. Afterwards the window is back at 1366 by 768 and the scale at 100 percent, ready
    // for the rest of the test.
    void shoot(const QString& name) {
        snapshot(name + QStringLiteral("-1366.png"));
        for (int width : {1280, 900}) {
            m_window->resize(width, 800);
            settle();
            snapshot(name + QStringLiteral("-") + QString::number(width) + QStringLiteral(".png"));
        }
        DisplayScale::setPercent(125);
        DisplayScaler::refreshAll();
        m_window->resize(1366, 768);
        settle();
        snapshot(name + QStringLiteral("-1366-125.png"));
        // The percentage is set through a static call and not on this window, so it has to be put
        // back or later pictures would be taken at 125 percent.
        DisplayScale::setPercent(100);
        DisplayScaler::refreshAll();
        settle();
    }
    // SUM over no rows is NULL, and COALESCE makes that 0, so a supplier without any ledger rows
    // counts as owed nothing.
    std::int64_t balanceOf(const char* supplier) {
        return count("SELECT COALESCE(SUM(amount_iqd), 0) FROM party_ledger WHERE party_id = ?",
                     {QString::fromLatin1(supplier)});
    }

    PostingContext m_context;
    // Does not own the route; the pointer turns null by itself once the route is deleted.
    QPointer<OverlayRoute> m_route;
    // Empty while the dialog is open, true after a save, false when it was closed without one.
    std::optional<bool> m_result;
};

TEST_F(PurchaseEditDialogTest, CorrectsBatchNumberExpiryAndSupplierByKeyboard) {
    open(QStringLiteral("p1"));
    EXPECT_EQ(textOf("purchaseEditCount"), QStringLiteral("لا تغييرات بعد"));
    auto* save = part<PosModalButton>("purchaseEditSave");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabledButton());

    // Tab walks the number, the supplier, then each batch's number and expiry.
    auto* number = part<ModalTextField>("purchaseEditNumber");
    auto* supplier = part<PageSelect>("purchaseEditSupplier");
    const QList<ModalTextField*> numbers = lotFields("purchaseEditLotNumber");
    const QList<ModalTextField*> expiries = lotFields("purchaseEditLotExpiry");
    ASSERT_EQ(numbers.size(), 2);
    ASSERT_TRUE(number && supplier && numbers[0] && expiries[0] && numbers[1]);
    ASSERT_TRUE(number->edit()->hasFocus()) << "the number takes the focus";
    const QList<QWidget*> walk{supplier, numbers[0]->edit(), expiries[0]->edit(),
                               numbers[1]->edit(), expiries[1]->edit()};
    // On a wrong stop the focus is put where it belonged, so one misplaced field fails once and
    // does not make every later stop fail too.
    for (QWidget* next : walk) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
        if (QApplication::focusWidget() != next)
            next->setFocus(Qt::OtherFocusReason);
    }
    shoot(QStringLiteral("purchase-edit-wide"));
    EXPECT_EQ(numbers[1]->text(), QString()) << "a placeholder shows an empty field";

    retype(numbers[0]->edit(), QStringLiteral("L-1b"));
    // The purchase is dated 2026-03-05 and a month stands for its first day, so 03/2026 is
    // 2026-03-01 and lies before it. The message belongs to the expiry, so the number next to it
    // must stay unmarked.
    retype(expiries[0]->edit(), QStringLiteral("03/2026"));
    EXPECT_EQ(textOf("purchaseEditLotErrorText"),
              QStringLiteral("الصلاحية يجب أن تكون بعد تاريخ القائمة"));
    EXPECT_TRUE(expiries[0]->isError());
    EXPECT_FALSE(numbers[0]->isError());
    EXPECT_FALSE(save->isEnabledButton());
    shoot(QStringLiteral("purchase-edit-errors"));

    // The month picker opens from the expiry box with F4.
    expiries[0]->edit()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(expiries[0]->edit(), Qt::Key_F4);
    settle();
    ASSERT_NE(part("datePickerPage"), nullptr);
    // Sent to whatever has the focus so that it reaches the picker. Escape in the form itself
    // closes the dialog, and the steps below still need it open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    // Month 9 of 2028, which the save must store as 2028-09-01.
    retype(expiries[0]->edit(), QStringLiteral("9/28"));
    EXPECT_EQ(textOf("purchaseEditLotErrorText"), QString());

    // The supplier, chosen from its menu.
    supplier->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(supplier, Qt::Key_Space);
    settle();
    ASSERT_NE(supplier->openMenu(), nullptr);
    QWidget* other = nullptr;
    // The entries share one object name, so the accessible name, which is the supplier's name,
    // tells them apart.
    for (auto* entry : m_window->findChildren<QWidget*>(QStringLiteral("pageSelectMenuEntry")))
        if (entry->accessibleName() == QStringLiteral("مذخر النور"))
            other = entry;
    ASSERT_NE(other, nullptr);
    tabTo(other);
    QTest::keyClick(other, Qt::Key_Space);
    settle();
    settleUntil(
        [&] { return textOf("purchaseEditSupplierWasValue") == QStringLiteral("مذخر الرافدين"); });
    EXPECT_EQ(textOf("purchaseEditSupplierNoteText"),
              QStringLiteral("يُنقل المتبقي 1,500 د.ع من حساب مذخر الرافدين إلى مذخر النور"));
    // Three changes: the supplier, and the number and expiry of b1. The empty number of b2 is how
    // its placeholder looks and does not count.
    EXPECT_EQ(textOf("purchaseEditCount"), QStringLiteral("3 تغييرات · تُسجَّل باسمك"));

    // Enter saves.
    QTest::keyClick(expiries[0]->edit(), Qt::Key_Return);
    settleUntil([&] { return m_result.has_value(); });
    EXPECT_EQ(m_result, true);
    EXPECT_EQ(count("SELECT COUNT(*) FROM batches WHERE id = 'p1b1' AND batch_number = 'L-1b' "
                    "AND expiry_date = '2028-09-01'"),
              1);
    // The field of b2 was empty on screen when the form was saved, yet the stored placeholder must
    // survive; writing the empty text back would lose it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM batches WHERE id = 'p1b2' AND batch_number LIKE "
                    "'غير معروف·%'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE id = 'p1' AND supplier_id = 's2'"), 1);
    // The 1,500 leaves one account in full and arrives in the other, so the two sums still add up
    // to the same debt.
    EXPECT_EQ(balanceOf("s1"), 0);
    EXPECT_EQ(balanceOf("s2"), 1500);
    // The supplier, and b1's number and expiry, each logged in the person's name.
    EXPECT_EQ(count("SELECT COUNT(*) FROM document_edits WHERE doc_id = 'p1' AND edited_by = 'u1' "
                    "AND field IN ('supplier', 'batch_number', 'expiry_date')"),
              3);
}

TEST_F(PurchaseEditDialogTest, ARefusalStaysAsANoteUntilTheNextChange) {
    open(QStringLiteral("p1"));
    // Taken meanwhile on another till: the dialog's list does not know it.
    sql({insertRow("invoices", {{"id", "y1"},
                                {"doc_type", "purchase"},
                                {"doc_no", "PUR-y1"},
                                {"status", "posted"},
                                {"supplier_id", "s1"},
                                {"supplier_doc_no", "INV-99"},
                                {"business_date", "2026-03-06"}})});
    auto* number = part<ModalTextField>("purchaseEditNumber");
    retype(number->edit(), QStringLiteral("INV-99"));
    // The field compares with the numbers loaded when the dialog opened, before y1 existed, so it
    // finds no clash. The refusal can come only from the save.
    EXPECT_EQ(textOf("purchaseEditNumberErrorText"), QString());
    QTest::keyClick(number->edit(), Qt::Key_Return);
    settleUntil([&] { return part("purchaseEditError") != nullptr; });
    settle();
    // The callback has not run, so the dialog is still open with the typed number in place.
    EXPECT_FALSE(m_result.has_value());
    EXPECT_TRUE(part<PosModalButton>("purchaseEditSave")->isEnabledButton());
    EXPECT_EQ(number->text(), QStringLiteral("INV-99"));
    // One more character is enough: any change to the entry takes the note away.
    typeInto(number->edit(), QStringLiteral("1"));
    settle();
    settleUntil([&] { return part("purchaseEditError") == nullptr; });
    // A refused save must leave no trace in the log of edits.
    EXPECT_EQ(count("SELECT COUNT(*) FROM document_edits"), 0);
}

// A failure that is no refusal turns saving off, says nothing was kept, and
// leaves every entry so that the person can try again or close.
TEST_F(PurchaseEditDialogTest, AnUnexpectedFailureLeavesTheFormUsable) {
    open(QStringLiteral("p1"));
    // Makes every UPDATE of a batch fail inside the database, which is a broken save and not a
    // rule of purchasing saying no. Reading still works.
    sql(
        {"CREATE TRIGGER refuse_batch BEFORE UPDATE ON batches BEGIN "
         "SELECT RAISE(ABORT, 'disk I/O error'); END"});
    const QList<ModalTextField*> numbers = lotFields("purchaseEditLotNumber");
    retype(numbers[0]->edit(), QStringLiteral("L-2"));
    auto* save = part<PosModalButton>("purchaseEditSave");
    ASSERT_TRUE(save->isEnabledButton());
    QTest::keyClick(numbers[0]->edit(), Qt::Key_Return);
    settleUntil([&] { return part("purchaseEditError") != nullptr; });
    settle();
    auto* note = part<QWidget>("purchaseEditError");
    ASSERT_NE(note, nullptr);
    EXPECT_NE(note->findChild<TextBlock*>(), nullptr);
    // The note may hold several text blocks, so the message counts as shown if any one of them
    // carries it.
    bool saysSo = false;
    for (TextBlock* t : note->findChildren<TextBlock*>())
        saysSo = saysSo || t->text() == purchase_edit_view::unexpectedFailure();
    EXPECT_TRUE(saysSo);
    EXPECT_FALSE(save->isBusy());
    EXPECT_TRUE(save->isEnabledButton());
    EXPECT_EQ(numbers[0]->text(), QStringLiteral("L-2"));
    EXPECT_TRUE(part<PosModalButton>("purchaseEditCancel")->isEnabledButton());
    EXPECT_FALSE(m_result.has_value());
    // With the trigger gone the same entries go through on a second Enter, without being typed
    // again.
    sql({"DROP TRIGGER refuse_batch"});
    QTest::keyClick(numbers[0]->edit(), Qt::Key_Return);
    settleUntil([&] { return m_result.has_value(); });
    EXPECT_EQ(m_result, true);
}

// A bonus commitment that names the purchase as its source locks the supplier and nothing else:
// the batches can still be corrected and saved.
TEST_F(PurchaseEditDialogTest, ALockedPaperKeepsItsSupplierAndAGonePurchaseSaysSo) {
    sql({insertRow("rep_bonus_commitments", {{"id", "c1"}, {"source_invoice_id", "p1"}})});
    open(QStringLiteral("p1"));
    auto* supplier = part<PageSelect>("purchaseEditSupplier");
    ASSERT_NE(supplier, nullptr);
    EXPECT_FALSE(supplier->isEnabledSelect());
    EXPECT_FALSE(textOf("purchaseEditSupplierNoteText").isEmpty());
    const QList<ModalTextField*> numbers = lotFields("purchaseEditLotNumber");
    retype(numbers[1]->edit(), QStringLiteral("K-9"));
    EXPECT_EQ(textOf("purchaseEditCount"), QStringLiteral("1 تغيير · تُسجَّل باسمك"));
    EXPECT_TRUE(part<PosModalButton>("purchaseEditSave")->isEnabledButton());
    shoot(QStringLiteral("purchase-edit-locked"));
    // Escape closes the form even with a change pending, and reports false.
    QTest::keyClick(numbers[1]->edit(), Qt::Key_Escape);
    settleUntil([&] { return m_result.has_value(); });
    EXPECT_EQ(m_result, false);

    // No invoice has this id, so the dialog has only its message to show.
    open(QStringLiteral("gone"));
    EXPECT_EQ(textOf("purchaseEditMissing"), QStringLiteral("لم تعد هذه القائمة موجودة"));
}

TEST_F(PurchaseEditDialogTest, ManyBatchesGetASearchAndNarrowBodiesTwoLinesABatch) {
    // Nine is one more than the eight batches that a purchase can have before the search appears.
    seedPurchase(QStringLiteral("q1"), 9);
    open(QStringLiteral("q1"), 760, 800);
    auto* search = part<ModalTextField>("purchaseEditSearch");
    ASSERT_NE(search, nullptr);
    EXPECT_NE(part("purchaseEditHead"), nullptr);
    typeInto(search->edit(), QStringLiteral("panadol"));
    settle();
    // Batches filtered out are still found as children and are merely hidden, so visibility is
    // counted and not the number of widgets.
    int shown = 0;
    for (QWidget* lot : m_window->findChildren<QWidget*>(QStringLiteral("purchaseEditLot")))
        shown += lot->isVisibleTo(m_window.get()) ? 1 : 0;
    EXPECT_EQ(shown, 1);
    retype(search->edit(), QStringLiteral("zzz"));
    EXPECT_EQ(textOf("purchaseEditNoMatch"), QStringLiteral("لا توجد مادة بهذا الاسم"));
    // Emptied again so that the picture shows all nine batches.
    retype(search->edit(), QString());
    snapshot(QStringLiteral("purchase-edit-600.png"));
    m_window->resize(420, 820);
    settle();
    // The column head still exists at 420 pixels but must be hidden, since each batch then takes
    // two lines and its columns no longer stand under a head.
    EXPECT_FALSE(part("purchaseEditHead")->isVisibleTo(m_window.get()));
    snapshot(QStringLiteral("purchase-edit-phone.png"));
}

}  // namespace
}  // namespace velora::testing
