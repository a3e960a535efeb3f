/*
 * Gives repository tests a migrated database and short builders for the rows they need. The
 * builders return the text of an INSERT and do not touch the database; a test collects the texts
 * and hands them to sql(), which runs them in order in one apply transaction and waits for it.
 * Text arguments are quoted by q(), while extra product columns are taken as raw SQL. Every row
 * and every context from contextOf belongs to the same pharmacy, "ph", so the data and the actor
 * match. Columns a test is not expected to read are filled with the placeholder 'x'.
 */
#pragma once

// Rows of the catalogue tables for repository tests, written as pulled data
// arrives (apply mode), and a bounded wait for live values.

#include "core/database/synced_transaction.h"
#include "domain/session/posting_gate.h"
#include "support/migrated_db.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velora::testing {

class CatalogueDbTest : public MigratedDbTest {
protected:
    // The lambda takes its own copy of the statements, so it does not depend on the argument's
    // lifetime. Because the call is awaited, the rows are there when the next line of the test
    // runs.
    void sql(std::vector<std::string> statements) {
        await(db::applyTransaction(pool(), [statements](db::Connection& c) {
            for (const auto& s : statements)
                c.exec(s);
        }));
    }

    // Runs the event loop until `done` holds (at most twenty seconds).
    static bool settle(const std::function<bool()>& done) {
        return velora::testing::waitUntil(done, 20000);
    }

    // Makes an SQL text literal by doubling each single quote: O'Neil becomes 'O''Neil', and an
    // empty text becomes ''.
    static std::string q(const std::string& text) {
        std::string out = "'";
        for (char c : text) {
            out += c;
            if (c == '\'')
                out += '\'';
        }
        return out + "'";
    }

    // A product with the given extra columns (name, SQL value).
    static std::string product(const std::string& id, const std::string& name,
                               std::vector<std::pair<std::string, std::string>> extra = {}) {
        std::string columns = "id, pharmacy_id, name, dosage_form, created_at, updated_at";
        std::string values =
            q(id) + ", 'ph', " + q(name) + ", 'tablet', " + "'2026-01-02T03:04:05.000Z', 'x'";
        // Extra values go into the statement as they stand, so a text needs its own quotes ("'5
        // mg'") and a number does not ("10").
        for (const auto& [column, value] : extra) {
            if (column == "dosage_form") {
                // dosage_form is already among the fixed columns, and appending it would name it
                // twice, so its default is replaced in place. 8 is the length of 'tablet' with its
                // quotes. The first match is taken, so neither the id nor the name may be exactly
                // that word.
                values.replace(values.find("'tablet'"), 8, value);
                continue;
            }
            columns += ", " + column;
            values += ", " + value;
        }
        return "INSERT INTO products (" + columns + ") VALUES (" + values + ")";
    }
    static std::string batch(const std::string& id, const std::string& productId,
                             const std::string& expiry, int quarantined = 0) {
        return "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
               "received_at, is_quarantined, created_at, updated_at) VALUES (" +
               q(id) + ", 'ph', " + q(productId) + ", 'L', " + q(expiry) + ", 'x', " +
               std::to_string(quarantined) + ", 'x', 'x')";
    }
    static std::string movement(const std::string& id, const std::string& warehouse,
                                const std::string& batchId, const std::string& productId,
                                long long delta, const std::string& at) {
        // The sign of the quantity picks the movement type: -3 is written as sale_out and 10 as
        // purchase_in. The quantity keeps its sign in qty_delta.
        return "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
               "movement_type, qty_delta, occurred_at, business_date, created_at) VALUES (" +
               q(id) + ", 'ph', " + q(warehouse) + ", " + q(batchId) + ", " + q(productId) + ", " +
               (delta < 0 ? "'sale_out'" : "'purchase_in'") + ", " + std::to_string(delta) + ", " +
               q(at) + ", 'x', 'x')";
    }
    static std::string snapshot(const std::string& id, const std::string& warehouse,
                                const std::string& batchId, const std::string& productId,
                                long long qty, const std::string& asOf) {
        // One row is enough to give a product stock history, which the tests use to lock its pack
        // size.
        return "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, "
               "as_of, qty_base_units, created_at) VALUES (" +
               q(id) + ", 'ph', " + q(warehouse) + ", " + q(batchId) + ", " + q(productId) + ", " +
               q(asOf) + ", " + std::to_string(qty) + ", 'x')";
    }
    static std::string alias(const std::string& id, const std::string& generic,
                             const std::string& text, const std::string& at = "x") {
        return "INSERT INTO generic_aliases (id, pharmacy_id, generic_name, alias, created_at, "
               "updated_at) VALUES (" +
               q(id) + ", 'ph', " + q(generic) + ", " + q(text) + ", " + q(at) + ", 'x')";
    }
    static std::string barcode(const std::string& id, const std::string& productId,
                               const std::string& code, int unitsPerScan = 1) {
        // is_primary is left out, so the schema's default decides it.
        return "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, "
               "units_per_scan, created_at) VALUES (" +
               q(id) + ", 'ph', " + q(productId) + ", " + q(code) + ", " +
               std::to_string(unitsPerScan) + ", 'x')";
    }
    // A person of the pharmacy and a right of a role, for writes that ask who
    // acts; contextOf is the posting context such a person writes with.
    static std::string person(const std::string& id, const std::string& role) {
        // The id doubles as the full name.
        return "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
               "VALUES (" +
               q(id) + ", 'ph', " + q(id) + ", " + q(role) + ", 'x', 'x')";
    }
    static std::string roleRight(const std::string& role, const std::string& permission,
                                 int allowed = 1) {
        // The row id is built from role and permission, as in "manager:manage_products", so one
        // role can be given several rights without ids clashing. Passing 0 for allowed writes the
        // right as denied.
        return "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
               "updated_at) VALUES (" +
               q(role + ":" + permission) + ", 'ph', " + q(role) + ", " + q(permission) + ", " +
               std::to_string(allowed) + ", 'x')";
    }
    // The actor is not looked up here, so a context can name someone without a profile when a test
    // wants a refusal.
    static PostingContext contextOf(const QString& actorId) {
        PostingContext context;
        context.pharmacyId = QStringLiteral("ph");
        context.actorId = actorId;
        context.terminalId = QStringLiteral("t1");
        return context;
    }
};

}  // namespace velora::testing
