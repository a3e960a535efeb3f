/*
 * Brings the database and the provider container to a known state in two steps: seed() writes the
 * rows, then start() builds the container and waits until it has read them. The order matters,
 * because seed() also notes in m_mayManage which right it wrote, and start() waits for the
 * providers to report the same. The small helpers go to the database directly, past the providers,
 * so that a test can change rows under an open view or check what was really stored.
 */
#pragma once

// The ground of the settings suites: one pharmacy row, the person at the till
// (an owner by default) with or without manageSettings, and this terminal.

#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/pharmacy/pharmacy_logo_providers.h"
#include "data/pharmacy/pharmacy_profile_providers.h"
#include "data/pharmacy/pharmacy_settings_providers.h"
#include "domain/staff/permission.h"
#include "support/screen_fixture.h"

#include <string>

namespace velora::testing {

class SettingsFixture : public ScreenFixture {
protected:
    SettingsFixture() : ScreenFixture(QStringLiteral("settings")) {}
    // Put off until start(), so that a test can write its rows and choose its overrides first.
    bool makesContainerAtSetUp() override { return false; }
    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    // The person and the terminal; the pharmacy row only with `pharmacy`.
    void seed(bool mayManage = true, const char* role = "owner", bool pharmacy = true) {
        m_mayManage = mayManage;
        // The other rows name the pharmacy 'ph' even when its own row is left out, so a test can
        // add that row later under the same id.
        if (pharmacy) {
            exec(
                "INSERT INTO pharmacies (id, name, legal_name, cash_rounding, day_start_time, "
                "created_at, updated_at) VALUES ('ph', 'صيدلية النور', 'شركة النور', 250, '00:00', "
                "'2026-01-01', '2026-01-01')");
        }
        // The role goes into both the profile and the permission row, which is what ties the right
        // to this person. A missing right is written as a row with allowed 0, not left out. The
        // two device_state rows make u1 and t1 this device's person and terminal.
        sql({std::string("INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, "
                         "created_at, updated_at) VALUES ('u1', 'ph', 'أمل الراوي', '") +
                 role + "', 1, 'x', 'x')",
             "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
             "('t1', 'ph', 'T-01', 'Till', 'x', 'x')",
             std::string(
                 "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
                 "updated_at) VALUES ('rp1', 'ph', '") +
                 role + "', 'manage_settings', " + (mayManage ? "1" : "0") + ", 'x')",
             "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
             "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')"});
    }

    // The container with the providers the sections read kept alive, settled
    // once the right and the profile are known.
    void start(std::vector<ProviderOverride> extra = {}, bool profile = true) {
        makeContainer(std::move(extra));
        keep(currentProfileProvider);
        keep(grantedPermissionsProvider);
        keep(pharmacyProfileProvider);
        keep(anyShiftOpenProvider);
        keep(pharmacyLogoProvider);
        keep(canProvider(Permission::manageSettings));
        // With `profile` false the pharmacy query must still have answered, but may have found no
        // row; waiting for the row would then never end.
        settleUntil([this, profile] {
            const auto person = m_container->read(currentProfileProvider);
            const auto rows = m_container->read(pharmacyProfileProvider);
            const auto* row = rows.valueOrNull();
            return person.valueOrNull() && person.valueOrNull()->has_value() && row &&
                   (!profile || row->has_value()) &&
                   m_container->read(canProvider(Permission::manageSettings)) == m_mayManage;
        });
    }

    void exec(const std::string& statement) { sql(std::vector<std::string>{statement}); }

    // Counts transactions, not rows: three outbox rows that share one txn_id add 1.
    std::int64_t transactions() { return count("SELECT count(DISTINCT txn_id) FROM outbox"); }
    bool m_mayManage = true;

    // Reads without a WHERE, so it relies on the single pharmacy row. A whole number or a text
    // comes back as such, anything else as an invalid QVariant.
    QVariant column(const char* name) {
        const auto v = value((std::string("SELECT ") + name + " FROM pharmacies").c_str());
        if (std::holds_alternative<std::int64_t>(v))
            return QVariant::fromValue(std::get<std::int64_t>(v));
        if (std::holds_alternative<QString>(v))
            return std::get<QString>(v);
        return {};
    }
};

}  // namespace velora::testing
