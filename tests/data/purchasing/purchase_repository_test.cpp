// Posting a supplier delivery: the rows of one purchase, its money, the
// parts of a supplier document, batches found again, new selling prices,
// the refusals, and the representatives' promises and settlements.

#include "data/purchasing/purchase_repository.h"
#include "data/parties/rep_bonus_repository.h"
#include "purchase_fixture.h"

#include <gtest/gtest.h>
#include <QTimeZone>

namespace velora {
namespace {

using purchase_test::PurchaseFixture;
using testing::await;

class PurchasePostingTest : public PurchaseFixture {};

TEST_F(PurchasePostingTest, ACashDeliveryWritesOneWholeCapturedPurchase) {
    PurchaseDraft d = draft({tenBoxes()});
    d.supplierDocNo = QStringLiteral(" A-77 ");
    d.supplierDocDate = QDate(2026, 5, 2);
    const PostedPurchase posted = post(d);
    // The number joins the terminal code from the context with a six-digit counter that starts at
    // 1.
    EXPECT_EQ(posted.docNo, QStringLiteral("PO-T1-000001"));
    EXPECT_EQ(posted.totalIqd, 118800);
    EXPECT_EQ(posted.receivedUnits, 240);
    // Zero because the batch is new and takes its cost from this delivery: 240 × 495 gives back
    // 118,800 exactly.
    EXPECT_EQ(posted.costVarianceIqd, 0);
    EXPECT_FALSE(posted.alreadyPosted);
    EXPECT_EQ(posted.supplierDocNo, QStringLiteral("A-77"));
    EXPECT_EQ(posted.supplierDocPart, 1);

    // A cash settlement pays the whole total although the draft sets no paidIqd. occurred_at is
    // the UTC instant on 3 May, while business_date keeps the local 4 May.
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE id = 'd1' AND doc_type = 'purchase' "
                    "AND status = 'posted' AND subtotal_iqd = 120000 AND discount_iqd = 1200 "
                    "AND total_iqd = 118800 AND paid_iqd = 118800 AND payment_method = 'cash' "
                    "AND cost_variance_iqd = 0 AND supplier_id = 's1' AND shift_id = 'sh1' "
                    "AND warehouse_id = 'w1' AND business_date = '2026-05-04' "
                    "AND supplier_doc_no = 'A-77' AND supplier_doc_part = 1 "
                    "AND occurred_at = '2026-05-03T22:30:00.000Z' AND note IS NULL"),
              1);
    // Dates keep their calendar fields: at UTC+3 past midnight neither moves.
    EXPECT_EQ(text("SELECT supplier_doc_date FROM invoices"), QStringLiteral("2026-05-02"));
    EXPECT_EQ(text("SELECT expiry_date FROM batches"), QStringLiteral("2027-03-01"));
    // The free boxes lower the cost of every piece in the batch: over the 200 paid pieces it would
    // be 118,800 / 200 = 594, over all 240 it is 495.
    EXPECT_EQ(count("SELECT count(*) FROM batches WHERE unit_cost_iqd = 495 AND "
                    "supplier_id = 's1' AND batch_number = 'AB12' AND is_quarantined = 0"),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM invoice_items WHERE expiry_date_snapshot = "
                    "'2027-03-01'"),
              2);
    // One draft line becomes two invoice lines. The paid one holds 200 pieces and the box price
    // before discount; the discount shows only in its line total.
    EXPECT_EQ(count("SELECT count(*) FROM invoice_items WHERE line_no = 1 AND "
                    "qty_base_units = 200 AND unit_price_iqd = 12000 AND unit_cost_iqd = 495 AND "
                    "gross_iqd = 120000 AND line_total_iqd = 118800 AND unit_factor = 20 AND "
                    "unit_name_snapshot = 'علبة'"),
              1);
    // The free boxes get a line of their own at price zero, 2 × 20 = 40 pieces, so the lines still
    // add up to the invoice total.
    EXPECT_EQ(count("SELECT count(*) FROM invoice_items WHERE line_no = 2 AND "
                    "qty_base_units = 40 AND unit_price_iqd = 0 AND gross_iqd = 0"),
              1);
    // Each movement points at its invoice line and repeats its quantity. The free pieces also go
    // in at 495, not at zero, so the value of the stock equals the amount paid.
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements m JOIN invoice_items i ON "
                    "i.id = m.doc_line_id WHERE m.movement_type = 'purchase_in' AND "
                    "m.qty_delta = i.qty_base_units AND m.unit_cost_iqd = 495 AND "
                    "m.doc_id = 'd1' AND m.doc_type = 'purchase'"),
              2);
    // Money leaving the drawer is negative. A delivery paid in full leaves nothing on the
    // supplier's account, so party_ledger stays empty.
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger WHERE entry_type = 'purchase_cash_out' "
                    "AND amount_iqd = -118800 AND party_kind = 'supplier' AND party_id = 's1'"),
              1);
    EXPECT_EQ(text("SELECT memo FROM cash_ledger"), QStringLiteral("شراء PO-T1-000001"));
    EXPECT_EQ(count("SELECT count(*) FROM party_ledger"), 0);
    // One captured transaction holds every row.
    EXPECT_EQ(count("SELECT count(DISTINCT txn_id) FROM outbox"), 1);
    // One invoice, one batch, two invoice lines, two movements and one cash entry make seven.
    // Capturing a further row in a purchase changes this sum.
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 1 + 1 + 2 + 2 + 1);
}

// cashRows is the number of drawer entries expected, and owed is what goes on the supplier's
// account. paid and owed add up to 118,800, as in 50,000 + 68,800.
struct CreditCase {
    std::int64_t paid;
    std::int64_t cashRows;
    std::int64_t owed;
};

class PurchaseCreditTest : public PurchaseFixture,
                           public ::testing::WithParamInterface<CreditCase> {};

TEST_P(PurchaseCreditTest, SplitsTheTotalBetweenTheDrawerAndTheSupplier) {
    PurchaseDraft d = draft({tenBoxes()}, "d1", PurchaseSettlement::credit);
    d.paidIqd = GetParam().paid;
    post(d);
    // With nothing paid this looks for an amount of 0 and the next count for a row of whatever
    // amount, so an empty payment must leave no drawer entry at all.
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger WHERE amount_iqd = ?", {-GetParam().paid}),
              GetParam().cashRows);
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), GetParam().cashRows);
    // A debt to the supplier is a positive amount. cash_entry_id is null in both cases, so the
    // debt is not linked to the drawer entry of the part payment.
    EXPECT_EQ(count("SELECT count(*) FROM party_ledger WHERE party_kind = 'supplier' AND "
                    "party_id = 's1' AND amount_iqd = ? AND memo = 'رصيد PO-T1-000001' AND "
                    "cash_entry_id IS NULL",
                    {GetParam().owed}),
              1);
    EXPECT_EQ(text("SELECT payment_method FROM invoices"), QStringLiteral("credit"));
}

INSTANTIATE_TEST_SUITE_P(Cases, PurchaseCreditTest,
                         ::testing::Values(CreditCase{50000, 1, 68800}, CreditCase{0, 0, 118800}));

// The draft id becomes the invoice id, so posting the same draft again meets a purchase that is
// already stored.
TEST_F(PurchasePostingTest, PostingTheSameDraftAgainWritesNothing) {
    const PurchaseDraft d = draft({tenBoxes()});
    const PostedPurchase first = post(d);
    const std::int64_t rows = writtenRows();
    const PostedPurchase again = post(d);
    EXPECT_TRUE(again.alreadyPosted);
    EXPECT_EQ(again.docNo, first.docNo);
    EXPECT_EQ(again.totalIqd, 118800);
    // The repeat reports the number and total of the stored purchase but no received units, so a
    // caller adding up received stock does not count it twice.
    EXPECT_EQ(again.receivedUnits, 0);
    EXPECT_EQ(writtenRows(), rows);
    EXPECT_EQ(count("SELECT count(*) FROM invoices"), 1);
}

TEST_F(PurchasePostingTest, PartsOfASupplierDocument) {
    PurchaseDraft first = draft({tenBoxes()}, "d1");
    first.supplierDocNo = QStringLiteral("A-77");
    post(first);

    // The same number for the same supplier is a clash, and costs nothing.
    PurchaseDraft clash = draft({line("P3", 3, 500)}, "d2");
    // Only the space differs from the stored A-77, so the clash is found only if the number is
    // trimmed before it is compared.
    clash.supplierDocNo = QStringLiteral(" A-77");
    const std::int64_t rows = writtenRows();
    const auto refused = failureOf([&] { post(clash); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), QStringLiteral("duplicate_supplier_doc"));
    EXPECT_EQ(refused->details().text(QStringLiteral("existing_doc_no")).value_or(QString()),
              QStringLiteral("PO-T1-000001"));
    EXPECT_EQ(writtenRows(), rows);

    // The draft that was just refused is accepted as a second part once it says that it continues
    // the document. Its id d2 is still free because the refusal left no invoice behind.
    EXPECT_EQ(post(clash.continuingSupplierDoc()).supplierDocPart, 2);
    PurchaseDraft third = draft({line("P3", 1, 500)}, "d3");
    third.supplierDocNo = QStringLiteral("A-77");
    const PostedPurchase posted = post(third.continuingSupplierDoc());
    EXPECT_EQ(posted.supplierDocPart, 3);
    // Third purchase, third number: the refused attempt in between did not use one up.
    EXPECT_EQ(posted.docNo, QStringLiteral("PO-T1-000003"));

    PurchaseDraft otherSupplier = draft({line("P3", 1, 500)}, "d4");
    otherSupplier.supplierId = QStringLiteral("s2");
    otherSupplier.supplierDocNo = QStringLiteral("A-77");
    // Parts are counted per supplier, so the same A-77 from s2 starts again at 1.
    EXPECT_EQ(post(otherSupplier).supplierDocPart, 1);

    PurchaseDraft blank = draft({line("P3", 1, 500)}, "d5");
    blank.supplierDocNo = QStringLiteral("  ");
    // A number made only of spaces counts as no number: null is stored and the part is 1.
    EXPECT_EQ(post(blank).supplierDocPart, 1);
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE id = 'd5' AND supplier_doc_no IS NULL"),
              1);

    auto task = m_purchases->supplierDocParts(QStringLiteral("s1"), QStringLiteral(" A-77 "));
    const QList<SupplierDocPart> parts = await(std::move(task));
    // These are d1, d2 and d3 in part order. The A-77 of supplier s2 stays out.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].docNo, QStringLiteral("PO-T1-000001"));
    EXPECT_EQ(parts[0].part, 1);
    EXPECT_EQ(parts[0].businessDate, QStringLiteral("2026-05-04"));
    EXPECT_EQ(parts[0].totalIqd, 118800);
    // Quantities are in the unit of the line, 10 boxes and not 200 pieces, and the 2 free boxes
    // are listed apart. The bandage, which has no pack, comes back with an empty unit name.
    ASSERT_EQ(parts[0].lines.size(), 2);
    EXPECT_EQ(parts[0].lines[0],
              (SupplierDocLine{QStringLiteral("Amoxil"), 10, QStringLiteral("علبة")}));
    EXPECT_EQ(parts[0].lines[1],
              (SupplierDocLine{QStringLiteral("Amoxil"), 2, QStringLiteral("علبة")}));
    EXPECT_EQ(parts[1].part, 2);
    EXPECT_EQ(parts[1].lines, (QList<SupplierDocLine>{{QStringLiteral("Bandage"), 3, {}}}));
    EXPECT_EQ(parts[2].part, 3);
    // A blank number finds nothing, even though d5 is stored for this supplier without a number.
    auto none = m_purchases->supplierDocParts(QStringLiteral("s1"), QStringLiteral(" "));
    EXPECT_TRUE(await(std::move(none)).isEmpty());
}

TEST_F(PurchasePostingTest, AStoredBatchOfTheSameMonthIsReusedAtItsCost) {
    sql("INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
        "unit_cost_iqd, received_at, created_at, updated_at) VALUES ('b-old', 'ph', 'P3', "
        "'L7', '2027-03-01', 500, 'x', 'x', 'x')");
    PurchaseDraftLine l = line("P3", 10, 600, "  L7 ");
    // The last day of the month against a stored first day: expiry is matched by month, and the
    // spaces around L7 are dropped.
    l.expiryDate = QDate(2027, 3, 31);
    const PostedPurchase posted = post(draft({l}));
    EXPECT_EQ(count("SELECT count(*) FROM batches"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM invoice_items WHERE batch_id = 'b-old' AND "
                    "unit_cost_iqd = 500"),
              1);
    // The stock goes in at the batch's 500 while the supplier charges 600, so 10 × 100 = 1,000 is
    // reported. A positive variance means more was paid than the stock is valued at.
    EXPECT_EQ(posted.costVarianceIqd, 1000);
}

// One lot is one batch whatever its case: typed "AB12" after a scanned
// "ab12" of the same month joins it, and a batch already stored in small
// letters is found and kept as it is.
TEST_F(PurchasePostingTest, ALotIsOneBatchWhateverItsCase) {
    post(draft({line("P1", 1, 12000, "ab12")}, "d1"));
    PurchaseDraftLine again = line("P1", 2, 12000, "AB12");
    again.expiryDate = QDate(2027, 3, 20);
    post(draft({again}, "d2"));
    EXPECT_EQ(count("SELECT count(*) FROM batches WHERE product_id = 'P1'"), 1);
    // The first delivery typed ab12, so a new lot is stored in capitals.
    EXPECT_EQ(text("SELECT batch_number FROM batches WHERE product_id = 'P1'"),
              QStringLiteral("AB12"));
    EXPECT_EQ(count("SELECT count(DISTINCT batch_id) FROM invoice_items WHERE product_id = 'P1'"),
              1);

    // Turning only the typed text into capitals would miss this row, because the stored side is in
    // small letters. The comparison has to ignore case on both sides.
    sql("INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
        "unit_cost_iqd, received_at, created_at, updated_at) VALUES ('b-low', 'ph', 'P3', "
        "'lx9', '2027-03-01', 500, 'x', 'x', 'x')");
    post(draft({line("P3", 4, 500, " LX9 ")}, "d3"));
    EXPECT_EQ(count("SELECT count(*) FROM batches WHERE product_id = 'P3'"), 1);
    EXPECT_EQ(text("SELECT batch_number FROM batches WHERE id = 'b-low'"), QStringLiteral("lx9"));
    EXPECT_EQ(count("SELECT count(*) FROM invoice_items WHERE batch_id = 'b-low'"), 1);
}

TEST_F(PurchasePostingTest, SuggestedPricesUpdateTheProductWithTheirHistory) {
    PurchaseDraftLine box = line("P2", 1, 9000, "B1");
    // 12,100 for a box of 10 strips is 1,210 a strip, but the product is expected to hold 1,250:
    // the strip price is rounded, while the box price stays as typed.
    box.suggestedPriceIqd = 12100;
    PurchaseDraftLine later = line("P2", 1, 9000, "B2");
    // A second price for the same product in one delivery. The product still ends at the first
    // line's 12,100 and not at 20,000.
    later.suggestedPriceIqd = 20000;
    PurchaseDraftLine same = line("P1", 1, 10000);
    // At strip level the 6,000 is a price per strip, equal to the one SetUp stores for P1, so this
    // line changes nothing but the time stamp.
    same.level = PackLevel::strip;
    same.suggestedPriceIqd = 6000;
    post(draft({box, later, same}));
    EXPECT_EQ(count("SELECT count(*) FROM products WHERE id = 'P2' AND default_price_iqd = 1250 "
                    "AND box_price_iqd = 12100 AND updated_at = '2026-05-03T22:30:00.000Z'"),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM price_changes WHERE product_id = 'P2' AND "
                    "source = 'purchase' AND purchase_invoice_id = 'd1'"),
              2);
    // An unchanged price is stamped but leaves no history.
    EXPECT_EQ(count("SELECT count(*) FROM products WHERE id = 'P1' AND default_price_iqd = 6000 "
                    "AND updated_at = '2026-05-03T22:30:00.000Z'"),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM price_changes WHERE product_id = 'P1'"), 0);
}

struct PostingRefusal {
    const char* name;
    // Spoils the draft or the database before posting. One change per case is enough, because the
    // starting draft posts without it.
    std::function<void(PurchaseFixture&, PurchaseDraft&)> set;
    const char* code;
    const char* what;  // the imbalance text, or "" for another code
};

class PurchaseRefusalTest : public PurchaseFixture,
                            public ::testing::WithParamInterface<PostingRefusal> {};

TEST_P(PurchaseRefusalTest, RefusesAndLeavesNothing) {
    PurchaseDraft d = draft({tenBoxes()});
    GetParam().set(*this, d);
    // Counted after set has run, so rows the case itself adds belong to the starting state.
    const std::int64_t rows = writtenRows();
    const auto failure = failureOf([&] { post(d); });
    ASSERT_TRUE(failure) << GetParam().name;
    EXPECT_EQ(failure->code(), QString::fromLatin1(GetParam().code));
    // A refusal without this detail reads as an empty string, which is what the cases with an
    // empty text expect. The Arabic text needs fromUtf8.
    EXPECT_EQ(failure->details().text(QStringLiteral("what")).value_or(QString()),
              QString::fromUtf8(GetParam().what));
    EXPECT_EQ(writtenRows(), rows);
}

// The last argument turns the name of a case into its test name. GoogleTest needs these names to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurchaseRefusalTest,
    ::testing::Values(
        PostingRefusal{"no_lines", [](PurchaseFixture&, PurchaseDraft& d) { d.lines.clear(); },
                       "empty_cart", ""},
        PostingRefusal{"no_supplier",
                       [](PurchaseFixture&, PurchaseDraft& d) { d.supplierId.clear(); },
                       "ledger_imbalance", "a delivery needs a supplier"},
        PostingRefusal{"shift_closed",
                       [](PurchaseFixture& f, PurchaseDraft&) {
                           // The context still names sh1, so the refusal depends on the status
                           // stored in the database.
                           f.sql("UPDATE shifts SET status = 'closed'");
                       },
                       "no_open_shift", ""},
        PostingRefusal{"day_sealed",
                       [](PurchaseFixture& f, PurchaseDraft&) {
                           // The shift stays open here, so the sealed date alone causes the
                           // refusal.
                           f.sql(
                               "INSERT INTO day_closures (id, pharmacy_id, business_date, "
                               "closed_at, closed_by, created_at) VALUES ('dc', 'ph', "
                               "'2026-05-04', 'x', 'owner', 'x')");
                       },
                       "day_closed", ""},
        PostingRefusal{
            "supplier_gone",
            [](PurchaseFixture&, PurchaseDraft& d) { d.supplierId = QStringLiteral("nobody"); },
            "ledger_imbalance", "that supplier no longer exists"},
        PostingRefusal{
            "supplier_inactive",
            [](PurchaseFixture&, PurchaseDraft& d) { d.supplierId = QStringLiteral("old"); },
            "ledger_imbalance", "that supplier is no longer active"},
        PostingRefusal{"plan_breach",
                       [](PurchaseFixture&, PurchaseDraft& d) { d.lines[0].loosePieces = 2; },
                       "ledger_imbalance", "Amoxil: loose pieces are an opening balance only"},
        PostingRefusal{"amount_out_of_range",
                       [](PurchaseFixture&, PurchaseDraft& d) {
                           // The quantity itself fits in 64 bits, but max / 4 times 20 pieces, or
                           // times a price of 12,000, does not. The overflow has to be caught
                           // while the amounts are worked out.
                           d.lines[0].qty = std::numeric_limits<std::int64_t>::max() / 4;
                       },
                       "ledger_imbalance", "Amoxil: amount out of range"},
        PostingRefusal{"settling_an_unknown_commitment",
                       [](PurchaseFixture&, PurchaseDraft& d) {
                           // The line already has 2 free boxes to settle with, so only the
                           // commitment is wrong.
                           d.lines[0].settlesCommitmentId = QStringLiteral("nothing");
                       },
                       "ledger_imbalance", "الالتزام الذي يسدده هذا السطر غير موجود"}),
    [](const auto& info) { return std::string(info.param.name); });

// Adds a representative and an open promise to the pharmacy. The insert names no source invoice,
// so counts that filter on d1 leave this promise out.
class RepBonusWritesTest : public PurchaseFixture {
protected:
    void SetUp() override {
        PurchaseFixture::SetUp();
        sql("INSERT INTO reps (id, pharmacy_id, name, created_at, updated_at) VALUES ('r1', "
            "'ph', 'Rep', 'x', 'x')");
        // A goods commitment of 5 pieces of P3, nothing received yet.
        sql("INSERT INTO rep_bonus_commitments (id, pharmacy_id, rep_id, kind, product_id, "
            "promised_qty, promised_on, created_at, created_by, updated_at) VALUES ('c1', 'ph', "
            "'r1', 'goods', 'P3', 5, '2026-04-01', 'x', 'owner', 'x')");
    }
    // Writes two settlements of c1 in one transaction, without a delivery around them. Returns the
    // refusal text, or an empty string when both were accepted. A refusal of the second also
    // undoes the first.
    QString settleTwice(std::int64_t first, std::int64_t second) {
        const PostingContext ctx = context();
        const QDateTime at = m_clock->now();
        auto task = db::syncedTransaction(pool(), [=](db::Connection& c) {
            RepBonusRepository::writeSettlements(
                c, ctx, QStringLiteral("inv"), at,
                {{QStringLiteral("c1"), first, QStringLiteral("i1"), QStringLiteral("P3")},
                 {QStringLiteral("c1"), second, QStringLiteral("i2"), QStringLiteral("P3")}});
        });
        const auto failure = failureOf([&] { await(std::move(task)); });
        return failure ? failure->details().text(QStringLiteral("what")).value_or(QString())
                       : QString();
    }
};

TEST_F(RepBonusWritesTest, PromisesOfGoodsAndCash) {
    // The four lines show four states of a promise: goods to come later, cash put in the drawer,
    // cash kept outside it, and cash still owed.
    PurchaseDraftLine goods = line("P3", 10, 500, "G1");
    goods.repId = QStringLiteral("r1");
    goods.promisedBonusQty = 5;
    goods.promisedExpectedBy = QDate(2026, 6, 30);
    PurchaseDraftLine cash = line("P1", 1, 10000, "C1");
    cash.repId = QStringLiteral("r1");
    cash.cashBonusIqd = 10000;
    cash.cashSettlement = CashSettlement::toDrawer;
    PurchaseDraftLine outside = line("P2", 1, 9000, "C2");
    outside.repId = QStringLiteral("r1");
    outside.cashBonusIqd = 3000;
    outside.cashSettlement = CashSettlement::outside;
    PurchaseDraftLine owed = line("P2", 1, 9000, "C3");
    owed.repId = QStringLiteral("r1");
    owed.cashBonusIqd = 2000;
    owed.cashBonusOwed = true;
    post(draft({goods, cash, outside, owed}));

    // basis_qty is the 10 pieces bought, and the 5 promised pieces are kept apart from it. Goods
    // carry a quantity and no amount.
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_commitments WHERE source_invoice_id = 'd1' "
                    "AND kind = 'goods' AND product_id = 'P3' AND promised_qty = 5 AND "
                    "promised_amount_iqd = 0 AND cash_settlement IS NULL AND basis_qty = 10 AND "
                    "promised_on = '2026-05-04' AND expected_by = '2026-06-30' AND "
                    "supplier_id = 's1'"),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_commitments WHERE kind = 'cash' AND "
                    "product_id IS NULL AND source_invoice_id = 'd1'"),
              3);
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger WHERE entry_type = 'rep_bonus_cash_in' AND "
                    "amount_iqd = 10000 AND shift_id = 'sh1' AND memo = 'بونص نقدي من مندوب'"),
              1);
    // Drawer cash is booked twice and linked: once in the drawer, and once as a bonus entry that
    // points at that row. Cash kept outside gets a bonus entry without the link.
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_entries e JOIN cash_ledger l ON "
                    "l.id = e.cash_entry_id WHERE e.entry_type = 'cash_in' AND "
                    "e.amount_delta_iqd = 10000 AND e.memo = 'نقداً للصندوق'"),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_entries WHERE entry_type = 'cash_in' AND "
                    "amount_delta_iqd = 3000 AND cash_entry_id IS NULL AND "
                    "memo = 'خارج الصندوق'"),
              1);
    // The goods promise and the owed cash stay open with nothing booked.
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_entries"), 2);
}

TEST_F(RepBonusWritesTest, FreeGoodsSettleAnOpenCommitment) {
    PurchaseDraftLine l = line("P3", 4, 500, "S1");
    l.bonusQty = 2;
    l.settlesCommitmentId = QStringLiteral("c1");
    post(draft({l}));
    // The settlement is tied to the free invoice line at price zero, not to the paid line of 4. P3
    // is counted in single pieces, so 2 come off the 5 promised.
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_entries e JOIN invoice_items i ON "
                    "i.id = e.doc_line_id WHERE e.commitment_id = 'c1' AND "
                    "e.entry_type = 'goods_in' AND e.qty_delta = 2 AND e.rep_id = 'r1' AND "
                    "e.doc_id = 'd1' AND i.unit_price_iqd = 0 AND e.business_date = "
                    "'2026-05-04'"),
              1);
    // 3 remain; 4 more are refused and the whole delivery rolls back.
    PurchaseDraftLine more = line("P3", 5, 500, "S2");
    more.bonusQty = 4;
    more.settlesCommitmentId = QStringLiteral("c1");
    const std::int64_t rows = writtenRows();
    const auto failure = failureOf([&] { post(draft({more}, "d2")); });
    ASSERT_TRUE(failure);
    // message() puts a general Arabic text for an imbalance in front of the detail, which says
    // that only 3 remain on the commitment.
    EXPECT_EQ(failure->message(),
              QStringLiteral("خلل في توازن القيود: باقي 3 فقط على هذا الالتزام"));
    // Lot S2 is new, so a batch left over from the refused delivery would show in this count.
    EXPECT_EQ(writtenRows(), rows);
}

TEST_F(RepBonusWritesTest, ASecondSettlementSeesTheFirst) {
    // 3 of 5 leaves 2, so the second 3 is refused and the text names 2 as the rest. If both were
    // checked against the balance from before the transaction, 6 pieces would pass.
    EXPECT_EQ(settleTwice(3, 3), QStringLiteral("باقي 2 فقط على هذا الالتزام"));
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_entries"), 0);
    EXPECT_EQ(settleTwice(3, 2), QString());
    EXPECT_EQ(count("SELECT COALESCE(SUM(qty_delta), 0) FROM rep_bonus_entries"), 5);
    // Settled in full: closed.
    EXPECT_EQ(settleTwice(1, 1), QStringLiteral("الالتزام مغلق ولا يقبل تسديداً"));
}

TEST_F(RepBonusWritesTest, AWrittenOffCommitmentTakesNoSettlement) {
    // Only 1 of the 5 pieces is written off, so 4 would remain by count, yet the refusal says the
    // commitment is closed. The write-off entry closes it, not the quantity.
    sql("INSERT INTO rep_bonus_entries (id, pharmacy_id, commitment_id, rep_id, entry_type, "
        "qty_delta, occurred_at, business_date, created_at, created_by) VALUES ('w', 'ph', "
        "'c1', 'r1', 'write_off', 1, 'x', '2026-05-01', 'x', 'owner')");
    EXPECT_EQ(settleTwice(1, 1), QStringLiteral("الالتزام مغلق ولا يقبل تسديداً"));
}

}  // namespace
}  // namespace velora
