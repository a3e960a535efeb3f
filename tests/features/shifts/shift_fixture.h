/*
 * Puts a seeded till in a provider container and drives the shift state holder over it, with the
 * checksum verifier faked and the follow-up work replaced by counters. A test seeds the rows
 * first, acts through the state holder, then reads the outcome from the holder's state, the
 * posting gate or SQL. Seeding and opening both end by waiting on the gate, because it catches up
 * with the database after the rows are written. The verifier object is shared with the container,
 * so a test can change its answer between two actions.
 */
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/session/app_session_providers.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/sync/checksum_verifier.h"
#include "core/utils/clock.h"
#include "data/shifts/shift_providers.h"
#include "features/shifts/application/shift_action.h"
#include "support/screen_fixture.h"

#include <source_location>
#include <string>
#include <vector>

namespace velora::testing {

inline sync::DivergenceReport reportOf(sync::DivergenceVerdict verdict, bool stale = false) {
    sync::DivergenceReport report;
    report.verdict = verdict;
    report.stale = stale;
    return report;
}

// A verifier that answers what the test says, or throws.
class FakeVerifier : public sync::ChecksumVerifier {
public:
    // With the default report the data matches, so a test that sets nothing gets past the check.
    sync::DivergenceReport report = reportOf(sync::DivergenceVerdict::match);
    bool fails = false;
    int calls = 0;

    QCoro::Task<sync::DivergenceReport> verify() override {
        // Counted before the failure branch, so a call that throws still counts as one.
        ++calls;
        // The throw happens inside a coroutine, so the exception is stored in the task and reaches
        // whoever awaits it, not the plain call.
        if (fails)
            throw std::runtime_error("verifier broke");
        co_return report;
    }
};

// A ready till: a pharmacy, a warehouse, terminal T1, cashier u1 unlocked
// with the shift rights of the cashier role, all in a container with a test
// clock on business date 2026-03-10.
class ShiftFixture : public ScreenFixture {
protected:
    ShiftFixture() : ScreenFixture(QStringLiteral("shifts")) {}

    // The callbacks capture the fixture and add to its counters; nothing is pulled, uploaded or
    // swept. The verifier is cast to its base because that is the pointer type the provider is
    // overridden with.
    std::vector<ProviderOverride> overrides() override {
        ShiftAfterwards afterwards{[this] { ++m_pulls; }, [this] { ++m_uploads; },
                                   [this] { ++m_sweeps; }};
        return {noCloudIdentity(),
                checksumVerifierProvider.overrideWithValue(
                    std::static_pointer_cast<sync::ChecksumVerifier>(m_verifier)),
                shiftAfterwardsProvider.overrideWithValue(afterwards)};
    }

    // Pass a shorter list to take rights away. They are stored for the cashier role, not for u1,
    // so the second cashier u2 gets the same ones.
    void seedTill(std::vector<const char*> cashierRights = {"open_shift", "close_own_shift",
                                                            "move_cash"}) {
        std::vector<std::string> rows = {
            "INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) "
            "VALUES ('ph', 'P', '00:00', '2026-01-01', '2026-01-01')",
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
            "updated_at) VALUES ('u1', 'ph', 'سارة الكاتب', 'cashier', 1, 'x', 'x')",
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
            "updated_at) VALUES ('u2', 'ph', 'علي', 'cashier', 1, 'x', 'x')",
            "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
            "('t1', 'ph', 'T1', 'Till', 'x', 'x')",
            "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
            "updated_at) VALUES ('w1', 'ph', 'W', 'main', 1, 'x', 'x')",
            "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
            "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')"};
        // Numbers the permission rows rp1, rp2 and so on, which keeps their ids distinct.
        int n = 0;
        for (const char* right : cashierRights) {
            rows.push_back(std::string("INSERT INTO role_permissions (id, pharmacy_id, role, "
                                       "permission, allowed, updated_at) VALUES ('rp") +
                           std::to_string(++n) + "', 'ph', 'cashier', '" + right + "', 1, 'x')");
        }
        sql(rows);
        keepSession();
        const std::size_t rights = cashierRights.size();
        // Both conditions are needed: an action taken before the rights are read could be refused
        // for the wrong reason. With the default list the wait is for three granted rights.
        settleUntil([&] { return gateIs<NoOpenShift>() && rightsRead(rights); });
    }

    // Keeps the session values live, as the screens do.
    void keepSession() {
        keep(postingGateProvider);
        keep(openShiftProvider);
        keep(currentProfileProvider);
        keep(grantedPermissionsProvider);
        keep(drawerBalanceProvider);
        keep(openShiftSummaryProvider);
    }
    // False while the permissions are still loading, so it can be polled. The count must match
    // exactly; a leftover or missing right keeps the wait going.
    bool rightsRead(std::size_t expected) {
        const auto granted = m_container->read(grantedPermissionsProvider);
        return granted.hasValue() && granted.value().size() == expected;
    }

    template <class Case>
    bool gateIs() {
        return std::holds_alternative<Case>(m_container->read(postingGateProvider));
    }

    ShiftAction& action() { return m_container->read(shiftActionProvider); }
    template <class S>
    bool stateIs() {
        return std::holds_alternative<S>(action().state());
    }
    // Gives an empty string in any state but the failed one, so comparing it with an expected code
    // fails cleanly instead of throwing.
    QString failureCode() {
        const auto* failed = std::get_if<ShiftActionFailed>(&action().state());
        return failed ? failed->failure.code() : QString();
    }

    // Opens a shift through the state holder and waits for the gate; a shift
    // that does not open stops the test at the caller's line.
    void openShift(std::optional<std::int64_t> typed = std::nullopt,
                   std::source_location where = std::source_location::current()) {
        // The source location is a default argument and is therefore taken where openShift is
        // called, which lets a failure point at the test's own line.
        auto task = action().open(typed);
        if (!await(std::move(task)))
            stopTest("the shift did not open: " + failureCode().toStdString(), where);
        // The action finishing is not enough: later steps read the gate, so the helper returns
        // once that has followed.
        settleUntil([&] { return gateIs<PostingContext>(); }, 15000, where);
    }

    // Types `text` key by key, any script.
    static void type(QWidget* target, const QString& text) { typeInto(target, text); }

    // Held by both the fixture and the container; changing report or fails here takes effect at
    // the next verify call.
    std::shared_ptr<FakeVerifier> m_verifier = std::make_shared<FakeVerifier>();
    // The three counters start at zero for each test, since gtest builds a new fixture object
    // every time, and nothing here resets them between actions.
    int m_pulls = 0;
    int m_uploads = 0;
    int m_sweeps = 0;
};

}  // namespace velora::testing
