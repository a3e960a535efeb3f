// The supplier return document dialog on screen, driven by keyboard and found
// by object name: a correction and a void reach the database, and a failure
// that is no refusal leaves the dialog usable.

#include "features/purchasing/presentation/return_doc_dialog.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/purchasing/purchase_return_providers.h"
#include "data/purchasing/purchase_return_repository.h"
#include "features/documents/application/void_parts.h"
#include "features/purchasing/application/return_doc_view.h"
#include "kit/layout/display_scaler.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/overlay/overlay_route.h"
#include "kit/theme/display_scale.h"
#include "purchasing_ground.h"
#include "support/rows.h"
#include "support/screen_fixture.h"
#include "support/wait.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

namespace velora::testing {
namespace {

// Runs the real dialog in a window over a seeded database, so that each case goes from key presses
// to stored rows. SetUp adds a purchase of 20 pieces to the shared purchasing rows and waits for a
// posting context. A case then posts returns through the repository, reads them back through
// purchaseReturnsProvider with loaded, and passes that list to open. The dialog reports its end
// through a callback that sets m_closed and m_result, and the cases wait on that before they check
// stock, ledger or edit rows.
class ReturnDocDialogTest : public ScreenFixture {
protected:
    ReturnDocDialogTest() : ScreenFixture(QStringLiteral("purchasing")) {}

    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    void SetUp() override {
        ScreenFixture::SetUp();
        // Batch b1 of Amox, 20 pieces at 2,500 bought on p1 from s1.
        sql(purchasingGround(
            {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('rp9', 'ph', 'owner', 'void_purchase_return', 1, 'x')",
             insertRow("products", {{"id", "p1"}, {"name", "Amox 500"}}),
             insertRow("batches", {{"id", "b1"},
                                   {"product_id", "p1"},
                                   {"batch_number", "L-1"},
                                   {"expiry_date", "2027-06-01"}}),
             insertRow("invoices", {{"id", "p1inv"},
                                    {"doc_type", "purchase"},
                                    {"doc_no", "PUR-T1-000001"},
                                    {"status", "posted"},
                                    {"supplier_id", "s1"},
                                    {"occurred_at", "2026-03-01T06:00:00.000Z"}}),
             insertRow("invoice_items", {{"id", "p1inv-1"},
                                         {"invoice_id", "p1inv"},
                                         {"line_no", "1"},
                                         {"product_id", "p1"},
                                         {"batch_id", "b1"},
                                         {"qty_base_units", "20"},
                                         {"unit_cost_iqd", "2500"}}),
             insertRow("stock_movements", {{"id", "m1"},
                                           {"warehouse_id", "w1"},
                                           {"batch_id", "b1"},
                                           {"product_id", "p1"},
                                           {"movement_type", "purchase_in"},
                                           {"qty_delta", "20"}})}));
        keep(postingGateProvider);
        keep(canProvider(Permission::receiveStock));
        keep(canProvider(Permission::voidPurchaseReturn));
        keep(purchaseReturnsProvider);
        // Both the gate and the void right must have arrived before a case starts: m_context is
        // copied from the gate once, and a dialog opened too early would be built without the void
        // right.
        settleUntil([&] {
            return std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)) &&
                   m_container->read(canProvider(Permission::voidPurchaseReturn));
        });
        // Stops here if the wait ran out, since std::get throws when the gate holds another
        // alternative.
        ASSERT_TRUE(std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)));
        m_context = std::get<PostingContext>(m_container->read(postingGateProvider));
    }

    // Returns the id of the posted document. The batch is offered by the repository and not built
    // by hand, and the return is settled as credit, so qty pieces lower the supplier's balance by
    // qty × 2,500.
    QString postReturn(std::int64_t qty) {
        auto repository = m_container->read(purchaseReturnRepositoryProvider);
        const QList<ReturnableBatch> batches =
            await(repository->returnableBatches(false, QString(), QStringLiteral("w1")));
        EXPECT_EQ(batches.size(), 1);
        return await(repository->post(m_context, {PurchaseReturnLine{batches.front(), qty}},
                                      QString(), PurchaseReturnReason::expired,
                                      PurchaseReturnSettlement::credit))
            .front();
    }
    // Waits until the list has the given size; a list that is still loading counts as empty. The
    // size says nothing about the content, so after a change to a return already listed the caller
    // needs a wait of its own, as the void case has.
    QList<PurchaseReturnDoc> loaded(qsizetype size) {
        auto listed = [&] {
            const auto value = m_container->read(purchaseReturnsProvider);
            const auto* list = value.valueOrNull();
            return list ? *list : QList<PurchaseReturnDoc>{};
        };
        settleUntil([&] { return listed().size() == size; });
        return listed();
    }
    PurchaseReturnDoc docOf(const QList<PurchaseReturnDoc>& list, const QString& id) {
        for (const PurchaseReturnDoc& d : list) {
            if (d.id == id)
                return d;
        }
        // ADD_FAILURE is used because a fatal assertion cannot stand in a function that returns a
        // value. The empty document lets the test run on, already marked as failed.
        ADD_FAILURE() << "not listed";
        return {};
    }
    // Can be called several times in one test: the outcome of the earlier dialog is cleared first,
    // otherwise a wait on m_closed would end at once on the old value. A posting of nullopt opens
    // the dialog without a context.
    void open(const QList<PurchaseReturnDoc>& list, const QString& id,
              std::optional<PostingContext> posting, int width = 1366, int height = 768) {
        auto* w = window(width, height);
        w->setCentralWidget(new QWidget);
        m_result.reset();
        m_closed = false;
        m_route = showReturnDoc(w->centralWidget(), *m_container, list, std::move(posting),
                                docOf(list, id), [this](std::optional<QString> text) {
                                    m_closed = true;
                                    m_result = std::move(text);
                                });
        settleUntil([&] { return part("returnDocModal") != nullptr; });
        settle();
    }
    // Moves by Tab as a person would, so it also proves that the target can be reached by
    // keyboard. The limit of 40 presses turns an unreachable widget into a failure instead of an
    // endless loop. Without a focused widget the key goes to the window.
    void tabTo(QWidget* target) {
        ASSERT_TRUE(target);
        for (int i = 0; i < 40 && !target->hasFocus(); ++i) {
            QWidget* at = QApplication::focusWidget();
            QTest::keyClick(at ? at : target->window(), Qt::Key_Tab);
        }
        ASSERT_TRUE(target->hasFocus()) << target->objectName().toStdString();
    }
    // The sizes the dialog is looked at in.
    void shoot(const QString& name) {
        // Four pictures are taken: one at the current size, two at 1280 and 900 wide, and one at
        // 1366 with the scale at 125 percent.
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
        // The scale is set through a static call and not on this window, so it is put back to 100
        // for whatever runs next.
        DisplayScale::setPercent(100);
        DisplayScaler::refreshAll();
        settle();
    }
    // The stock is the sum of signed movements: 20 bought, less whatever was returned, plus
    // whatever a void put back.
    std::int64_t onHand() {
        return count(
            "SELECT COALESCE(SUM(qty_delta), 0) FROM stock_movements "
            "WHERE batch_id = 'b1' AND warehouse_id = 'w1'");
    }
    // Negative once goods went back on credit. COALESCE gives 0 while the supplier has no ledger
    // rows.
    std::int64_t supplierBalance() {
        return count("SELECT COALESCE(SUM(amount_iqd), 0) FROM party_ledger WHERE party_id = 's1'");
    }

    PostingContext m_context;
    QPointer<OverlayRoute> m_route;
    std::optional<QString> m_result;
    // Kept apart from m_result, because a dialog closed without doing anything also reports an
    // empty text.
    bool m_closed = false;
};

TEST_F(ReturnDocDialogTest, CorrectTheNumberByKeyboardThenVoidAnotherReturn) {
    const QString first = postReturn(4);
    const QString second = postReturn(6);
    // 20 − 4 − 6 = 10 pieces are left, and the 10 returned at 2,500 make −25,000 on the supplier's
    // balance.
    ASSERT_EQ(onHand(), 10);
    ASSERT_EQ(supplierBalance(), -25000);
    QList<PurchaseReturnDoc> list = loaded(2);

    open(list, first, m_context);
    shoot(QStringLiteral("return-doc-editable"));
    auto* number = part<ModalTextField>("returnDocNumber");
    ASSERT_NE(number, nullptr);
    tabTo(number->edit());
    typeInto(number->edit(), QStringLiteral("RF-55"));
    settle();
    EXPECT_TRUE(part<PosModalButton>("returnDocSave")->isEnabledButton());
    // Return inside the field saves directly, without the focus ever reaching the save button.
    QTest::keyClick(number->edit(), Qt::Key_Return);
    settleUntil([&] { return m_closed; });
    // One field was changed, so the text names one change. The query after it confirms that the
    // change was stored against this return and not only announced.
    EXPECT_EQ(m_result, return_doc_view::savedText(1, docOf(list, first).docNo));
    EXPECT_EQ(count("SELECT COUNT(*) FROM document_edits WHERE doc_id = ? AND field = "
                    "'supplier_doc_no' AND new_value = 'RF-55'",
                    {first}),
              1);

    list = loaded(2);
    open(list, second, m_context);
    auto* voidButton = part<VoidButton>("returnDocVoid");
    ASSERT_NE(voidButton, nullptr);
    tabTo(voidButton);
    // The void button is pressed with Space and the confirm button further down with Return, so
    // both keys are covered.
    QTest::keyClick(voidButton, Qt::Key_Space);
    settleUntil([&] { return part("returnDocVoidReason") != nullptr; });
    settle();
    auto* reason = part<ModalTextArea>("returnDocVoidReason");
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->edit()->hasFocus()) << "the reason takes the focus in void mode";
    typeInto(reason->edit(), QStringLiteral("المذخر رفض"));
    settle();
    shoot(QStringLiteral("return-doc-void"));
    auto* confirm = part<PosModalButton>("returnDocConfirm");
    ASSERT_TRUE(confirm && confirm->isEnabledButton());
    tabTo(confirm);
    QTest::keyClick(confirm, Qt::Key_Return);
    settleUntil([&] { return m_closed; });
    EXPECT_EQ(m_result, return_doc_view::voidedText(docOf(list, second).docNo, 6));
    // The void puts back the 6 pieces of the second return, 10 + 6 = 16, and 6 × 2,500 = 15,000 of
    // the balance, −25,000 + 15,000 = −10,000. The first return stays as it was.
    EXPECT_EQ(onHand(), 16);
    EXPECT_EQ(supplierBalance(), -10000);

    // The voided one opens read-only with its banner and "إغلاق" alone.
    settleUntil([&] { return docOf(loaded(2), second).voided.has_value(); });
    list = loaded(2);
    open(list, second, m_context);
    EXPECT_NE(part("returnDocBanner"), nullptr);
    EXPECT_EQ(part("returnDocVoid"), nullptr);
    EXPECT_EQ(part("returnDocSave"), nullptr);
    EXPECT_NE(part("returnDocClose"), nullptr);
    shoot(QStringLiteral("return-doc-voided"));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                    Qt::Key_Escape);
    settleUntil([&] { return m_closed; });
    // Escape closes the dialog with no text, which the page can tell apart from a save or a void.
    EXPECT_FALSE(m_result.has_value());
}

TEST_F(ReturnDocDialogTest, WithoutAContextTheReturnIsOnlyShownWithItsHistory) {
    const QString id = postReturn(3);
    auto repository = m_container->read(purchaseReturnRepositoryProvider);
    // Each pass changes only the supplier number, which leaves five entries in the history. The
    // note stays empty and the reason is the one the return already has, so neither adds an entry
    // of its own.
    for (const char* number : {"A-1", "A-2", "A-3", "A-4", "A-5"})
        await(repository->edit(m_context, QString(), QStringLiteral("منتهية الصلاحية"), id,
                               QString::fromLatin1(number)));
    const QList<PurchaseReturnDoc> list = loaded(1);
    // The owner still holds both rights here. The missing context alone takes away the number
    // field and the void button.
    open(list, id, std::nullopt);
    EXPECT_EQ(part("returnDocNumber"), nullptr);
    EXPECT_EQ(part("returnDocVoid"), nullptr);
    auto* log = part<DocumentEditLog>("documentEditLog");
    ASSERT_NE(log, nullptr);
    // The log starts with 3 of the 5 entries and offers a toggle for the rest; toggleShowAll then
    // brings all five.
    settleUntil([&] { return log->view() && log->view()->rows.size() == 3; });
    EXPECT_EQ(log->view()->toggle, QStringLiteral("عرض الكل"));
    log->toggleShowAll();
    settle();
    EXPECT_EQ(log->view()->rows.size(), 5);
    shoot(QStringLiteral("return-doc-viewing"));
}

// A failure that is no refusal turns busy off, says so, and keeps what was
// typed, so that the person can try again.
TEST_F(ReturnDocDialogTest, AnUnexpectedFailureLeavesTheDialogUsable) {
    const QString id = postReturn(2);
    const QList<PurchaseReturnDoc> list = loaded(1);
    // Added after the return is posted and listed, so that only the dialog's save runs into it.
    // RAISE(ABORT) makes SQLite fail the update with an error, which reaches the dialog as a
    // database failure and not as a refusal by the repository.
    sql(
        {"CREATE TRIGGER refuse_edit BEFORE UPDATE ON invoices BEGIN "
         "SELECT RAISE(ABORT, 'disk I/O error'); END"});
    open(list, id, m_context);
    auto* number = part<ModalTextField>("returnDocNumber");
    ASSERT_NE(number, nullptr);
    typeInto(number->edit(), QStringLiteral("RF-7"));
    QTest::keyClick(number->edit(), Qt::Key_Return);
    // The wait is on the error and not on m_closed, since this dialog has to stay open.
    settleUntil([&] { return part("returnDocError") != nullptr; });
    settle();
    EXPECT_FALSE(m_closed);
    auto* save = part<PosModalButton>("returnDocSave");
    EXPECT_FALSE(save->isBusy());
    EXPECT_TRUE(save->isEnabledButton());
    EXPECT_TRUE(part<PosModalButton>("returnDocClose")->isEnabledButton());
    EXPECT_EQ(number->text(), QStringLiteral("RF-7"));
    snapshot(QStringLiteral("return-doc-failed-1366.png"));
}

}  // namespace
}  // namespace velora::testing
