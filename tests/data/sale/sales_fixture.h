/*
 * Seeds the database rows and builds the in-memory arguments that posting a sale takes, all tied
 * together by the same few ids. A context() with its defaults posts as u1 on terminal t1 into the
 * shift, day and pharmacy that seedTill() wrote, so seedTill() comes first, then batch(), then
 * stock() for that batch. On the input side, line() feeds draft(), and grants are added to the
 * draft's overrides by the caller. Tests that use another pharmacy pass its id to each helper and
 * replace the context's other ids themselves.
 */
#pragma once

// The pharmacy, people, shift, batches and stock a posted sale needs, seeded
// in apply mode as pulled data arrives; shared by the posting suites and the
// kill run's driver.

#include "core/database/connection.h"
#include "domain/sale/sale_draft.h"
#include "domain/session/posting_gate.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace velora::sales_test {

// The day has to match the date in saleTime() and the business date of the seeded shift; change
// one and the others must follow.
inline const QString kPharmacy = QStringLiteral("ph");
inline const QString kDay = QStringLiteral("2026-03-10");
inline const QString kShift = QStringLiteral("s1");
// The instant of every sale of these suites: noon of the business date.
inline QDateTime saleTime() {
    // No time zone is given, so this is noon in the local time of the machine.
    return QDateTime(QDate(2026, 3, 10), QTime(12, 0));
}

// u1 sells at the till (a cashier: sell and nothing to approve), m1 is a
// manager who approves everything, x1 is a cashier whose sell right is taken
// away by a row of their own.
inline void seedPeople(db::Connection& c, const QString& pharmacy = kPharmacy) {
    const auto person = [&](const char* id, const char* role) {
        c.exec(
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, 'x', 'x')",
            {QString::fromLatin1(id), pharmacy, QString::fromLatin1(id),
             QString::fromLatin1(role)});
    };
    // The row id is built from role and permission, for example cashier:sell, so each right of a
    // role gets an id of its own.
    const auto right = [&](const char* role, const char* permission) {
        c.exec(
            "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
            "updated_at) VALUES (?, ?, ?, ?, 1, 'x')",
            {QString::fromLatin1(role) + ":" + QString::fromLatin1(permission), pharmacy,
             QString::fromLatin1(role), QString::fromLatin1(permission)});
    };
    person("u1", "cashier");
    person("m1", "manager");
    person("x1", "cashier");
    right("cashier", "sell");
    // One approval right for each kind of override the suites grant, plus sell itself.
    for (const char* p : {"sell", "approve_negative_stock", "approve_credit_limit",
                          "approve_expired_dispense", "approve_below_cost", "approve_discount"})
        right("manager", p);
    // The cashier role still allows x1 to sell; this row with allowed = 0 has to win over it for
    // the posting to be refused.
    c.exec(
        "INSERT INTO profile_permissions (id, pharmacy_id, profile_id, permission, allowed, "
        "updated_at) VALUES ('x1:sell', ?, 'x1', 'sell', 0, 'x')",
        {pharmacy});
}

// The pharmacy row, its people and an open shift s1 on terminal t1.
inline void seedTill(db::Connection& c, const QString& pharmacy = kPharmacy) {
    // A grace of 0 makes the credit limit exact: one dinar over is over. Tests about grace set
    // their own.
    c.exec(
        "INSERT INTO pharmacies (id, name, created_at, updated_at, credit_grace_iqd) "
        "VALUES (?, 'صيدلية', 'x', 'x', 0)",
        {pharmacy});
    seedPeople(c, pharmacy);
    // Comes after the pharmacy and the people, because the row names both.
    c.exec(
        "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
        "opened_at, business_date, created_at, updated_at) "
        "VALUES (?, ?, 't1', 'SHF-T1-000001', 'open', 'u1', 'x', ?, 'x', 'x')",
        {kShift, pharmacy, kDay});
}

// A batch starts with no pieces; they come from stock(). The received date decides the order in
// which batches are sold from, and the expiry date whether they may be sold without a grant.
inline void batch(db::Connection& c, const QString& id, const QString& product,
                  const QString& expiry, const QString& receivedAt, std::int64_t cost = 600,
                  const QString& pharmacy = kPharmacy) {
    c.exec(
        "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
        "received_at, unit_cost_iqd, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'x', "
        "'x')",
        {id, pharmacy, product, QStringLiteral("L-") + id, expiry, receivedAt, cost});
}

// Pieces received into a batch in warehouse w1.
inline void stock(db::Connection& c, const QString& batchId, const QString& product,
                  std::int64_t qty, const QString& pharmacy = kPharmacy) {
    // The movement id is derived from the batch id, so this is meant for one call per batch; a
    // second would repeat the id.
    c.exec(
        "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
        "movement_type, qty_delta, occurred_at, business_date, created_at) "
        "VALUES (?, ?, 'w1', ?, ?, 'purchase_in', ?, '2026-01-01T08:00:00.000Z', '2026-01-01', "
        "'x')",
        {QStringLiteral("in-") + batchId, pharmacy, batchId, product, qty});
}

// An empty limit is stored as NULL and means credit without a limit, not a limit of zero.
inline void customer(db::Connection& c, const QString& id, std::optional<std::int64_t> limit,
                     const QString& pharmacy = kPharmacy) {
    c.exec(
        "INSERT INTO customers (id, pharmacy_id, name, credit_limit_iqd, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, 'x', 'x')",
        {id, pharmacy, QStringLiteral("زبون ") + id, limit});
}

// A rounding of 1 leaves totals as they are; pass 250 to see a total moved to a multiple of 250.
inline PostingContext context(bool allowExpired = true, std::int64_t rounding = 1,
                              const QString& pharmacy = kPharmacy) {
    PostingContext ctx;
    ctx.pharmacyId = pharmacy;
    ctx.actorId = QStringLiteral("u1");
    ctx.terminalId = QStringLiteral("t1");
    ctx.terminalCode = QStringLiteral("T1");
    ctx.warehouseId = QStringLiteral("w1");
    ctx.shiftId = kShift;
    ctx.businessDate = kDay;
    ctx.cashRounding = rounding;
    ctx.allowExpiredOverride = allowExpired;
    return ctx;
}

// The discount is for the whole line, not per piece: 12 pieces at 1,000 with 1,200 off come to
// 10,800.
inline SaleDraftLine line(const QString& product, std::int64_t qty, std::int64_t price = 1000,
                          std::int64_t discount = 0) {
    SaleDraftLine l;
    l.productId = product;
    l.productName = QStringLiteral("مادة ") + product;
    l.qty = qty;
    l.unitPriceIqd = price;
    l.discountIqd = discount;
    return l;
}

// The payment kind is left at its default, which posts as cash.
inline SaleDraft draft(const QString& id, QList<SaleDraftLine> lines) {
    SaleDraft d;
    d.id = id;
    d.lines = std::move(lines);
    return d;
}

// Approved for any figure unless `figure` names the one approved.
inline OverrideGrant grant(OverrideKind kind, std::optional<QString> product = std::nullopt,
                           const QString& approver = QStringLiteral("m1"), bool recorded = true,
                           std::optional<std::int64_t> figure = std::nullopt) {
    OverrideGrant g;
    // A below-cost figure is the lowest net price approved, so the smallest integer covers any
    // price. The other figures are upper bounds, so the largest integer covers any amount. To get
    // a grant without a figure, reset the field afterwards.
    g.figure = figure
                   ? *figure
                   : (kind == OverrideKind::belowCost ? std::numeric_limits<std::int64_t>::min()
                                                      : std::numeric_limits<std::int64_t>::max());
    g.kind = kind;
    g.approvedBy = approver;
    g.requestedBy = QStringLiteral("u1");
    g.why = kDirectOverrideReason;
    g.recorded = recorded;
    // Without a product the grant is for the sale as a whole, as with credit and discount.
    g.productId = std::move(product);
    return g;
}

}  // namespace velora::sales_test
