// The gate screen: its cases, and opening a shift from it by keyboard.

#include "features/shifts/presentation/gate_screen.h"
#include "features/shifts/presentation/shift_parts.h"
#include "kit/auth/auth_gate_card.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/text/text_block.h"
#include "shift_fixture.h"

#include <QLineEdit>

namespace velora {
namespace {

// Puts a GateScreen in a window for a gate passed in by hand, then finds its widgets by object
// name and checks what they show. The tests that open a shift work the real field or button and
// read the result elsewhere: gateIs<PostingContext>() for the container's gate and the shifts
// table for the saved float. The till is seeded before show() in those tests, and whatever depends
// on loaded data is waited for with settleUntil before it is asserted.
class GateScreenTest : public testing::ShiftFixture {
protected:
    // The window takes ownership of the screen through setCentralWidget, so the returned pointer
    // must not be deleted. Processing events once lets the first layout and paint happen before a
    // test looks at the widgets.
    GateScreen* show(const PostingGate& gate, int width = 1280, int height = 800) {
        auto* w = window(width, height);
        auto* screen = new GateScreen(*m_container, gate);
        w->setCentralWidget(screen);
        QCoreApplication::processEvents();
        return screen;
    }
    // Gives null when no child has both this name and this type. The search starts at m_window, so
    // a part has to be looked up again after another show().
    template <class W = QWidget>
    W* part(const char* name) {
        return m_window->findChild<W*>(QString::fromLatin1(name));
    }
    // A missing note and a hidden one both give an empty title, so a single check can wait for the
    // note to appear.
    QString carryTitle() {
        auto* note = part<shift_parts::IconNote>("carryNote");
        return note && note->isVisible() ? note->title() : QString();
    }
};

TEST_F(GateScreenTest, BlockedCasesShowTheirCard) {
    struct Case {
        PostingGate gate;
        const char* title;
        const char* png;
    };
    const std::vector<Case> cases = {
        {DayClosed{QStringLiteral("2026-03-09")}, "يوم العمل مُغلق", "gate-day-closed.png"},
        {NoTerminal{}, "الجهاز غير مُهيّأ", "gate-no-terminal.png"},
    };
    for (const auto& c : cases) {
        show(c.gate);
        // The kit's gate card in its blocked tone, not a card of the screen's own.
        auto* card = part<GateCard>("gateCard");
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->tone(), Tone::warn);
        EXPECT_EQ(card->title(), QString::fromUtf8(c.title));
        ASSERT_NE(part<TextBlock>("gateCardText"), nullptr);
        snapshot(m_window.get(), QString::fromLatin1(c.png));
    }
    // The window still shows the last case of the loop, NoTerminal, whose text runs over more than
    // one line.
    EXPECT_TRUE(part<TextBlock>("gateCardText")->text().contains(QStringLiteral("\n")));
    show(SessionLoading{});
    EXPECT_NE(part("gateLoading"), nullptr);
    EXPECT_EQ(part("openShiftPanel"), nullptr);
}

TEST_F(GateScreenTest, FirstShiftEverOpensWithTheTypedFloatByKeyboard) {
    seedTill();
    show(NoOpenShift{});
    auto* field = part<ModalTextField>("openingFloatField");
    // The field exists from the start but is shown only when no float is carried over, so its
    // visibility is waited for and not just its presence.
    settleUntil([&] { return field->isVisible(); });
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("0"));
    EXPECT_TRUE(part<TextBlock>("openShiftSubtitle")->text().startsWith(QStringLiteral("سارة")));
    // The float is what there is to do here: it holds the focus on arrival,
    // its 0 chosen, so the count is typed straight in.
    settleUntil([&] { return field->edit()->hasFocus(); });
    ASSERT_TRUE(field->edit()->hasFocus()) << "the focus is on " << QApplication::focusWidget();
    snapshot(m_window.get(), QStringLiteral("gate-first-ever-desktop.png"));

    type(field->edit(), QStringLiteral("٧٥٠٠٠"));  // Arabic-Indic digits
    // The Arabic-Indic digits are turned into 75,000 with a group separator for display, while the
    // row below must hold the plain number 75000.
    EXPECT_EQ(field->text(), QStringLiteral("75,000"));
    QTest::keyClick(field->edit(), Qt::Key_Return);
    settleUntil([&] { return gateIs<PostingContext>(); });
    ASSERT_TRUE(gateIs<PostingContext>());
    EXPECT_EQ(count("SELECT opening_float_iqd FROM shifts"), 75000);
}

TEST_F(GateScreenTest, CarryNoteAndTheOpenButtonFollowTheDrawer) {
    seedTill();
    sql(
        {"INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
         "created_at, closing_float_iqd) VALUES ('d1', 'ph', '2026-03-09', 'x', 'u1', 'x', "
         "250000)"});
    // The seeded closure left 250000 in the drawer, and that becomes the opening float. The width
    // of 420 gives the phone layout for the snapshot.
    show(NoOpenShift{}, 420, 800);
    settleUntil([&] { return !carryTitle().isEmpty(); });
    // The figure is isolated inside the Arabic line.
    EXPECT_EQ(carryTitle(), QStringLiteral("الدرج يفتح على \u2066250,000\u2069"));
    EXPECT_EQ(part<shift_parts::IconNote>("carryNote")->line(),
              QStringLiteral("الفكة المتروكة من إغلاق 2026-03-09"));
    EXPECT_FALSE(part<ModalTextField>("openingFloatField")->isVisible());
    snapshot(m_window.get(), QStringLiteral("gate-carried-phone.png"));

    // Keyboard: Tab reaches the button, Space presses it; the typed float is not sent.
    auto* button = part<PosModalButton>("openShiftButton");
    m_window->setFocus();
    // Focus moves with each press, so the key goes to whichever widget holds it now, or to the
    // window if none does. The limit of six ends the loop if the button cannot be reached, and the
    // assertion then reports it.
    for (int i = 0; i < 6 && !button->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                        Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Space);
    settleUntil([&] { return gateIs<PostingContext>(); });
    EXPECT_EQ(count("SELECT opening_float_iqd FROM shifts"), 250000);
}

TEST_F(GateScreenTest, WithoutTheRightTheButtonStaysDeadAndSaysWhy) {
    // The rights are named here, so the till gets move_cash but not the right to open a shift.
    seedTill({"move_cash"});
    show(NoOpenShift{});
    settleUntil([&] { return part("openShiftRights") != nullptr; });
    ASSERT_NE(part("openShiftRights"), nullptr);
    EXPECT_FALSE(part<PosModalButton>("openShiftButton")->isEnabledButton());
    snapshot(m_window.get(), QStringLiteral("gate-no-right.png"));
}

TEST_F(GateScreenTest, ARefusalShowsItsMessage) {
    seedTill();
    // Set before the screen is shown. The button still becomes enabled, so the divergence comes
    // out only as the answer to pressing it.
    m_verifier->report = testing::reportOf(sync::DivergenceVerdict::diverged, true);
    show(NoOpenShift{});
    auto* button = part<PosModalButton>("openShiftButton");
    settleUntil([&] { return button->isEnabledButton(); });
    button->activate();
    settleUntil([&] { return part("openShiftError") != nullptr; });
    ASSERT_NE(part("openShiftError"), nullptr);
    // After the refusal the button can be pressed again, so the user may retry without leaving the
    // screen.
    EXPECT_TRUE(button->isEnabledButton());
    snapshot(m_window.get(), QStringLiteral("gate-diverged.png"));
}

}  // namespace
}  // namespace velora
