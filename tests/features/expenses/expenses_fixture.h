/*
 * Gives expense tests a seeded database together with providers that have caught up with it. A
 * test calls seedTill first, which inserts the base rows and returns after waiting for the granted
 * rights and the posting gate to match them. Further rows come from the static builders, which
 * only return SQL text: nothing is stored until that text is passed to sql(). The two read
 * counters let a test wait for the entry and category lists to load.
 */
#pragma once

// A till ready to pay expenses out of its drawer: pharmacy "ph", terminal T1,
// cashier u1 ("سارة الكاتب") unlocked with moveCash, u2 ("Omar Haddad"),
// shift s1 open on business date 2026-03-10, and helpers that seed ledger rows
// and categories as other tills or earlier days wrote them.

#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/expenses/expense_providers.h"
#include "support/rows.h"
#include "support/screen_fixture.h"

#include <string>
#include <vector>

namespace velora::testing {

// The helpers are protected, so they can be reached only from a class derived from this one, which
// includes the body of each TEST_F.
class ExpensesFixture : public ScreenFixture {
protected:
    ExpensesFixture() : ScreenFixture(QStringLiteral("expenses")) {}

    // Returns the full list, not an addition to it: a subclass that overrides this again has to
    // include noCloudIdentity() itself.
    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    // The rights are permission names as stored in role_permissions. They are granted to the
    // cashier role, which u1 and u2 share, so both users get them. Each must be distinct, since
    // the wait at the end compares their number with the rights read back.
    void seedTill(bool shiftOpen = true, std::vector<const char*> rights = {"move_cash"}) {
        std::vector<std::string> rows = {
            "INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) "
            "VALUES ('ph', 'P', '00:00', '2026-01-01', '2026-01-01')",
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
            "updated_at) VALUES ('u1', 'ph', 'سارة الكاتب', 'cashier', 1, 'x', 'x')",
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
            "updated_at) VALUES ('u2', 'ph', 'Omar Haddad', 'cashier', 1, 'x', 'x')",
            "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
            "('t1', 'ph', 'T1', 'Till', 'x', 'x')",
            "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
            "updated_at) VALUES ('w1', 'ph', 'W', 'main', 1, 'x', 'x')",
            "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
            "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')"};
        // Numbers the permission ids rp1, rp2 and so on, so that several rights do not collide.
        int n = 0;
        for (const char* right : rights) {
            // The right is joined into the statement as it stands, so it must not contain a quote
            // mark.
            rows.push_back(std::string("INSERT INTO role_permissions (id, pharmacy_id, role, "
                                       "permission, allowed, updated_at) VALUES ('rp") +
                           std::to_string(++n) + "', 'ph', 'cashier', '" + right + "', 1, 'x')");
        }
        if (shiftOpen) {
            rows.push_back(shift({.id = "s1",
                                  .terminal_id = "t1",
                                  .status = "open",
                                  .opened_by = "u1",
                                  .business_date = "2026-03-10"}));
        }
        // The rows go in before the providers are first kept and read here, so the wait below is
        // for the seeded state.
        sql(rows);
        keep(postingGateProvider);
        keep(openShiftProvider);
        keep(canProvider(Permission::moveCash));
        keep(expenseEntriesProvider);
        keep(expenseCategoriesProvider);
        const std::size_t expected = rights.size();
        // Both conditions are needed before a test acts. hasValue() matters most when no rights
        // are granted: it tells a list that was read and is empty from one that has not been read
        // yet, as both would count zero.
        settleUntil([&] {
            const auto granted = m_container->read(grantedPermissionsProvider);
            const bool read = granted.hasValue() && granted.value().size() == expected;
            const PostingGate gate = m_container->read(postingGateProvider);
            // The gate is a variant, and just one alternative ends the wait: a posting context
            // with the shift, NoOpenShift without it. Any other state keeps it waiting.
            const bool gateSettled = shiftOpen ? std::holds_alternative<PostingContext>(gate)
                                               : std::holds_alternative<NoOpenShift>(gate);
            return read && gateSettled;
        });
    }

    // An 'expense_out' row: `amount` as stored (negative for an expense).
    static std::string ledger(const char* id, std::int64_t amount, const char* date,
                              const char* occurredAt, std::optional<std::string> category = {},
                              std::optional<std::string> memo = {},
                              std::optional<std::string> reverses = {}, const char* by = "u1",
                              const char* shiftId = "s0") {
        // By default the row belongs to shift s0, and it is always on terminal t2; seedTill
        // creates neither, so the row reads as another till's. occurredAt also fills created_at.
        // Category, memo and reverses are optional strings passed by position, so swapping two of
        // them would still compile.
        return insertRow("cash_ledger", {{"id", id},
                                         {"shift_id", shiftId},
                                         {"terminal_id", "t2"},
                                         {"entry_type", "expense_out"},
                                         {"amount_iqd", std::to_string(amount)},
                                         {"business_date", date},
                                         {"occurred_at", occurredAt},
                                         {"created_at", occurredAt},
                                         {"created_by", by},
                                         {"memo", memo},
                                         {"expense_category_id", category},
                                         {"reverses_doc_id", reverses}});
    }
    static std::string category(const char* id, const char* name, bool active = true) {
        return insertRow("expense_categories",
                         {{"id", id}, {"name", name}, {"is_active", active ? "1" : "0"}});
    }

    // Returns -1 while there is no value, so that a test can tell a list not yet loaded from one
    // that is loaded and empty. The pointer comes from held, which is why held is a named local
    // that outlives it.
    std::int64_t entriesRead() {
        const auto held = m_container->read(expenseEntriesProvider);
        const auto* list = held.valueOrNull();
        return list ? static_cast<std::int64_t>(list->size()) : -1;
    }
    // Follows the same rule as entriesRead: -1 means no value yet, 0 an empty list.
    std::int64_t categoriesRead() {
        const auto held = m_container->read(expenseCategoriesProvider);
        const auto* list = held.valueOrNull();
        return list ? static_cast<std::int64_t>(list->size()) : -1;
    }
};

}  // namespace velora::testing
