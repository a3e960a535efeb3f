/*
 * Seeds one small pharmacy and gives tests short ways to build, post and inspect purchases. Fixed
 * ids tie the parts together: the rows inserted in SetUp use the same pharmacy, shift, supplier
 * and product ids that the draft and context builders fill in. A test builds lines, wraps them in
 * a draft, posts it as some actor and then counts rows with SQL. Refusals come back as values, so
 * a test can compare the row total before and after a failed posting.
 */
#pragma once

// A pharmacy ready to receive deliveries: an owner and a cashier, an open
// shift on terminal T1, suppliers and products with packs, on a migrated
// database, and drafts built the way the purchase form builds them.

#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/purchasing/purchase_repository.h"
#include "domain/sale/sale_failure.h"
#include "support/migrated_db.h"
#include "support/print_to.h"

#include <gtest/gtest.h>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <string>

namespace velora::purchase_test {

using velora::testing::await;

// Must equal the local date of purchaseFixtureNow() and the business_date of shift sh1. The UTC
// date of that instant is one day earlier.
inline const QString kDay = QStringLiteral("2026-05-04");

// Half past one at night in Baghdad: still the 3rd in UTC.
inline QDateTime purchaseFixtureNow() {
    // 01:30 at UTC+3 is 22:30 UTC on 3 May, so code that took a calendar date from the UTC time
    // would be a day off and fail the tests.
    return QDateTime(QDate(2026, 5, 4), QTime(1, 30), Qt::OffsetFromUTC, 3 * 3600);
}

// The helpers are public because the refusal cases receive a PurchaseFixture& and call sql() from
// outside the class.
class PurchaseFixture : public testing::MigratedDbTest {
protected:
    void SetUp() override {
        MigratedDbTest::SetUp();
        m_clock = std::make_unique<TestClock>(purchaseFixtureNow());
        m_purchases = std::make_unique<PurchaseRepository>(m_pool, *m_clock);
        sql("INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
            "updated_at) VALUES ('owner', 'ph', 'Owner', 'owner', 1, 'x', 'x'), "
            "('cashier', 'ph', 'Cashier', 'cashier', 1, 'x', 'x')");
        // Only the owner role gets rights. The cashier has a profile but no permission row, and
        // the refusal test relies on that.
        sql("INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
            "updated_at) VALUES ('r1', 'ph', 'owner', 'manage_settings', 1, 'x'), "
            "('r2', 'ph', 'owner', 'receive_stock', 1, 'x')");
        sql("INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
            "opened_at, opening_float_iqd, business_date, created_at, updated_at) VALUES "
            "('sh1', 'ph', 't1', 'SH-T1-000001', 'open', 'owner', 'x', 0, '2026-05-04', 'x', "
            "'x')");
        sql("INSERT INTO suppliers (id, pharmacy_id, name, is_active, created_at, updated_at) "
            "VALUES ('s1', 'ph', 'Alpha', 1, 'x', 'x'), ('s2', 'ph', 'Beta', 1, 'x', 'x'), "
            "('old', 'ph', 'Gone', 0, 'x', 'x')");
        // P1: a box of 2 strips of 10; P2: a box of 10 strips of 10; P3 loose.
        sql("INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, "
            "units_per_strip, default_price_iqd, box_price_iqd, created_at, updated_at) VALUES "
            "('P1', 'ph', 'Amoxil', 'tablet', 20, 10, 6000, NULL, 'x', 'x'), "
            "('P2', 'ph', 'Panadol', 'tablet', 100, 10, 1000, 10000, 'x', 'x'), "
            "('P3', 'ph', 'Bandage', 'device', 1, 1, 500, NULL, 'x', 'x')");
    }

public:
    void sql(const std::string& statement, db::SqlArgs args = {}) {
        // The lambda copies the statement and its arguments. Rows written here stay out of the
        // outbox: after one posting the tests find a single txn_id there, although SetUp has
        // already run.
        await(db::applyTransaction(
            pool(), [statement, args](db::Connection& c) { c.exec(statement, args); }));
    }

    PostingContext context(const QString& actor = QStringLiteral("owner")) const {
        PostingContext c;
        c.pharmacyId = QStringLiteral("ph");
        c.actorId = actor;
        c.terminalId = QStringLiteral("t1");
        c.terminalCode = QStringLiteral("T1");
        c.warehouseId = QStringLiteral("w1");
        c.shiftId = QStringLiteral("sh1");
        c.businessDate = kDay;
        return c;
    }

    // Quantity and cost are per level: boxes for P1 and P2, strips for P3, which gets no pack. An
    // id other than P1 or P2 is named Bandage.
    static PurchaseDraftLine line(const char* product, std::int64_t qty, std::int64_t unitCost,
                                  const char* batch = "AB12") {
        PurchaseDraftLine l;
        l.productId = QString::fromLatin1(product);
        const QString id = l.productId;
        l.productName = id == QLatin1String("P1")   ? QStringLiteral("Amoxil")
                        : id == QLatin1String("P2") ? QStringLiteral("Panadol")
                                                    : QStringLiteral("Bandage");
        if (id == QLatin1String("P1"))
            l.pack = PackConfig(DosageForm::tablet, 2, 10);
        else if (id == QLatin1String("P2"))
            l.pack = PackConfig(DosageForm::tablet, 10, 10);
        l.level = l.pack ? PackLevel::box : PackLevel::strip;
        l.qty = qty;
        l.unitCostIqd = unitCost;
        l.batchNumber = QString::fromLatin1(batch);
        l.expiryDate = QDate(2027, 3, 1);
        return l;
    }

    static PurchaseDraft draft(QList<PurchaseDraftLine> lines, const char* id = "d1",
                               PurchaseSettlement settlement = PurchaseSettlement::cash) {
        PurchaseDraft d;
        d.id = QString::fromLatin1(id);
        d.supplierId = QStringLiteral("s1");
        d.supplierName = QStringLiteral("Alpha");
        d.lines = std::move(lines);
        d.settlement = settlement;
        return d;
    }

    // 10 boxes of P1 at 12,000, discount 1,200, 2 free boxes.
    static PurchaseDraftLine tenBoxes() {
        // Pieces are 10 × 20 paid plus 2 × 20 free, 240 in all. Money is 120,000 − 1,200 =
        // 118,800, so a piece costs 118,800 / 240 = 495 with nothing left over.
        PurchaseDraftLine l = line("P1", 10, 12000);
        l.discountIqd = 1200;
        l.bonusQty = 2;
        return l;
    }

    PostedPurchase post(const PurchaseDraft& d, const QString& actor = QStringLiteral("owner")) {
        auto task = m_purchases->postPurchase(context(actor), d);
        return await(std::move(task));
    }
    PostedPurchase postOpening(const PurchaseDraft& d,
                               const QString& actor = QStringLiteral("owner")) {
        auto task = m_purchases->postOpening(context(actor), d);
        return await(std::move(task));
    }

    // The SaleFailure `run` throws, or none.
    static std::optional<SaleFailure> failureOf(const std::function<void()>& run) {
        // Another exception type is not caught here, so an empty result means that run finished
        // normally.
        try {
            run();
        } catch (const SaleFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }

    QString text(const std::string& query, db::SqlArgs args = {}) {
        const auto v = value(query, std::move(args));
        return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
    }

    // Every row a posting could leave behind.
    std::int64_t writtenRows() {
        // Products are not counted, so a price update needs its own check. For doc_counters this
        // sees a new row but not a counter that merely moves on.
        return count(
            "SELECT (SELECT count(*) FROM invoices) + (SELECT count(*) FROM invoice_items) + "
            "(SELECT count(*) FROM batches) + (SELECT count(*) FROM stock_movements) + "
            "(SELECT count(*) FROM cash_ledger) + (SELECT count(*) FROM party_ledger) + "
            "(SELECT count(*) FROM rep_bonus_commitments) + "
            "(SELECT count(*) FROM rep_bonus_entries) + (SELECT count(*) FROM price_changes) + "
            "(SELECT count(*) FROM outbox) + (SELECT count(*) FROM doc_counters)");
    }

    // Declared before the repository that is built on it, so it is destroyed after it.
    std::unique_ptr<TestClock> m_clock;
    std::unique_ptr<PurchaseRepository> m_purchases;
};

}  // namespace velora::purchase_test
