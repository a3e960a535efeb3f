// The gate: which screen each session state shows, what survives a change
// within one state, the first-sync screen and the hook-missing card.

#include "gate_fixture.h"

#include "core/session/session_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/gate/presentation/app_gate.h"
#include "features/signin/application/pin_unlock_flow.h"
#include "features/signin/presentation/pin_pad.h"
#include "features/signin/presentation/pin_unlock_screen.h"
#include "features/signin/presentation/set_pin_screen.h"
#include "kit/auth/auth_gate_card.h"
#include "kit/auth/auth_scaffold.h"
#include "kit/controls/pos_spinner.h"
#include "kit/text/text_block.h"

namespace velora::testing {
namespace {

// Drives the gate by setting session states and reading gate->screen(), the widget that the gate
// currently shows. Whether a screen was kept or rebuilt is judged by comparing that pointer and by
// what was typed into it.
class AppGateTest : public GateFixture {
protected:
    // The gate is built over the container as it is at this moment, so a test that replaces the
    // container must do so before calling this.
    AppGate* showGate(QSize size = {1366, 768}) { return show(new AppGate(*m_container), size); }
    // A missing block is reported without stopping, since a fatal assertion cannot be used in a
    // function that returns a value. The empty string then lets the caller's comparison fail
    // without touching a null pointer.
    QString textOf(QWidget* scope, const char* name) {
        auto* block = scope->findChild<TextBlock*>(QString::fromLatin1(name));
        EXPECT_TRUE(block) << name;
        return block ? block->text() : QString();
    }
    QList<StaffMember> twoWithPins() { return seedStaff(2); }
};

// One gate per width walks through every state in turn, so each screen must also take the place of
// the one before it.
TEST_F(AppGateTest, EachSessionStateHasItsScreenAtDesktopAndPhoneWidths) {
    const QList<StaffMember> staff = twoWithPins();
    struct Case {
        const char* name;
        AppSession session;
        const char* screen;
    };
    // The same state can lead to different content: without a terminal an owner gets the
    // provisioning form and a cashier a notice, while both syncing cases share one screen.
    const Case cases[] = {
        {"starting", SessionStarting{}, "gateStarting"},
        {"sign-in", SessionNeedsSignIn{true}, "signInScreen"},
        {"hook-missing", SessionHookMissing{}, "gateHookMissing"},
        {"onboarding", SessionNeedsPharmacy{}, "onboardingScreen"},
        {"first-sync", SessionSyncing{true}, "gateFirstSync"},
        {"first-sync-offline", SessionSyncing{false}, "gateFirstSync"},
        {"lock", SessionLocked{staff, staff.front().id}, "pinUnlockScreen"},
        {"provision", SessionNeedsTerminal{"ph", "صيدلية النور", "p00", "owner", {}},
         "provisionScreen"},
        {"provision-cashier", SessionNeedsTerminal{"ph", "صيدلية النور", "p03", "cashier", {}},
         "provisionNotYours"},
        {"set-pin", SessionNeedsPin{"p00", "أمل حسن"}, "setPinScreen"},
        {"home", SessionReady{}, "pharmacyHomePlaceholder"},
    };
    const struct {
        const char* name;
        QSize size;
    } widths[] = {{"desktop", {1366, 768}}, {"phone", {390, 844}}};
    for (const auto& width : widths) {
        // The previous width ended on the home screen, so the session goes back to starting before
        // the next gate is built.
        setSession(SessionStarting{});
        AppGate* gate = showGate(width.size);
        for (const Case& c : cases) {
            setSession(c.session);
            ASSERT_TRUE(gate->screen()) << c.name;
            // The expected name may belong to the screen itself or to a widget inside it, so both
            // are tried.
            const bool found = gate->screen()->objectName() == QLatin1String(c.screen) ||
                               gate->screen()->findChild<QWidget*>(QLatin1String(c.screen));
            EXPECT_TRUE(found) << c.name << " shows " << gate->screen()->objectName().toStdString();
            gateSnapshot(QString::fromLatin1(c.name) + QLatin1Char('-') +
                         QString::fromLatin1(width.name));
        }
    }
}

// Typed digits are the evidence here: a screen that was rebuilt would come up with an empty pad,
// even if it looked the same.
TEST_F(AppGateTest, AChangeWithinOneStateKeepsTheScreenAndWhatWasTyped) {
    const QList<StaffMember> staff = twoWithPins();
    AppGate* gate = showGate();
    setSession(SessionNeedsPin{"p00", "أمل حسن"});
    auto* setPin = qobject_cast<SetPinScreen*>(gate->screen());
    ASSERT_TRUE(setPin);
    focusOn(setPin->pad());
    type(QStringLiteral("13"));
    ASSERT_EQ(setPin->pad()->digits(), QStringLiteral("13"));

    // The same person again (a pull rewrote the staff list): same screen.
    setSession(SessionNeedsPin{"p00", "أمل حسن علي"});
    // Only the display name changed and the id is still p00, so the same widget must remain with
    // its two digits.
    EXPECT_EQ(gate->screen(), setPin);
    EXPECT_EQ(setPin->pad()->digits(), QStringLiteral("13"));
    // Another person: a screen of their own.
    setSession(SessionNeedsPin{"p01", "باسم علي"});
    // The id changed from p00 to p01, and that is what calls for a new screen.
    EXPECT_NE(gate->screen(), setPin);

    setSession(SessionLocked{staff, std::nullopt});
    QWidget* lock = gate->screen();
    // The two slices join into a list with the same people, and the pick goes from nobody to the
    // first. Neither may replace the screen.
    setSession(SessionLocked{staff.mid(0, 1) + staff.mid(1), staff.front().id});
    EXPECT_EQ(gate->screen(), lock) << "the lock screen survives a new staff list";
    setSession(SessionReady{});
    EXPECT_NE(gate->screen(), lock);

    // The terminal codes arrive after the provisioning screen opened: the
    // untouched suggestion moves past them, a typed code stays.
    setSession(SessionNeedsTerminal{"ph", "صيدلية النور", "p00", "owner", {}});
    QWidget* provision = gate->screen();
    // With no codes known yet the suggestion is POS1; once POS1 is reported as taken, the
    // untouched field moves on to POS2.
    EXPECT_EQ(editOf("provisionCode")->text(), QStringLiteral("POS1"));
    setSession(SessionNeedsTerminal{"ph", "صيدلية النور", "p00", "owner", {"POS1"}});
    EXPECT_EQ(gate->screen(), provision);
    EXPECT_EQ(editOf("provisionCode")->text(), QStringLiteral("POS2"));
    EXPECT_TRUE(shown("provisionRegistered"));
    // Any text that is not the suggestion counts as the user's own, so the later arrival of POS2
    // must not overwrite it.
    editOf("provisionCode")->setText(QStringLiteral("BACK"));
    setSession(SessionNeedsTerminal{"ph", "صيدلية النور", "p00", "owner", {"POS1", "POS2"}});
    EXPECT_EQ(editOf("provisionCode")->text(), QStringLiteral("BACK"));
}

// A pull changes the staff while the till is locked: the kept lock screen
// shows who is listed now, and the person picked keeps the digits typed.
TEST_F(AppGateTest, TheKeptLockAndSignInScreensFollowWhatAPullChanged) {
    const QList<StaffMember> staff = seedStaff(2);
    AppGate* gate = showGate();
    setSession(SessionLocked{staff, staff[1].id});
    auto* lock = qobject_cast<PinUnlockScreen*>(gate->screen());
    ASSERT_TRUE(lock);
    // Looks the tiles up again on each call, since a new staff list can replace them. The ids are
    // sorted so that the checks do not depend on tile order.
    const auto tiles = [&] {
        QStringList ids;
        for (QWidget* tile : gate->findChildren<QWidget*>(QStringLiteral("staffTile"))) {
            ids << tile->property("profileId").toString();
        }
        ids.sort();
        return ids;
    };
    ASSERT_EQ(tiles(), (QStringList{"p00", "p01"}));
    focusOn(lock->pad());
    // Two digits are an unfinished PIN, so nothing is submitted and they can be followed through
    // the staff changes below.
    type(QStringLiteral("13"));
    ASSERT_EQ(lock->pad()->digits(), QStringLiteral("13"));

    // A new hire with a PIN appears.
    const StaffMember hire{QStringLiteral("p07"), QStringLiteral("نور الهدى"),
                           QStringLiteral("cashier"), true};
    // The session still names p01 as picked, so the new tile must not disturb the pick or the pad.
    setSession(SessionLocked{staff + QList<StaffMember>{hire}, staff[1].id});
    ASSERT_EQ(gate->screen(), lock);
    EXPECT_EQ(tiles(), (QStringList{"p00", "p01", "p07"}));
    EXPECT_EQ(lock->flow().state().profileId, staff[1].id);
    EXPECT_EQ(lock->pad()->digits(), QStringLiteral("13"));
    gateSnapshot(QStringLiteral("lock-after-pull-new-hire-desktop"));

    // A colleague deactivated elsewhere disappears; the pick stays.
    setSession(SessionLocked{{staff[1], hire}, staff[1].id});
    ASSERT_EQ(gate->screen(), lock);
    EXPECT_EQ(tiles(), (QStringList{"p01", "p07"}));
    EXPECT_EQ(lock->flow().state().profileId, staff[1].id);
    EXPECT_EQ(lock->pad()->digits(), QStringLiteral("13"));

    // The picked person is gone too: the one left is picked, afresh.
    setSession(SessionLocked{{hire}, staff[1].id});
    ASSERT_EQ(gate->screen(), lock);
    EXPECT_TRUE(tiles().isEmpty()) << "one person needs no picker";
    EXPECT_EQ(lock->flow().state().profileId, hire.id);
    EXPECT_TRUE(lock->pad()->digits().isEmpty());
    EXPECT_EQ(lock->scaffold()->subtitle(), QStringLiteral("أدخل رمزك للمتابعة."));

    // The sign-in screen learns that no PIN is saved here any more.
    setSession(SessionNeedsSignIn{false});
    QWidget* signIn = gate->screen();
    EXPECT_FALSE(shown("signInNoPinNote"));
    setSession(SessionNeedsSignIn{true});
    ASSERT_EQ(gate->screen(), signIn);
    EXPECT_TRUE(shown("signInNoPinNote"));
    gateSnapshot(QStringLiteral("sign-in-no-pin-after-pull-desktop"));
}

// Covers the time before any counts have come in: the rows have nothing to show but the reason for
// waiting, which depends on whether the server is reached.
TEST_F(AppGateTest, FirstSyncWithoutCountsWaitsInEveryRow) {
    AppGate* gate = showGate();
    // Both cases run on one gate, so the second also checks that the texts change when the
    // connection comes up.
    for (const bool reached : {false, true}) {
        setSession(SessionSyncing{reached});
        QWidget* screen = gate->screen();
        const QString waiting =
            reached ? QStringLiteral("في الانتظار") : QStringLiteral("بانتظار الاتصال");
        for (int i = 0; i < 4; ++i) {
            auto* row = screen->findChild<QWidget*>(QStringLiteral("firstSyncRow%1").arg(i));
            ASSERT_TRUE(row);
            EXPECT_EQ(textOf(row, "firstSyncRowEnd"), waiting) << i;
            // No row is active before something has arrived, even with the server reached.
            EXPECT_FALSE(row->property("active").toBool());
        }
        // Without counts there is no sum to report, so the line is hidden.
        EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("firstSyncReceived"))->isVisible());
        EXPECT_EQ(textOf(screen, "firstSyncStatus"),
                  reached ? QStringLiteral("لا تغلق التطبيق أثناء التحميل")
                          : QStringLiteral("متوقفة — بانتظار الاتصال"));
    }
}

TEST_F(AppGateTest, FirstSyncCountsWhatArrivedWhileTheServerIsReached) {
    AppGate* gate = showGate();
    setSession(SessionSyncing{true});
    QWidget* screen = gate->screen();
    FirstSyncCounts counts;
    // Only the products get a count. The other three rows must go on waiting and not show a zero.
    counts.products = 1234;
    setCounts(counts);
    auto* products = screen->findChild<QWidget*>(QStringLiteral("firstSyncRow0"));
    EXPECT_TRUE(products->property("active").toBool());
    // The expected text goes through the same formatter, so the check holds whether or not
    // thousands are grouped at that moment.
    EXPECT_EQ(textOf(products, "firstSyncRowEnd"), Iqd::format(1234));
    EXPECT_TRUE(products->findChild<PosSpinner*>()->isVisible());
    for (int i = 1; i < 4; ++i) {
        auto* row = screen->findChild<QWidget*>(QStringLiteral("firstSyncRow%1").arg(i));
        EXPECT_EQ(textOf(row, "firstSyncRowEnd"), QStringLiteral("في الانتظار"));
    }
    // The figure is isolated so that it keeps its own direction inside the Arabic sentence.
    EXPECT_EQ(textOf(screen, "firstSyncReceived"),
              QStringLiteral("تم استلام ") + isolate(Iqd::format(1234)) + QStringLiteral(" سجلاً"));
    gateSnapshot(QStringLiteral("first-sync-counting-desktop"));

    // Losing the server keeps the screen and its counts; the ring goes.
    setSession(SessionSyncing{false});
    EXPECT_EQ(gate->screen(), screen);
    // The count stays as the last known figure, but the row is no longer active because nothing
    // can arrive.
    EXPECT_FALSE(products->property("active").toBool());
    // isVisibleTo asks whether the spinner itself is hidden within its row; isVisible would also
    // be false if some parent were hidden.
    EXPECT_FALSE(products->findChild<PosSpinner*>()->isVisibleTo(products));
    EXPECT_EQ(textOf(products, "firstSyncRowEnd"), Iqd::format(1234));
}

TEST_F(AppGateTest, TheHookMissingCardExplainsAndSignsOut) {
    AppGate* gate = showGate();
    setSession(SessionHookMissing{});
    auto* card = qobject_cast<AuthGateCard*>(gate->screen());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title(), QStringLiteral("إعداد ناقص على الخادم"));
    // The card has to name the function that the server lacks, and the blank line checked next
    // keeps the explanation in separate paragraphs.
    EXPECT_TRUE(card->text().contains(QStringLiteral("fn_custom_access_token")));
    EXPECT_TRUE(card->text().contains(QStringLiteral("\n\n")));
    account();
    // The session state was set by hand, so nobody is signed in yet. A real sign-in comes first,
    // or the wait at the end would pass without the button doing anything.
    await(m_client->signInWithPassword(*PhoneNumber::toLoginEmail(kPhone), kPassword));
    ASSERT_TRUE(m_client->userId());
    find<HoverButton>("hookMissingSignOut")->activate();
    // Signing out finishes later than the click, so the test waits for the user id to go.
    until([&] { return !m_client->userId(); });
}

TEST_F(AppGateTest, TheHomeSetsTheGroupingOfAmountsFromThePharmacy) {
    Pharmacy plain;
    plain.id = QStringLiteral("ph");
    plain.name = QStringLiteral("صيدلية النور");
    plain.groupThousands = false;
    // The override has to be in the container before showGate builds the gate over it.
    makeGateContainer({pharmacyProvider.overrideWithValue(std::optional<Pharmacy>(plain))});
    // Set to the opposite of the pharmacy's setting, so that the wait below can end only once the
    // home screen has applied it.
    Iqd::groupThousands = true;
    showGate();
    setSession(SessionReady{});
    until([] { return !Iqd::groupThousands; });
    EXPECT_EQ(Iqd::format(1234), QStringLiteral("1234"));
    // The flag is static and outlives this test; left off, it would make later tests that expect
    // "1,234" read "1234".
    Iqd::groupThousands = true;
}

}  // namespace
}  // namespace velora::testing
