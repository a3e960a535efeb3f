// The PIN pad with the keyboard alone, and the lock screen over the account
// repository: the staff grid, wrong PINs, the lockout countdown on the test
// clock and the unlock.

#include "features/signin/presentation/pin_unlock_screen.h"
#include "features/signin/application/pin_unlock_flow.h"
#include "features/signin/presentation/pin_pad.h"
#include "kit/auth/auth_scaffold.h"
#include "kit/auth/selection_click.h"
#include "kit/text/text_block.h"
#include "signin_fixture.h"

#include <QScrollArea>
#include <QScrollBar>

namespace velora {
namespace {

using testing::await;
using testing::SigninFixture;

class PinPadTest : public SigninFixture {};

TEST_F(PinPadTest, TheKeyboardAloneTypesAndDeletesDigits) {
    QStringList completed;
    int clicks = 0;
    // The handler refers to a local counter, so it has to be removed before the test ends; the
    // last line of the test does that.
    setSelectionClickHandler([&] { ++clicks; });
    auto* pad = show(new PinPad([&](const QString& pin) { completed.append(pin); }), {600, 700});
    ASSERT_EQ(QApplication::focusWidget(), pad) << "the pad takes the focus when shown";

    type(QStringLiteral("1"));
    key(Qt::Key_3, Qt::KeypadModifier, QStringLiteral("3"));
    // A held key does not repeat; Arabic-Indic digits and letters are left.
    key(Qt::Key_3, Qt::KeypadModifier, QStringLiteral("3"), true);
    type(QStringLiteral("٥a"));
    // Of the keys so far, 1 and the keypad 3 count; the repeated 3, the Arabic-Indic digit and the
    // letter are dropped.
    EXPECT_EQ(pad->digits(), QStringLiteral("13"));
    key(Qt::Key_Backspace);
    EXPECT_EQ(pad->digits(), QStringLiteral("1"));
    // After the deletion one digit is left, so 3, 5 and 7 complete the PIN as 1357 and the 9 finds
    // no room. The callback must fire once, at the fourth digit.
    type(QStringLiteral("3579"));
    EXPECT_EQ(completed, QStringList{QStringLiteral("1357")});
    EXPECT_EQ(pad->digits(), QStringLiteral("1357")) << "a fifth digit is ignored";
    // Five accepted digits: 1, 3, then 3, 5 and 7. The deletion, the held key and the ignored keys
    // make no click.
    EXPECT_EQ(clicks, 5);

    // The on-screen keys do the same.
    pad->clear();
    // 2 and 5 are entered, delete removes the 5, and 0 follows, which leaves 20.
    for (const char* name : {"pinKey2", "pinKey5", "pinKeyDelete", "pinKey0"}) {
        find<HoverButton>(name)->activate();
    }
    EXPECT_EQ(pad->digits(), QStringLiteral("20"));

    // A disabled pad leaves every key to others.
    pad->setPadEnabled(false);
    // Built and sent by hand because the test needs to look at the event afterwards; an unaccepted
    // key press is one that other widgets may still handle.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, QStringLiteral("4"));
    QApplication::sendEvent(pad, &press);
    EXPECT_FALSE(press.isAccepted());
    // Disabling has to cover the on-screen keys as well as the keyboard.
    find<HoverButton>("pinKey4")->activate();
    EXPECT_EQ(pad->digits(), QStringLiteral("20"));
    setSelectionClickHandler(nullptr);
}

TEST_F(PinPadTest, ANewMessageClearsAndShakesTheSameOneDoesNot) {
    // The argument runs from 0 to 1 over the shake. The offset is zero at both ends, so the pad
    // starts and finishes in its proper place, and by 0.9 it is within 1.5 of it.
    EXPECT_EQ(PinPad::shakeOffset(0), 0);
    EXPECT_EQ(PinPad::shakeOffset(1), 0);
    EXPECT_NE(PinPad::shakeOffset(0.3), 0);
    EXPECT_LE(std::abs(PinPad::shakeOffset(0.9)), 1.5) << "it dies away";

    auto* pad = show(new PinPad([](const QString&) {}), {600, 700});
    type(QStringLiteral("12"));
    pad->setMessage(QStringLiteral("رمز غير صحيح"));
    EXPECT_TRUE(pad->digits().isEmpty());
    EXPECT_TRUE(pad->isShaking());
    // Jumps the animation to its end instead of waiting for it in real time.
    pad->findChild<QVariantAnimation*>(QStringLiteral("pinPadShake"))
        ->setCurrentTime(PinPad::kShakeMs);
    type(QStringLiteral("12"));
    pad->setMessage(QStringLiteral("رمز غير صحيح"));
    // Setting the same text again must keep what has been typed since; otherwise a refresh of the
    // message would wipe a half-entered PIN.
    EXPECT_EQ(pad->digits(), QStringLiteral("12"));
    // Taking the message away is not a new error, so the digits stay here too.
    pad->setMessage(QString());
    EXPECT_EQ(pad->digits(), QStringLiteral("12"));
}

class PinUnlockTest : public SigninFixture {
protected:
    QList<StaffMember> staff(int count) { return seedStaff(count); }
    // Shows a fresh lock screen at the given window size and scale in percent. It returns the
    // screen without storing it, so a test must assign m_screen before using the helpers that read
    // it.
    PinUnlockScreen* open(const QList<StaffMember>& people, std::optional<QString> last = {},
                          QSize size = {1366, 768}, int percent = 100) {
        return show(new PinUnlockScreen(*m_container, people, std::move(last),
                                        QStringLiteral("صيدلية النور")),
                    size, percent);
    }
    // The rectangles are relative to the tiles' parent, so they compare with each other and with
    // the picker's width, not with the window.
    QList<QRect> tiles() {
        QList<QRect> out;
        for (auto* t : m_window->findChildren<HoverButton*>(QStringLiteral("staffTile"))) {
            out.append(t->geometry());
        }
        return out;
    }
    // Gives the chosen id only if a tile carries it, and an empty string otherwise, so it also
    // proves that the chosen person is on the screen.
    QString selected() {
        for (auto* t : m_window->findChildren<HoverButton*>(QStringLiteral("staffTile"))) {
            if (t->property("profileId").toString() == m_screen->flow().state().profileId) {
                return t->property("profileId").toString();
            }
        }
        return {};
    }
    bool busy() { return std::holds_alternative<ActionBusy>(actions().state()); }
    // Types the PIN into the focused pad; the fourth digit submits it. The wait covers the check
    // that follows, and the last pump lets the screen show the result.
    void enterPin(const QString& pin) {
        focusOn(m_screen->pad());
        type(pin);
        until([&] { return !busy(); });
        pump();
    }

    // Null until a test assigns what open() returned.
    PinUnlockScreen* m_screen = nullptr;
};

TEST_F(PinUnlockTest, OnePersonHasNoPicker) {
    QList<StaffMember> one = staff(1);
    m_screen = open(one);
    EXPECT_FALSE(shown("staffPicker"));
    EXPECT_EQ(m_screen->scaffold()->subtitle(), QStringLiteral("أدخل رمزك للمتابعة."));
    EXPECT_EQ(m_screen->scaffold()->brandTitle(), QStringLiteral("صيدلية النور"));
    snapshot(QStringLiteral("lock-one-person-1366x768"));
}

TEST_F(PinUnlockTest, SevenPeopleFillRowsOfThreeOrSixWithTheLastCentred) {
    // Seven people in threes make 3 + 3 + 1, and in sixes 6 + 1; the remainder goes in the last
    // row.
    EXPECT_EQ(PinUnlockScreen::pickerRows(7, false), (QList<int>{3, 3, 1}));
    EXPECT_EQ(PinUnlockScreen::pickerRows(7, true), (QList<int>{6, 1}));
    const QList<StaffMember> seven = staff(7);
    struct Row {
        QSize size;
        int rows;
        const char* name;
    };
    // At the same width, 700 high gives the three-row layout and 600 high the two-row one, so
    // height alone picks between them here.
    for (const Row& row : std::vector<Row>{{{1000, 700}, 3, "lock-seven-1000x700"},
                                           {{1000, 600}, 2, "lock-seven-1000x600"}}) {
        SCOPED_TRACE(row.name);
        m_screen = open(seven, std::nullopt, row.size);
        EXPECT_EQ(m_screen->scaffold()->subtitle(), QStringLiteral("اختر اسمك ثم أدخل رمزك."));
        const QList<QRect> t = tiles();
        ASSERT_EQ(t.size(), 7);
        // Tiles of one row share a top edge, so the number of distinct tops is the number of rows.
        QSet<int> tops;
        for (const QRect& r : t) {
            tops.insert(r.top());
            // One pixel of slack allows for a width that does not divide evenly among the columns.
            EXPECT_NEAR(r.width(), t.first().width(), 1);
        }
        EXPECT_EQ(tops.size(), row.rows);
        // The last tile stands alone, centred under the others.
        auto* picker = find<QWidget>("staffPicker");
        EXPECT_NEAR(t.last().center().x(), picker->width() / 2.0, 1.5);
        snapshot(QString::fromLatin1(row.name));
    }

    // Two people make one short row: tiles a third wide, centred.
    m_screen = open(seven.mid(0, 2), std::nullopt, {1000, 700});
    const QList<QRect> two = tiles();
    ASSERT_EQ(two.size(), 2);
    auto* picker = find<QWidget>("staffPicker");
    // The width is worked out for three columns with two gaps of 6, although two tiles are shown.
    // A picker 312 wide would give (312 - 12) / 3 = 100 for each tile.
    EXPECT_NEAR(two.at(0).width(), (picker->width() - 2 * 6) / 3.0, 1.5);
    // The midpoint between the two centres must fall on the picker's middle, which proves the pair
    // is centred without fixing where either tile stands.
    EXPECT_NEAR((two.at(0).center().x() + two.at(1).center().x()) / 2.0, picker->width() / 2.0,
                1.5);
    snapshot(QStringLiteral("lock-two-1000x700"));
}

TEST_F(PinUnlockTest, TheLastPersonIsPickedWhenListedElseTheFirst) {
    const QList<StaffMember> people = staff(3);
    m_screen = open(people, people.at(2).id);
    EXPECT_EQ(m_screen->flow().state().profileId, people.at(2).id);
    // An id that is no longer in the list must not leave the screen with nobody chosen, so the
    // first person is taken.
    m_screen = open(people, QStringLiteral("gone"));
    EXPECT_EQ(m_screen->flow().state().profileId, people.at(0).id);
    EXPECT_EQ(selected(), people.at(0).id);
}

TEST_F(PinUnlockTest, WrongPinsShakeTheFifthLocksOutAndTheCountdownRunsOnTheClock) {
    const QList<StaffMember> people = staff(2);
    m_screen = open(people);
    PinPad* pad = m_screen->pad();
    // Four wrong PINs leave the pad usable. The text is the same each time, yet every attempt has
    // to empty the dots and add one shake, so a repeated mistake is still seen.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        SCOPED_TRACE(attempt);
        const int shakes = pad->shakeCount();
        enterPin(QStringLiteral("0000"));
        EXPECT_EQ(pad->message(), QStringLiteral("رمز غير صحيح"));
        EXPECT_TRUE(pad->digits().isEmpty());
        EXPECT_EQ(pad->shakeCount(), shakes + 1);
        EXPECT_TRUE(pad->isPadEnabled());
        if (attempt == 1) {
            snapshot(QStringLiteral("lock-wrong-pin-1366x768"));
        }
    }
    enterPin(QStringLiteral("0000"));
    // The lockout may reach the pad after the action has stopped being busy, so the test waits for
    // the pad to be disabled before reading the countdown.
    until([&] { return !pad->isPadEnabled(); });
    EXPECT_EQ(pad->message(), QStringLiteral("محاولات كثيرة خاطئة — انتظر 0:59"));
    snapshot(QStringLiteral("lock-lockout-1366x768"));
    // This is the right PIN, typed while locked out; no digit may be taken.
    type(QStringLiteral("1357"));
    EXPECT_TRUE(pad->digits().isEmpty());
    // The countdown follows the test clock, so moving it by 1000 ms takes exactly one second off
    // the message.
    m_clock.advance(1000);
    pump();
    EXPECT_EQ(pad->message(), QStringLiteral("محاولات كثيرة خاطئة — انتظر 0:58"));

    // Another person has no lockout; coming back shows the first one's again.
    m_screen->flow().select(people.at(1).id);
    until([&] { return pad->isPadEnabled(); });
    EXPECT_TRUE(pad->message().isEmpty());
    // With no lockout to count down for the second person, the ticking has to stop and not run on
    // in the background.
    EXPECT_FALSE(m_screen->flow().isTicking());
    m_screen->flow().select(people.at(0).id);
    until([&] { return !pad->isPadEnabled(); });
    // Still 0:58, because the test clock has not moved while the other person was selected.
    EXPECT_EQ(pad->message(), QStringLiteral("محاولات كثيرة خاطئة — انتظر 0:58"));

    // With the second advanced earlier this makes 60 seconds on the test clock, enough to end the
    // lockout.
    m_clock.advance(59000);
    until([&] { return pad->isPadEnabled(); });
    EXPECT_TRUE(pad->message().isEmpty());
    EXPECT_FALSE(m_screen->flow().isTicking());
    // The PIN refused during the lockout now unlocks, so the lockout leaves nothing behind that
    // would block a correct entry.
    enterPin(QStringLiteral("1357"));
    until([&] { return isUnlocked(); });
}

// Every key and every staff tile stands inside the window, and where the
// screen can stand whole in it nothing scrolls: the commonest till (1366 ×
// 768) at 100 and 125 %, and a phone at 100 %; a phone at 125 % narrows the
// keys rather than cutting them.
TEST_F(PinUnlockTest, TheLockScreenFitsItsWindow) {
    const QList<StaffMember> people = staff(4);
    struct Row {
        QSize size;
        int percent;
        bool whole;  // no scrolling
        const char* name;
    };
    for (const Row& row : std::vector<Row>{{{1366, 768}, 100, true, "lock-fit-1366x768"},
                                           {{1366, 768}, 125, true, "lock-fit-1366x768-125"},
                                           {{1024, 768}, 100, true, "lock-fit-1024x768"},
                                           {{390, 844}, 100, true, "lock-fit-390x844"},
                                           {{390, 844}, 125, false, "lock-fit-390x844-125"}}) {
        SCOPED_TRACE(row.name);
        m_screen = open(people, std::nullopt, row.size, row.percent);
        // Positions are measured below, so the layout has to come to rest first.
        velora::testing::settleScreen(m_window.get());
        auto* scroll = find<QScrollArea>("authScroll");
        ASSERT_TRUE(scroll);
        // A scroll bar whose maximum is 0 has nowhere to go, which means the content is no wider
        // than the view. This holds for every row, while the vertical check is limited to the rows
        // marked whole.
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        if (row.whole) {
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
        }
        const QRect window = m_window->rect();
        QList<QWidget*> parts;
        for (const char* name :
             {"pinKey1", "pinKey3", "pinKey6", "pinKey9", "pinKey0", "pinKeyDelete"}) {
            parts.append(find<QWidget>(name));
        }
        // A few keys are picked by name, but every staff tile is measured.
        parts.append(m_window->findChildren<QWidget*>(QStringLiteral("staffTile")));
        for (QWidget* part : parts) {
            ASSERT_TRUE(part);
            // A widget's own position is relative to its parent, so it is mapped into the window
            // before being compared with the window's edges.
            const QRect drawn(part->mapTo(m_window.get(), QPoint(0, 0)), part->size());
            EXPECT_GE(drawn.left(), window.left()) << part->objectName().toStdString();
            // QRect::right() is left + width - 1 on both sides, so a part that exactly touches the
            // edge still passes.
            EXPECT_LE(drawn.right(), window.right()) << part->objectName().toStdString();
            // Where scrolling is allowed, a part may start below the visible area, so its bottom
            // edge is not held to the window.
            if (row.whole) {
                EXPECT_LE(drawn.bottom(), window.bottom()) << part->objectName().toStdString();
            }
        }
        snapshot(QString::fromLatin1(row.name));
    }

    // A message under the dots keeps the till's screen whole.
    m_screen = open(people, std::nullopt, {1366, 768}, 100);
    // The wrong-PIN text takes up room of its own, so the fit is checked again with the message
    // showing.
    enterPin(QStringLiteral("0000"));
    EXPECT_EQ(m_screen->pad()->message(), QStringLiteral("رمز غير صحيح"));
    velora::testing::settleScreen(m_window.get());
    EXPECT_EQ(find<QScrollArea>("authScroll")->verticalScrollBar()->maximum(), 0);
    snapshot(QStringLiteral("lock-fit-wrong-pin-1366x768"));

    // Where there is room the pad keeps its full keys.
    m_screen = open(people, std::nullopt, {1920, 1080}, 100);
    EXPECT_EQ(find<QWidget>("pinKey5")->size(), QSize(80, 64));
    EXPECT_EQ(m_screen->scaffold()->currentTier(), AuthScaffold::Tier::regular);
}

TEST_F(PinUnlockTest, EveryScreenSizeAndScale) {
    const QList<StaffMember> people = staff(4);
    struct Row {
        QSize size;
        int percent;
        const char* name;
    };
    // The 979 and 980 wide windows differ by a single pixel and cover both sides of that width;
    // the lock screen must stay in one pane at every size listed.
    for (const Row& row : std::vector<Row>{{{1366, 768}, 100, "lock-1366x768"},
                                           {{979, 700}, 100, "lock-979x700"},
                                           {{390, 844}, 100, "lock-390x844"},
                                           {{979, 600}, 100, "lock-979x600"},
                                           {{980, 600}, 100, "lock-980x600"},
                                           {{1366, 768}, 125, "lock-1366x768-125"},
                                           {{390, 844}, 125, "lock-390x844-125"}}) {
        SCOPED_TRACE(row.name);
        m_screen = open(people, std::nullopt, row.size, row.percent);
        EXPECT_FALSE(m_screen->scaffold()->showsTwoPanes());
        // The pad needs the focus as soon as the screen opens, so that a PIN can be typed without
        // a click.
        EXPECT_EQ(QApplication::focusWidget(), m_screen->pad());
        snapshot(QString::fromLatin1(row.name));
    }
    // "Not your account?" signs out, so the password sign-in shows next.
    await(pool().write([](db::Connection& c) {
        // The stored profile gives the sign-out something to remove. With no such row, the wait
        // below would be satisfied at once and prove nothing.
        c.exec(
            "INSERT INTO device_state (id, value, updated_at) VALUES ('profile_id', 'p00', "
            "'2026-01-01')");
    }));
    find<HoverButton>("pinUnlockSignOut")->activate();
    until([&] { return !stateOf(QStringLiteral("profile_id")).has_value(); });
    pump();
}

}  // namespace
}  // namespace velora
