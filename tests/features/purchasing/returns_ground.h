/*
 * Builds the rows of two posted purchases from two suppliers and hands them to purchasingGround,
 * whose result it returns. One table of stock drives the loop, so a product, its batch, its
 * invoice line and its stock movement share the same ids and the same quantity. The rows are
 * listed parents first: supplier and invoices, then products and batches, then the lines and
 * movements that name them. A caller's extra rows go in last.
 */
#pragma once

// Returnable stock for the supplier return screens, on the purchasing ground:
// Amox (batch b1, 20 pieces at 2,500, barcode 6281000000011) and Para (b2,
// 10 pieces at 1,000) arrived on PUR-T1-000001 from s1; Cefa (b3, 6 pieces
// at 4,000, expired) on PUR-T1-000002 from s2.

#include "purchasing_ground.h"
#include "support/rows.h"

#include <string>
#include <vector>

namespace velora::testing {

// Rows in more are appended after the stock, so they may refer to b1, b2, b3 or to either invoice.
// The vector is taken by value and its strings are moved out, so a caller who passes an lvalue
// keeps it unchanged.
inline std::vector<std::string> returnsGround(std::vector<std::string> more = {}) {
    // Numbers are held as text because insertRow is given its values as strings.
    struct Stock {
        const char* batch;
        const char* product;
        const char* name;
        const char* expiry;
        const char* invoice;
        const char* qty;
        const char* cost;
    };
    // Both b1 and b2 sit on pi1 and b3 alone on pi2, so a screen that mixes up suppliers or
    // invoices shows a wrong batch.
    const Stock stock[] = {{"b1", "p1", "Amox 500", "2027-06-01", "pi1", "20", "2500"},
                           {"b2", "p2", "Para 500", "2027-09-01", "pi1", "10", "1000"},
                           {"b3", "p3", "Cefa 250", "2025-01-01", "pi2", "6", "4000"}};
    std::vector<std::string> rows = {
        "INSERT INTO suppliers (id, pharmacy_id, name, city, is_active, created_at, "
        "updated_at) VALUES ('s2', 'ph', 'مذخر دجلة', 'بغداد', 1, 'x', 'x')",
        insertRow("invoices", {{"id", "pi1"},
                               {"doc_type", "purchase"},
                               {"doc_no", "PUR-T1-000001"},
                               {"status", "posted"},
                               {"supplier_id", "s1"},
                               {"occurred_at", "2026-03-01T06:00:00.000Z"}}),
        insertRow("invoices", {{"id", "pi2"},
                               {"doc_type", "purchase"},
                               {"doc_no", "PUR-T1-000002"},
                               {"status", "posted"},
                               {"supplier_id", "s2"},
                               {"occurred_at", "2026-03-02T06:00:00.000Z"}}),
        insertRow("product_barcodes", {{"product_id", "p1"}, {"barcode", "6281000000011"}})};
    int line = 0;
    for (const Stock& s : stock) {
        ++line;
        rows.push_back(insertRow("products", {{"id", s.product}, {"name", s.name}}));
        rows.push_back(insertRow("batches", {{"id", s.batch},
                                             {"product_id", s.product},
                                             {"batch_number", std::string("L-") + s.batch},
                                             {"expiry_date", s.expiry}}));
        rows.push_back(insertRow("invoice_items", {{"id", std::string(s.batch) + "-line"},
                                                   {"invoice_id", s.invoice},
                                                   {"line_no", std::to_string(line)},
                                                   {"product_id", s.product},
                                                   {"batch_id", s.batch},
                                                   {"qty_base_units", s.qty},
                                                   {"unit_cost_iqd", s.cost}}));
        // The movement carries the invoice line's quantity, so these rows leave 20, 10 and 6
        // pieces on hand in w1. Change the two together, or the stock no longer agrees with what
        // was bought.
        rows.push_back(insertRow("stock_movements", {{"id", std::string("m-") + s.batch},
                                                     {"warehouse_id", "w1"},
                                                     {"batch_id", s.batch},
                                                     {"product_id", s.product},
                                                     {"movement_type", "purchase_in"},
                                                     {"qty_delta", s.qty}}));
    }
    return purchasingGround([&] {
        for (std::string& row : more)
            rows.push_back(std::move(row));
        return rows;
    }());
}

}  // namespace velora::testing
