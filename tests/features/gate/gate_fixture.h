/*
 * Puts a provider container under the gate's screens whose session and first-sync counts the test
 * sets by hand. Both come from state holders inside the container; the overrides watch them, so a
 * new value reaches the widgets as a provider change does. SetUp builds the plain container, and a
 * test that needs further overrides calls makeGateContainer again before it sets a session or
 * shows a screen, because the holders and their values go with the old container.
 */
#pragma once

// The gate and the screens it hosts over a migrated database and the backend
// stand-in, with the session (and the first-sync counts) set by the test.

#include "features/signin/signin_fixture.h"

#include "core/providers/state_holder.h"
#include "core/session/app_session.h"

#include <QDir>

namespace velora::testing {

class TestSession : public StateHolder<AppSession> {
public:
    using StateHolder::StateHolder;
    void set(AppSession session) { setState(std::move(session)); }
};

class TestCounts : public StateHolder<std::optional<FirstSyncCounts>> {
public:
    using StateHolder::StateHolder;
    void set(std::optional<FirstSyncCounts> counts) { setState(std::move(counts)); }
};

inline const StateHolderProvider<TestSession> testSessionProvider{
    "testSessionProvider", [](Ref&) { return std::make_unique<TestSession>(SessionStarting{}); }};
inline const StateHolderProvider<TestCounts> testCountsProvider{
    "testCountsProvider", [](Ref&) { return std::make_unique<TestCounts>(std::nullopt); }};

class GateFixture : public SigninFixture {
protected:
    void SetUp() override {
        SigninFixture::SetUp();
        makeGateContainer({});
    }

    void makeGateContainer(std::vector<ProviderOverride> extra) {
        // The window goes first: its screens hold a reference to the container that is replaced
        // below.
        m_window.reset();
        std::vector<ProviderOverride> overrides{
            databaseProvider.overrideWithValue(m_pool),
            supabaseProvider.overrideWithValue(m_client.get()),
            clockProvider.overrideWithValue(&m_clock),
            multiPharmacyDeviceProvider.overrideWithValue(false),
            sessionPullProvider.overrideWith([](Ref&) -> SessionPull {
                return
                    []() -> QCoro::Task<SessionPullStatus> { co_return SessionPullStatus::synced; };
            }),
            sessionPushSignOutProvider.overrideWith(
                [](Ref&) -> SessionPushSignOut { return []() -> QCoro::Task<> { co_return; }; }),
            appSessionProvider.overrideWith(
                [](Ref& ref) { return ref.watch(testSessionProvider).state(); }),
            firstSyncCountsProvider.overrideWith([](Ref& ref, Emitter<FirstSyncCounts> out) {
                const auto& counts = ref.watch(testCountsProvider).state();
                // Without counts nothing is emitted, which is not the same as emitting counts of
                // zero.
                if (counts) {
                    out(*counts);
                }
            }),
        };
        for (ProviderOverride& o : extra) {
            overrides.push_back(std::move(o));
        }
        m_container = std::make_unique<ProviderContainer>(std::move(overrides));
    }

    void setSession(AppSession session) {
        // The holder belongs to the current container. The pump lets the widgets take in the new
        // session before the test's next expectation.
        m_container->read(testSessionProvider).set(std::move(session));
        pump();
    }
    void setCounts(std::optional<FirstSyncCounts> counts) {
        m_container->read(testCountsProvider).set(counts);
        pump();
    }

    void gateSnapshot(const QString& name) {
        saveScreen(m_window.get(), QStringLiteral("gate"), name + QStringLiteral(".png"));
    }
};

}  // namespace velora::testing
