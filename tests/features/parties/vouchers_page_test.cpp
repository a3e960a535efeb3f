// The vouchers page and the correction dialog on screen, driven by keyboard
// and found by object name.

#include "features/parties/presentation/vouchers_page.h"
#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/parties/voucher_providers.h"
#include "data/parties/voucher_repository.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/parties/application/party_forms_view.h"
#include "features/parties/presentation/voucher_dialogs.h"
#include "features/printing/presentation/print_button.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_button.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_table.h"
#include "kit/text/text_block.h"
#include "parties_ground.h"
#include "support/rows.h"
#include "support/screen_fixture.h"
#include "support/wait.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

namespace velora::testing {
namespace {

// Runs the real page and dialogs over a seeded database and checks both what the widgets show and
// what the ledgers hold. The fixture gives one customer a debt of 30000, waits until posting is
// open, and keeps that posting context for the tests. Most tests then post a receipt straight
// through the repository, show the page or a dialog, and press buttons by way of the Tab order.
// Loading and saving are asynchronous, so a test waits for a widget or state before it touches or
// judges it. Posting has to follow SetUp, as it needs the context captured there.
class VouchersPageTest : public ScreenFixture {
protected:
    VouchersPageTest() : ScreenFixture(QStringLiteral("parties")) {}

    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    // The order matters: the print factory has to be in place before a page builds its slip, and
    // the rows before the gate can open.
    void SetUp() override {
        ScreenFixture::SetUp();
        // As the root links it.
        setPrintActionButtonFactory([](ProviderContainer& c, const QString& label,
                                       std::function<QCoro::Task<PrintResult>()> print) {
            return new PrintButton(c, label, std::move(print), true);
        });
        // The sale of 30000 is the starting debt that the balances in the tests are worked out
        // from. The manager's void_voucher permission is what the wait below looks for.
        std::vector<std::string> rows = partiesGround(
            "manager", {"sell", "manage_parties", "void_voucher"},
            {"INSERT INTO customers (id, pharmacy_id, name, kind, is_active, created_at, "
             "updated_at) VALUES ('c1', 'ph', 'أحمد الجبوري', 'chronic', 1, 'x', 'x')",
             "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, "
             "doc_type, occurred_at, business_date, created_at, memo) VALUES ('pl1', 'ph', "
             "'customer', 'c1', 30000, 'sale', '2026-03-09T08:00:00.000Z', '2026-03-09', 'x', "
             "NULL)"});
        sql(rows);
        keep(postingGateProvider);
        keep(grantedPermissionsProvider);
        keep(canProvider(Permission::voidVoucher));
        // The gate and the permission become ready separately, so both are awaited; a page shown
        // earlier could still lack the right to void.
        settleUntil([&] {
            return std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)) &&
                   m_container->read(canProvider(Permission::voidVoucher));
        });
        // The wait's result is checked again because std::get throws when the gate holds another
        // alternative.
        ASSERT_TRUE(std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)));
        m_context = std::get<PostingContext>(m_container->read(postingGateProvider));
    }
    void TearDown() override {
        // The factory is registered outside the fixture and would otherwise stay set for whichever
        // test runs next.
        setPrintActionButtonFactory({});
        ScreenFixture::TearDown();
    }

    // Posts for customer c1 without the user interface. 10000 raises the drawer by 10000 and
    // lowers the debt from 30000 to 20000. The memo written here is the text the correction dialog
    // later opens with.
    void postReceipt(std::int64_t amount, const QString& id) {
        auto repository = m_container->read(voucherRepositoryProvider);
        await(repository->postPayment(amount, m_context, QStringLiteral("دفعة"),
                                      QStringLiteral("c1"), PartyKind::customer, id));
    }
    // Moves focus with real Tab presses, so a control outside the tab order fails the test. The
    // limit of 40 ends the search for such a control. With no focus yet, the first key goes to the
    // window. The target must exist, so wait for it first.
    void tabTo(QWidget* target) {
        for (int i = 0; i < 40 && !target->hasFocus(); ++i) {
            QWidget* at = QApplication::focusWidget();
            QTest::keyClick(at ? at : target->window(), Qt::Key_Tab);
        }
        ASSERT_TRUE(target->hasFocus()) << target->objectName().toStdString();
    }
    // Space goes to the button only after Tab has reached it, which checks keyboard access along
    // with the action.
    void press(QWidget* button) {
        tabTo(button);
        QTest::keyClick(button, Qt::Key_Space);
    }
    // Gives an empty string when no message is showing, so it can be polled in a wait.
    QString snackText() {
        FloatingMessenger* messenger = FloatingMessenger::of(m_window.get());
        FloatingMessage* shown = messenger ? messenger->current() : nullptr;
        return shown ? shown->options().text : QString();
    }
    void showPage(int width, int height) {
        auto* w = window(width, height);
        // The scope wraps the page as its child, and the window takes ownership of it as its
        // central widget.
        auto* scope = new PosLayoutScope;
        scope->setChild(buildVouchersPage(*m_container));
        w->setCentralWidget(scope);
    }
    // SUM over an empty table is NULL; COALESCE turns that into 0. Receipts count as positive and
    // payments as negative.
    std::int64_t drawer() { return count("SELECT COALESCE(SUM(amount_iqd), 0) FROM cash_ledger"); }
    // Positive while the customer owes, so a receipt lowers it and voiding the receipt raises it
    // again.
    std::int64_t balance() {
        return count("SELECT COALESCE(SUM(amount_iqd), 0) FROM party_ledger WHERE party_id = 'c1'");
    }

    // A copy taken while the shift was open; later changes to the gate do not alter it.
    PostingContext m_context;
};

TEST_F(VouchersPageTest, VoidAReceiptByKeyboardAndSeeTheMoneyComeBack) {
    postReceipt(10000, QStringLiteral("018f0000-0000-7000-8000-000000000001"));
    // The starting point for the void: 0 + 10000 in the drawer and 30000 - 10000 still owed.
    ASSERT_EQ(drawer(), 10000);
    ASSERT_EQ(balance(), 20000);

    showPage(1280, 800);
    settleUntil([&] { return part("voucherSlip") != nullptr; });
    ASSERT_NE(part("voucherSlip"), nullptr);
    settle();
    snapshot(QStringLiteral("vouchers-page-desktop.png"));
    snapshot(part("voucherSlip"), QStringLiteral("voucher-slip-desktop.png"));
    // A receipt's cash in reads "+" before its digits, the run left to right.
    auto* table = part<PageTable>("vouchersTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->view()->model()->index(0, 2).data().toString(),
              QStringLiteral("\u2066+10,000\u2069"));

    press(part("voucherSlipVoid"));
    settleUntil([&] { return part("voucherEditReason") != nullptr; });
    auto* reason = part<ModalTextArea>("voucherEditReason");
    ASSERT_NE(reason, nullptr);
    auto* action = part<PosModalButton>("voucherEditAction");
    tabTo(reason->edit());
    // The reason is tested on both sides of its minimum: two letters leave the button off, and the
    // single letter added next makes three and turns it on.
    typeInto(reason->edit(), QStringLiteral("خط"));
    settle();
    EXPECT_FALSE(action->isEnabledButton()) << "two letters are no reason";
    typeInto(reason->edit(), QStringLiteral("أ"));
    settle();
    EXPECT_TRUE(action->isEnabledButton());
    snapshot(QStringLiteral("voucher-void-dialog-desktop.png"));
    press(action);
    settleUntil([&] { return part("voucherEditModal") == nullptr; });
    EXPECT_EQ(part("voucherEditModal"), nullptr);
    // Both figures are sums over their ledgers, so the void has to bring them back to where they
    // stood before the receipt: 0 and 30000.
    EXPECT_EQ(drawer(), 0) << "the receipt's money left the drawer again";
    EXPECT_EQ(balance(), 30000) << "the debt is back on the customer";
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("أُلغي RCV-T1-000001")))
        << snackText().toStdString();
    EXPECT_TRUE(snackText().contains(QStringLiteral("\u206610,000\u2069 د.ع")))
        << snackText().toStdString();

    // The slip is refreshed after the dialog has closed. The banner is awaited first, since the
    // old slip with its two buttons may still be there until then.
    settleUntil([&] { return part("voucherSlipBanner") != nullptr; });
    ASSERT_NE(part("voucherSlipBanner"), nullptr) << "the slip shows the void";
    EXPECT_EQ(part("voucherSlipVoid"), nullptr);
    EXPECT_EQ(part("voucherSlipEdit"), nullptr);
    settle();
    snapshot(QStringLiteral("vouchers-page-voided-desktop.png"));

    // A voided voucher can no longer be changed, but its way to the customer's statement stays
    // open.
    press(part("voucherSlipStatement"));
    settleUntil([&] { return part("statementList") != nullptr; });
    ASSERT_NE(part("statementList"), nullptr) << "the customer's statement opens";
}

// Without an open shift on this terminal nothing is corrected or voided.
TEST_F(VouchersPageTest, ACorrectionNeedsAnOpenShift) {
    postReceipt(5000, QStringLiteral("018f0000-0000-7000-8000-000000000005"));
    showPage(1280, 800);
    settleUntil([&] { return part("voucherSlipEdit") != nullptr; });
    // The shift is closed behind a page that already shows its buttons, so the check under test is
    // the one made when a button is pressed.
    sql({"UPDATE shifts SET status = 'closed'"});
    // The page learns of the change through the provider; pressing before it reports the closed
    // shift would open the dialog.
    settleUntil([&] {
        return std::holds_alternative<NoOpenShift>(m_container->read(postingGateProvider));
    });
    for (const char* button : {"voucherSlipEdit", "voucherSlipVoid"}) {
        SCOPED_TRACE(button);
        // Both buttons give the same message. Without clearing, the second pass could be satisfied
        // by the one left from the first.
        FloatingMessenger::of(m_window.get())->clear();
        press(part(button));
        settle();
        EXPECT_EQ(snackText(), QStringLiteral("افتح وردية على هذه النقطة أولاً — التعديل والإلغاء "
                                              "يُسجَّلان في جلسة اليوم"));
        EXPECT_EQ(part("voucherEditModal"), nullptr) << "nothing opens";
    }
}

TEST_F(VouchersPageTest, CorrectAtPhoneWidthAndSeeTheEditLog) {
    // Posted with the memo that the dialog must show again below.
    postReceipt(5000, QStringLiteral("018f0000-0000-7000-8000-000000000002"));
    showPage(420, 860);
    settleUntil([&] { return part("voucherSlipEdit") != nullptr; });
    ASSERT_NE(part("voucherSlipEdit"), nullptr);
    settle();
    snapshot(QStringLiteral("vouchers-page-phone.png"));
    snapshot(part("voucherSlip"), QStringLiteral("voucher-slip-phone.png"));
    press(part("voucherSlipEdit"));
    settleUntil([&] { return part("voucherEditNote") != nullptr; });
    auto* note = part<ModalTextArea>("voucherEditNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->edit()->toPlainText(), QStringLiteral("دفعة"));
    auto* action = part<PosModalButton>("voucherEditAction");
    // Nothing has been changed yet, so there is nothing to save. The text typed next is added to
    // the old note and makes the two differ.
    EXPECT_FALSE(action->isEnabledButton());
    tabTo(note->edit());
    typeInto(note->edit(), QStringLiteral(" نقداً"));
    settle();
    EXPECT_TRUE(action->isEnabledButton());
    snapshot(QStringLiteral("voucher-edit-dialog-phone.png"));
    press(action);
    settleUntil([&] { return part("voucherEditModal") == nullptr; });
    // The count is of changed fields: the note alone was edited, hence 1.
    EXPECT_EQ(snackText(), QStringLiteral("تم حفظ 1 تعديل على RCV-T1-000001"));
    // The log may exist while it is still hidden, so being found is not enough.
    settleUntil([&] {
        auto* log = part("documentEditLog");
        return log && log->isVisible();
    });
    EXPECT_TRUE(part("documentEditLog") && part("documentEditLog")->isVisible());
    settle();
    snapshot(QStringLiteral("vouchers-page-edited-phone.png"));
}

// Once the slip printed and said nothing, so a print that went nowhere
// looked like one that went out.
TEST_F(VouchersPageTest, TheSlipShowsAFailedPrint) {
    postReceipt(5000, QStringLiteral("018f0000-0000-7000-8000-000000000003"));
    showPage(1280, 800);
    settleUntil([&] { return part("voucherSlipPrint") != nullptr; });
    auto* print = part<PrintButton>("voucherSlipPrint");
    ASSERT_NE(print, nullptr);
    PrintResult result;
    bool done = false;
    // The button itself is the context object, so the connection ends with it. The result is
    // copied because the reference is given just for the call.
    QObject::connect(print, &PrintButton::finished, print, [&](const PrintResult& r) {
        result = r;
        done = true;
    });
    press(print);
    settleUntil([&] { return done; });
    ASSERT_TRUE(done);
    ASSERT_FALSE(result.ok) << "no printer is set up here";
    settleUntil([&] { return !snackText().isEmpty(); });
    // The printer's own reason is shown when there is one, otherwise the button's fixed fallback
    // text.
    EXPECT_EQ(snackText(), result.error.value_or(QString(PrintButton::kFailedFallback)));
}

// A failed save or void keeps the dialog open with its text and working
// buttons. Once an unexpected failure (here the edit log's table is gone, a
// database error rather than a refusal) left it busy with dead buttons.
TEST_F(VouchersPageTest, AFailedCorrectionKeepsTheDialogUsable) {
    // The table is dropped in the last row on purpose, as nothing restores it between passes. The
    // first row expects a refusal with its own wording, the second the general text for an
    // unexpected failure.
    const struct {
        const char* what;
        bool voidMode;
        std::string sabotage;  // run while the dialog is open
        QString shown;
    } cases[] = {
        {"voided on another terminal meanwhile", true, {}, QStringLiteral("الوصل ملغى مسبقاً")},
        {"an unexpected failure", false, "DROP TABLE document_edits",
         party_forms::unexpectedSaveError()},
    };
    postReceipt(5000, QStringLiteral("018f0000-0000-7000-8000-000000000004"));
    // A copy of the list from before either pass, so both dialogs open on the voucher as it was
    // before it was voided.
    std::optional<QList<Voucher>> listed;
    keep(vouchersProvider(VoucherListKey{}));
    settleUntil([&] {
        // While the list is loading or has failed it counts as empty, and the wait goes on.
        listed = m_container->read(vouchersProvider(VoucherListKey{})).valueOr({});
        return !listed->isEmpty();
    });
    ASSERT_FALSE(listed->isEmpty());
    auto* w = window(1280, 800);
    // A bare widget is enough here: the dialog is opened directly, without the vouchers page.
    w->setCentralWidget(new QWidget);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled by the dialog's callback. It has to stay empty after a failure, because a value
        // would tell the caller that the correction went through.
        std::optional<QString> result;
        // Becomes null when the route is deleted, which is how the checks below tell an open
        // dialog from a closed one.
        QPointer<OverlayRoute> route =
            showVoucherEdit(w->centralWidget(), *m_container, m_context, c.voidMode,
                            listed->first(), [&](std::optional<QString> r) { result = r; });
        const char* input = c.voidMode ? "voucherEditReason" : "voucherEditNote";
        settleUntil([&] { return part(input) != nullptr; });
        // The void happens after the dialog has opened, so the dialog still holds the voucher as
        // valid and learns otherwise only on saving.
        if (c.voidMode) {
            auto repository = m_container->read(voucherRepositoryProvider);
            await(repository->voidVoucher(m_context, listed->first().id,
                                          QStringLiteral("من نقطة أخرى")));
        } else {
            sql({c.sabotage});
        }
        auto* text = part<ModalTextArea>(input);
        tabTo(text->edit());
        // Serves both modes: four characters are long enough for a reason, and added to the note
        // they make a change worth saving.
        typeInto(text->edit(), QStringLiteral("سبب!"));
        auto* action = part<PosModalButton>("voucherEditAction");
        press(action);
        settleUntil([&] { return part("voucherEditError") != nullptr; });
        auto* error = part<ModalNote>("voucherEditError");
        ASSERT_NE(error, nullptr);
        // The message sits in a text block somewhere inside the note, so the texts of all its
        // descendants are gathered and searched.
        QStringList texts;
        for (const TextBlock* t : error->findChildren<TextBlock*>())
            texts.append(t->text());
        EXPECT_TRUE(texts.contains(c.shown)) << texts.join("|").toStdString();
        EXPECT_TRUE(action->isEnabledButton()) << "it can be tried again";
        EXPECT_TRUE(part<PosModalButton>("voucherEditBack")->isEnabledButton());
        EXPECT_FALSE(action->isBusy());
        EXPECT_TRUE(route) << "the dialog stays open";
        EXPECT_FALSE(result.has_value());
        if (route)
            route->dismiss();
        // The callback refers to a variable of this pass, so the pass does not end until the route
        // is gone.
        settleUntil([&] { return !route; });
    }
}

}  // namespace
}  // namespace velora::testing

namespace velora::testing {
namespace {

// A new payment saved while the page shows receipts only: the page turns to
// payments and shows the new voucher's slip.
TEST_F(VouchersPageTest, ANewPaymentTurnsTheFilterAndShowsItsSlip) {
    // The supplier is owed 60000, from which the dialog later works out its quick amounts. No
    // voucher is posted beforehand, so the page starts empty.
    sql({insertRow(
             "suppliers",
             {{"id", "sup1"}, {"pharmacy_id", "ph"}, {"name", "مذخر النور"}, {"is_active", "1"}}),
         "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, "
         "doc_type, occurred_at, business_date, created_at, memo) VALUES ('pl2', 'ph', "
         "'supplier', 'sup1', 60000, 'purchase', '2026-03-09T08:00:00.000Z', '2026-03-09', 'x', "
         "NULL)"});
    showPage(1280, 800);
    settleUntil([&] { return part("vouchersEmpty") != nullptr; });
    press(part("vouchersChipReceipt"));
    settle();
    PageButton* add = nullptr;
    // The button is picked by its label, and only once it has an action: until then it is on
    // screen but a press would do nothing.
    settleUntil([&] {
        for (PageButton* b : m_window->findChildren<PageButton*>())
            if (b->options().label == QStringLiteral("وصل جديد") && b->options().onTap)
                add = b;
        return add != nullptr;
    });
    ASSERT_NE(add, nullptr);
    press(add);
    settleUntil([&] { return part("newVoucherModal") != nullptr; });
    auto* direction = part<ModalSegmentedBase>("newVoucherDirection");
    ASSERT_NE(direction, nullptr);
    EXPECT_EQ(direction->selectedIndex(), 0) << "the dialog starts on the page's filter";
    // The kit's segments take no keyboard focus: the switch is tapped.
    QTest::mouseClick(direction->segmentButtons().at(1), Qt::LeftButton);
    settle();
    EXPECT_EQ(direction->selectedIndex(), 1);
    // Switching the direction replaces customers with suppliers. The list is awaited, and its
    // first entry is the one supplier added above.
    settleUntil([&] { return part("newVoucherParty0") != nullptr; });
    press(part("newVoucherParty0"));
    settle();
    auto* amount = part<ModalTextField>("newVoucherAmount");
    ASSERT_NE(amount, nullptr);
    // A balance of 60,000: the whole, the half and 50,000.
    QStringList quick;
    // Reads the numbered buttons from 0 until one is missing, so an extra or a lost suggestion
    // changes the list and fails the comparison.
    for (int i = 0;
         auto* pill = part<PosModalButton>(QStringLiteral("newVoucherQuick%1").arg(i).toLatin1());
         ++i)
        quick.append(pill->label());
    EXPECT_EQ(quick, (QStringList{QStringLiteral("كامل الرصيد"), QStringLiteral("النصف"),
                                  QStringLiteral("50,000")}));
    tabTo(amount->edit());
    typeInto(amount->edit(), QStringLiteral("15000"));
    settle();
    snapshot(QStringLiteral("new-voucher-dialog-desktop.png"));
    // Return in the amount field saves the voucher, without a trip to the button.
    QTest::keyClick(amount->edit(), Qt::Key_Return);
    settleUntil([&] { return part("newVoucherModal") == nullptr; });
    // Money paid out is stored as a negative. The query reads a single row, which works because
    // this payment is the first cash movement.
    EXPECT_EQ(count("SELECT amount_iqd FROM cash_ledger"), -15000);
    // The slip's number is checked for its prefix, so the wait ends on a payment's slip and not on
    // just any slip.
    settleUntil([&] {
        auto* number = part<TextBlock>("voucherSlipNumber");
        return number && number->text().startsWith(QStringLiteral("PAY-"));
    });
    EXPECT_TRUE(part<PageChip>("vouchersChipPayment")->isSelected());
    EXPECT_FALSE(part<PageChip>("vouchersChipReceipt")->isSelected());
    settle();
    snapshot(QStringLiteral("vouchers-page-new-payment-desktop.png"));
}

}  // namespace
}  // namespace velora::testing
