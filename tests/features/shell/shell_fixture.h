/*
 * Builds a provider container whose session values are constants, and a right-to-left window in
 * which widgets are shown and driven by keyboard. No container exists after SetUp: a test calls
 * `start` first, because `setGate` works on the container that `start` makes. The posting gate is
 * the one session value that moves afterwards, since its override watches a holder the test can
 * set. The gate's context and the session share the same ids, so together they describe one till
 * and one shift.
 */
#pragma once

// A signed-in till for the shell's screen tests: a migrated database for the
// per-device rows, and the session values (gate, person, rights, pharmacy,
// shift) fixed or driven by the test.

#include "core/providers/provider_container.h"
#include "core/providers/state_holder_provider.h"
#include "core/session/permission_providers.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "domain/staff/permission.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace velora::testing {

// The posting gate as the test sets it.
class TestGate : public StateHolder<PostingGate> {
public:
    // The gate starts without an open shift even when `start` is given one, so a test about
    // posting must also call `setGate`.
    TestGate() : StateHolder(PostingGate(NoOpenShift{})) {}
    void set(PostingGate gate) { setState(std::move(gate)); }
};

inline const StateHolderProvider<TestGate> testGateProvider{
    QStringLiteral("testGateProvider"), [](Ref&) { return std::make_unique<TestGate>(); }};

// Pharmacy `ph`, person `u1`, shift `s1` and the date match the values in `start`; change them in
// both places or the gate and the session will disagree.
inline PostingContext postingContext() {
    PostingContext c;
    c.pharmacyId = QStringLiteral("ph");
    c.actorId = QStringLiteral("u1");
    c.terminalId = QStringLiteral("t1");
    c.terminalCode = QStringLiteral("T1");
    c.warehouseId = QStringLiteral("w1");
    c.shiftId = QStringLiteral("s1");
    c.businessDate = QStringLiteral("2026-03-10");
    return c;
}

// Name and role go into the profile and `rights` into the granted permissions; nothing derives one
// from the other.
struct Person {
    QString name;
    QString role;
    PermissionSet rights;
};

inline PermissionSet everyPermission() {
    PermissionSet all;
    for (const Permission p : permissions::all()) {
        all.insert(p);
    }
    return all;
}

inline Person owner() {
    return {QStringLiteral("سارة الكاتب"), QStringLiteral("owner"), everyPermission()};
}

inline Person cashier() {
    return {QStringLiteral("علي حسن"), QStringLiteral("cashier"), {Permission::sell}};
}

class ShellFixture : public ProviderFixture {
protected:
    // Each test makes its container with the session it needs (`start`).
    bool makesContainerAtSetUp() override { return false; }
    void SetUp() override {
        kit_motion::setInstant(true);
        ProviderFixture::SetUp();
    }
    // The window goes before the base class tears down, so hosted widgets never outlive what they
    // read from. Instant motion is switched off last, so it covers the whole teardown.
    void TearDown() override {
        m_window.reset();
        ProviderFixture::TearDown();
        kit_motion::setInstant(false);
    }

    // A container for `person`; `shiftOpen` gives an open shift at 08:30.
    ProviderContainer& start(const Person& person, bool shiftOpen = true,
                             std::vector<ProviderOverride> more = {}) {
        // The profile id is `u1` for every person, which is also the person id in the shift below,
        // so the open shift fits whoever signs in.
        Profile profile{QStringLiteral("u1"), QStringLiteral("ph"), person.name, person.role};
        Pharmacy pharmacy;
        pharmacy.id = QStringLiteral("ph");
        pharmacy.name = QStringLiteral("صيدلية النور");
        pharmacy.groupThousands = m_groupThousands;
        std::optional<Shift> shift;
        if (shiftOpen) {
            shift = Shift{QStringLiteral("s1"), QStringLiteral("SH-1"), QStringLiteral("u1"),
                          QDateTime(QDate(2026, 3, 10), QTime(8, 30)).toUTC(),
                          QStringLiteral("2026-03-10")};
        }
        std::vector<ProviderOverride> overrides = {
            multiPharmacyDeviceProvider.overrideWithValue(false),
            postingGateProvider.overrideWith(
                [](Ref& ref) { return ref.watch(testGateProvider).state(); }),
            currentProfileProvider.overrideWithValue(std::optional<Profile>(profile)),
            pharmacyProvider.overrideWithValue(std::optional<Pharmacy>(pharmacy)),
            grantedPermissionsProvider.overrideWithValue(person.rights),
            openShiftProvider.overrideWithValue(shift)};
        for (auto& o : more) {
            overrides.push_back(std::move(o));
        }
        makeContainer(std::move(overrides));
        return *m_container;
    }

    void setGate(PostingGate gate) { m_container->read(testGateProvider).set(std::move(gate)); }

    // A second call destroys the earlier window together with the content hosted in it. The
    // fixture keeps ownership of the returned pointer.
    QWidget* window(int width, int height) {
        m_window = std::make_unique<QWidget>();
        m_window->setLayoutDirection(Qt::RightToLeft);
        m_window->resize(width, height);
        m_window->show();
        m_window->activateWindow();
        // `focusWidget()` answers only for the active window, and `activateWindow()` is merely a
        // request to the window system; `tabTo` and `pressEnter` depend on this.
        QApplication::setActiveWindow(m_window.get());
        settle();
        return m_window.get();
    }

    // Shows `content` filling the window.
    template <class W>
    W* host(W* content, int width, int height) {
        QWidget* w = window(width, height);
        // The window now owns the content. Changing the parent hides a widget, so `show` has to
        // come after it.
        content->setParent(w);
        content->setGeometry(w->rect());
        content->show();
        settle();
        return content;
    }

    template <class W = QWidget>
    W* find(const QString& name) const {
        return m_window ? m_window->findChild<W*>(name) : nullptr;
    }

    // A few turns of the event loop, until no window's animations run.
    static void settle() {
        // These turns let queued work start its animations; checking at once could find everything
        // at rest too early.
        drainEvents(6);
        waitUntil([] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!animationsAtRest(w))
                    return false;
            }
            return true;
        });
        drainEvents(4);
    }

    // Moves the focus with Tab until `target` has it; false when it never
    // does within one full round.
    bool tabTo(QWidget* target, int most = 600) {
        if (!target) {
            return false;
        }
        for (int i = 0; i < most && QApplication::focusWidget() != target; ++i) {
            // Read again on each pass because every Tab moves it. With no focus yet, the key goes
            // to the window.
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : m_window.get(), Qt::Key_Tab);
        }
        return QApplication::focusWidget() == target;
    }
    void pressEnter() {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : m_window.get(), Qt::Key_Return);
        settle();
    }

    void snapshot(const QString& name) {
        settle();
        saveScreen(m_window.get(), QStringLiteral("shell"), name);
    }

    // Read once, in `start`, so a test changes it before that call.
    bool m_groupThousands = true;
    std::unique_ptr<QWidget> m_window;
};

}  // namespace velora::testing
