// Customer returns: the returnable lines, the lookup by number, the refund
// split, and posting a return with its replay, its checks in order and every
// row its five writers leave, over a migrated database.

#include "data/sale/returns_repository.h"

#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/sale/inventory_repository.h"
#include "data/sale/sales_repository.h"
#include "domain/sale/return_draft_key.h"
#include "domain/sale/sale_failure.h"
#include "returns_fixture.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using velora::testing::await;

// Runs the repository over a migrated database with the till already seeded. Tests seed sales,
// build drafts with draftOf() and send them through post() or refusal(), then read the tables back
// through moneyOf() and plain counts.
class ReturnsRepositoryTest : public velora::testing::MigratedDbTest {
protected:
    void SetUp() override {
        MigratedDbTest::SetUp();
        m_returns = std::make_unique<ReturnsRepository>(m_pool, m_clock);
        seed([](db::Connection& c) { returns_test::seedTill(c); });
    }

    // Rows seeded this way leave nothing in the outbox: the first test seeds three times, posts
    // once and still finds a single transaction there. Outbox counts in the tests therefore
    // measure postings alone.
    template <class F>
    void seed(F body) {
        await(db::applyTransaction(pool(), std::move(body)));
    }
    void seedSale(const returns_test::SeededSale& s, QList<returns_test::SeededLine> lines) {
        // Sale and lines are captured by value, so the body owns what it writes. The header goes
        // in first, and line numbers start at 1 in list order.
        seed([s, lines](db::Connection& c) {
            returns_test::sale(c, s);
            int n = 0;
            for (const auto& l : lines)
                returns_test::item(c, s.id, ++n, l);
        });
    }

    QList<ReturnableLine> lines(const QString& saleId = QStringLiteral("sale-1")) {
        auto task = m_returns->returnableLines(saleId);
        return await(std::move(task));
    }
    // A draft of `qty` pieces of each named line, read as the sheet reads them.
    ReturnDraft draftOf(const QString& id, QList<std::pair<QString, std::int64_t>> asked,
                        PaymentKind kind = PaymentKind::cash,
                        const QString& saleId = QStringLiteral("sale-1")) {
        // The lines are read now, not at posting time. A test can hold the draft while another
        // return is posted and so get a stale one.
        ReturnDraft d;
        d.id = id;
        d.saleId = saleId;
        // Stays the same for every sale id; tests that return another sale still carry this number
        // in the draft.
        d.saleDocNo = QStringLiteral("INV-T1-000001");
        d.refundKind = kind;
        // The padding is deliberate: the first test expects the stored note without the outer
        // spaces.
        d.note = QStringLiteral("  العلبة سليمة ");
        const QList<ReturnableLine> read = lines(saleId);
        for (const auto& [lineId, qty] : asked) {
            ReturnDraftLine l;
            for (const ReturnableLine& r : read)
                if (r.invoiceItemId == lineId)
                    l.line = r;
            // A line the sale does not have is still put in the draft, under the asked id and a
            // made-up product. The refusal must then come from the posting and not from this
            // helper.
            if (l.line.invoiceItemId.isEmpty()) {
                l.line.invoiceItemId = lineId;
                l.line.productId = QStringLiteral("ghost");
            }
            l.qty = qty;
            d.lines.push_back(l);
        }
        return d;
    }
    // A failure inside the posting is thrown on to the caller, which refusal() relies on.
    PostedReturn post(const ReturnDraft& d, const PostingContext& ctx = sales_test::context()) {
        auto task = m_returns->postSaleReturn(ctx, d);
        return await(std::move(task));
    }
    // Only a SaleFailure is caught; any other exception fails the test. A posting that
    // unexpectedly succeeds gives an empty code, which matches no expected code, so it fails the
    // comparison too.
    SaleFailure refusal(const ReturnDraft& d, const PostingContext& ctx = sales_test::context()) {
        try {
            post(d, ctx);
        } catch (const SaleFailure& failure) {
            return failure;
        }
        return SaleFailure(QString(), QString());
    }
    // Any value that is not text reads as <null>, an integer as well as a NULL. Numbers are
    // checked through count() instead.
    QString text(const std::string& sql, db::SqlArgs args = {}) {
        const auto v = value(sql, std::move(args));
        return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QStringLiteral("<null>");
    }
    std::int64_t rowsOf(const char* table) {
        return count(std::string("SELECT count(*) FROM ") + table);
    }
    // Tenders, drawer and account entries of one return, as one line.
    QString moneyOf(const QString& returnId) {
        // The id is bound once and reused as ?1. Each subquery that may find no rows falls back to
        // '-', since one NULL would turn the whole concatenation into NULL. Tenders are ordered by
        // rowid in an inner query, so they are listed as inserted, cash before credit_note in a
        // mixed refund.
        return text(
            "SELECT (SELECT payment_method || ' paid ' || paid_iqd || ' total ' || total_iqd FROM "
            "invoices WHERE id = ?1) || ' | ' || "
            "COALESCE((SELECT group_concat(kind || ':' || amount_iqd, ',') FROM "
            "(SELECT kind, amount_iqd FROM invoice_tenders WHERE invoice_id = ?1 ORDER BY rowid)), "
            "'-') || ' | cash ' || COALESCE((SELECT group_concat(amount_iqd) FROM cash_ledger "
            "WHERE doc_id = ?1), '-') || ' | account ' || COALESCE((SELECT "
            "group_concat(amount_iqd) "
            "FROM party_ledger WHERE doc_id = ?1), '-')",
            {returnId});
    }

    // Stands at the sale time, so stored stamps can be compared exactly. It is declared before the
    // repository that receives it: members are destroyed in reverse order, so the clock outlives
    // it.
    TestClock m_clock{sales_test::saleTime()};
    std::unique_ptr<ReturnsRepository> m_returns;
};

// A credit sale of 10,000 (20 pieces at 500) with 4,000 paid to customer c1.
returns_test::SeededSale returnsCreditSale() {
    // Leaves 6,000 unpaid. Only the header says so: a test that needs the debt on the account adds
    // it with balance(). Some tests pair this header with lines of other sums, where the subtotal
    // plays no part in what they check.
    returns_test::SeededSale s;
    s.subtotal = 10000;
    s.paid = 4000;
    s.customerId = QStringLiteral("c1");
    s.paymentMethod = QStringLiteral("mixed");
    return s;
}

TEST_F(ReturnsRepositoryTest, AMixedReturnWritesEveryRow) {
    seedSale(returnsCreditSale(),
             {returns_test::line("i1", 20, 500).gross_(10000).unit_(10).cost_(300)});
    // Matches the unpaid rest of the sale, 10,000 - 4,000, and is what the refund can be set
    // against.
    seed([](db::Connection& c) { returns_test::balance(c, "c1", 6000, "pl-sale"); });

    // 16 pieces at 500 refund 8,000. The account takes the 6,000 still owed and the drawer pays
    // the other 2,000. The answer holds the number, the total, the account part and the pieces.
    const PostedReturn posted = post(draftOf("ret-1", {{"i1", 16}}));
    EXPECT_EQ(posted, (PostedReturn{"RET-T1-000001", 8000, 6000, 16}));

    const QString stamp = canonicalInstantText(sales_test::saleTime());
    // paid_iqd holds only the cash part of the refund, not its total. The cost comes from the sold
    // line's unit cost, 16 * 300, and all five time columns carry the one stamp of the posting.
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE id = 'ret-1' AND pharmacy_id = 'ph' AND "
                    "doc_type = 'sale_return' AND doc_no = 'RET-T1-000001' AND status = 'posted' "
                    "AND warehouse_id = 'w1' AND shift_id = 's1' AND terminal_id = 't1' AND "
                    "customer_id = 'c1' AND parent_invoice_id = 'sale-1' AND subtotal_iqd = 8000 "
                    "AND discount_iqd = 0 AND tax_iqd = 0 AND rounding_iqd = 0 AND "
                    "total_iqd = 8000 AND paid_iqd = 2000 AND payment_method = 'mixed' AND "
                    "cogs_iqd = 16 * 300 AND business_date = '2026-03-10' AND created_by = 'u1' "
                    "AND customer_name_snapshot = 'زبون c1' AND note = 'العلبة سليمة' AND "
                    "occurred_at = ?1 AND posted_at = ?1 AND created_at = ?1 AND "
                    "updated_at = ?1 AND device_created_at = ?1",
                    {stamp}),
              1);
    // The join on doc_line_id ties the stock movement to the very line it belongs to. A count of 1
    // fails both when the movement is missing and when it is written twice. Snapshots, unit and
    // cost are those of the sold line, and the gross is its share: 16 of 20 pieces from 10,000.
    EXPECT_EQ(count("SELECT count(*) FROM invoice_items i JOIN stock_movements m "
                    "ON m.doc_line_id = i.id WHERE i.invoice_id = 'ret-1' AND i.line_no = 1 AND "
                    "i.product_id = 'p' AND i.batch_id = 'b1' AND i.batch_number_snapshot = 'L-b1' "
                    "AND i.expiry_date_snapshot = '2027-06-30' AND i.qty_base_units = 16 AND "
                    "i.unit_price_iqd = 500 AND i.unit_cost_iqd = 300 AND i.discount_iqd = 0 AND "
                    "i.line_total_iqd = 8000 AND i.parent_item_id = 'i1' AND i.unit_factor = 10 "
                    "AND i.unit_name_snapshot = 'شريط' AND i.gross_iqd = 8000 AND "
                    "i.created_at = ?1 AND m.movement_type = 'sale_return_in' AND "
                    "m.qty_delta = 16 AND m.warehouse_id = 'w1' AND m.batch_id = 'b1' AND "
                    "m.unit_cost_iqd = 300 AND m.doc_type = 'sale_return' AND m.doc_id = 'ret-1' "
                    "AND m.shift_id = 's1' AND m.terminal_id = 't1' AND m.occurred_at = ?1 AND "
                    "m.created_at = ?1 AND m.business_date = '2026-03-10' AND "
                    "m.created_by = 'u1' AND m.note = 'مردود INV-T1-000001'",
                    {stamp}),
              1);
    // Ledger amounts are signed: money leaving the drawer is negative here, while the return's
    // tenders stay positive. reverses_doc_id names the sale, doc_id the return.
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger WHERE doc_id = 'ret-1' AND "
                    "entry_type = 'sale_return_cash_out' AND amount_iqd = -2000 AND "
                    "doc_type = 'sale_return' AND reverses_doc_id = 'sale-1' AND shift_id = 's1' "
                    "AND terminal_id = 't1' AND memo = 'مردود INV-T1-000001' AND "
                    "created_by = 'u1'"),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM party_ledger WHERE doc_id = 'ret-1' AND "
                    "party_kind = 'customer' AND party_id = 'c1' AND amount_iqd = -6000 AND "
                    "doc_type = 'sale_return' AND shift_id = 's1' AND "
                    "memo = 'مردود INV-T1-000001' AND created_by = 'u1'"),
              1);
    EXPECT_EQ(moneyOf("ret-1"),
              "mixed paid 2000 total 8000 | cash:2000,credit_note:6000 | cash "
              "-2000 | account -6000");
    // One outbox transaction carries it all.
    EXPECT_EQ(count("SELECT count(DISTINCT txn_id) FROM outbox"), 1);
}

// The refund split as posted: method, tenders and ledger rows.
TEST_F(ReturnsRepositoryTest, TheSplitDecidesMethodTendersAndLedgerRows) {
    // Each sale leaves 6,000 owed. Five pieces, 2,500, fit into that and no cash moves. After a
    // voucher of 5,000 only 1,000 is owed, so the same 2,500 splits into 1,000 on account and
    // 1,500 cash. With PaymentKind::credit the whole 2,000 goes on account although only 1,000 is
    // owed, which leaves the customer in credit.
    const struct {
        const char* what;
        std::int64_t pieces;  // at 500 each
        PaymentKind kind;
        std::int64_t voucher;  // paid by the customer since
        const char* money;
    } cases[] = {
        {"absorbed by the unpaid rest", 5, PaymentKind::cash, 0,
         "credit paid 0 total 2500 | credit_note:2500 | cash - | account -2500"},
        {"past the unpaid rest", 16, PaymentKind::cash, 0,
         "mixed paid 2000 total 8000 | cash:2000,credit_note:6000 | cash -2000 | account -6000"},
        {"after a voucher of 5,000", 5, PaymentKind::cash, 5000,
         "mixed paid 1500 total 2500 | cash:1500,credit_note:1000 | cash -1500 | account -1000"},
        {"on account", 4, PaymentKind::credit, 5000,
         "credit paid 0 total 2000 | credit_note:2000 | cash - | account -2000"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        returns_test::SeededSale s = returnsCreditSale();
        // Every case gets its own sale, line and customer, so neither an earlier return nor an
        // earlier balance changes the next split.
        s.id = QStringLiteral("sale-%1").arg(++n);
        s.docNo = QStringLiteral("INV-T1-00000%1").arg(n);
        s.customerId = QStringLiteral("c%1").arg(n);
        seedSale(s, {returns_test::line(QStringLiteral("i%1").arg(n), 20, 500)});
        const QString customer = *s.customerId;
        const std::int64_t voucher = c.voucher;
        seed([customer, voucher](db::Connection& db) {
            returns_test::balance(db, customer, 6000, "pl-" + customer);
            // The voucher is a payment, so it is entered negative; a zero entry is left out.
            if (voucher)
                returns_test::balance(db, customer, -voucher, "pv-" + customer);
        });
        const QString returnId = QStringLiteral("ret-%1").arg(n);
        post(draftOf(returnId, {{QStringLiteral("i%1").arg(n), c.pieces}}, c.kind, s.id));
        EXPECT_EQ(moneyOf(returnId), c.money);
    }
}

TEST_F(ReturnsRepositoryTest, ACashReturnWithoutCustomerWritesNoAccountRow) {
    returns_test::SeededSale s;
    s.subtotal = 3000;
    seedSale(s, {returns_test::line("i1", 3)});
    // With no customer there is no debt to set the refund against: the account part is 0 and the
    // whole 1,000 is paid in cash.
    EXPECT_EQ(post(draftOf("ret-1", {{"i1", 1}})), (PostedReturn{"RET-T1-000001", 1000, 0, 1}));
    EXPECT_EQ(text("SELECT customer_id IS NULL FROM invoices WHERE id = 'ret-1'"), "<null>");
    EXPECT_EQ(count("SELECT customer_id IS NULL FROM invoices WHERE id = 'ret-1'"), 1);
    EXPECT_EQ(moneyOf("ret-1"), "cash paid 1000 total 1000 | cash:1000 | cash -1000 | account -");
}

TEST_F(ReturnsRepositoryTest, AReplayAnswersTheStoredReturnAndWritesNothing) {
    seedSale(returnsCreditSale(), {returns_test::line("i1", 20, 500)});
    seed([](db::Connection& c) { returns_test::balance(c, "c1", 6000, "pl-sale"); });
    const ReturnDraft d = draftOf("ret-1", {{"i1", 16}});
    const PostedReturn first = post(d);
    // Counted after the first posting, so anything the replay wrote would show as a difference.
    const std::int64_t outbox = rowsOf("outbox");
    // Closing the shift makes a fresh posting impossible. The second call can succeed only if the
    // stored return is found by its id before the shift is checked.
    seed([](db::Connection& c) { c.exec("UPDATE shifts SET status = 'closed'"); });
    EXPECT_EQ(post(d), first);
    EXPECT_EQ(rowsOf("outbox"), outbox);
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE doc_type = 'sale_return'"), 1);
}

// A confirm repeated after an error that came after the commit: the sheet
// keeps its draft id, so the retry replays instead of posting twice.
TEST_F(ReturnsRepositoryTest, ARetryUnderTheSheetsKeptIdReplays) {
    seedSale(returnsCreditSale(), {returns_test::line("i1", 20, 500)});
    ReturnDraftKey key;
    // Both drafts are built separately and have only the key's id and their content in common. The
    // second is read after the first return, when its line already shows 2 pieces returned, and
    // still gets the first answer.
    const PostedReturn first = post(draftOf(key.id(), {{"i1", 2}}));
    // (the answer was lost; the sheet stays open and the user confirms again)
    const PostedReturn again = post(draftOf(key.id(), {{"i1", 2}}));
    EXPECT_EQ(again, first);
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE doc_type = 'sale_return'"), 1);
    // Once told of the posting, the key gives a new id. The same request is then a new return and
    // takes the next number; with 2 of 20 pieces returned so far there is enough left for it.
    key.posted();
    EXPECT_EQ(post(draftOf(key.id(), {{"i1", 2}})).docNo, "RET-T1-000002");
}

TEST_F(ReturnsRepositoryTest, EveryRefusalComesBeforeAnyRowAndKeepsTheCounter) {
    // Three pieces sold and none returned, which sets the limit of 3 that the message for a draft
    // of 4 names.
    seedSale(returnsCreditSale(), {returns_test::line("i1", 3, 1000)});
    // A cash sale without customer, for the refusal of a refund on account. The earlier return
    // seeded below takes back its only piece, so it also serves as the sale with nothing left.
    returns_test::SeededSale cashSale;
    cashSale.id = "sale-2";
    cashSale.docNo = "INV-T1-000002";
    cashSale.subtotal = 1000;
    seedSale(cashSale, {returns_test::line("j1", 1)});
    returns_test::SeededSale purchase;
    purchase.id = "pur-1";
    purchase.docNo = "PUR-T1-000001";
    purchase.docType = "purchase";
    purchase.subtotal = 1000;
    seedSale(purchase, {returns_test::line("k1", 1)});
    // Written directly and not posted, so this return takes no number from the counter and leaves
    // no outbox row. Both would spoil the closing checks.
    seed([](db::Connection& c) {
        returns_test::item(c, "old-ret", 1, returns_test::line("r1", 1).parent_("j1"));
        returns_test::SeededSale earlier;
        earlier.id = "old-ret";
        earlier.docNo = "RET-T1-000009";
        earlier.docType = "sale_return";
        earlier.parentId = "sale-2";
        earlier.subtotal = 1000;
        returns_test::sale(c, earlier);
    });

    const auto closedDay = [this] {
        seed([](db::Connection& c) {
            c.exec(
                "INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
                "created_at) VALUES ('dc', 'ph', '2026-03-10', 'x', 'u1', 'x')");
        });
    };
    // x1 is a cashier whose own row denies the right that the role grants, so this refusal also
    // shows that the profile row wins over the role row.
    PostingContext stranger = sales_test::context();
    stranger.actorId = "x1";
    PostingContext noShift = sales_test::context();
    noShift.shiftId = "s9";

    // An empty message means that only the code is compared.
    struct Case {
        const char* what;
        ReturnDraft draft;
        PostingContext ctx;
        const char* code;
        QString message;
    };
    // Six characters as typed but two once trimmed, so the length has to be measured after the
    // spaces are removed.
    ReturnDraft shortReason = draftOf("a", {{"i1", 1}});
    shortReason.note = "  ab  ";
    // Three ids that do not lead to a sale: a return, a purchase and nothing at all. All of them
    // give the same code.
    ReturnDraft notASale = draftOf("c", {{"r1", 1}}, PaymentKind::cash, "old-ret");
    ReturnDraft aPurchase = draftOf("d", {{"k1", 1}}, PaymentKind::cash, "pur-1");
    ReturnDraft unknown = draftOf("e", {{"i1", 1}}, PaymentKind::cash, "nothing");
    // Drafts are built here, before the first refusal is tried; since no case may write a row,
    // none of them can go stale. The two quantity cases share a code and differ in the message: 4
    // asked of 3 names the 3 that remain, while j1 with nothing left is said to be fully returned.
    const std::vector<Case> cases = {
        {"nothing chosen", draftOf("z", {{"i1", 0}}), sales_test::context(), "empty_cart",
         "لا توجد أصناف في السلة"},
        {"a reason of two characters", shortReason, sales_test::context(), "return_reason_required",
         SaleFailure::returnReasonRequired().message()},
        {"no returnSale right", draftOf("b", {{"i1", 1}}), stranger, "not_permitted",
         SaleFailure::notPermitted("إرجاع مبيعات").message()},
        {"no open shift", draftOf("b", {{"i1", 1}}), noShift, "no_open_shift",
         "لا توجد جلسة نقدية مفتوحة"},
        {"another return", notASale, sales_test::context(), "ledger_imbalance", {}},
        {"a purchase", aPurchase, sales_test::context(), "ledger_imbalance", {}},
        {"an unknown id", unknown, sales_test::context(), "ledger_imbalance", {}},
        {"on account without customer", draftOf("f", {{"j1", 1}}, PaymentKind::credit, "sale-2"),
         sales_test::context(), "refund_needs_customer",
         "الفاتورة بلا عميل مسجّل — الإرجاع نقدي فقط"},
        {"a line of another sale",
         draftOf("g", {{"j1", 1}}),
         sales_test::context(),
         "allocation_mismatch",
         {}},
        {"one piece more than remains", draftOf("h", {{"i1", 4}}), sales_test::context(),
         "return_exceeds_original", "الكمية المتاحة للإرجاع 3 فقط"},
        {"a line returned in full", draftOf("k", {{"j1", 1}}, PaymentKind::cash, "sale-2"),
         sales_test::context(), "return_exceeds_original", "تم إرجاع هذه المادة بالكامل مسبقاً"},
    };
    // Taken after all seeding, as the baseline for what the refusals must not add.
    const std::int64_t outbox = rowsOf("outbox");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SaleFailure failure = refusal(c.draft, c.ctx);
        EXPECT_EQ(failure.code(), c.code);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(failure.message(), c.message);
        }
    }
    // The day is closed last, because the cases above need it open to be refused for their own
    // reason. The draft tried here is otherwise valid.
    closedDay();
    EXPECT_EQ(refusal(draftOf("m", {{"i1", 1}})).code(), "day_closed");
    EXPECT_EQ(rowsOf("outbox"), outbox);
    // The one return found is the seeded old-ret.
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE doc_type = 'sale_return'"), 1);
    // No counter row means that no number was drawn, so a refused return leaves no gap in the
    // numbering.
    EXPECT_EQ(rowsOf("doc_counters"), 0);
}

TEST_F(ReturnsRepositoryTest, ExactlyTheRemainingPiecesPass) {
    seedSale(returnsCreditSale(), {returns_test::line("i1", 3, 1000, 100)});
    post(draftOf("ret-1", {{"i1", 1}}));
    // The discount of 100 is shared by running totals: one piece of three takes 33, and the last
    // two take the rest, 100 - 33 = 67. Rounding each return by itself would give 33 and 66 and
    // lose 1.
    EXPECT_EQ(post(draftOf("ret-2", {{"i1", 2}})).totalIqd, 1000 + 1000 - 67);
    // A line returned in full is still listed, with its returned quantity equal to what was sold.
    EXPECT_EQ(lines().front().returnedQty, 3);
}

// The return's part of the sale's cash rounding: a fully returned sale
// refunds exactly what it took, in one return or several.
TEST_F(ReturnsRepositoryTest, ReturnsCarryTheirPartOfTheSalesRounding) {
    // Each return takes the rounding due up to its last piece, less what earlier returns took. For
    // -101 over three pieces the running shares are -33, -67 and -101, so the parts are -33, -34
    // and -34, and 3367 a piece gives 3334, 3333, 3333. For 125, two pieces take 83 and the last
    // one 42: 6750 + 83 = 6833 and 3375 + 42 = 3417.
    const struct {
        const char* what;
        std::int64_t price;
        std::int64_t rounding;
        std::vector<std::int64_t> pieces;  // of 3
        std::vector<std::int64_t> totals;
    } cases[] = {
        {"rounded down to 10,000", 3367, -101, {3}, {10000}},
        {"rounded up to 10,250", 3375, 125, {3}, {10250}},
        {"rounded down, one piece at a time", 3367, -101, {1, 1, 1}, {3334, 3333, 3333}},
        {"rounded up, two then one", 3375, 125, {2, 1}, {6833, 3417}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        returns_test::SeededSale s;
        s.id = QStringLiteral("sale-%1").arg(n);
        s.docNo = QStringLiteral("INV-T1-00000%1").arg(n);
        s.subtotal = 3 * c.price;
        s.rounding = c.rounding;
        const QString item = QStringLiteral("i%1").arg(n);
        seedSale(s, {returns_test::line(item, 3, c.price)});
        std::int64_t refunded = 0;
        // pieces and totals run in parallel, one entry for each return. Every draft is read after
        // the previous posting and has its own id, as a repeated id would only replay.
        for (std::size_t k = 0; k < c.pieces.size(); ++k) {
            const PostedReturn r = post(draftOf(QStringLiteral("ret-%1-%2").arg(n).arg(k),
                                                {{item, c.pieces[k]}}, PaymentKind::cash, s.id));
            EXPECT_EQ(r.totalIqd, c.totals[k]) << "return " << k;
            refunded += r.totalIqd;
        }
        EXPECT_EQ(refunded, returns_test::totalOf(s));
        // The parts must add up to the sale's rounding with its sign, whatever the number of
        // returns.
        EXPECT_EQ(
            count("SELECT SUM(rounding_iqd) FROM invoices WHERE parent_invoice_id = ?", {s.id}),
            c.rounding);
        // Checks that the stored headers obey the same sum as the sale: subtotal less discount
        // plus rounding.
        EXPECT_EQ(count("SELECT SUM(total_iqd) = SUM(subtotal_iqd - discount_iqd + rounding_iqd) "
                        "FROM invoices WHERE parent_invoice_id = ?",
                        {s.id}),
                  1);
    }
}

// The sheet read the lines before another return of the same line was
// posted: the shares come from the lines read inside the posting.
TEST_F(ReturnsRepositoryTest, SharesComeFromTheLinesReadInsideThePosting) {
    // A gross of 1000 over 3 pieces does not divide evenly, so the share of a piece depends on how
    // many were returned before it.
    seedSale(returnsCreditSale(), {returns_test::line("i1", 3, 1000, 100).gross_(1000)});
    // Read while nothing is returned yet, so the draft still believes that its piece is the first
    // of the three.
    const ReturnDraft stale = draftOf("ret-2", {{"i1", 1}});
    post(draftOf("ret-1", {{"i1", 2}}));  // 666 − 66
    const PostedReturn last = post(stale);
    EXPECT_EQ(last.totalIqd, 334 - 34);
    // The total alone cannot tell the two readings apart: a first piece gives 333 - 33 and a last
    // one 334 - 34, both 300. The sums can: with stale shares they would come to 999 and 99
    // instead of 1000 and 100.
    EXPECT_EQ(count("SELECT SUM(subtotal_iqd) FROM invoices WHERE doc_type = 'sale_return'"), 1000);
    EXPECT_EQ(count("SELECT SUM(discount_iqd) FROM invoices WHERE doc_type = 'sale_return'"), 100);
}

TEST_F(ReturnsRepositoryTest, ALineSoldWithoutUnitGivesALineWithoutUnit) {
    returns_test::SeededSale s;
    s.subtotal = 4000;
    seedSale(s, {returns_test::line("i1", 4, 1000)});  // gross NULL
    EXPECT_EQ(post(draftOf("ret-1", {{"i1", 1}})).totalIqd, 1000);
    // The refund of 1000 is worked out from the unit price, yet the gross stays NULL on the
    // return's line as on the sold one; the computed amount is not stored in its place.
    EXPECT_EQ(count("SELECT count(*) FROM invoice_items WHERE invoice_id = 'ret-1' AND "
                    "unit_factor IS NULL AND unit_name_snapshot IS NULL AND gross_iqd IS NULL"),
              1);
}

TEST_F(ReturnsRepositoryTest, ReturnableLinesCountOnlyPostedReturnsAndReadThePack) {
    // Three packs: 30 pieces in strips of 10 make 3 strips a box, 1 and 1 has no inner level, and
    // 25 in strips of 10 would make two and a half.
    seed([](db::Connection& c) {
        const auto product = [&](const char* id, const char* form, std::int64_t pack,
                                 std::int64_t strip) {
            c.exec(
                "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, "
                "units_per_strip, created_at, updated_at) VALUES (?, 'ph', ?, ?, ?, ?, 'x', 'x')",
                {QString::fromLatin1(id), QString::fromLatin1(id), QString::fromLatin1(form), pack,
                 strip});
        };
        product("p", "tablet", 30, 10);
        product("q", "bottle", 1, 1);
        product("r", "tablet", 25, 10);  // not a whole number of strips
    });
    returns_test::SeededSale s;
    s.subtotal = 9000;
    seedSale(s,
             {returns_test::line("i1", 5).product_("p"), returns_test::line("i2", 2).product_("q"),
              returns_test::line("i3", 2).product_("r")});
    seed([](db::Connection& c) {
        returns_test::SeededSale posted;
        posted.id = "ret-a";
        posted.docNo = "RET-T1-000007";
        posted.docType = "sale_return";
        posted.parentId = "sale-1";
        returns_test::sale(c, posted);
        returns_test::item(c, "ret-a", 1, returns_test::line("ra", 2).parent_("i1"));
        // Copied from the posted return, so besides id and number only the status differs, and the
        // status alone decides whether its piece counts.
        returns_test::SeededSale voided = posted;
        voided.id = "ret-b";
        voided.docNo = "RET-T1-000008";
        voided.status = "void";
        returns_test::sale(c, voided);
        returns_test::item(c, "ret-b", 1, returns_test::line("rb", 1).parent_("i1"));
    });
    const QList<ReturnableLine> read = lines();
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].invoiceItemId, "i1");
    EXPECT_EQ(read[0].soldQty, 5);
    // 2 from the posted return; the void one would have made it 3.
    EXPECT_EQ(read[0].returnedQty, 2);
    // The line was seeded without a gross, so the value read is price times quantity, 5 * 1000.
    EXPECT_EQ(read[0].grossIqd, 5000);
    EXPECT_EQ(read[0].expiryDateSnapshot, QDate(2027, 6, 30));
    ASSERT_TRUE(read[0].pack);
    EXPECT_EQ(read[0].pack->stripsPerBox(), 3);
    EXPECT_FALSE(read[1].pack) << "one level";
    EXPECT_FALSE(read[2].pack) << "a refused pack still gives its line";
    EXPECT_EQ(read[2].returnedQty, 0);
}

TEST_F(ReturnsRepositoryTest, FindsPostedDocumentsOfEveryTypeByNumber) {
    // The lookup needs only headers, so these documents are seeded without lines.
    returns_test::SeededSale s;
    seedSale(s, {});
    returns_test::SeededSale purchase;
    purchase.id = "pur-1";
    purchase.docNo = "PUR-T1-000001";
    purchase.docType = "purchase";
    seedSale(purchase, {});
    returns_test::SeededSale ret;
    ret.id = "ret-1";
    ret.docNo = "RET-T1-000001";
    ret.docType = "sale_return";
    seedSale(ret, {});
    returns_test::SeededSale draft;
    draft.id = "dr-1";
    draft.docNo = "INV-T1-000099";
    // Only the status keeps this one from being found; its number is well formed and present in
    // the table.
    draft.status = "draft";
    seedSale(draft, {});
    const auto find = [this](const char* no) {
        auto task = m_returns->findPostedByDocNo(QString::fromLatin1(no));
        return await(std::move(task));
    };
    EXPECT_EQ(find("INV-T1-000001"), (PostedDocRef{"INV-T1-000001", "sale-1"}));
    EXPECT_EQ(find("PUR-T1-000001"), (PostedDocRef{"PUR-T1-000001", "pur-1"}));
    EXPECT_EQ(find("RET-T1-000001"), (PostedDocRef{"RET-T1-000001", "ret-1"}));
    EXPECT_EQ(find("INV-T1-000099"), std::nullopt);
    // The beginning of an existing number finds nothing: the match is on the whole number.
    EXPECT_EQ(find("INV-T1-00000"), std::nullopt);
}

TEST_F(ReturnsRepositoryTest, TheSplitReadsEarlierReturnsOfTheSale) {
    seedSale(returnsCreditSale(), {returns_test::line("i1", 20, 500)});
    seed([](db::Connection& c) { returns_test::balance(c, "c1", 6000, "pl-sale"); });
    const auto split = [this](std::int64_t refund, PaymentKind kind) {
        auto task = m_returns->refundSplit("sale-1", refund, kind);
        return await(std::move(task));
    };
    // The first figure is the cash part, the second the account part. Asking writes nothing, so
    // the calls do not affect each other.
    EXPECT_EQ(split(2500, PaymentKind::cash), (RefundSplit{0, 2500}));
    EXPECT_EQ(split(0, PaymentKind::credit), (RefundSplit{0, 0}));
    // 10 pieces at 500 fit into the 6,000 owed, so this return pays no cash and leaves 1,000 open.
    post(draftOf("ret-1", {{"i1", 10}}));  // 5,000 off the account
    // The same question as before now gets another answer: 1,000 is all the account can still
    // take, and the other 1,500 is cash.
    EXPECT_EQ(split(2500, PaymentKind::cash), (RefundSplit{1500, 1000}));
}

}  // namespace
}  // namespace velora
