#pragma once

// A migrated database, a test clock and one provider container over them:
// the ground of every suite that reads providers. Suites add their own
// overrides (`overrides()`), seed rows with `sql`, keep providers alive as the
// screens do (`keep`) and wait on the event loop for a condition
// (`settleUntil`), never on the clock.

#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/session/app_session_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "support/migrated_db.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <memory>
#include <source_location>
#include <string>
#include <vector>

namespace velora::testing {

class ProviderFixture : public MigratedDbTest {
protected:
    explicit ProviderFixture(QDateTime start = QDateTime(QDate(2026, 3, 10), QTime(9, 0)))
        : m_clock(std::move(start)) {}

    void SetUp() override {
        MigratedDbTest::SetUp();
        if (makesContainerAtSetUp())
            makeContainer();
    }
    void TearDown() override {
        m_keep.clear();
        m_container.reset();
        MigratedDbTest::TearDown();
    }

    // The suite's overrides, added to the database and the clock. Called once
    // the database is open.
    virtual std::vector<ProviderOverride> overrides() { return {}; }
    // Whether SetUp makes the container; a suite that builds it per test
    // (other overrides each time) says no and calls makeContainer itself.
    virtual bool makesContainerAtSetUp() { return true; }

    // Makes the container afresh with the base overrides, the suite's and `extra`.
    void makeContainer(std::vector<ProviderOverride> extra = {}) {
        m_keep.clear();
        m_container.reset();
        std::vector<ProviderOverride> all{
            databaseProvider.overrideWithValue(m_pool),
            clockProvider.overrideWithValue(static_cast<Clock*>(&m_clock))};
        for (ProviderOverride& o : overrides())
            all.push_back(std::move(o));
        for (ProviderOverride& o : extra)
            all.push_back(std::move(o));
        m_container = std::make_unique<ProviderContainer>(std::move(all));
    }

    // The override of a till without a cloud identity (signed out of the backend).
    static ProviderOverride noCloudIdentity() {
        return cloudIdentityProvider.overrideWithValue(std::shared_ptr<CloudIdentity>());
    }

    // Runs `statements` in one synced transaction, as the program writes.
    void sql(std::vector<std::string> statements) {
        await(db::applyTransaction(pool(), [statements](db::Connection& c) {
            for (const auto& s : statements)
                c.exec(s);
        }));
    }

    // Keeps `provider` listened to until the test ends, as a screen would.
    template <class P>
    void keep(const P& provider) {
        m_keep.push_back(m_container->listen(provider, [](const auto&) {}));
    }

    // Runs the event loop until `done` holds, then lets what that queued run.
    // The generous bound ends only a test that has already failed, and ends
    // it here, at the caller's line.
    template <class Pred>
    static void settleUntil(Pred done, int ms = 15000,
                            std::source_location where = std::source_location::current()) {
        waitOrStop(done, ms, where);
        drainEvents(10);
    }

    TestClock m_clock;
    std::unique_ptr<ProviderContainer> m_container;
    std::vector<ProviderSubscription> m_keep;
};

}  // namespace velora::testing
