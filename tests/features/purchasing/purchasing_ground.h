#pragma once

// The ground the purchasing screen cases stand on: the pharmacy "ph", its owner
// "u1" signed in on till "t1" with an open shift, the main warehouse "w1", the
// owner's rights to receive stock and manage products, and the supplier "s1".
// Each suite adds its own products and people after these rows.

#include <string>
#include <vector>

namespace velora::testing {

inline std::vector<std::string> purchasingGround(std::vector<std::string> more = {}) {
    std::vector<std::string> rows = {
        "INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) "
        "VALUES ('ph', 'P', '00:00', '2026-01-01', '2026-01-01')",
        "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
        "updated_at) VALUES ('u1', 'ph', 'سارة', 'owner', 1, 'x', 'x')",
        "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
        "('t1', 'ph', 'T1', 'Till', 'x', 'x')",
        "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
        "updated_at) VALUES ('w1', 'ph', 'W', 'main', 1, 'x', 'x')",
        "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
        "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')",
        "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
        "updated_at) VALUES ('rp1', 'ph', 'owner', 'receive_stock', 1, 'x'), "
        "('rp2', 'ph', 'owner', 'manage_products', 1, 'x'), "
        "('rp2b', 'ph', 'owner', 'manage_parties', 1, 'x')",
        "INSERT INTO suppliers (id, pharmacy_id, name, city, is_active, created_at, "
        "updated_at) VALUES ('s1', 'ph', 'مذخر الرافدين', 'البصرة', 1, 'x', 'x')",
        "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
        "opened_at, opening_float_iqd, business_date, created_at, updated_at) VALUES "
        "('sh1', 'ph', 't1', 'SH-T1-000001', 'open', 'u1', '2026-03-10T06:00:00.000Z', "
        "0, '2026-03-10', 'x', 'x')"};
    for (std::string& row : more)
        rows.push_back(std::move(row));
    return rows;
}

}  // namespace velora::testing
