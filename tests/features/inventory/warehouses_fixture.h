/*
 * Seeds the test database with SQL rows and waits until the providers show them, so that a suite
 * starts from a settled state. The row helpers only build statements; nothing is written until
 * their result goes through sql() or sqlAll(). A test normally calls seedPerson first, adds its
 * warehouses, terminals and stock, acts, and then reads the stored result with cell(). Leaving
 * seedPerson out gives a database without a pharmacy.
 */
#pragma once

// A pharmacy with a person at the terminal who may manage warehouses (or not),
// and warehouses, terminals and staff seeded as the warehouses suites need.

#include "core/providers/async_helpers.h"
#include "core/session/app_session_providers.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/inventory/warehouse_providers.h"
#include "data/staff/staff_providers.h"

#include "support/rows.h"
#include "support/screen_fixture.h"

#include <string>

namespace velora::testing {

// Tests derive from this to share the container and database of ScreenFixture. The static helpers
// hold no state and can be combined freely in one sql() call.
class WarehousesFixture : public ScreenFixture {
protected:
    WarehousesFixture() : ScreenFixture(QStringLiteral("inventory")) {}

    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    // The pharmacy and u1 at the terminal, a manager who holds the right or not.
    void seedPerson(bool mayManage = true) {
        // The permission row is written in both cases, with allowed as 1 or 0, so a person without
        // the right is refused by an explicit row and not by a missing one. The device_state row
        // is what makes u1 the active profile.
        sql({insertRow("pharmacies", {{"id", "ph"}, {"name", "صيدلية"}}),
             insertRow(
                 "profiles",
                 {{"id", "u1"}, {"full_name", "سارة"}, {"role", "manager"}, {"is_active", "1"}}),
             std::string("INSERT INTO role_permissions (id, pharmacy_id, role, permission, "
                         "allowed, updated_at) VALUES ('r1', 'ph', 'manager', "
                         "'manage_warehouses', ") +
                 (mayManage ? "1" : "0") + ", 'x')",
             "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')"});
        keep(pharmacyProvider);
        keep(activeProfileIdProvider);
        keep(staffMembersProvider);
        keep(canProvider(Permission::manageWarehouses));
        // Returns only when the pharmacy, the active profile, the right and the staff list all
        // reflect the rows above. Comparing the right with mayManage lets the same wait serve both
        // cases. Without it a test could save while the pharmacy or the right was still unknown.
        settleUntil([&] {
            return currentOrNone(m_container->read(pharmacyProvider)).has_value() &&
                   m_container->read(activeProfileIdProvider).valueOr(std::nullopt) ==
                       QStringLiteral("u1") &&
                   m_container->read(canProvider(Permission::manageWarehouses)) == mayManage &&
                   !m_container->read(staffMembersProvider).isLoading();
        });
    }

    // Builds the statement for one warehouse. Capacity and manager are left without a value unless
    // given, and capacity is passed as text.
    static std::string warehouse(const char* id, const char* name, const char* kind = "main",
                                 std::optional<std::string> capacity = std::nullopt,
                                 std::optional<std::string> manager = std::nullopt,
                                 bool active = true) {
        // Cooling follows the kind: "cold" gives 1 and any other kind 0, so a cooled main
        // warehouse needs an UPDATE afterwards. The kind is wrapped in std::string because
        // comparing two char pointers would compare addresses, not text.
        return insertRow("warehouses", {{"id", id},
                                        {"name", name},
                                        {"kind", kind},
                                        {"capacity_units", capacity},
                                        {"manager_id", manager},
                                        {"is_cooled", std::string(kind) == "cold" ? "1" : "0"},
                                        {"is_active", active ? "1" : "0"}});
    }

    static std::string terminal(const char* id, const char* code, const char* warehouseId,
                                bool active = true) {
        // The code doubles as the name, so a test that looks for either finds the same text.
        return insertRow("terminals", {{"id", id},
                                       {"code", code},
                                       {"name", code},
                                       {"default_warehouse_id", warehouseId},
                                       {"is_active", active ? "1" : "0"}});
    }

    // `pieces` of one batch of its own product in the warehouse.
    static std::vector<std::string> stock(const char* warehouseId, const char* batch, int pieces) {
        // The product id derives from the batch: "b1" gives pr-b1. A second call for the same
        // batch would therefore repeat both the product and the batch id.
        const std::string product = std::string("pr-") + batch;
        // The statements run from product to batch to movement, so each row comes after those it
        // refers to. The quantity exists only as one opening movement, with pieces as its delta.
        return {insertRow(
                    "products",
                    {{"id", product}, {"name", std::string("مادة ") + batch}, {"is_active", "1"}}),
                insertRow("batches", {{"id", batch},
                                      {"product_id", product},
                                      {"batch_number", std::string("L-") + batch},
                                      {"expiry_date", "2027-05-01"}}),
                insertRow("stock_movements", {{"warehouse_id", warehouseId},
                                              {"batch_id", batch},
                                              {"product_id", product},
                                              {"movement_type", "opening"},
                                              {"qty_delta", std::to_string(pieces)},
                                              {"occurred_at", "2026-03-09T08:00:00.000Z"}})};
    }

    // Joins the groups in the order given and runs them as one sql() call, which suits stock(),
    // since that returns several statements.
    void sqlAll(std::vector<std::vector<std::string>> groups) {
        std::vector<std::string> all;
        for (auto& g : groups)
            all.insert(all.end(), g.begin(), g.end());
        sql(all);
    }

    // Reads one value as text, so numbers are compared as strings, such as "3" for a count. The
    // query is captured by value, which gives the read its own copy.
    std::optional<QString> cell(const std::string& select) {
        return await(
            pool().read([select](db::Connection& c) { return c.queryOne<QString>(select); }));
    }
};

}  // namespace velora::testing
