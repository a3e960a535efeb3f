/*
 * Puts posted documents, their lines and account entries straight into the tables, bypassing the
 * posting code, so a case starts from exact figures. A test fills a SeededSale and some SeededLine
 * values and hands them to sale() and item(), which fill the remaining columns with fixed values.
 * Header and lines are tied only by the invoice id: the header amounts are never summed from the
 * lines, so a test keeps the two in step where it matters. seedTill() adds the return rights to
 * the sales suites' till, and balance() writes what a customer owes or has paid.
 */
#pragma once

// Posted sales as the returns suites need them, seeded in apply mode with the
// exact figures a case needs (rounding, payment, a NULL gross), and the
// return right of the till's people.

#include "core/database/connection.h"
#include "sales_fixture.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velora::returns_test {

// The defaults describe a posted cash sale without customer, paid in full. Two default values
// share id and number, so a test with a second document sets both.
struct SeededSale {
    QString id = QStringLiteral("sale-1");
    QString docNo = QStringLiteral("INV-T1-000001");
    std::int64_t subtotal = 0;
    std::int64_t discount = 0;
    std::int64_t rounding = 0;
    // Zero cannot be the marker, because a sale with nothing paid is a valid case; any negative
    // value is read as the total.
    std::int64_t paid = -1;  // -1: the total
    std::optional<QString> customerId;
    QString docType = QStringLiteral("sale");
    QString status = QStringLiteral("posted");
    QString businessDate = sales_test::kDay;
    QString occurredAt = QStringLiteral("2026-03-10T09:00:00.000Z");
    QString paymentMethod = QStringLiteral("cash");
    std::optional<QString> parentId;
};

struct SeededLine {
    QString id;
    std::int64_t qty = 1;
    std::int64_t unitPrice = 1000;
    std::int64_t discount = 0;
    // When set, it takes the place of unitPrice * qty in the line total and is stored as given.
    std::optional<std::int64_t> gross;  // none: NULL
    std::optional<std::int64_t> unitFactor;
    QString product = QStringLiteral("p");
    std::int64_t unitCost = 400;
    std::optional<QString> parentItemId;

    // Works on a copy, as the setters below do, so calls chain on a temporary and a shared base
    // line stays unchanged.
    SeededLine gross_(std::int64_t v) const {
        SeededLine l = *this;
        l.gross = v;
        return l;
    }
    SeededLine unit_(std::int64_t v) const {
        SeededLine l = *this;
        l.unitFactor = v;
        return l;
    }
    SeededLine product_(QString v) const {
        SeededLine l = *this;
        l.product = v;
        return l;
    }
    SeededLine cost_(std::int64_t v) const {
        SeededLine l = *this;
        l.unitCost = v;
        return l;
    }
    SeededLine parent_(QString v) const {
        SeededLine l = *this;
        l.parentItemId = v;
        return l;
    }
};

// `qty` pieces at `unitPrice` with the line's discount; gross NULL, no unit.
inline SeededLine line(const QString& id, std::int64_t qty, std::int64_t unitPrice = 1000,
                       std::int64_t discount = 0) {
    SeededLine l;
    l.id = id;
    l.qty = qty;
    l.unitPrice = unitPrice;
    l.discount = discount;
    return l;
}

// Rounding is signed: 3 * 3367 = 10,101 with a rounding of -101 gives 10,000.
inline std::int64_t totalOf(const SeededSale& s) {
    return s.subtotal - s.discount + s.rounding;
}

inline void sale(db::Connection& c, const SeededSale& s) {
    c.exec(
        "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
        "terminal_id, customer_id, parent_invoice_id, subtotal_iqd, discount_iqd, rounding_iqd, "
        "total_iqd, paid_iqd, payment_method, occurred_at, business_date, created_at, created_by, "
        "updated_at, device_created_at, customer_name_snapshot) "
        "VALUES (?, 'ph', ?, ?, ?, 'w1', 's1', 't1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'x', 'u1', 'x', "
        "'x', ?)",
        {s.id, s.docType, s.docNo, s.status, s.customerId, s.parentId, s.subtotal, s.discount,
         s.rounding, totalOf(s), s.paid < 0 ? totalOf(s) : s.paid, s.paymentMethod, s.occurredAt,
         s.businessDate,
         s.customerId ? std::optional<QString>(QStringLiteral("زبون ") + *s.customerId)
                      : std::nullopt});
}

// The line total is the gross, or price times quantity without one, less the discount. Three
// pieces at 1000 with discount 100 give 2900, but 900 once gross is 1000. The unit name is written
// only together with a unit factor.
inline void item(db::Connection& c, const QString& invoiceId, int lineNo, const SeededLine& l) {
    c.exec(
        "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
        "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
        "unit_price_iqd, unit_cost_iqd, discount_iqd, line_total_iqd, parent_item_id, created_at, "
        "unit_factor, unit_name_snapshot, gross_iqd) "
        "VALUES (?, 'ph', ?, ?, ?, 'b1', 'L-b1', '2027-06-30', ?, ?, ?, ?, ?, ?, ?, 'x', ?, ?, ?)",
        {l.id, invoiceId, lineNo, l.product, QStringLiteral("مادة ") + l.product, l.qty,
         l.unitPrice, l.unitCost, l.discount, l.gross.value_or(l.unitPrice * l.qty) - l.discount,
         l.parentItemId, l.unitFactor,
         l.unitFactor ? std::optional<QString>(QStringLiteral("شريط")) : std::nullopt, l.gross});
}

// The till of the sales suites, plus: cashiers may return sales, except x1,
// whose own row takes it away (x1 may not sell either).
inline void seedTill(db::Connection& c) {
    sales_test::seedTill(c);
    c.exec(
        "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, updated_at) "
        "VALUES ('cashier:return_sale', 'ph', 'cashier', 'return_sale', 1, 'x')");
    c.exec(
        "INSERT INTO profile_permissions (id, pharmacy_id, profile_id, permission, allowed, "
        "updated_at) VALUES ('x1:return_sale', 'ph', 'x1', 'return_sale', 0, 'x')");
}

// A positive amount is debt and a negative one a payment. The document id is fixed to sale-1 for
// every customer, so these rows stay out of sums taken by a return's own id.
inline void balance(db::Connection& c, const QString& customerId, std::int64_t amount,
                    const QString& id) {
    c.exec(
        "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, doc_type, "
        "doc_id, occurred_at, business_date, created_at) "
        "VALUES (?, 'ph', 'customer', ?, ?, 'sale', 'sale-1', 'x', '2026-03-10', 'x')",
        {id, customerId, amount});
}

}  // namespace velora::returns_test
