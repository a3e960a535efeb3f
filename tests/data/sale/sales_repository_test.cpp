// Posting a sale: replay, the checks and their order, allocation with the
// overflow rules, the credit re-check, rights below the screens, and every
// row the seven writers leave, over a migrated database.

#include "data/sale/sales_repository.h"

#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/sale/inventory_repository.h"
#include "domain/sale/sale_failure.h"
#include "sales_fixture.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <functional>

namespace velora {
namespace {

using velora::testing::await;

// Each test seeds through seed(), posts through post() or refusal(), and then reads the tables
// back. Seeding leaves the outbox empty, so outbox counts are those of the sales alone.
class SalesRepositoryTest : public velora::testing::MigratedDbTest {
protected:
    void SetUp() override {
        MigratedDbTest::SetUp();
        // Built here and not in the member list, because the pool is ready only after the base
        // set-up.
        m_sales = std::make_unique<SalesRepository>(m_pool, m_inventory, m_clock);
        seed([](db::Connection& c) { sales_test::seedTill(c); });
    }

    template <class F>
    void seed(F body) {
        // Apply mode writes the rows without capturing them. With a synced transaction the seeded
        // rows would be counted as part of the sale in the outbox checks.
        await(db::applyTransaction(pool(), std::move(body)));
    }

    // A refusal reaches the caller as a SaleFailure thrown out of the await; use refusal() where
    // one is expected.
    PostedSale post(const SaleDraft& d, const PostingContext& ctx = sales_test::context()) {
        auto task = m_sales->postSale(ctx, d);
        return await(std::move(task));
    }
    // The refusal, or one with an empty code when the posting went through.
    SaleFailure refusal(const SaleDraft& d, const PostingContext& ctx = sales_test::context()) {
        // Only SaleFailure is caught. A database error or other exception passes through and fails
        // the test, so it cannot be taken for a refusal.
        try {
            post(d, ctx);
        } catch (const SaleFailure& failure) {
            return failure;
        }
        // The empty code lets table-driven tests compare posted and refused cases in the same way.
        return SaleFailure(QString(), QString());
    }

    QString text(const std::string& sql, db::SqlArgs args = {}) {
        const auto v = value(sql, std::move(args));
        // Anything that is not text gives the marker, integers too, so numbers must be read with
        // count(). An aggregate over no rows, such as group_concat, is NULL and gives it as well.
        return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QStringLiteral("<null>");
    }
    std::int64_t rowsOf(const char* table) {
        // A table name cannot be bound as a parameter, so it is joined into the statement; callers
        // pass literals.
        return count(std::string("SELECT count(*) FROM ") + table);
    }
    std::int64_t outboxRows() { return rowsOf("outbox"); }

    // Two batches of p: 5 pieces received first, 10 received later.
    void twoBatches() {
        // 15 pieces in all. Being received first, b1 is sold out before b2 is touched, and the
        // different costs show in the cost of goods which batch was used.
        seed([](db::Connection& c) {
            sales_test::batch(c, "b1", "p", "2027-06-30", "2026-01-02T08:00:00.000Z", 400);
            sales_test::batch(c, "b2", "p", "2027-09-30", "2026-02-02T08:00:00.000Z", 500);
            sales_test::stock(c, "b1", "p", 5);
            sales_test::stock(c, "b2", "p", 10);
        });
    }

    // Declared before m_sales, so that the repository is destroyed before the inventory and the
    // clock it was built with.
    const InventoryRepository m_inventory;
    TestClock m_clock{sales_test::saleTime()};
    std::unique_ptr<SalesRepository> m_sales;
};

// 12 pieces take all 5 of b1 and 7 of b2. The line is 12,000 less 1,200, so 10,800, and the goods
// cost 5 x 400 + 7 x 500 = 5,500.
TEST_F(SalesRepositoryTest, ALineOverTwoBatchesWritesEveryRowOfTheSale) {
    twoBatches();
    SaleDraft d = sales_test::draft("inv-1", {sales_test::line("p", 12, 1000, 1200)});
    d.customerId = QStringLiteral("c1");
    d.customerName = QStringLiteral("زبون c1");
    d.note = QStringLiteral("ملاحظة");
    // At a net 900 a piece the sale is above both costs, so the below-cost grant is not needed. It
    // is recorded all the same: a recorded grant leaves its rows whether or not the limit was
    // reached.
    d.overrides = {sales_test::grant(OverrideKind::belowCost, QStringLiteral("p")),
                   sales_test::grant(OverrideKind::discountOverCeiling)};
    // One text, one integer and one null, to see that each keeps its type when the detail is
    // stored.
    d.overrides[1].detail = DetailMap{{QStringLiteral("discount_pct"), QStringLiteral("10")},
                                      {QStringLiteral("ceiling_pct"), std::int64_t{5}},
                                      {QStringLiteral("product_name"), std::monostate{}}};

    const PostedSale sale = post(d);
    EXPECT_EQ(sale, (PostedSale{"inv-1", "INV-T1-000001", 10800, false}));

    // One reading of the clock serves all five time columns of the invoice, so they are compared
    // with the same text.
    const QString stamp = canonicalInstantText(sales_test::saleTime());
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE id = 'inv-1' AND pharmacy_id = 'ph' AND "
                    "doc_type = 'sale' AND doc_no = 'INV-T1-000001' AND status = 'posted' AND "
                    "warehouse_id = 'w1' AND shift_id = 's1' AND terminal_id = 't1' AND "
                    "customer_id = 'c1' AND customer_name_snapshot = 'زبون c1' AND "
                    "subtotal_iqd = 12000 AND discount_iqd = 1200 AND tax_iqd = 0 AND "
                    "rounding_iqd = 0 AND total_iqd = 10800 AND paid_iqd = 10800 AND "
                    "payment_method = 'cash' AND cogs_iqd = 5 * 400 + 7 * 500 AND "
                    "business_date = '2026-03-10' AND created_by = 'u1' AND note = 'ملاحظة' AND "
                    "occurred_at = ?1 AND posted_at = ?1 AND created_at = ?1 AND "
                    "updated_at = ?1 AND device_created_at = ?1",
                    {stamp}),
              1);

    // Items in FIFO order with the line's discount split by pieces.
    const auto items = await(pool().read([](db::Connection& c) {
        // The join runs over the movement's doc_line_id, so an item without its own movement would
        // drop out of the result and one with two would appear twice.
        return c.queryAll(
            "SELECT i.line_no, i.batch_id, i.qty_base_units, i.discount_iqd, i.line_total_iqd, "
            "i.expiry_date_snapshot, i.batch_number_snapshot, i.unit_factor IS NULL AS single, "
            "m.qty_delta, m.note IS NULL AS no_note FROM invoice_items i "
            "JOIN stock_movements m ON m.doc_line_id = i.id AND m.movement_type = 'sale_out' "
            "AND m.doc_id = i.invoice_id ORDER BY i.line_no",
            {}, [](const db::Row& r) {
                return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                    .arg(r.get<std::int64_t>("line_no"))
                    .arg(r.get<QString>("batch_id"))
                    .arg(r.get<std::int64_t>("qty_base_units"))
                    .arg(r.get<std::int64_t>("discount_iqd"))
                    .arg(r.get<std::int64_t>("line_total_iqd"))
                    .arg(r.get<QString>("expiry_date_snapshot"))
                    .arg(r.get<QString>("batch_number_snapshot"))
                    .arg(r.get<std::int64_t>("single"))
                    .arg(r.get<std::int64_t>("qty_delta"))
                    .arg(r.get<std::int64_t>("no_note"));
            });
    }));
    // The 1,200 discount is split 5 to 7: 500 and 700. That leaves 5,000 - 500 = 4,500 and 7,000 -
    // 700 = 6,300, which add up to the invoice total. Movements carry the pieces as negative
    // quantities.
    EXPECT_EQ(items, (std::vector<QString>{"1 b1 5 500 4500 2027-06-30 L-b1 1 -5 1",
                                           "2 b2 7 700 6300 2027-09-30 L-b2 1 -7 1"}));

    EXPECT_EQ(text("SELECT group_concat(kind || ':' || amount_iqd) FROM invoice_tenders"),
              "cash:10800");
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger WHERE entry_type = 'sale_cash_in' AND "
                    "amount_iqd = 10800 AND doc_type = 'sale' AND doc_id = 'inv-1' AND "
                    "shift_id = 's1' AND terminal_id = 't1' AND memo IS NULL AND "
                    "party_id IS NULL AND created_by = 'u1'"),
              1);
    // A customer is named, but all was paid in cash, so nothing is owed and no ledger row is
    // written.
    EXPECT_EQ(rowsOf("party_ledger"), 0);

    // One below-cost row per item of the product, one discount row without item.
    EXPECT_EQ(count("SELECT count(*) FROM document_overrides o JOIN invoice_items i "
                    "ON i.id = o.invoice_item_id WHERE o.kind = 'below_cost' AND "
                    "o.approved_by = 'm1' AND o.requested_by = 'u1' AND o.reason = 'تجاوز مباشر' "
                    "AND o.detail IS NULL"),
              2);
    // The keys keep the order in which they were given, the integer stays unquoted and the null
    // stays present.
    EXPECT_EQ(text("SELECT detail FROM document_overrides WHERE kind = 'discount_over_ceiling' "
                   "AND invoice_item_id IS NULL"),
              R"({"discount_pct":"10","ceiling_pct":5,"product_name":null})");

    // The whole sale is one transaction of the outbox.
    EXPECT_EQ(count("SELECT count(DISTINCT txn_id) FROM outbox"), 1);
    // Invoice, two items, two movements, tender, drawer row and three overrides: ten rows. The
    // overrides are two below-cost rows, one for each item, and one for the discount.
    EXPECT_EQ(outboxRows(), 1 + 2 + 2 + 1 + 1 + 3) << "the counter is local";
    // The detail travels as a JSON object, not as its text.
    EXPECT_EQ(count("SELECT json_extract(payload, '$.detail.ceiling_pct') FROM outbox "
                    "WHERE table_name = 'document_overrides' AND "
                    "json_extract(payload, '$.kind') = 'discount_over_ceiling'"),
              5);
}

// The sale is recognised by its id, and that lookup has to come before the checks: a retry may
// arrive when the same sale could no longer be posted.
TEST_F(SalesRepositoryTest, AReplayAnswersTheStoredSaleAndWritesNothingEvenAfterTheShiftClosed) {
    twoBatches();
    const SaleDraft d = sales_test::draft("inv-1", {sales_test::line("p", 3, 1500)});
    const PostedSale first = post(d);
    // Taken after the first posting, so any row the replay captured would show as a difference.
    const std::int64_t outbox = outboxRows();
    // Either change alone would refuse a new sale, as the refusal cases further down show.
    seed([](db::Connection& c) {
        c.exec("UPDATE shifts SET status = 'closed' WHERE id = 's1'");
        c.exec(
            "INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
            "created_at) VALUES ('dc', 'ph', '2026-03-10', 'x', 'm1', 'x')");
    });
    // Even the seller's right taken away and the stock gone do not matter.
    SaleDraft again = d;
    // 500 pieces are far more than the 12 left. The answer still reports 3 x 1,500 = 4,500, which
    // shows that the stored sale is returned and the new draft's lines are not looked at.
    again.lines[0].qty = 500;
    EXPECT_EQ(post(again), (PostedSale{"inv-1", first.docNo, 4500, true}));
    EXPECT_EQ(outboxRows(), outbox);
    EXPECT_EQ(rowsOf("invoice_items"), 1);
}

// Pieces beyond the stock still need a batch to stand on. That is the batch received last among
// those not expired on the sale's day, even if it holds nothing.
TEST_F(SalesRepositoryTest, OversoldPiecesGoOnTheNewestDispensableBatchWithTheirNote) {
    seed([](db::Connection& c) {
        sales_test::batch(c, "old", "p", "2027-01-31", "2026-01-01T08:00:00.000Z", 400);
        sales_test::stock(c, "old", "p", 10);
        // Newer, but expired: passed over for the overflow.
        sales_test::batch(c, "gone", "p", "2026-02-28", "2026-03-01T08:00:00.000Z", 300);
        // In another warehouse and empty here: any warehouse may carry it.
        sales_test::batch(c, "new", "p", "2027-12-31", "2026-02-01T08:00:00.000Z", 700);
    });
    // 15 asked, 10 in stock: 5 pieces are left over for the overflow rule.
    SaleDraft d = sales_test::draft("inv-1", {sales_test::line("p", 15)});
    d.overrides = {sales_test::grant(OverrideKind::negativeStock, QStringLiteral("p"))};
    post(d);

    // The inner ordering by qty_delta puts -10 before -5, so the joined text is stable. The note
    // belongs to the oversold movement alone.
    EXPECT_EQ(text("SELECT group_concat(batch_id || ':' || qty_delta || ':' || "
                   "COALESCE(note, '-'), ' ') FROM (SELECT * FROM stock_movements "
                   "WHERE movement_type = 'sale_out' ORDER BY qty_delta)"),
              "old:-10:- new:-5:oversold — attributed for reconciliation");
    // Oversold pieces are costed at the batch that carries them: 4,000 + 3,500 = 7,500.
    EXPECT_EQ(count("SELECT cogs_iqd FROM invoices"), 10 * 400 + 5 * 700);
    // Unlike a below-cost grant, which marks each item of its product, this one marks just the
    // item that was oversold.
    EXPECT_EQ(count("SELECT count(*) FROM document_overrides o JOIN invoice_items i "
                    "ON i.id = o.invoice_item_id WHERE o.kind = 'negative_stock' "
                    "AND i.batch_id = 'new' AND i.qty_base_units = 5"),
              1);
    // So the item taken from real stock got no row.
    EXPECT_EQ(rowsOf("document_overrides"), 1);
}

// The counterpart of the test above: once the context allows expired stock and the product has an
// expired grant, expiry no longer rules a batch out and the received date alone decides.
TEST_F(SalesRepositoryTest, WithExpiredStockAllowedTheOverflowTakesTheNewestBatchEvenExpired) {
    // Neither batch has stock, so both pieces are overflow. The expired one arrived in March, the
    // good one in February.
    seed([](db::Connection& c) {
        sales_test::batch(c, "gone", "p", "2026-02-28", "2026-03-01T08:00:00.000Z", 300);
        sales_test::batch(c, "ok", "p", "2027-12-31", "2026-02-01T08:00:00.000Z", 700);
    });
    SaleDraft d = sales_test::draft("inv-1", {sales_test::line("p", 2)});
    // Both grants are needed: one for selling more than there is, one for the expired batch the
    // pieces land on.
    d.overrides = {sales_test::grant(OverrideKind::negativeStock, QStringLiteral("p")),
                   sales_test::grant(OverrideKind::expiredDispense, QStringLiteral("p"))};
    post(d);
    EXPECT_EQ(text("SELECT batch_id FROM invoice_items"), "gone");
    // The overflow item is expired and oversold: one row of each kind.
    EXPECT_EQ(text("SELECT group_concat(kind, ',') FROM (SELECT kind FROM document_overrides "
                   "WHERE invoice_item_id IS NOT NULL ORDER BY kind)"),
              "expired_dispense,negative_stock");
}

// What is paid now goes to a cash tender and the drawer, what is left to an on-account tender and
// the customer's ledger. The two parts add up to the total.
TEST_F(SalesRepositoryTest, EachSettlementWritesItsTendersAndLedgerRows) {
    struct Case {
        const char* name;
        PaymentKind kind;
        std::int64_t cashPaid;
        const char* tenders;
        std::int64_t drawer;  // -1: no row
        std::int64_t owed;    // -1: no row
        const char* method;
    };
    // Three pieces at 2,000 are 6,000; in the mixed case 2,500 is paid and 3,500 stays owed. A
    // zero total writes neither tender nor ledger rows, yet the invoice keeps its payment method.
    const std::vector<Case> cases = {
        {"cash", PaymentKind::cash, 0, "cash:6000", 6000, -1, "cash"},
        {"credit", PaymentKind::credit, 0, "on_account:6000", -1, 6000, "credit"},
        {"mixed", PaymentKind::mixed, 2500, "cash:2500,on_account:3500", 2500, 3500, "mixed"},
        {"nothing to pay", PaymentKind::credit, 0, "<null>", -1, -1, "credit"},
    };
    // The four cases take three pieces each, 12 of the 15, so no case runs short of stock.
    twoBatches();
    // Without a limit, the debts that add up over the cases cannot cause a refusal.
    seed([](db::Connection& c) { sales_test::customer(c, "c1", std::nullopt); });
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString id = QStringLiteral("inv-%1").arg(++n);
        // At price 0 the net is 0 a piece, so the below-cost grant is made for the figure 0, which
        // just covers it.
        const std::int64_t price = std::string(k.name) == "nothing to pay" ? 0 : 2000;
        SaleDraft d = sales_test::draft(id, {sales_test::line("p", 3, price)});
        d.paymentKind = k.kind;
        d.cashPaidIqd = k.cashPaid;
        d.customerId = QStringLiteral("c1");
        // A sale given away is below its cost: a manager approved it.
        if (price == 0)
            d.overrides = {
                sales_test::grant(OverrideKind::belowCost, QStringLiteral("p"), "m1", true, 0)};
        post(d);
        EXPECT_EQ(text("SELECT payment_method FROM invoices WHERE id = ?", {id}), k.method);
        // Ordered by rowid, which is the order of writing: cash comes before on account.
        EXPECT_EQ(text("SELECT group_concat(kind || ':' || amount_iqd) FROM "
                       "(SELECT * FROM invoice_tenders WHERE invoice_id = ? ORDER BY rowid)",
                       {id}),
                  k.tenders);
        // A missing row turns into -1, which no amount in these cases can be.
        EXPECT_EQ(count("SELECT COALESCE((SELECT amount_iqd FROM cash_ledger WHERE doc_id = ?), "
                        "-1)",
                        {id}),
                  k.drawer);
        // The first ? has number 1, so ?1 further on is the same parameter and one argument serves
        // both. The memo has to be the invoice's number.
        EXPECT_EQ(count("SELECT COALESCE((SELECT amount_iqd FROM party_ledger WHERE doc_id = ? "
                        "AND party_kind = 'customer' AND party_id = 'c1' AND memo = "
                        "(SELECT doc_no FROM invoices WHERE id = ?1)), -1)",
                        {id}),
                  k.owed);
    }
}

// The balance is the sum of the customer's ledger rows: 60,000 owed less 10,000 paid back is
// 50,000. Limit and grace come from the customer and the pharmacy.
TEST_F(SalesRepositoryTest, CreditPositionReadsLimitBalanceAndGrace) {
    seed([](db::Connection& c) {
        sales_test::customer(c, "c1", 100000);
        c.exec("UPDATE pharmacies SET credit_grace_iqd = 5000");
        for (const std::int64_t amount : {60000, -10000})
            c.exec(
                "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, "
                "occurred_at, business_date, created_at) VALUES (?, 'ph', 'customer', 'c1', ?, "
                "'x', 'x', 'x')",
                {QString::number(amount), amount});
    });
    auto task = SalesRepository::creditPosition(pool(), "c1", "ph");
    EXPECT_EQ(await(std::move(task)), (CreditPosition{100000, 50000, 5000}));
    // An unknown customer is not an error: no limit and a balance of 0, while the grace still
    // comes from the pharmacy.
    auto none = SalesRepository::creditPosition(pool(), "nobody", "ph");
    EXPECT_EQ(await(std::move(none)), (CreditPosition{std::nullopt, 0, 5000}));
}

// ---- refusals ------------------------------------------------------------------

// One refused posting: what the database holds before it, the draft and
// context, and what the refusal says.
struct SalesRefusalCase {
    // Becomes the test's name with other characters turned into underscores, so two names must not
    // differ in punctuation alone.
    const char* name;
    // May be empty. It runs after the common seeding and so can change those rows, such as closing
    // the shift.
    std::function<void(db::Connection&)> setUp;
    // Turns a draft and context that would post into the refused ones. It is called without a
    // check, so it must be set; a case with nothing to change passes an empty lambda.
    std::function<void(SaleDraft&, PostingContext&)> shape;
    const char* code;
    DetailMap details;  // checked when not empty
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const SalesRefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class SalesRefusalTest : public SalesRepositoryTest,
                         public ::testing::WithParamInterface<SalesRefusalCase> {};

// Each case starts from a sale that would go through and breaks it in one respect. The refusal
// must leave no row in any table the sale writes, and its number must be free again.
TEST_P(SalesRefusalTest, IsRefusedWithoutATraceAndGivesItsNumberBack) {
    const SalesRefusalCase& k = GetParam();
    // p has 10 good pieces and e has 10 expired ones. c1 owes 95,000 of a limit of 100,000, so
    // 5,000 of credit is left.
    seed([](db::Connection& c) {
        sales_test::batch(c, "b1", "p", "2027-06-30", "2026-01-02T08:00:00.000Z", 400);
        sales_test::stock(c, "b1", "p", 10);
        sales_test::batch(c, "e1", "e", "2026-01-31", "2026-01-02T08:00:00.000Z", 400);
        sales_test::stock(c, "e1", "e", 10);
        sales_test::customer(c, "c1", 100000);
        c.exec(
            "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, "
            "occurred_at, business_date, created_at) VALUES ('pl', 'ph', 'customer', 'c1', 95000, "
            "'x', 'x', 'x')");
    });
    if (k.setUp)
        seed(k.setUp);
    // Two pieces of p for cash, which posts as it stands; this is what makes the code below
    // attributable to the case.
    SaleDraft d = sales_test::draft("inv-x", {sales_test::line("p", 2)});
    PostingContext ctx = sales_test::context();
    k.shape(d, ctx);

    const std::int64_t outbox = outboxRows();
    const SaleFailure failure = refusal(d, ctx);
    EXPECT_EQ(failure.code(), QString::fromLatin1(k.code)) << failure.toString().toStdString();
    // Cases with an empty map leave the details unchecked, so an unexpected detail there would not
    // fail.
    if (!k.details.isEmpty()) {
        EXPECT_EQ(failure.details(), k.details) << failure.details().toString().toStdString();
    }
    EXPECT_EQ(outboxRows(), outbox);
    for (const char* table :
         {"invoices", "invoice_items", "invoice_tenders", "cash_ledger", "document_overrides"})
        EXPECT_EQ(rowsOf(table), 0) << table;
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE movement_type = 'sale_out'"), 0);
    // pl is the debt seeded above; any other row would come from the refused sale.
    EXPECT_EQ(count("SELECT count(*) FROM party_ledger WHERE id <> 'pl'"), 0);

    // The next sale that goes through takes the number the refused one would have had.
    if (failure.code() != "no_open_shift" && failure.code() != "day_closed") {
        // The two codes are left out because the shift or day stays closed for this sale as well.
        // For the rest, a number used up by the refused posting would show here as INV-T1-000002.
        const PostedSale next = post(sales_test::draft("inv-ok", {sales_test::line("p", 1)}));
        EXPECT_EQ(next.docNo, QStringLiteral("INV-T1-000001"));
    }
}

// Appends to the grants already there, so a case can call it twice to give two.
SaleDraft& salesWithGrant(SaleDraft& d, OverrideGrant g) {
    d.overrides.push_back(std::move(g));
    return d;
}

const DetailMap kSalesNoDetails;

// The expected codes also pin the order of the checks: where a draft breaks two rules, the code
// tells which one was met first.
INSTANTIATE_TEST_SUITE_P(
    Cases, SalesRefusalTest,
    ::testing::Values(
        SalesRefusalCase{"empty", nullptr, [](SaleDraft& d, PostingContext&) { d.lines.clear(); },
                         "empty_cart", kSalesNoDetails},
        SalesRefusalCase{"reason too short",
                         nullptr,
                         [](SaleDraft& d, PostingContext&) {
                             // The approver m1 does hold the right, so the reason is what fails.
                             // It is six characters long with its spaces but two without them,
                             // which shows that the spaces do not count.
                             OverrideGrant g = sales_test::grant(OverrideKind::discountOverCeiling);
                             g.why = QStringLiteral("  ab  ");
                             salesWithGrant(d, g);
                         },
                         "override_not_authorised",
                         {{QStringLiteral("approved_by"), QStringLiteral("m1")}}},
        SalesRefusalCase{"shift closed",
                         [](db::Connection& c) {
                             c.exec("UPDATE shifts SET status = 'closed' WHERE id = 's1'");
                         },
                         [](SaleDraft&, PostingContext&) {}, "no_open_shift", kSalesNoDetails},
        SalesRefusalCase{"day sealed",
                         [](db::Connection& c) {
                             // The shift stays open here, so it is the sealed day that refuses.
                             c.exec(
                                 "INSERT INTO day_closures (id, pharmacy_id, business_date, "
                                 "closed_at, closed_by, created_at) VALUES ('dc', 'ph', "
                                 "'2026-03-10', 'x', 'm1', 'x')");
                         },
                         [](SaleDraft&, PostingContext&) {},
                         "day_closed",
                         {{QStringLiteral("business_date"), QStringLiteral("2026-03-10")}}},
        SalesRefusalCase{"not enough stock",
                         nullptr,
                         [](SaleDraft& d, PostingContext&) { d.lines[0].qty = 15; },
                         "insufficient_stock",
                         {{QStringLiteral("product_id"), QStringLiteral("p")},
                          {QStringLiteral("requested"), std::int64_t{15}},
                          {QStringLiteral("available"), std::int64_t{10}}}},
        SalesRefusalCase{"no batch to carry the overflow",
                         nullptr,
                         [](SaleDraft& d, PostingContext&) {
                             // The line for p is sound and comes first; the failure of the second
                             // line must still leave nothing of it. The grant takes the line past
                             // the stock check, up to the search for a batch.
                             d.lines.push_back(sales_test::line("nobatch", 1));
                             salesWithGrant(d, sales_test::grant(OverrideKind::negativeStock,
                                                                 QStringLiteral("nobatch")));
                         },
                         "no_batch_to_attribute",
                         {{QStringLiteral("product_id"), QStringLiteral("nobatch")}}},
        // A product without any batch would be "no_batch_to_attribute" once
        // its stock were read: the setting refuses first.
        SalesRefusalCase{"expired grant while the pharmacy forbids it", nullptr,
                         [](SaleDraft& d, PostingContext& ctx) {
                             ctx.allowExpiredOverride = false;
                             d.lines[0] = sales_test::line("nobatch", 1);
                             salesWithGrant(d, sales_test::grant(OverrideKind::negativeStock,
                                                                 QStringLiteral("nobatch")));
                             salesWithGrant(d, sales_test::grant(OverrideKind::expiredDispense,
                                                                 QStringLiteral("nobatch")));
                         },
                         "expired_override_disabled", kSalesNoDetails},
        SalesRefusalCase{
            "expired stock without a grant",
            nullptr,
            [](SaleDraft& d, PostingContext&) { d.lines[0] = sales_test::line("e", 4); },
            "expired_blocked",
            {{QStringLiteral("product_id"), QStringLiteral("e")},
             {QStringLiteral("blocked_qty"), std::int64_t{4}}}},
        SalesRefusalCase{"credit balance rose past limit and grace",
                         nullptr,
                         [](SaleDraft& d, PostingContext&) {
                             // Six pieces at 1,000 on account bring 95,000 to 101,000, over the
                             // limit of 100,000 with a grace of 0. Five pieces would have fitted
                             // exactly.
                             d.lines[0] = sales_test::line("p", 6);
                             d.paymentKind = PaymentKind::credit;
                             d.customerId = QStringLiteral("c1");
                         },
                         "credit_limit_exceeded",
                         {{QStringLiteral("balance_after"), std::int64_t{101000}},
                          {QStringLiteral("limit"), std::int64_t{100000}}}},
        SalesRefusalCase{"a plan that refuses: credit without a customer", nullptr,
                         [](SaleDraft& d, PostingContext&) { d.paymentKind = PaymentKind::credit; },
                         "credit_requires_customer", kSalesNoDetails},
        // Rights below the screens.
        SalesRefusalCase{
            "seller without sell",
            nullptr,
            [](SaleDraft&, PostingContext& ctx) { ctx.actorId = QStringLiteral("x1"); },
            "not_permitted",
            {{QStringLiteral("permission"), QStringLiteral("البيع")}}},
        SalesRefusalCase{
            "unknown seller", nullptr,
            [](SaleDraft&, PostingContext& ctx) { ctx.actorId = QStringLiteral("ghost"); },
            "not_permitted", kSalesNoDetails},
        SalesRefusalCase{"approver without the approval right",
                         nullptr,
                         [](SaleDraft& d, PostingContext&) {
                             // u1 may sell but not approve. The sale is not below cost at all, so
                             // this shows that a grant's approver is checked even when the grant
                             // is not needed.
                             salesWithGrant(
                                 d, sales_test::grant(OverrideKind::belowCost, QStringLiteral("p"),
                                                      QStringLiteral("u1")));
                         },
                         "override_not_authorised",
                         {{QStringLiteral("approved_by"), QStringLiteral("u1")}}},
        SalesRefusalCase{"approver whose own row takes the right away",
                         [](db::Connection& c) {
                             // The manager role allows this approval, but m1's own row says no,
                             // and the own row wins for approvers as it does for sellers.
                             c.exec(
                                 "INSERT INTO profile_permissions (id, pharmacy_id, profile_id, "
                                 "permission, allowed, updated_at) VALUES ('m1:cl', 'ph', 'm1', "
                                 "'approve_credit_limit', 0, 'x')");
                         },
                         [](SaleDraft& d, PostingContext&) {
                             // A cash sale has no use for a credit grant; the approver's right is
                             // looked at regardless.
                             salesWithGrant(d, sales_test::grant(OverrideKind::creditLimit));
                         },
                         "override_not_authorised",
                         {{QStringLiteral("approved_by"), QStringLiteral("m1")}}},
        SalesRefusalCase{
            "an unrecorded grant other than negative stock still needs its right", nullptr,
            [](SaleDraft& d, PostingContext&) {
                // The last argument marks the grant as not recorded. That frees a negative-stock
                // grant from the need for a right, but not this kind.
                salesWithGrant(d, sales_test::grant(OverrideKind::discountOverCeiling, std::nullopt,
                                                    QStringLiteral("u1"), false));
            },
            "override_not_authorised", kSalesNoDetails}),
    [](const ::testing::TestParamInfo<SalesRefusalCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "day sealed" becomes
        // day_sealed. The cast matters because isalnum is undefined for negative char values.
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// The one exception to the approver check: overselling granted without a record, as the approver
// u1 has no approval right.
TEST_F(SalesRepositoryTest, AnUnrecordedNegativeStockGrantNeedsNoRightAndLeavesNoRow) {
    seed([](db::Connection& c) {
        sales_test::batch(c, "b1", "p", "2027-06-30", "2026-01-02T08:00:00.000Z", 400);
        // One piece in stock and three sold, so two are oversold and the grant is really needed.
        sales_test::stock(c, "b1", "p", 1);
    });
    SaleDraft d = sales_test::draft("inv-1", {sales_test::line("p", 3)});
    d.overrides = {
        sales_test::grant(OverrideKind::negativeStock, QStringLiteral("p"), "u1", false)};
    d.overrides[0].why.clear();  // not recorded: the reason is not asked for either
    post(d);
    // All three pieces leave the stock, the two oversold ones included; the sign is turned because
    // sales are stored as negative quantities.
    EXPECT_EQ(count("SELECT -SUM(qty_delta) FROM stock_movements WHERE movement_type = 'sale_out'"),
              3);
    EXPECT_EQ(rowsOf("document_overrides"), 0);
}

TEST_F(SalesRepositoryTest, AGrantedCreditLimitSkipsTheRecheck) {
    twoBatches();
    // 2,000 on account against a limit of 1,000 and no grace would be refused without the grant.
    seed([](db::Connection& c) { sales_test::customer(c, "c1", 1000); });
    SaleDraft d = sales_test::draft("inv-1", {sales_test::line("p", 2)});
    d.paymentKind = PaymentKind::credit;
    d.customerId = QStringLiteral("c1");
    d.overrides = {sales_test::grant(OverrideKind::creditLimit)};
    EXPECT_EQ(post(d).totalIqd, 2000);
    EXPECT_EQ(count("SELECT amount_iqd FROM party_ledger WHERE party_id = 'c1'"), 2000);
    // A credit grant is about the sale as a whole, so its row names no item.
    EXPECT_EQ(text("SELECT kind FROM document_overrides WHERE invoice_item_id IS NULL"),
              "credit_limit");
    // Read back through the same query the limit is judged by: the debt just posted is counted,
    // although it is above the limit.
    auto position = SalesRepository::creditPosition(pool(), "c1", "ph");
    EXPECT_EQ(await(std::move(position)).balanceIqd, 2000);
}

// A cashier with sell alone posting around the counter: a line of 1,000
// with a 900 discount over a batch costing 600 needs a below-cost approval
// for 100 a piece and a discount approval for 900, each approved for a figure
// that covers it.
TEST_F(SalesRepositoryTest, TheSalesLimitsHoldBelowTheCounter) {
    seed([](db::Connection& c) {
        sales_test::batch(c, "b1", "p", "2027-06-30", "2026-01-02T08:00:00.000Z", 600);
        sales_test::stock(c, "b1", "p", 5);
    });
    // The figure is the lowest net price a piece that was approved. The line nets 1,000 - 900 =
    // 100, so 100 covers it and 200 does not.
    const auto belowCost = [](std::int64_t figure) {
        return sales_test::grant(OverrideKind::belowCost, QStringLiteral("p"), "m1", true, figure);
    };
    // Here the figure is the highest discount approved, so the comparison runs the other way: 900
    // covers the line, 500 does not.
    const auto discount = [](std::int64_t figure) {
        return sales_test::grant(OverrideKind::discountOverCeiling, std::nullopt, "m1", true,
                                 figure);
    };
    OverrideGrant unapproved = belowCost(0);
    // The helper fills in a figure that covers everything, so it has to be taken out. A grant with
    // no figure must count as covering nothing, not as unlimited.
    unapproved.figure.reset();
    // The refusal names the right by its label, so the labels are asked for here rather than
    // written out and stay in step with the text.
    const QString belowCostLabel = permissions::label(Permission::approveBelowCost);
    const QString discountLabel = permissions::label(Permission::approveDiscount);
    // With no grant at all both limits are broken and the refusal names the below-cost right, so
    // that check comes before the discount.
    const struct {
        const char* name;
        QList<OverrideGrant> grants;
        QString refusedFor;  // the right named by the refusal; empty: posted
    } cases[] = {
        {"no grant", {}, belowCostLabel},
        {"a grant without its figure", {unapproved, discount(900)}, belowCostLabel},
        {"below cost approved for a higher net", {belowCost(200), discount(900)}, belowCostLabel},
        {"no discount grant", {belowCost(100)}, discountLabel},
        {"a discount approved for less", {belowCost(100), discount(500)}, discountLabel},
        {"both covering", {belowCost(100), discount(900)}, QString()},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A fresh id for each case, so that none can be answered as a replay of an earlier one.
        SaleDraft d =
            sales_test::draft("inv-" + QString::number(++n), {sales_test::line("p", 1, 1000, 900)});
        d.overrides = c.grants;
        const SaleFailure failure = refusal(d);
        if (c.refusedFor.isEmpty()) {
            // An empty code means the sale was posted; there is no message to look at then.
            EXPECT_EQ(failure.code(), "") << c.name;
            continue;
        }
        EXPECT_EQ(failure.code(), "not_permitted") << c.name;
        EXPECT_TRUE(failure.message().contains(c.refusedFor)) << c.name;
    }
    // The five refused attempts left no invoice behind.
    EXPECT_EQ(rowsOf("invoices"), 1) << "only the covered sale is written";
    EXPECT_EQ(text("SELECT group_concat(kind, ',') FROM (SELECT kind FROM document_overrides "
                   "ORDER BY kind)"),
              "below_cost,discount_over_ceiling");
}

// A grant is not a blanket permission: the pieces oversold, the expired pieces and the amount on
// account are each compared with the figure that was approved, and an equal figure is enough.
TEST_F(SalesRepositoryTest, StockAndCreditGrantsCoverOnlyTheirApprovedFigure) {
    // p has one piece, q three expired ones, and r enough good stock. The limit of 1,000 lies
    // below the 2,000 that goes on account.
    seed([](db::Connection& c) {
        sales_test::batch(c, "b1", "p", "2027-06-30", "2026-01-02T08:00:00.000Z", 400);
        sales_test::stock(c, "b1", "p", 1);
        sales_test::batch(c, "old", "q", "2026-01-31", "2025-06-02T08:00:00.000Z", 400);
        sales_test::stock(c, "old", "q", 3);
        sales_test::batch(c, "b2", "r", "2027-06-30", "2026-01-02T08:00:00.000Z", 400);
        sales_test::stock(c, "b2", "r", 5);
        sales_test::customer(c, "c1", 1000);
    });
    // Three asked with one in stock leaves two oversold, the number the figure has to reach. The
    // id is filled in by the loop below.
    const auto oversell = [](std::int64_t figure) {
        SaleDraft d = sales_test::draft("", {sales_test::line("p", 3)});
        d.overrides = {sales_test::grant(OverrideKind::negativeStock, QStringLiteral("p"), "m1",
                                         true, figure)};
        return d;
    };
    // All three pieces in stock are expired, so the whole line counts against the figure.
    const auto expired = [](std::int64_t figure) {
        SaleDraft d = sales_test::draft("", {sales_test::line("q", 3)});
        d.overrides = {sales_test::grant(OverrideKind::expiredDispense, QStringLiteral("q"), "m1",
                                         true, figure)};
        return d;
    };
    const auto onAccount = [](std::int64_t figure) {
        // Its own product, so that the posted case leaves p's one piece.
        SaleDraft d = sales_test::draft("", {sales_test::line("r", 1, 2000)});
        d.paymentKind = PaymentKind::credit;
        d.customerId = QStringLiteral("c1");
        d.overrides = {
            sales_test::grant(OverrideKind::creditLimit, std::nullopt, "m1", true, figure)};
        return d;
    };
    // Refused cases write nothing, so the stock is still complete when the same sale is tried
    // again with a figure that covers it. Each product belongs to one kind of case, so the posted
    // ones do not disturb each other.
    const struct {
        const char* name;
        SaleDraft draft;
        QString code;
    } cases[] = {
        {"oversold 2, approved 1", oversell(1), "insufficient_stock"},
        {"expired 3, approved 2", expired(2), "expired_blocked"},
        {"2,000 on account, approved 1,500", onAccount(1500), "credit_limit_exceeded"},
        {"2,000 on account, approved 2,000", onAccount(2000), ""},
        {"oversold 2, approved 2", oversell(2), ""},
        {"expired 3, approved 3", expired(3), ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SaleDraft d = c.draft;
        // Set on a copy, since the cases are constant, and different for each case so that no
        // posting is taken for a retry.
        d.id = "inv-" + QString::number(++n);
        EXPECT_EQ(refusal(d).code(), c.code) << c.name;
    }
}

}  // namespace
}  // namespace velora
