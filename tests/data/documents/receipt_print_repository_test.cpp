// Loading posted invoices and vouchers written straight into the migrated
// schema.

#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/documents/receipt_print_repository.h"
#include "data/printing/argument_error.h"
#include "domain/sale/batch_number.h"
#include "support/migrated_db.h"

namespace velora {
namespace {

using testing::await;

// The Unicode isolate marks: `kA` opens one and `kB` closes it. The merge tests spell out expected
// batch texts with them, because the characters cannot be seen in a failure message.
const QString kA = QStringLiteral("\u2068");
const QString kB = QStringLiteral("\u2069");

// Adds one pharmacy, user, terminal, customer and supplier to the migrated schema. Tests then
// insert documents through the SQL builders below and read them back through the repository, so
// the loaders are checked against the real columns.
class ReceiptPrintRepositoryTest : public testing::MigratedDbTest {
protected:
    void SetUp() override {
        // Has to come first, as `sql()` needs the database that the base class prepares. The
        // pharmacy's phone is left NULL so that a missing header field can be checked.
        MigratedDbTest::SetUp();
        sql(
            {"INSERT INTO pharmacies (id, name, address, phone, license_no, created_at, "
             "updated_at) VALUES ('ph', 'صيدلية النور', 'بغداد', NULL, '5521', 'x', 'x')",
             "INSERT INTO profiles (id, pharmacy_id, full_name, created_at, updated_at) "
             "VALUES ('u1', 'ph', 'سارة', 'x', 'x')",
             "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) "
             "VALUES ('t1', 'ph', 'T1', 'Counter', 'x', 'x')",
             "INSERT INTO customers (id, pharmacy_id, name, created_at, updated_at) "
             "VALUES ('c1', 'ph', 'أحمد علي', 'x', 'x')",
             "INSERT INTO suppliers (id, pharmacy_id, name, created_at, updated_at) "
             "VALUES ('s1', 'ph', 'مذخر الشفاء', 'x', 'x')"});
    }

    // Runs the statements in the given order within one transaction. The list is captured by copy,
    // so the work does not depend on the caller's argument staying alive.
    void sql(std::vector<std::string> statements) {
        await(db::applyTransaction(pool(), [statements](db::Connection& c) {
            for (const auto& s : statements)
                c.exec(s);
        }));
    }

    // `extra` continues the column list and `values` the value list, so both start with a comma
    // and must name the same columns in the same order. Total and paid are stored negative even
    // for a sale, which lets the tests see that the loader returns magnitudes. The figures agree:
    // 12,500 − 500 − 250 = 11,750.
    static std::string invoice(const std::string& id, const std::string& type,
                               const std::string& extra = "", const std::string& values = "",
                               const std::string& status = "posted",
                               const std::string& at = "2025-04-03T06:05:00.000Z") {
        return "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
               "shift_id, terminal_id, subtotal_iqd, discount_iqd, rounding_iqd, total_iqd, "
               "paid_iqd, occurred_at, business_date, created_at, created_by, updated_at, "
               "device_created_at" +
               extra + ") VALUES ('" + id + "', 'ph', '" + type + "', 'DOC-" + id + "', '" +
               status + "', 'w1', 'sh1', 't1', 12500, 500, -250, -11750, -12000, '" + at +
               "', '2025-04-03', 'x', 'u1', 'x', 'x'" + values + ")";
    }

    // The fields go into the SQL text unescaped. `factor` and `unit` are pasted without added
    // quotes so that they can be NULL, which means a unit name has to bring its own quotes.
    struct Item {
        int lineNo;
        const char* product;
        int qty;
        int price;
        const char* batch;
        const char* factor;  // SQL text: a number or NULL
        const char* unit;    // SQL text: a quoted name or NULL
        const char* expiry = "2027-03-31";
    };
    // The row id joins invoice id and line number, so line numbers must be unique within an
    // invoice. Every row shares the batch id `b`, leaving the snapshot number as the only thing
    // that tells batches apart. The stored total is pieces × price, so 20 at 600 gives 12,000
    // whatever the factor, and each line has a discount of 100.
    static std::string item(const std::string& invoiceId, const Item& i) {
        return "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, "
               "batch_id, batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, "
               "qty_base_units, unit_price_iqd, unit_cost_iqd, discount_iqd, line_total_iqd, "
               "created_at, unit_factor, unit_name_snapshot) VALUES ('" +
               invoiceId + "-" + std::to_string(i.lineNo) + "', 'ph', '" + invoiceId + "', " +
               std::to_string(i.lineNo) + ", '" + i.product + "', 'b', '" + i.batch + "', '" +
               i.expiry + "', 'Name " + i.product + "', " + std::to_string(i.qty) + ", " +
               std::to_string(i.price) + ", 0, 100, " + std::to_string(i.qty * i.price) +
               ", 'x', " + i.factor + ", " + i.unit + ")";
    }
    std::vector<std::string> items(const std::string& invoiceId, const std::vector<Item>& list) {
        std::vector<std::string> out;
        for (const auto& i : list)
            out.push_back(item(invoiceId, i));
        return out;
    }

    ReceiptPrintRepository repo() const { return ReceiptPrintRepository(m_pool, m_clock); }

    // A year later than the stored rows, so a time taken from the clock cannot be mistaken for one
    // that was read.
    TestClock m_clock{QDateTime(QDate(2026, 5, 1), QTime(10, 30))};
};

TEST_F(ReceiptPrintRepositoryTest, PostedSaleWithItsHeaderTendersAndParty) {
    // The tenders are inserted as b, a, c, while their times and ids both run a, b, c. Finding
    // cash first below shows that the order does not come from insertion.
    sql({invoice("i1", "sale", ", customer_id, note", ", 'c1', 'يُصرف مع الطعام'"),
         item("i1", {1, "p1", 20, 600, "A17", "10", "'علبة'"}),
         "INSERT INTO invoice_tenders (id, pharmacy_id, invoice_id, kind, amount_iqd, created_at) "
         "VALUES ('t-b', 'ph', 'i1', 'on_account', -2000, '2025-04-03T06:05:02Z'), "
         "('t-a', 'ph', 'i1', 'cash', 10000, '2025-04-03T06:05:01Z'), "
         "('t-c', 'ph', 'i1', 'credit_note', 500, '2025-04-03T06:05:03Z')"});
    // The second argument is what comes back as `isReprint`.
    const auto d = await(repo().load(QStringLiteral("i1"), true));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->docNo, "DOC-i1");
    EXPECT_EQ(d->docType, "sale");
    EXPECT_TRUE(d->isReprint);
    EXPECT_EQ(d->pharmacyName, "صيدلية النور");
    EXPECT_EQ(d->pharmacyAddress, QStringLiteral("بغداد"));
    EXPECT_EQ(d->pharmacyPhone, std::nullopt);
    EXPECT_EQ(d->licenseNo, QStringLiteral("5521"));
    EXPECT_EQ(d->cashierName, "سارة");
    EXPECT_EQ(d->terminalCode, "T1");
    EXPECT_EQ(d->partyName, QStringLiteral("أحمد علي"));
    EXPECT_EQ(d->parentDocNo, std::nullopt);
    EXPECT_EQ(d->note, QStringLiteral("يُصرف مع الطعام"));
    // Compared in UTC, so the result does not depend on the zone of the machine.
    EXPECT_EQ(d->occurredAt.toUTC(), QDateTime(QDate(2025, 4, 3), QTime(6, 5), QTimeZone::utc()));
    EXPECT_EQ(d->subtotalIqd, 12500);
    EXPECT_EQ(d->roundingIqd, -250);  // keeps its sign
    EXPECT_EQ(d->totalIqd, 11750);    // total and paid as magnitudes
    EXPECT_EQ(d->paidIqd, 12000);
    ASSERT_EQ(d->tenders.size(), 3);
    EXPECT_EQ(d->tenders[0], (ReceiptTender{QStringLiteral("نقداً"), 10000}));
    // Every kind the till records prints in Arabic, never its stored key.
    EXPECT_EQ(d->tenders[1], (ReceiptTender{QStringLiteral("على الحساب"), 2000}));
    EXPECT_EQ(d->tenders[2], (ReceiptTender{QStringLiteral("إشعار دائن"), 500}));
    ASSERT_EQ(d->lines.size(), 1);
    // 20 pieces at factor 10 make 2 boxes; factor and unit name come from the invoice line itself.
    EXPECT_EQ(d->lines[0].quantityLabel(), "2 علبة × 600");
    EXPECT_EQ(d->lines[0].expiryDate, QDate(2027, 3, 31));
}

// A draft, a void invoice and an unknown id all give an empty result and no exception, so callers
// cannot tell these cases apart.
TEST_F(ReceiptPrintRepositoryTest, OnlyPostedInvoicesLoad) {
    sql({invoice("d1", "sale", "", "", "draft"), invoice("v1", "sale", "", "", "void")});
    EXPECT_FALSE(await(repo().load(QStringLiteral("d1"))));
    EXPECT_FALSE(await(repo().load(QStringLiteral("v1"))));
    EXPECT_FALSE(await(repo().load(QStringLiteral("missing"))));
}

TEST_F(ReceiptPrintRepositoryTest, ConsecutiveBatchesOfOneProductMergeOnASaleOnly) {
    const std::vector<Item> list = {{1, "p1", 10, 600, "A", "10", "'علبة'"},
                                    {2, "p1", 10, 600, "B", "10", "'علبة'"},
                                    {3, "p1", 5, 600, "C", "10", "'علبة'"}};
    auto statements = items("s", list);
    statements.push_back(invoice("s", "sale"));
    auto returned = items("r", list);
    // The parent id refers to the sale inserted by the first `sql()` call; the loader turns it
    // into that sale's document number.
    returned.push_back(invoice("r", "sale_return", ", parent_invoice_id", ", 's'"));
    sql(statements);
    sql(returned);

    const auto s = await(repo().load(QStringLiteral("s")));
    // The three rows fold from the left. A and B become one line of 20 pieces with both numbers
    // isolated, then that joined text is isolated once more as a whole before C is added.
    // Quantities give 10 + 10 + 5 = 25 and totals 6,000 + 6,000 + 3,000 = 15,000.
    ASSERT_EQ(s->lines.size(), 1);
    EXPECT_EQ(s->lines[0].quantity, 25);
    EXPECT_EQ(s->lines[0].lineTotalIqd, 15000);
    // A line merged before counts as one batch number in the next merge.
    EXPECT_EQ(s->lines[0].batchNumber,
              kA + kA + "A" + kB + "، " + kA + "B" + kB + kB + "، " + kA + "C" + kB);
    // 25 is not a multiple of 10, so the merged line shows a fraction and no price.
    EXPECT_EQ(s->lines[0].quantityLabel(), "25/10 علبة");

    const auto r = await(repo().load(QStringLiteral("r")));
    EXPECT_EQ(r->parentDocNo, QStringLiteral("DOC-s"));
    // A return keeps one line per batch, with the bare batch number and its own expiry date.
    ASSERT_EQ(r->lines.size(), 3);
    EXPECT_EQ(r->lines[1].batchNumber, QStringLiteral("B"));
    EXPECT_EQ(r->lines[2].expiryDate, QDate(2027, 3, 31));
}

// Lines merge only when they are neighbours with the same product, price and unit name and have a
// factor. Each of the first four cases breaks one of these conditions, and the last meets them
// all.
TEST_F(ReceiptPrintRepositoryTest, WhatStopsAMerge) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        int lines;
    };
    const Case cases[] = {
        {"another price",
         {{1, "p1", 10, 600, "A", "10", "'علبة'"}, {2, "p1", 10, 650, "B", "10", "'علبة'"}},
         2},
        {"another product between",
         {{1, "p1", 10, 600, "A", "10", "'علبة'"},
          {2, "p2", 1, 600, "X", "10", "'علبة'"},
          {3, "p1", 10, 600, "B", "10", "'علبة'"}},
         3},
        {"no unit factor",
         {{1, "p1", 10, 600, "A", "NULL", "NULL"}, {2, "p1", 10, 600, "B", "NULL", "NULL"}},
         2},
        {"another unit",
         {{1, "p1", 10, 600, "A", "10", "'علبة'"}, {2, "p1", 10, 600, "B", "10", "'شريط'"}},
         2},
        {"same batch twice",
         {{1, "p1", 10, 600, "A", "10", "NULL"}, {2, "p1", 10, 600, "A", "10", "NULL"}},
         1},
    };
    int n = 0;
    for (const auto& c : cases) {
        // All cases share one database, so each gets its own invoice id, from `m0` to `m4`. The
        // check after the loop relies on the same-batch case staying fifth in the list.
        const std::string id = "m" + std::to_string(n++);
        auto statements = items(id, c.items);
        statements.push_back(invoice(id, "sale"));
        sql(statements);
        const auto d = await(repo().load(QString::fromStdString(id)));
        // The last case has a factor but NULL unit names and still merges: two missing names count
        // as equal.
        EXPECT_EQ(d->lines.size(), c.lines) << c.name;
    }
    // One batch shown once, isolated.
    const auto same = await(repo().load(QStringLiteral("m4")));
    // The repeated number appears once instead of being joined to itself, but it still gets the
    // isolate marks of a merged line.
    EXPECT_EQ(same->lines[0].batchNumber, kA + "A" + kB);
}

TEST_F(ReceiptPrintRepositoryTest, ReturnsPrintPositiveFiguresAndBadTimesFail) {
    // The row is stored with quantity -3 and total -3 × 1,000 = -3,000. The update has to follow
    // the insert, because `item()` always writes a discount of 100.
    sql({invoice("r", "sale_return"), item("r", {1, "p1", -3, 1000, "B12", "NULL", "NULL", "bad"}),
         "UPDATE invoice_items SET discount_iqd = -200 WHERE invoice_id = 'r'",
         invoice("bad", "sale", "", "", "posted", "yesterday")});
    const auto r = await(repo().load(QStringLiteral("r")));
    ASSERT_EQ(r->lines.size(), 1);
    EXPECT_EQ(r->lines[0].quantity, 3);
    EXPECT_EQ(r->lines[0].lineTotalIqd, 3000);
    EXPECT_EQ(r->lines[0].discountIqd, -200);  // as stored
    // An expiry that is not a date is dropped and the line still loads.
    EXPECT_EQ(r->lines[0].expiryDate, std::nullopt);
    // An unreadable invoice time is an error, unlike the expiry above. The voucher loader treats
    // the same problem differently and falls back to the clock.
    EXPECT_THROW(await(repo().load(QStringLiteral("bad"))), ArgumentError);
}

TEST_F(ReceiptPrintRepositoryTest, VoucherBalances) {
    // `kind` and `party` are SQL text, either quoted or NULL. The memo holds the voucher number,
    // which the loader returns as `docNo`.
    const auto entry = [](const char* id, const char* type, int amount, const char* kind,
                          const char* party, const char* at) {
        return std::string(
                   "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, "
                   "amount_iqd, party_kind, party_id, occurred_at, business_date, created_at, "
                   "created_by, memo) VALUES ('") +
               id + "', 'ph', 'sh1', 't1', '" + type + "', " + std::to_string(amount) + ", " +
               kind + ", " + party + ", '" + at + "', '2025-04-03', 'x', 'u1', 'RV-" + id + "')";
    };
    // `cashId` is SQL text too. It links a ledger row to its voucher, and that link is how the
    // loader finds the point at which to take the balance.
    const auto ledger = [](const char* id, int amount, const char* at, const char* cashId) {
        return std::string(
                   "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, "
                   "cash_entry_id, occurred_at, business_date, created_at) VALUES ('") +
               id + "', 'ph', 'customer', 'c1', " + std::to_string(amount) + ", " + cashId + ", '" +
               at + "', '2025-04-03', 'x')";
    };
    sql({entry("v1", "customer_payment_in", 50000, "'customer'", "'c1'",
               "2025-04-03T07:00:00.000Z"),
         entry("v2", "supplier_payment_out", -30000, "'supplier'", "'s1'", "not a time"),
         entry("sale", "sale_cash_in", 1000, "NULL", "NULL", "2025-04-03T07:00:00.000Z"),
         // The customer owed 70,000; the voucher takes it to 20,000. Rows at
         // the same instant count up to the voucher's own id; later ones not.
         ledger("l1", 70000, "2025-04-02T07:00:00.000Z", "NULL"),
         ledger("l2", -50000, "2025-04-03T07:00:00.000Z", "'v1'"),
         ledger("l3", 9000, "2025-04-03T07:00:00.000Z", "NULL"),
         ledger("l0", 0, "2025-04-03T07:00:00.000Z", "NULL"),
         ledger("l4", 5000, "2025-04-04T07:00:00.000Z", "NULL")});

    // The linked row is l2. Rows up to it add up to 70,000 + 0 − 50,000 = 20,000 after the
    // voucher, and taking its own -50,000 back out gives 70,000 before. l3 has the same time but a
    // greater id, and l4 is later, so neither counts; including l3 would give 29,000.
    const auto in = await(repo().loadVoucher(QStringLiteral("v1")));
    ASSERT_TRUE(in);
    EXPECT_TRUE(in->isReceipt);
    EXPECT_EQ(in->docNo, "RV-v1");
    EXPECT_EQ(in->partyName, "أحمد علي");
    EXPECT_EQ(in->cashierName, "سارة");
    EXPECT_EQ(in->terminalCode, "T1");
    EXPECT_EQ(in->amountIqd, 50000);
    EXPECT_EQ(in->balanceBeforeIqd, 70000);
    EXPECT_EQ(in->balanceAfterIqd, 20000);
    EXPECT_EQ(in->occurredAt.toUTC(), QDateTime(QDate(2025, 4, 3), QTime(7, 0), QTimeZone::utc()));

    // No ledger row: the amount before, 0 after; a time that does not read is
    // the time of loading.
    const auto out = await(repo().loadVoucher(QStringLiteral("v2")));
    ASSERT_TRUE(out);
    // The direction follows the kind of entry, while the amount is returned without its sign:
    // -30,000 becomes 30,000.
    EXPECT_FALSE(out->isReceipt);
    // The party kind decides where the name is looked up, here among the suppliers.
    EXPECT_EQ(out->partyName, "مذخر الشفاء");
    EXPECT_EQ(out->amountIqd, 30000);
    EXPECT_EQ(out->balanceBeforeIqd, 30000);
    EXPECT_EQ(out->balanceAfterIqd, 0);
    EXPECT_EQ(out->occurredAt, m_clock.now());

    // This cash entry exists but is a sale's takings and not a voucher, so it gives the same empty
    // result as an unknown id.
    EXPECT_FALSE(await(repo().loadVoucher(QStringLiteral("sale"))));
    EXPECT_FALSE(await(repo().loadVoucher(QStringLiteral("missing"))));
}

}  // namespace
}  // namespace velora
