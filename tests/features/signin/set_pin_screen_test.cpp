// Choosing a PIN with the keyboard alone: weak PINs refused in the first
// entry, a mismatch starting over, and a match stored through the actions.

#include "features/signin/presentation/set_pin_screen.h"
#include "features/signin/application/set_pin_flow.h"
#include "features/signin/presentation/pin_pad.h"
#include "kit/auth/auth_scaffold.h"
#include "signin_fixture.h"

namespace velora {
namespace {

using testing::SigninFixture;

// Drives the PIN screen for one seeded cashier through key presses and checks both what it shows
// and what reaches the database. A test opens the screen, then enters four digits at a time; each
// entry waits for the actions to leave their busy state before anything is read. The flow's
// confirming state tells a first entry from its repetition, and the screen's title follows it. The
// database is the final proof: a refused or mismatched PIN must leave the profile's pin_hash null.
class SetPinTest : public SigninFixture {
protected:
    SetPinScreen* open(QSize size = {1366, 768}, int percent = 100) {
        // Seeding runs on the first open of a test only. EverySize opens the screen six times in
        // one test, and the profile is added once for all of them.
        if (!m_seeded) {
            seedPharmacy();
            seedProfile(QStringLiteral("cashier"), "cashier", std::nullopt, 1, "باسم علي");
            m_seeded = true;
        }
        m_screen = show(
            new SetPinScreen(*m_container, QStringLiteral("cashier"), QStringLiteral("باسم علي")),
            size, percent);
        return m_screen;
    }
    void enter(const QString& pin) {
        // The pad must already hold the focus, because type() is given no target. A failed ASSERT
        // here leaves enter() only; the test that called it goes on.
        ASSERT_EQ(QApplication::focusWidget(), m_screen->pad());
        type(pin);
        until([&] { return !std::holds_alternative<ActionBusy>(actions().state()); });
        pump();
    }
    bool stored() {
        return count(
                   "SELECT count(*) FROM profiles WHERE id = 'cashier' AND pin_hash IS NOT NULL") ==
               1;
    }

    SetPinScreen* m_screen = nullptr;
    bool m_seeded = false;
};

TEST_F(SetPinTest, AGuessablePinIsRefusedAndTheSameRefusalClearsThePadAgain) {
    open();
    EXPECT_EQ(m_screen->scaffold()->title(), QStringLiteral("اختر رمز PIN"));
    EXPECT_TRUE(shown("setPinNote"));
    snapshot(QStringLiteral("set-pin-first-1366x768"));
    enter(QStringLiteral("1234"));
    const QString guessable = QStringLiteral(
        "رمز سهل التخمين. زملاؤك يرونك تكتبه — اختر أرقاماً غير متسلسلة وغير متكرّرة.");
    EXPECT_EQ(m_screen->pad()->message(), guessable);
    EXPECT_TRUE(m_screen->pad()->digits().isEmpty());
    EXPECT_FALSE(m_screen->flow().state().confirming());
    snapshot(QStringLiteral("set-pin-guessable-1366x768"));
    // Moves the shake's clock straight to kShakeMs, so the second entry need not wait for the
    // animation in real time.
    m_screen->findChild<QVariantAnimation*>(QStringLiteral("pinPadShake"))
        ->setCurrentTime(PinPad::kShakeMs);
    enter(QStringLiteral("0000"));
    // The message is the same text as after 1234, so the emptied pad is what shows that the second
    // refusal was handled too.
    EXPECT_EQ(m_screen->pad()->message(), guessable);
    EXPECT_TRUE(m_screen->pad()->digits().isEmpty()) << "the person can type anew";
    EXPECT_FALSE(stored());
}

TEST_F(SetPinTest, AMismatchStartsOverAndAMatchSetsThePin) {
    open({979, 700});
    enter(QStringLiteral("1357"));
    EXPECT_TRUE(m_screen->flow().state().confirming());
    EXPECT_EQ(m_screen->scaffold()->title(), QStringLiteral("أكّد الرمز"));
    EXPECT_EQ(m_screen->scaffold()->subtitle(),
              QStringLiteral("أدخل الرمز نفسه مرة أخرى للتأكيد."));
    EXPECT_FALSE(shown("setPinNote"));
    EXPECT_TRUE(m_screen->pad()->digits().isEmpty());
    snapshot(QStringLiteral("set-pin-confirm-979x700"));
    // Only the last digit differs from 1357, which is enough to return the flow to a first entry.
    enter(QStringLiteral("1358"));
    EXPECT_EQ(m_screen->pad()->message(), QStringLiteral("الرمزان غير متطابقين. ابدأ من جديد."));
    EXPECT_FALSE(m_screen->flow().state().confirming());
    EXPECT_EQ(m_screen->scaffold()->title(), QStringLiteral("اختر رمز PIN"));
    EXPECT_FALSE(stored());
    snapshot(QStringLiteral("set-pin-mismatch-979x700"));

    // The mismatch dropped the earlier 1357, so it takes two entries again: one to choose, one to
    // confirm.
    enter(QStringLiteral("1357"));
    enter(QStringLiteral("1357"));
    until([&] { return stored(); });
}

TEST_F(SetPinTest, EverySize) {
    struct Row {
        QSize size;
        int percent;
        const char* name;
    };
    for (const Row& row : std::vector<Row>{{{390, 844}, 100, "set-pin-390x844"},
                                           {{1000, 700}, 100, "set-pin-1000x700"},
                                           {{979, 600}, 100, "set-pin-979x600"},
                                           {{980, 600}, 100, "set-pin-980x600"},
                                           {{1366, 768}, 125, "set-pin-1366x768-125"},
                                           {{390, 844}, 125, "set-pin-390x844-125"}}) {
        SCOPED_TRACE(row.name);
        open(row.size, row.percent);
        EXPECT_FALSE(m_screen->scaffold()->showsTwoPanes());
        EXPECT_EQ(
            m_screen->scaffold()->subtitle(),
            QStringLiteral("باسم علي — أربعة أرقام تفتح نقطة البيع دون إنترنت وفي أقل من ثانية."));
        // Every key inside the window, also on a phone at 125 %.
        for (const char* name : {"pinKey1", "pinKey3", "pinKey6", "pinKey9", "pinKeyDelete"}) {
            auto* key = find<QWidget>(name);
            ASSERT_TRUE(key);
            // mapTo turns the key's own origin into window coordinates. QRect::right() is left +
            // width - 1, so in a window 390 wide the last allowed column is 389.
            const QRect drawn(key->mapTo(m_window.get(), QPoint(0, 0)), key->size());
            EXPECT_GE(drawn.left(), 0) << name;
            EXPECT_LE(drawn.right(), m_window->width() - 1) << name;
        }
        snapshot(QString::fromLatin1(row.name));
    }
}

}  // namespace
}  // namespace velora
