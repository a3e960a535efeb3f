/*
 * Seeds a shop in which the signed-in account and the person at the till hold separate rights,
 * then lets tests drive the day close. seedOwners writes the pharmacy and owner rows, then calls
 * seedTillRows for the staff, terminal, session and cashier rights; both return only once the
 * providers reflect the new rows. The remaining helpers read or change that same container and
 * database, so seeding has to come first.
 */
#pragma once

// A till whose backend account is the owner's: the account's rights come
// from the owner role's rows, the person at the till is the cashier u1 (or
// whoever `unlock` names).

#include "core/session/app_session_providers.h"
#include "data/shifts/day_close_providers.h"
#include "features/shifts/application/eod.h"
#include "shift_fixture.h"
#include "support/print_to.h"

#include <string>
#include <vector>

namespace velora::testing {

class EodFixture : public ShiftFixture {
protected:
    // The id given here has to match the `acct` profile that seedOwners inserts, because the
    // account's rights are looked up from that profile's role. Appending to the base list keeps
    // the base fixture's overrides in force.
    std::vector<ProviderOverride> overrides() override {
        auto all = ShiftFixture::overrides();
        all.push_back(
            cloudUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("acct"))));
        return all;
    }

    // The till, the owner "own", and the account "acct" (an owner), with the
    // owner role's close and reopen rights.
    void seedOwners(std::vector<const char*> cashierRights = {"open_shift", "close_own_shift",
                                                              "move_cash"}) {
        sql(
            {"INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) "
             "VALUES ('ph', 'P', '00:00', '2026-01-01', '2026-01-01')",
             "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
             "updated_at) VALUES ('own', 'ph', 'المالك', 'owner', 1, 'x', 'x')",
             "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
             "updated_at) VALUES ('acct', 'ph', 'حساب الجهاز', 'owner', 1, 'x', 'x')",
             "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('ro1', 'ph', 'owner', 'close_day', 1, 'x')",
             "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('ro2', 'ph', 'owner', 'reopen_day', 1, 'x')"});
        keep(sessionAccountPermissionsProvider);
        seedTillRows(cashierRights);
        settleUntil([&] { return accountCan(Permission::closeDay); });
    }

    // Rows here refer to pharmacy `ph`, which seedOwners inserts just before calling this.
    void seedTillRows(std::vector<const char*> cashierRights) {
        std::vector<std::string> rows = {
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
            "updated_at) VALUES ('u1', 'ph', 'سارة الكاتب', 'cashier', 1, 'x', 'x')",
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
            "updated_at) VALUES ('u2', 'ph', 'علي', 'manager', 1, 'x', 'x')",
            "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
            "('t1', 'ph', 'T1', 'Till', 'x', 'x')",
            "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
            "updated_at) VALUES ('w1', 'ph', 'W', 'main', 1, 'x', 'x')",
            "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
            "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')"};
        // The counter keeps the row ids distinct: three rights become rc1, rc2 and rc3, apart from
        // the owner's ro1 and ro2.
        int n = 0;
        for (const char* right : cashierRights) {
            rows.push_back(std::string("INSERT INTO role_permissions (id, pharmacy_id, role, "
                                       "permission, allowed, updated_at) VALUES ('rc") +
                           std::to_string(++n) + "', 'ph', 'cashier', '" + right + "', 1, 'x')");
        }
        sql(rows);
        keepSession();
        const std::size_t rights = cashierRights.size();
        settleUntil([&] { return gateIs<NoOpenShift>() && rightsRead(rights); });
    }

    // Unlocks the till for `id` and waits until `ready` holds.
    template <class Ready>
    void unlock(const char* id, Ready ready) {
        sql({std::string("UPDATE device_state SET value = '") + id + "' WHERE id = 'profile_id'"});
        settleUntil([&] {
            const auto p = m_container->read(currentProfileProvider);
            return p.hasValue() && p.value() && p.value()->id == QString::fromLatin1(id) && ready();
        });
    }

    bool can(Permission p) { return m_container->read(canProvider(p)); }
    // Asks about the account's rights, where `can` asks about the person at the till; the two can
    // differ for the same permission.
    bool accountCan(Permission p) { return m_container->read(sessionAccountCanProvider(p)); }

    Eod& eod() { return m_container->read(eodProvider); }
    template <class S>
    bool eodIs() {
        return std::holds_alternative<S>(eod().state());
    }
    // An empty string means the holder is not in EodFailed.
    QString eodFailure() {
        const auto* failed = std::get_if<EodFailed>(&eod().state());
        return failed ? failed->failure.code() : QString();
    }
    // Records whether each change of the holder's state was EodBusy.
    std::vector<bool>& recordBusy() {
        // The returned reference stays live, so later changes show up in it: busy followed by
        // closed reads {true, false}. A second call clears the list but must not connect again, or
        // each change would be recorded twice.
        m_busySeen.clear();
        if (!m_recording) {
            m_recording = true;
            QObject::connect(&eod(), &StateHolderBase::changed, &eod(),
                             [this] { m_busySeen.push_back(eodIs<EodBusy>()); });
        }
        return m_busySeen;
    }

    // A live closure of `date` as another terminal's seal arrives.
    void sealed(const char* date) {
        // Writes the row straight to the database, past the holder. The id is built from the date,
        // so a date can be sealed this way once per test.
        sql({std::string("INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, "
                         "closed_by, created_at) VALUES ('dc-") +
             date + "', 'ph', '" + date + "', '2026-03-09T20:00:00.000Z', 'u1', 'x')"});
    }

    std::vector<bool> m_busySeen;
    bool m_recording = false;
};

}  // namespace velora::testing
