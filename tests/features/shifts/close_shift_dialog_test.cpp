// The close-shift dialog: hand-over with and without a count, and rights.

#include "features/shifts/presentation/close_shift_dialog.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/sell/application/cart_providers.h"
#include "features/shifts/presentation/shift_parts.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "shift_fixture.h"

#include <QLineEdit>

namespace velora {
namespace {

// Drives the close-shift dialog in a window over a seeded till and checks what it shows, what it
// books and where it leads. A test seeds the till, opens a shift through the fixture or by SQL,
// and calls showDialog, which waits until the dialog has its balance. Parts are then found by
// object name and worked by key or by activate(). The answer comes back through the callback into
// m_result, while the gate, the shift state and the cash ledger show the effect. State changes
// arrive asynchronously, so checks on them follow a settleUntil.
class CloseShiftDialogTest : public testing::ShiftFixture {
protected:
    void showDialog(int width = 1280, int height = 800) {
        auto* w = window(width, height);
        w->setCentralWidget(new QWidget);
        // The callback only stores the answer. A test that shows the dialog twice must reset
        // m_result in between, or its next wait would end at once on the old answer.
        m_route = showCloseShiftDialog(w->centralWidget(), *m_container,
                                       [this](bool result) { m_result = result; });
        settleUntil([&] { return handOver() != nullptr && balanceShown(); });
        // An ASSERT returns from the function it stands in and so needs a void one, which is why
        // the route is kept in a member instead of being returned.
        ASSERT_NE(handOver(), nullptr);
    }
    template <class W = QWidget>
    W* part(const char* name) {
        // The search covers the whole window and gives null when the name is missing or belongs to
        // another widget type, so part() also serves as a test for existence.
        return m_window->findChild<W*>(QString::fromLatin1(name));
    }
    PosModalButton* handOver() { return part<PosModalButton>("closeShiftHandOver"); }
    bool balanceShown() { return part("closeShiftBalance") != nullptr; }
    QString variance(const char* name = "closeShiftVariance") {
        auto* note = part<shift_parts::IconNote>(name);
        // A hidden note reads as empty, just like a missing one, so comparing with the expected
        // text also proves that the note is on screen.
        return note && note->isVisible() ? note->title() : QString();
    }
    void tabTo(QWidget* target) {
        // Tab goes to whatever holds the focus, so this walks the real tab order. Some widget must
        // already have the focus, and the limit of 20 turns an unreachable target into a failure
        // instead of an endless loop.
        for (int i = 0; i < 20 && !target->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(target->hasFocus());
    }
    QString overShort() {
        const auto v = value("SELECT amount_iqd FROM cash_ledger WHERE entry_type = 'over_short'");
        // The result is empty when the query yields no integer, which keeps "nothing booked" apart
        // from a booked zero, which would read "0".
        return std::holds_alternative<std::int64_t>(v) ? QString::number(std::get<std::int64_t>(v))
                                                       : QString();
    }

    // A QPointer turns null by itself when the route is deleted, so it can outlive the dialog.
    QPointer<OverlayRoute> m_route;
    // Empty means that the dialog has not answered yet, which false could not express.
    std::optional<bool> m_result;
};

// Follows one shortage from the count to the ledger: 45,000 counted against a float of 50,000
// gives -5,000, which demands a reason, returns on the receipt and is booked with its sign.
TEST_F(CloseShiftDialogTest, AShortCountNeedsAReasonAndShowsOnTheReceipt) {
    seedTill();
    openShift(50000);
    showDialog();
    snapshot(m_window.get(), QStringLiteral("close-shift-desktop.png"));
    auto* toggle = part<HoverButton>("closeShiftCountToggle");
    // A widget gets keyboard focus only in the active window. Starting on the hand-over button
    // gives tabTo a widget to send its first Tab to.
    m_window->activateWindow();
    handOver()->setFocus();
    tabTo(toggle);
    QTest::keyClick(toggle, Qt::Key_Space);
    auto* counted = part<ModalTextField>("closeShiftCounted");
    ASSERT_TRUE(counted->isVisible());
    EXPECT_TRUE(counted->edit()->hasFocus());
    type(counted->edit(), QStringLiteral("45000"));
    // 45,000 - 50,000 = -5,000. The word says "short", so the amount stands without a sign.
    EXPECT_EQ(variance(), QStringLiteral("نقص 5,000 د.ع"));
    EXPECT_FALSE(handOver()->isEnabledButton()) << "a difference needs a reason";
    auto* note = part<ModalTextField>("closeShiftNote");
    tabTo(note->edit());
    type(note->edit(), QStringLiteral("فكة ناقصة"));
    EXPECT_TRUE(handOver()->isEnabledButton());
    snapshot(m_window.get(), QStringLiteral("close-shift-count-desktop.png"));
    // Return in the reason field hands over just as the button would, now that the button is
    // enabled.
    QTest::keyClick(note->edit(), Qt::Key_Return);
    settleUntil([&] { return part("closeShiftReceipt") != nullptr; });
    ASSERT_NE(part("closeShiftReceipt"), nullptr);
    EXPECT_EQ(variance("receiptVariance"), QStringLiteral("نقص 5,000 د.ع"));
    EXPECT_EQ(overShort(), QStringLiteral("-5000"));
    snapshot(m_window.get(), QStringLiteral("close-shift-receipt-desktop.png"));
    auto* done = part<PosModalButton>("receiptDone");
    ASSERT_TRUE(done->hasFocus());
    QTest::keyClick(done, Qt::Key_Space);
    settleUntil([&] { return m_result.has_value(); });
    EXPECT_EQ(m_result, true);
    // Leaving by the done button puts the shift state back to idle. A dismissed receipt leaves it
    // at ShiftClosed, as the next test shows.
    EXPECT_TRUE(stateIs<ShiftIdle>());
}

TEST_F(CloseShiftDialogTest, AnEqualCountOrNoneBooksNothing) {
    seedTill();
    for (const bool count : {true, false}) {
        SCOPED_TRACE(count ? "equal count" : "no count");
        // The first round opens with a float of 50,000 to count against; the second passes an
        // empty optional, so no float is stated.
        openShift(count ? 50000 : std::optional<std::int64_t>());
        showDialog(420, 820);
        if (count) {
            part<HoverButton>("closeShiftCountToggle")->activate();
            type(part<ModalTextField>("closeShiftCounted")->edit(), QStringLiteral("50000"));
            EXPECT_EQ(variance(), QStringLiteral("الصندوق مطابق"));
            // The reason field exists even while it is not wanted, so it is its visibility that is
            // checked.
            EXPECT_FALSE(part("closeShiftNote")->isVisible());
            snapshot(m_window.get(), QStringLiteral("close-shift-phone.png"));
        }
        ASSERT_TRUE(handOver()->isEnabledButton());
        handOver()->activate();
        settleUntil([&] { return part("closeShiftReceipt") != nullptr; });
        if (count)
            EXPECT_EQ(variance("receiptVariance"), QStringLiteral("الصندوق مطابق"));
        else
            EXPECT_NE(part("receiptUntouched"), nullptr);
        // Empty, not "0": a matching count must not leave a zero entry in the ledger either.
        EXPECT_EQ(overShort(), QString());
        m_route->dismiss();
        settleUntil([&] { return m_result.has_value(); });
        // The hand-over itself is done by now, yet dismissing the receipt still answers false;
        // only the done button answers true.
        EXPECT_EQ(m_result, false) << "dismissing the receipt";
        EXPECT_TRUE(stateIs<ShiftClosed>());
        m_result.reset();
        // The next round opens a new shift on the same till, so the gate must first have seen this
        // one close.
        settleUntil([&] { return gateIs<NoOpenShift>(); });
    }
}

TEST_F(CloseShiftDialogTest, AnotherPersonsShiftNeedsTheRightToCloseAny) {
    seedTill();
    // The row is written directly so that opened_by can be 'u2', someone other than the person at
    // the till.
    sql(
        {"INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, opened_by, opened_at, "
         "business_date, created_at, updated_at) VALUES ('s9', 'ph', 't1', 'SHF-T1-000009', "
         "'u2', '2026-03-10T06:00:00.000Z', '2026-03-10', 'x', 'x')"});
    // The gate learns of a row written by SQL only after a while, and the dialog needs the open
    // shift to be known.
    settleUntil([&] { return gateIs<PostingContext>(); });
    showDialog(420, 820);
    settleUntil([&] { return part("closeShiftRights") != nullptr; });
    ASSERT_NE(part("closeShiftRights"), nullptr);
    EXPECT_FALSE(handOver()->isEnabledButton());
    EXPECT_FALSE(part("closeShiftEndDayBlock")->isVisible()) << "ending the day needs its right";
    snapshot(m_window.get(), QStringLiteral("close-shift-no-right-phone.png"));
}

TEST_F(CloseShiftDialogTest, ABillWithLinesSendsThePersonBackToIt) {
    seedTill();
    openShift();
    m_container->read(cartProvider)
        .add(CartLine{QStringLiteral("p1"), QStringLiteral("دواء"), 500, 1});
    // Starting from another screen makes the move to the sell screen at the end a real change.
    m_container->read(activeDestinationProvider).select(Destination::receipts);
    auto* w = window();
    w->setCentralWidget(new QWidget);
    std::optional<bool> result;
    // With a line in the cart no dialog opens: the route is null and the callback has already run
    // with false on return, so nothing needs settling. showDialog would not do here, as it waits
    // for the hand-over button.
    EXPECT_EQ(showCloseShiftDialog(w->centralWidget(), *m_container, [&](bool r) { result = r; }),
              nullptr);
    EXPECT_EQ(result, false);
    EXPECT_EQ(m_container->read(activeDestinationProvider).state(), Destination::sell);
}

// The rights of a cashier who may also end the day.
const std::vector<const char*> kEndsDays = {"open_shift", "close_own_shift", "move_cash",
                                            "close_day"};

// Gives the SQL for a shift of 'u1' that opens at 06:00 UTC on its own business date. The status
// is not set, so the row counts as open by the column's default.
std::string openShiftOn(const char* id, const char* terminal, const char* shiftNo,
                        const char* date) {
    return std::string(
               "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, opened_by, "
               "opened_at, business_date, created_at, updated_at) VALUES ('") +
           id + "', 'ph', '" + terminal + "', '" + shiftNo + "', 'u1', '" + date +
           "T06:00:00.000Z', '" + date + "', 'x', 'x')";
}

// Adds the parts for ending the day. Its tests seed the till with kEndsDays, since the block stays
// hidden without the right to close the day.
class EndTheDayTest : public CloseShiftDialogTest {
protected:
    HoverButton* endDay() { return part<HoverButton>("closeShiftEndDay"); }
    QString why() {
        auto* text = part<TextBlock>("closeShiftEndDayWhy");
        return text && text->isVisible() ? text->text() : QString();
    }
    PosModal* confirm() { return part<PosModal>("endDayConfirm"); }
    // Opens the confirmation from the block with the keyboard.
    void askToEndTheDay(const QString& focused = {}) {
        m_window->activateWindow();
        handOver()->setFocus();
        tabTo(endDay());
        // The picture is taken before Space is pressed, so it shows the focused button without the
        // confirmation over it.
        if (!focused.isEmpty())
            snapshot(m_window.get(), focused);
        QTest::keyClick(endDay(), Qt::Key_Space);
        settleUntil([&] { return confirm() != nullptr; });
        ASSERT_NE(confirm(), nullptr);
    }
};

// One other open drawer is named, two are only counted, and the block lifts once both are closed.
// The dialog stays open throughout, so this also shows that it follows changes in the database.
TEST_F(EndTheDayTest, AnotherOpenDrawerBlocksEndingTheDayUntilItIsHandedOver) {
    seedTill(kEndsDays);
    sql(
        {"INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
         "('t2', 'ph', 'T2', 'Back', 'x', 'x'), ('t3', 'ph', 'T3', 'Side', 'x', 'x')",
         openShiftOn("s2", "t2", "SHF-T2-000004", "2026-03-10")});
    openShift(50000);
    showDialog();
    settleUntil([&] { return !why().isEmpty(); });
    ASSERT_TRUE(part("closeShiftEndDayBlock")->isVisible());
    // The marks U+2066 and U+2069 keep the code and number reading left to right inside the Arabic
    // sentence. The no-break spaces and word joiners stop the label from breaking across lines.
    EXPECT_EQ(
        why(),
        QStringLiteral(
            "لا يمكن إنهاء اليوم وهناك جلسة أخرى على الدرج نفسه (\u2066T2\u00a0·"
            "\u00a0SHF-\u2060T2-\u2060000004\u2069). سلّمها أولاً — الدرج واحد، ولا يُعدّ مرتين."));
    EXPECT_FALSE(endDay()->isActive());
    snapshot(m_window.get(), QStringLiteral("close-shift-end-day-blocked-desktop.png"));

    sql({openShiftOn("s3", "t3", "SHF-T3-000001", "2026-03-09")});
    // The text is already filled from the first drawer, so the wait looks for the new number
    // instead of for any text.
    settleUntil([&] { return why().contains(QStringLiteral(" 2 ")); });
    EXPECT_EQ(why(), QStringLiteral("لا يمكن إنهاء اليوم وهناك 2 جلسات أخرى على الدرج نفسه. "
                                    "سلّمها أولاً — الدرج واحد، ولا يُعدّ مرتين."))
        << "a drawer left open on an earlier day counts too";

    sql({"UPDATE shifts SET status = 'closed' WHERE id IN ('s2', 's3')"});
    settleUntil([&] { return endDay()->isActive(); });
    EXPECT_TRUE(endDay()->isActive());
    EXPECT_EQ(why(), QString());
}

TEST_F(EndTheDayTest, EndingTheDayAsksFirstThenLeadsToTheDayCloseWithTheShiftStillOpen) {
    seedTill(kEndsDays);
    openShift(50000);
    m_container->read(activeDestinationProvider).select(Destination::receipts);
    showDialog(420, 820);
    settleUntil([&] { return endDay()->isActive(); });

    askToEndTheDay(QStringLiteral("close-shift-end-day-phone.png"));
    EXPECT_EQ(confirm()->title(), QStringLiteral("إنهاء يوم \u20662026-03-10\u2069"));
    const QString message = part<TextBlock>("endDayConfirmMessage")->text();
    // For a shift of today the warning opens the message. An earlier day puts a paragraph before
    // it, as the next test shows.
    EXPECT_TRUE(message.startsWith(QStringLiteral("ستُقفل فواتير هذا اليوم نهائياً."))) << "today";
    snapshot(m_window.get(), QStringLiteral("close-shift-end-day-confirm-phone.png"));
    // Escape closes the confirmation alone; the dialog beneath stays and has given no answer.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settleUntil([&] { return confirm() == nullptr; });
    EXPECT_EQ(confirm(), nullptr);
    EXPECT_FALSE(m_result.has_value()) << "going back keeps the hand-over";

    askToEndTheDay();
    auto* go = part<PosModalButton>("endDayConfirmGo");
    tabTo(go);
    QTest::keyClick(go, Qt::Key_Space);
    settleUntil([&] { return m_result.has_value(); });
    // False, because nothing was handed over: the dialog closes and leaves the open shift to the
    // day close.
    EXPECT_EQ(m_result, false);
    EXPECT_EQ(m_container->read(activeDestinationProvider).state(), Destination::endOfDay);
    EXPECT_TRUE(gateIs<PostingContext>()) << "the day close settles the shift, not the dialog";
}

TEST_F(EndTheDayTest, AShiftFromAnEarlierDayEndsThatDayUnlessItSoldSince) {
    seedTill(kEndsDays);
    // The shift is dated 2026-03-09 while the till's day is 2026-03-10, so the day to be sealed is
    // not the current one.
    sql({openShiftOn("s0", "t1", "SHF-T1-000003", "2026-03-09")});
    settleUntil([&] { return gateIs<PostingContext>(); });
    showDialog();
    settleUntil([&] { return endDay()->isActive(); });
    askToEndTheDay();
    EXPECT_EQ(confirm()->title(), QStringLiteral("إنهاء يوم \u20662026-03-09\u2069"));
    EXPECT_TRUE(part<TextBlock>("endDayConfirmMessage")
                    ->text()
                    .startsWith(QStringLiteral(
                        "هذه الجلسة مفتوحة منذ \u20662026-03-09\u2069، فهو اليوم الذي "
                        "سيُختم — لا اليوم الحالي.\n\nستُقفل")));
    snapshot(m_window.get(), QStringLiteral("close-shift-end-day-confirm-desktop.png"));
    part<PosModalButton>("endDayConfirmBack")->activate();
    settleUntil([&] { return confirm() == nullptr; });

    // A sale of 2026-03-10 on the shift of 2026-03-09 mixes two days in one drawer. A single count
    // can then no longer stand for the earlier day, so the button goes off while the dialog is
    // open.
    sql(
        {"INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
         "occurred_at, business_date, created_at, created_by) VALUES ('c1', 'ph', 's0', 't1', "
         "'sale_cash_in', 2000, '2026-03-10T07:00:00.000Z', '2026-03-10', 'x', 'u1')"});
    settleUntil([&] { return !why().isEmpty(); });
    EXPECT_EQ(why(), QStringLiteral("هذه الجلسة من يوم مضى وبيع منها بعده، فلا يُعدّ درجها عن "
                                    "ذلك اليوم وحده. سلّمها، ويُختم يومها دون عدّ."));
    EXPECT_FALSE(endDay()->isActive());
    EXPECT_FALSE(m_result.has_value());
}

}  // namespace
}  // namespace velora
