// The bonus dialogs on screen, driven by keyboard and found by object name.

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/parties/rep_bonus_providers.h"
#include "data/parties/rep_providers.h"
#include "features/parties/presentation/bonus_dialogs.h"
#include "features/parties/presentation/bonus_page.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_button.h"
#include "kit/page/page_tabs.h"
#include "kit/text/text_block.h"
#include "parties_ground.h"
#include "support/rows.h"
#include "support/screen_fixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace velora::testing {
namespace {

// Drives the bonus worklist and its cash and goods dialogs as a user would, then checks both the
// widgets and the database rows they leave behind. SetUp seeds one representative with one cash
// commitment, and the derived fixture adds a product, stock and a goods commitment on top. A test
// opens a page or dialog in a window of a given size, finds its parts by object name, sends keys
// or clicks, and waits with settleUntil for the interface to catch up. Dialogs are held through
// QPointer, so a route that turns null is the sign that its dialog has been closed and destroyed.
// Assertions follow the waits because the outcome of a wait is not looked at here.
class BonusScreensTest : public ScreenFixture {
protected:
    BonusScreensTest() : ScreenFixture(QStringLiteral("bonus")) {}

    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    // The base SetUp has to run first, since the container and the database used below belong to
    // it. Tests build on the ids seeded here: representative r1 and cash commitment k1 of 1000000,
    // with nothing received on it yet.
    void SetUp() override {
        ScreenFixture::SetUp();
        std::vector<std::string> rows = partiesGround(
            "manager", {"receive_stock"},
            {"INSERT INTO reps (id, pharmacy_id, name, company, is_active, created_at, "
             "updated_at) VALUES ('r1', 'ph', 'سامر الجبوري', 'دلتا فارما', 1, 'x', 'x')",
             "INSERT INTO rep_bonus_commitments (id, pharmacy_id, rep_id, kind, promised_qty, "
             "promised_amount_iqd, promised_on, cash_settlement, created_at, created_by, "
             "updated_at) VALUES ('k1', 'ph', 'r1', 'cash', 0, 1000000, '2026-03-01', "
             "'cash', 'x', 'u1', 'x')"});
        sql(rows);
        keep(postingGateProvider);
        keep(currentProfileProvider);
        keep(grantedPermissionsProvider);
        keep(openBonusCommitmentsProvider);
        keep(repsProvider);
        // Waits for two independent things: a gate that yields a PostingContext, and k1 in the
        // open list. A list without a value yet reads as empty through valueOr, so its size of 0
        // keeps the wait going.
        settleUntil([&] {
            return std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)) &&
                   m_container->read(openBonusCommitmentsProvider).valueOr({}).size() == 1;
        });
        // A fatal failure here skips the test body, so no screen is driven against a gate that
        // would not let it post.
        ASSERT_TRUE(std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)));
    }

    // Returns a copy, so the caller's commitment does not change when the provider refreshes. A
    // missing id records a failure and yields a default commitment; ADD_FAILURE is used because
    // ASSERT macros need a void function. Inside a settleUntil condition a missing id would fail
    // the test on that very poll, so poll only for commitments that stay open.
    BonusCommitment openCommitment(const QString& id) {
        for (const BonusCommitment& c : m_container->read(openBonusCommitmentsProvider).valueOr({}))
            if (c.id == id)
                return c;
        ADD_FAILURE() << "no open commitment " << id.toStdString();
        return {};
    }
    // Presses Tab until the target has focus, which also proves that it can be reached by
    // keyboard. The limit of 30 presses ends the loop when focus never arrives. The target must
    // not be null, which is why callers look a part up and assert it first.
    void tabTo(QWidget* target) {
        for (int i = 0; i < 30 && !target->hasFocus(); ++i) {
            // Tab goes to whichever widget holds focus now, so that each press moves on from the
            // last one. With no focus yet, the window takes the first press.
            QWidget* at = QApplication::focusWidget();
            QTest::keyClick(at ? at : target->window(), Qt::Key_Tab);
        }
        // A fatal failure leaves only this helper; the calling test carries on with its next line.
        ASSERT_TRUE(target->hasFocus()) << target->objectName().toStdString();
    }
};

// Both passes use the same k1, so the order matters: the phone pass must leave it untouched for
// the desktop pass to find 1000000 in the field again. Recording first would leave 750000 owed.
TEST_F(BonusScreensTest, RecordCashByKeyboardAndSeeTheDrawer) {
    struct Size {
        int width;
        int height;
        const char* tag;
    };
    // At phone width Escape closes with nothing written; at desktop width
    // Enter records.
    for (const Size size : {Size{420, 820, "phone"}, Size{1280, 800, "desktop"}}) {
        auto* w = window(size.width, size.height);
        w->setCentralWidget(new QWidget);
        QPointer<OverlayRoute> route =
            showCashBonusModal(w->centralWidget(), *m_container, openCommitment("k1"));
        // The route is tested before it is used because the QPointer turns null if the dialog is
        // destroyed during the wait.
        settleUntil([&] { return route && route->isVisible(); }, 3000);
        auto* amount = part<ModalTextField>("cashBonusAmount");
        ASSERT_NE(amount, nullptr);
        // No Tab is pressed here: the dialog itself has to put the focus into the amount field.
        settleUntil([&] { return amount->edit()->hasFocus(); });
        EXPECT_EQ(amount->text(), QStringLiteral("1000000"));
        ASSERT_NE(part("cashBonusNote"), nullptr);  // its own settlement: into the drawer
        // Part of it: what stays owed is told.
        amount->edit()->selectAll();
        // The old text was selected just before, so the typed digits replace 1000000 instead of
        // being added to it. With 250000 entered, 750000 stays owed and the remainder line
        // appears.
        QTest::keyClicks(amount->edit(), QStringLiteral("250000"));
        settleUntil([&] { return part("cashBonusRemain") != nullptr; });
        snapshot(QStringLiteral("cash-bonus-%1.png").arg(QLatin1String(size.tag)));
        if (QLatin1String(size.tag) == QLatin1String("phone")) {
            QTest::keyClick(amount->edit(), Qt::Key_Escape);
            // Waits until the route is really gone, so the next pass does not begin with the old
            // dialog still closing.
            settleUntil([&] { return !route; });
            continue;
        }
        QTest::keyClick(amount->edit(), Qt::Key_Return);
        settleUntil([&] { return !route; }, 5000);
        ASSERT_FALSE(route);
    }
    // Exactly one row is expected over both passes. Had Escape recorded as well, the count would
    // be 2. The shift id ties the money to the open drawer.
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger WHERE entry_type = 'rep_bonus_cash_in' AND "
                    "amount_iqd = 250000 AND shift_id = 's1'"),
              1);
    // The open list refreshes after the dialog has closed, so the new remainder is polled for:
    // 1000000 - 250000 = 750000.
    settleUntil([&] { return openCommitment("k1").remaining() == 750000; });
    EXPECT_EQ(openCommitment("k1").remaining(), 750000);
}

TEST_F(BonusScreensTest, CashWithoutAnOpenShiftIsRefusedInTheDialog) {
    // Copied while the shift is still open, so the dialog can be opened on k1 whatever the
    // providers do once the shift closes.
    const BonusCommitment k1 = openCommitment("k1");
    sql({"UPDATE shifts SET status = 'closed', closed_at = '2026-03-10T09:00:00.000Z'"});
    // The dialog must not open before the gate has noticed the closed shift; otherwise the posting
    // could still be let through and the test would prove nothing.
    settleUntil([&] {
        return !std::holds_alternative<PostingContext>(m_container->read(postingGateProvider));
    });
    auto* w = window(1280, 800);
    w->setCentralWidget(new QWidget);
    QPointer<OverlayRoute> route = showCashBonusModal(w->centralWidget(), *m_container, k1);
    settleUntil([&] { return part("cashBonusAmount") != nullptr; }, 3000);
    // Enter is pressed with the prefilled amount unchanged, so the refusal comes from the closed
    // shift and not from a bad amount.
    QTest::keyClick(part<ModalTextField>("cashBonusAmount")->edit(), Qt::Key_Return);
    settleUntil([&] { return part("cashBonusError") != nullptr; });
    ASSERT_NE(part("cashBonusError"), nullptr);
    // A refusal leaves the dialog standing with its error, and the next check makes sure that no
    // entry was written.
    EXPECT_TRUE(route);
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_entries"), 0);
    // The refused dialog does not close by itself, so the test dismisses it and waits for its
    // destruction before the fixture is torn down.
    route->dismiss();
    settleUntil([&] { return !route; });
}

TEST_F(BonusScreensTest, WorklistOpensTheCashDialogByKeyboard) {
    struct Size {
        int width;
        int height;
        const char* tag;
    };
    // The dialog is only opened and left with Escape, so k1 is unchanged and the second size finds
    // the same row and action.
    for (const Size size : {Size{1280, 800, "desktop"}, Size{420, 820, "phone"}}) {
        auto* w = window(size.width, size.height);
        auto* page = new BonusPage(*m_container);
        // The window takes ownership of the page, so the test does not delete it.
        w->setCentralWidget(page);
        settleUntil([&] { return part("bonusAct:k1") != nullptr; }, 3000);
        ASSERT_NE(part("bonusAct:k1"), nullptr);
        // Checked only after the row's main action is there; before the row is drawn, a missing
        // write-off button would mean nothing.
        EXPECT_EQ(part("bonusWriteOff:k1"), nullptr) << "no write-off right";
        snapshot(QStringLiteral("bonus-worklist-%1.png").arg(QLatin1String(size.tag)));
        tabTo(part("bonusAct:k1"));
        QTest::keyClick(part("bonusAct:k1"), Qt::Key_Space);
        settleUntil([&] { return part("cashBonusAmount") != nullptr; }, 3000);
        ASSERT_NE(part("cashBonusAmount"), nullptr);
        // Escape goes to the widget that holds focus, without a Tab into the dialog first, so the
        // dialog must have taken the focus when it opened.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settleUntil([&] { return part("cashBonusAmount") == nullptr; });
    }
}

// A refused new date is told in a snack bar, not dropped in silence.
TEST_F(BonusScreensTest, ARefusedRescheduleShowsInASnackBar) {
    // The permissions go away only after SetUp has settled. The row still offers its date button,
    // so the refusal is met when a day is picked.
    sql({"DELETE FROM role_permissions"});
    auto* w = window(1280, 800);
    auto* page = new BonusPage(*m_container);
    w->setCentralWidget(page);
    settleUntil([&] { return part("bonusDate:k1") != nullptr; }, 3000);
    ASSERT_NE(part("bonusDate:k1"), nullptr);
    tabTo(part("bonusDate:k1"));
    QTest::keyClick(part("bonusDate:k1"), Qt::Key_Space);
    // The calendar is built after the key press, so its day cell has to be waited for. Any valid
    // day would do; the 20th is simply one that occurs in every month.
    settleUntil([&] { return part("dayCell_20") != nullptr; }, 3000);
    ASSERT_NE(part("dayCell_20"), nullptr);
    tabTo(part("dayCell_20"));
    QTest::keyClick(part("dayCell_20"), Qt::Key_Space);
    auto* messenger = FloatingMessenger::of(page);
    // The messenger is tested for null on each poll and again in the assertion, so a page without
    // one fails the test instead of crashing it.
    settleUntil([&] { return messenger && messenger->current() != nullptr; }, 3000);
    ASSERT_TRUE(messenger && messenger->current());
    snapshot(QStringLiteral("bonus-worklist-refused.png"));
    // k1 is seeded without an expected date, so a single stored date would show that the refused
    // change was written after all.
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_commitments WHERE expected_by IS NOT NULL"), 0);
}

// Free goods against a lot already bought: a second representative without
// goods owed, a product with a purchased lot of May 2027 in stock and a
// goods commitment of ten pieces on it.
class ReceiveBonusScreensTest : public BonusScreensTest {
protected:
    // The base SetUp comes first because these rows refer to its pharmacy and to r1. Within the
    // list, the product precedes the batch, movement and commitment that name it, and the batch
    // precedes its movement.
    void SetUp() override {
        BonusScreensTest::SetUp();
        sql({insertRow("products", {{"id", "p1"},
                                    {"pharmacy_id", "ph"},
                                    {"name", "أموكسيل 500 كبسول"},
                                    {"is_active", "1"}}),
             insertRow("reps", {{"id", "r2"},
                                {"pharmacy_id", "ph"},
                                {"name", "ليث حسن"},
                                {"company", std::nullopt},
                                {"is_active", "1"}}),
             insertRow("batches", {{"id", "b1"},
                                   {"pharmacy_id", "ph"},
                                   {"product_id", "p1"},
                                   {"batch_number", "LOT7"},
                                   {"expiry_date", "2027-05-01"},
                                   {"unit_cost_iqd", "500"},
                                   {"is_quarantined", "0"}}),
             insertRow("stock_movements", {{"pharmacy_id", "ph"},
                                           {"warehouse_id", "w1"},
                                           {"batch_id", "b1"},
                                           {"product_id", "p1"},
                                           {"movement_type", "purchase_in"},
                                           {"qty_delta", "20"},
                                           {"unit_cost_iqd", "500"}}),
             insertRow("rep_bonus_commitments", {{"id", "g1"},
                                                 {"pharmacy_id", "ph"},
                                                 {"rep_id", "r1"},
                                                 {"kind", "goods"},
                                                 {"product_id", "p1"},
                                                 {"promised_qty", "10"},
                                                 {"promised_amount_iqd", "0"},
                                                 {"promised_on", "2026-03-01"},
                                                 {"expected_by", "2026-03-12"},
                                                 {"created_by", "u1"}})});
        // The list must hold both k1 and g1 before a test opens a screen, or the goods row might
        // not be there yet.
        settleUntil([&] {
            return m_container->read(openBonusCommitmentsProvider).valueOr({}).size() == 2;
        });
    }
    // Adds up the movements of p1 over its batches and warehouses. COALESCE turns the NULL sum of
    // an empty table into 0. The seeded purchase makes the starting value 20.
    std::int64_t stock() {
        return count(
            "SELECT COALESCE(SUM(qty_delta), 0) FROM stock_movements WHERE product_id = "
            "'p1'");
    }
    // Types into a field of the dialog by keyboard, over what it holds.
    void typeOver(const char* name, const QString& text) {
        auto* field = part<ModalTextField>(name);
        ASSERT_NE(field, nullptr) << name;
        // Reaching the field by Tab and then selecting its text with Ctrl+A makes the new text
        // replace the old; typing alone would mix with a prefilled quantity such as 10.
        tabTo(field->edit());
        QTest::keyClick(field->edit(), Qt::Key_A, Qt::ControlModifier);
        typeInto(field->edit(), text);
    }
    // Opens the goods dialog through the row's action. The page creates the route itself, so it is
    // looked up from the modal afterwards instead of being returned by a show call. The check
    // inside is an EXPECT because ASSERT macros cannot be used in a function that returns a value.
    QPointer<OverlayRoute> openFromTheWorklist(int width, int height) {
        auto* w = window(width, height);
        w->setCentralWidget(new BonusPage(*m_container));
        settleUntil([&] { return part("bonusAct:g1") != nullptr; }, 3000);
        EXPECT_NE(part("bonusAct:g1"), nullptr);
        tabTo(part("bonusAct:g1"));
        QTest::keyClick(part("bonusAct:g1"), Qt::Key_Space);
        settleUntil([&] { return part("receiveBonusQty:g1") != nullptr; }, 3000);
        return QPointer<OverlayRoute>(OverlayRoute::of(part<QWidget>("receiveBonusModal")));
    }
};

TEST_F(ReceiveBonusScreensTest, ReceiveByKeyboardAndSeeTheStock) {
    const QPointer<OverlayRoute> route = openFromTheWorklist(1280, 800);
    ASSERT_NE(part("receiveBonusQty:g1"), nullptr) << "opened from g1, g1 comes ticked";
    // The quantity starts at the whole amount owed, 10 pieces for g1.
    EXPECT_EQ(part<ModalTextField>("receiveBonusQty:g1")->text(), QStringLiteral("10"));
    // The company follows the name after a dash. For r2, whose company is null, the name stands
    // alone, as the phone test checks.
    EXPECT_EQ(part<PageSelect>("receiveBonusRep")->shownText(),
              QStringLiteral("سامر الجبوري — دلتا فارما"));
    auto* confirm = part<PosModalButton>("receiveBonusConfirm");
    EXPECT_FALSE(confirm->isActive()) << "no lot, no expiry";

    // Above what is owed: the field holds the remainder.
    typeOver("receiveBonusQty:g1", QStringLiteral("25"));
    // 25 is more than the 10 owed, so the field falls back to 10. The 4 typed next is kept and
    // leaves 6, which brings up the remainder line.
    EXPECT_EQ(part<ModalTextField>("receiveBonusQty:g1")->text(), QStringLiteral("10"));
    typeOver("receiveBonusQty:g1", QStringLiteral("4"));
    EXPECT_NE(part("receiveBonusRemain:g1"), nullptr);
    // Lower case and a trailing space are deliberate: the entry still has to match the stored
    // LOT7, which the batch count of 1 after posting confirms.
    typeOver("receiveBonusBatch:g1", QStringLiteral("lot7 "));
    // A dot and a month without its leading zero are accepted; other tests type the month with a
    // dash or a slash.
    typeOver("receiveBonusExpiry:g1", QStringLiteral("3.2027"));
    EXPECT_FALSE(part<ModalTextField>("receiveBonusExpiry:g1")->isError());
    EXPECT_TRUE(confirm->isActive());
    // The month picker writes its month over the typed one.
    tabTo(part("receiveBonusCalendar:g1"));
    QTest::keyClick(part("receiveBonusCalendar:g1"), Qt::Key_Space);
    settleUntil([&] { return part("monthCell_5") != nullptr; }, 3000);
    ASSERT_NE(part("monthCell_5"), nullptr);
    // May is the month of the seeded lot's expiry, 2027-05-01, while the typed entry was March.
    // The pick therefore brings lot and expiry into line with b1 before posting.
    tabTo(part("monthCell_5"));
    QTest::keyClick(part("monthCell_5"), Qt::Key_Space);
    settleUntil([&] { return part("monthCell_5") == nullptr; });
    EXPECT_EQ(part<ModalTextField>("receiveBonusExpiry:g1")->text(), QStringLiteral("05/2027"));
    snapshot(QStringLiteral("receive-bonus-desktop.png"));

    tabTo(part("receiveBonusConfirm"));
    QTest::keyClick(part("receiveBonusConfirm"), Qt::Key_Return);
    settleUntil([&] { return !route; }, 5000);
    ASSERT_FALSE(route);
    // The lot bought in May 2027 took the free pieces: one batch, more stock.
    EXPECT_EQ(count("SELECT count(*) FROM batches WHERE product_id = 'p1'"), 1);
    // 20 bought plus 4 free pieces make 24.
    EXPECT_EQ(stock(), 24);
    // Free goods still produce an invoice, with a total of 0 and the representative on it. It is
    // the first bonus document, hence the number ending in 000001.
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE doc_no = 'BON-T1-000001' AND rep_id = "
                    "'r1' AND total_iqd = 0"),
              1);
    // 10 promised less 4 received leaves 6. The commitment is still open, so its action must also
    // come back on the worklist.
    settleUntil([&] { return openCommitment("g1").remaining() == 6; });
    EXPECT_EQ(openCommitment("g1").remaining(), 6);
    settleUntil([&] { return part("bonusAct:g1") != nullptr; });
    snapshot(QStringLiteral("bonus-worklist-after-receipt.png"));
}

// An unexpected failure clears busy and says so; the retry posts once.
TEST_F(ReceiveBonusScreensTest, AFailedPostingCanBeRetried) {
    const QPointer<OverlayRoute> route = openFromTheWorklist(1280, 800);
    typeOver("receiveBonusBatch:g1", QStringLiteral("N-1"));
    typeOver("receiveBonusExpiry:g1", QStringLiteral("03-2027"));
    // The trigger is set once the form is complete, so the failure strikes in the middle of
    // posting, when the stock movement is inserted, and not during validation.
    sql(
        {"CREATE TRIGGER bonus_fail BEFORE INSERT ON stock_movements BEGIN SELECT "
         "RAISE(ABORT, 'disk full'); END"});
    auto* confirm = part<PosModalButton>("receiveBonusConfirm");
    ASSERT_TRUE(confirm->isActive());
    tabTo(confirm);
    QTest::keyClick(confirm, Qt::Key_Return);
    settleUntil([&] { return part("receiveBonusError") != nullptr; }, 5000);
    ASSERT_NE(part("receiveBonusError"), nullptr);
    EXPECT_TRUE(confirm->isActive()) << "busy cleared";
    EXPECT_TRUE(route);
    // The failed attempt must leave no invoice behind; otherwise the retry would make a second
    // one.
    EXPECT_EQ(count("SELECT count(*) FROM invoices"), 0);
    snapshot(QStringLiteral("receive-bonus-failed.png"));

    sql({"DROP TRIGGER bonus_fail"});
    // The same button is pressed again with nothing retyped, so lot, expiry and quantity must have
    // survived the failure.
    QTest::keyClick(confirm, Qt::Key_Return);
    settleUntil([&] { return !route; }, 5000);
    ASSERT_FALSE(route);
    EXPECT_EQ(count("SELECT count(*) FROM invoices"), 1);
    // One batch after two attempts shows that the first left none behind.
    EXPECT_EQ(count("SELECT count(*) FROM batches WHERE batch_number = 'N-1'"), 1);
    // The quantity was never edited, so all 10 pieces arrive: 20 + 10 = 30. A double posting would
    // give 40.
    EXPECT_EQ(stock(), 30);
}

// From the header at phone width: the first active representative, nothing
// ticked; another representative without goods owed shows the empty note,
// and back again starts afresh.
TEST_F(ReceiveBonusScreensTest, FromTheHeaderAtPhoneWidth) {
    auto* w = window(420, 820);
    w->setCentralWidget(new QWidget);
    // No commitment is passed, unlike when the dialog is opened from a row, so the lines appear
    // unticked. The tick for g1 also shows that r1 was chosen.
    QPointer<OverlayRoute> route = showReceiveBonusModal(w->centralWidget(), *m_container);
    settleUntil([&] { return part("receiveBonusTick:g1") != nullptr; }, 3000);
    ASSERT_NE(part("receiveBonusTick:g1"), nullptr);
    EXPECT_EQ(part("receiveBonusQty:g1"), nullptr) << "nothing ticked";
    EXPECT_FALSE(part<PosModalButton>("receiveBonusConfirm")->isActive());
    tabTo(part("receiveBonusTick:g1"));
    QTest::keyClick(part("receiveBonusTick:g1"), Qt::Key_Space);
    // The quantity, lot and expiry fields can be used only once the line is ticked, so the test
    // waits for one of them before typing.
    settleUntil([&] { return part("receiveBonusQty:g1") != nullptr; });
    ASSERT_NE(part("receiveBonusQty:g1"), nullptr);
    // There is no month 13, so the text is kept in the field but marked as an error.
    typeOver("receiveBonusExpiry:g1", QStringLiteral("13/2027"));
    EXPECT_TRUE(part<ModalTextField>("receiveBonusExpiry:g1")->isError());
    snapshot(QStringLiteral("receive-bonus-phone.png"));

    auto* select = part<PageSelect>("receiveBonusRep");
    tabTo(select);
    QTest::keyClick(select, Qt::Key_Space);
    settleUntil([&] { return select->openMenu() != nullptr; });
    ASSERT_NE(select->openMenu(), nullptr);
    QWidget* other = nullptr;
    // The menu entries share one object name, so the right one is picked by its accessible name.
    // For r2 that is the bare name, as it has no company.
    for (auto* entry : m_window->findChildren<QWidget*>(QStringLiteral("pageSelectMenuEntry")))
        if (entry->accessibleName() == QStringLiteral("ليث حسن"))
            other = entry;
    ASSERT_NE(other, nullptr);
    tabTo(other);
    QTest::keyClick(other, Qt::Key_Space);
    settleUntil([&] { return part("receiveBonusEmpty") != nullptr; }, 3000);
    ASSERT_NE(part("receiveBonusEmpty"), nullptr);
    // With no goods owed there is nothing to receive, so confirming stays impossible.
    EXPECT_FALSE(part<PosModalButton>("receiveBonusConfirm")->isActive());
    snapshot(QStringLiteral("receive-bonus-phone-empty.png"));
    route->dismiss();
    settleUntil([&] { return !route; });
}

// On a phone: a ticked line's lot and expiry in error each say what they
// need under the field, and picking another representative with a tap closes
// the select's menu.
TEST_F(ReceiveBonusScreensTest, OnAPhoneFieldsInErrorSayWhyAndThePickClosesTheMenu) {
    auto* w = window(390, 844);
    w->setCentralWidget(new QWidget);
    QPointer<OverlayRoute> route = showReceiveBonusModal(w->centralWidget(), *m_container);
    settleUntil([&] { return part("receiveBonusTick:g1") != nullptr; }, 3000);
    ASSERT_NE(part("receiveBonusTick:g1"), nullptr);
    tabTo(part("receiveBonusTick:g1"));
    QTest::keyClick(part("receiveBonusTick:g1"), Qt::Key_Space);
    settleUntil([&] { return part("receiveBonusQty:g1") != nullptr; });
    // Gives the text of an error line, or an empty string when the line is absent or hidden, so
    // both ways of showing no error compare equal. The line is looked up on each call, so no old
    // pointer is used after a redraw.
    const auto errorLine = [&](const char* name) -> QString {
        auto* line = part<TextBlock>(name);
        return line && line->isVisible() ? line->text() : QString();
    };
    // The lot is empty, the expiry not a month: each field says so.
    typeOver("receiveBonusExpiry:g1", QStringLiteral("13/2027"));
    EXPECT_TRUE(part<ModalTextField>("receiveBonusBatch:g1")->isError());
    EXPECT_TRUE(part<ModalTextField>("receiveBonusExpiry:g1")->isError());
    EXPECT_EQ(errorLine("receiveBonusBatchError:g1"),
              QStringLiteral("اكتب رقم التشغيلة كما على العلبة"));
    EXPECT_TRUE(errorLine("receiveBonusExpiryError:g1").startsWith(QStringLiteral("اكتب الشهر")));
    // Each line stands under its own field.
    auto* expiryField = part<QWidget>("receiveBonusExpiry:g1");
    auto* expiryLine = part<QWidget>("receiveBonusExpiryError:g1");
    // Both positions are mapped into the window so that they can be compared. The line's top must
    // lie below the field's last pixel row: a field at y 300 with height 40 ends at 339, so the
    // line must start at 340 or lower.
    EXPECT_GT(expiryLine->mapTo(w, QPoint(0, 0)).y(),
              expiryField->mapTo(w, QPoint(0, expiryField->height() - 1)).y());
    snapshot(QStringLiteral("receive-bonus-phone-errors.png"));
    // Mended, the lines go.
    typeOver("receiveBonusBatch:g1", QStringLiteral("L-9"));
    typeOver("receiveBonusExpiry:g1", QStringLiteral("03/2027"));
    // Both fields were corrected, so neither line may remain visible.
    EXPECT_EQ(errorLine("receiveBonusBatchError:g1"), QString());
    EXPECT_EQ(errorLine("receiveBonusExpiryError:g1"), QString());
    EXPECT_FALSE(part<ModalTextField>("receiveBonusExpiry:g1")->isError());

    auto* select = part<PageSelect>("receiveBonusRep");
    ASSERT_TRUE(select);
    QTest::mouseClick(select, Qt::LeftButton);
    settleUntil([&] { return select->openMenu() != nullptr; });
    ASSERT_NE(select->openMenu(), nullptr);
    QWidget* other = nullptr;
    for (auto* entry : m_window->findChildren<QWidget*>(QStringLiteral("pageSelectMenuEntry")))
        if (entry->accessibleName() == QStringLiteral("ليث حسن"))
            other = entry;
    ASSERT_NE(other, nullptr);
    snapshot(QStringLiteral("receive-bonus-phone-rep-menu.png"));
    QTest::mouseClick(other, Qt::LeftButton);
    settleUntil([&] { return part("receiveBonusEmpty") != nullptr; }, 3000);
    ASSERT_NE(part("receiveBonusEmpty"), nullptr);
    // Gives the menu time to finish closing before its visibility is checked.
    settle();
    // Closed menus may still exist as hidden children, so the check is on visibility and not on
    // absence.
    for (auto* menu : m_window->findChildren<QWidget*>(QStringLiteral("pageSelectMenu")))
        EXPECT_FALSE(menu->isVisible()) << "the menu closed on the pick";
    // The select is looked up again instead of going through the earlier pointer, in case the pick
    // redrew the dialog.
    ASSERT_TRUE(part<PageSelect>("receiveBonusRep"));
    EXPECT_EQ(part<PageSelect>("receiveBonusRep")->shownText(), QStringLiteral("ليث حسن"));
    EXPECT_TRUE(part<PageSelect>("receiveBonusRep")->hasFocus()) << "the keyboard stays on it";
    EXPECT_EQ(OverlayRoute::of(part<QWidget>("receiveBonusModal")), route.data())
        << "the dialog is the top route again";
    snapshot(QStringLiteral("receive-bonus-phone-picked.png"));
    route->dismiss();
    settleUntil([&] { return !route; });
}

// Grouped by product at phone width: the goods row under its product, all
// cash in the one "بونص نقدي" group; collapsing hides the rows.
TEST_F(ReceiveBonusScreensTest, WorklistGroupsByProductAtPhoneWidth) {
    auto* w = window(420, 900);
    w->setCentralWidget(new BonusPage(*m_container));
    // The worklist starts out grouped by representative, so r1's group is the sign that it has
    // loaded. The grouping control is used only after that.
    settleUntil([&] { return part("bonusGroup:r:r1") != nullptr; }, 3000);
    ASSERT_NE(part("bonusGrouping1"), nullptr);
    EXPECT_EQ(part("bonusTableHead"), nullptr) << "no table head on a phone";
    tabTo(part("bonusGrouping1"));
    QTest::keyClick(part("bonusGrouping1"), Qt::Key_Space);
    settleUntil([&] { return part("bonusGroup:p:p1") != nullptr; });
    ASSERT_NE(part("bonusGroup:p:p1"), nullptr);
    ASSERT_NE(part("bonusGroup:cash"), nullptr);
    // g1 is the commitment seeded with an expected date, 2026-03-12; k1 has none.
    EXPECT_NE(part("bonusDue:g1"), nullptr);
    snapshot(QStringLiteral("bonus-worklist-by-product-phone.png"));
    tabTo(part("bonusGroup:cash"));
    QTest::keyClick(part("bonusGroup:cash"), Qt::Key_Space);
    // The rows of the last drawing are hidden at once and deleted later.
    const auto shown = [&](const char* name) {
        for (QWidget* row : m_window->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (row->isVisible())
                return true;
        return false;
    };
    settleUntil([&] { return !shown("bonusRow:k1"); });
    EXPECT_FALSE(shown("bonusRow:k1"));
    // Only the cash group was collapsed, so the goods row under its product must still be visible.
    EXPECT_TRUE(shown("bonusRow:g1"));
}

}  // namespace
}  // namespace velora::testing
