#pragma once

// The ground the parties screen cases stand on: the pharmacy "ph", "سارة الكاتب"
// ("u1") in `role` signed in on till "t1" with the open shift "s1", the main
// warehouse "w1", and `role`'s `rights` (wire names, rows "rp1", "rp2", … in
// order). Each suite adds its own parties and documents after these rows.

#include "support/rows.h"

#include <string>
#include <vector>

namespace velora::testing {

inline std::vector<std::string> partiesGround(const std::string& role,
                                              const std::vector<std::string>& rights,
                                              std::vector<std::string> more = {}) {
    std::vector<std::string> rows = {
        "INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) "
        "VALUES ('ph', 'P', '00:00', '2026-01-01', '2026-01-01')",
        "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
        "updated_at) VALUES ('u1', 'ph', 'سارة الكاتب', '" +
            role + "', 1, 'x', 'x')",
        "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
        "('t1', 'ph', 'T1', 'Till', 'x', 'x')",
        "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
        "updated_at) VALUES ('w1', 'ph', 'W', 'main', 1, 'x', 'x')",
        "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
        "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')"};
    for (std::size_t i = 0; i < rights.size(); ++i) {
        rows.push_back(
            "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
            "updated_at) VALUES ('rp" +
            std::to_string(i + 1) + "', 'ph', '" + role + "', '" + rights[i] + "', 1, 'x')");
    }
    rows.push_back(shift({.id = "s1",
                          .pharmacy_id = "ph",
                          .terminal_id = "t1",
                          .shift_no = "SHF-1",
                          .status = "open",
                          .opened_by = "u1",
                          .opened_at = "2026-03-10T06:00:00.000Z",
                          .business_date = "2026-03-10",
                          .more = {{"created_at", "x"}, {"updated_at", "x"}}}));
    for (std::string& row : more)
        rows.push_back(std::move(row));
    return rows;
}

}  // namespace velora::testing
