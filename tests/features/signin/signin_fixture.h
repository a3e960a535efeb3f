/*
 * Gives a sign-in test a provider container built on the base fixture's database pool, client and
 * clock, and a scaled window that holds one screen. The container has to exist before a screen
 * that reads from it, and the window goes first whenever the container is replaced or torn down.
 * Input is sent to the widget that has the focus, so a test focuses a field, types, and then looks
 * widgets up by object name. Direct input is followed by a short pump of the event loop, while
 * asynchronous work is awaited through a condition.
 */
#pragma once

// The sign-in screens over a migrated database and the backend stand-in: a
// container like the program's, a window at a chosen size and display scale,
// typing like a keyboard, and snapshots under <build>/screens/signin/.

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QTest>

#include "core/auth/pin_hash.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"
#include "core/session/session_sync.h"
#include "data/session/account_fixture.h"
#include "data/session/auth_providers.h"
#include "kit/auth/auth_field.h"
#include "kit/auth/auth_line_edit.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/display_scaler.h"
#include "kit/theme/display_scale.h"
#include "support/screen_fixture.h"

namespace velora::testing {

class SigninFixture : public AccountFixture {
protected:
    void SetUp() override {
        // Set before the base fixture and the container are built and taken back as the last step
        // of TearDown, so the whole life of a test runs with instant motion.
        kit_motion::setInstant(true);
        AccountFixture::SetUp();
        makeContainer(false);
    }
    void TearDown() override {
        // The order matters: the screen in the window was built on the container, and the
        // container holds the pool, a raw client pointer and the clock address, which belong to
        // the base fixture torn down below.
        m_window.reset();
        m_container.reset();
        // The scale is static state, so a test that showed its screen at another percentage would
        // otherwise pass it on to the next one.
        DisplayScale::setPercent(100);
        AccountFixture::TearDown();
        kit_motion::setInstant(false);
    }

    // A test may call this again to change the device setting. The old window goes with the old
    // container, so show() is needed afterwards, and a reference taken earlier from actions() no
    // longer holds.
    void makeContainer(bool multiPharmacy) {
        m_window.reset();
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(m_pool),
            supabaseProvider.overrideWithValue(m_client.get()),
            clockProvider.overrideWithValue(&m_clock),
            multiPharmacyDeviceProvider.overrideWithValue(multiPharmacy),
            sessionPullProvider.overrideWith([](Ref&) -> SessionPull {
                // The pull answers synced at once and the sign-out push finishes without doing
                // anything, so session steps that wait for them go on without a real sync.
                return
                    []() -> QCoro::Task<SessionPullStatus> { co_return SessionPullStatus::synced; };
            }),
            sessionPushSignOutProvider.overrideWith(
                [](Ref&) -> SessionPushSignOut { return []() -> QCoro::Task<> { co_return; }; }),
        });
    }

    SessionActions& actions() { return m_container->read(sessionActionsProvider); }
    bool isUnlocked() { return m_container->read(sessionUnlockedProvider).isUnlocked(); }

    // Shows `screen` in a window `physical` big at `percent` %, as the
    // program places every route inside a DisplayScaler.
    template <class W>
    W* show(W* screen, QSize physical = {1366, 768}, int percent = 100) {
        // Replaces the previous window together with its screen, so a pointer returned by an
        // earlier show() is dead from here on.
        m_window = std::make_unique<DisplayScaler>(percent);
        m_window->setChild(screen);
        m_window->resize(physical);
        m_window->show();
        m_window->activateWindow();
        // activateWindow() is a request to the window system and may be answered late or not at
        // all. Setting the active window directly lets QApplication::focusWidget() work, which
        // type() and key() depend on.
        QApplication::setActiveWindow(m_window.get());
        pump();
        return screen;
    }
    void resizeWindow(QSize physical) {
        m_window->resize(physical);
        pump();
    }

    static void pump() {
        // Handling one event may post others, such as layout requests, so a single pass could
        // leave some behind. This does not wait for work that finishes later; until() is for that.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // Waits (on the event loop, never on the clock) until `done`.
    template <class F>
    void until(F done) {
        // The condition is asked again after settling, so a wait that ended without it fails the
        // test here.
        settle(done);
        ASSERT_TRUE(done());
    }

    template <class W = QWidget>
    W* find(const char* name) {
        // A missing widget is recorded as a failure and null is still returned. To ask about a
        // widget that may rightly be absent, use shown().
        W* w = m_window->findChild<W*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QLineEdit* editOf(const char* field) { return find<AuthField>(field)->edit(); }
    bool shown(const char* name) {
        QWidget* w = m_window->findChild<QWidget*>(QString::fromLatin1(name));
        // Asks about visibility relative to the window: a hidden parent in between makes this
        // false, whatever the state of the window itself.
        return w && w->isVisibleTo(m_window.get());
    }

    // Types `text` into the focused widget one key at a time, as a keyboard
    // does: each character is the key event's text.
    static void type(const QString& text) {
        for (const QChar c : text) {
            // Read again for each character, because the handling of one key may move the focus
            // and the next character has to follow it.
            QWidget* target = QApplication::focusWidget();
            ASSERT_TRUE(target);
            // isDigit() also accepts digits of other scripts, hence the bound of 128. '7' gives
            // Key_0 + 7 = Key_7 and 'b' gives Key_A + 1 = Key_B, while an Arabic letter goes out
            // as Key_unknown and is carried by its text alone.
            const int key = c.isDigit() && c.unicode() < 128 ? Qt::Key_0 + c.digitValue()
                            : c.unicode() < 128 && c.isLetter()
                                ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                : Qt::Key_unknown;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
        pump();
    }
    static void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = {}, bool autoRepeat = false) {
        // Read once, so the release reaches the widget that got the press even if the press moved
        // the focus.
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(target, &release);
        pump();
    }
    static void focusOn(QWidget* w) {
        // A plain QLineEdit selects its content when it is focused by Tab, so text typed next
        // replaces what was there instead of being added to it.
        w->setFocus(Qt::TabFocusReason);
        pump();
    }

    void snapshot(const QString& name) {
        saveScreen(m_window.get(), QStringLiteral("signin"), name + QStringLiteral(".png"));
    }

    // An account of kPhone whose profile belongs to a new pharmacy `name`,
    // under `email`; signed out again afterwards.
    void accountWithPharmacy(const QString& email, const QString& name) {
        // The order counts: the pharmacy is created in the session opened by the sign-up, and the
        // sign-out comes last so that the test begins without a session.
        await(m_client->signUp(email, kPassword));
        nlohmann::ordered_json params = {{"p_name", name.toStdString()}, {"p_owner_name", "أمل"},
                                         {"p_license_no", nullptr},      {"p_city", nullptr},
                                         {"p_day_start_time", "06:00"},  {"p_cash_rounding", 250}};
        await(m_client->call(QStringLiteral("fn_create_pharmacy"), params));
        await(m_client->signOut());
    }

    // Seeds `count` active people of the pharmacy "ph" and gives them as the
    // lock screen lists them (in seeding order).
    QList<StaffMember> seedStaff(int count, bool withPins = true) {
        seedPharmacy();
        static const char* names[] = {"أمل حسن", "باسم علي", "سارة", "دنيا كريم", "زيد", "هدى",
                                      "مريم",    "علي",      "نور",  "رنا",       "ليث"};
        static const char* roles[] = {"owner", "manager", "pharmacist", "cashier"};
        // Hashed once and shared, so everyone seeded with a PIN unlocks with 1357.
        const std::optional<QString> hash =
            withPins ? std::optional<QString>(await(PinHash::hash(QStringLiteral("1357"))))
                     : std::nullopt;
        QList<StaffMember> out;
        for (int i = 0; i < count; ++i) {
            // Two digits with a leading zero (p00, p01, ... p10) keep text order equal to seeding
            // order up to 100 people. Names repeat after 11 and roles after 4, so p04 is an owner
            // again and p11 has the name of p00 with the role cashier.
            const QString id = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
            seedProfile(id, roles[i % 4], hash, 1, names[i % 11]);
            out.append(StaffMember{id, QString::fromUtf8(names[i % 11]),
                                   QString::fromLatin1(roles[i % 4]), withPins});
        }
        return out;
    }

    // Declared before the window: members are destroyed in reverse order, so the window goes first
    // here as well.
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<DisplayScaler> m_window;
};

}  // namespace velora::testing
