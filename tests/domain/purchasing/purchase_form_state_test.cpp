// The purchase form's figures: totals, the supplier discount and its split
// over the lines, the problems in their order, the draft with its stand-in
// lot numbers, and new lines from the catalogue with their quoted cost.

#include "domain/purchasing/purchase_form_state.h"
#include "domain/common/bidi_text.h"
#include "domain/common/new_id.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Builds form states in memory and checks the figures and messages they produce. Lines add up to a
// subtotal, the supplier's percentage becomes an amount, that amount is split over the lines, and
// the posting lines carry the shares as discounts. The list of problems is judged against a day
// passed in, so this fixed date keeps results independent of the clock. Further tests turn the
// form into a draft and make new lines from a catalogue item.
const QDate kFormToday(2026, 5, 4);

// One name serves as both product id and product name, so two lines with the same name are the
// same product. The expiry counts as entered; without that, every form built from these lines
// would report it as missing.
PurchaseDraftLine formLine(const char* name, std::int64_t qty, std::int64_t cost,
                           const char* batch = "", QDate expiry = QDate(2027, 3, 1)) {
    PurchaseDraftLine l;
    l.productId = QString::fromLatin1(name);
    l.productName = QString::fromLatin1(name);
    l.qty = qty;
    l.unitCostIqd = cost;
    l.batchNumber = QString::fromLatin1(batch);
    l.expiryDate = expiry;
    l.expiryEntered = true;
    return l;
}

// A supplier is already chosen, so the problems a test sees come from its lines and payment alone.
PurchaseFormState formWith(QList<PurchaseDraftLine> lines, int percent = 0) {
    PurchaseFormState s = PurchaseFormState::fresh();
    s.supplierId = QStringLiteral("s1");
    s.supplierName = QStringLiteral("Alpha");
    s.lines = std::move(lines);
    s.supplierDiscountPercent = percent;
    return s;
}

TEST(PurchaseFormStateTest, ANewFormAsksForASupplierThenALine) {
    const PurchaseFormState s = PurchaseFormState::fresh();
    EXPECT_FALSE(s.draftId.isEmpty());
    EXPECT_NE(s.draftId, PurchaseFormState::fresh().draftId);
    EXPECT_EQ(s.settlement, PurchaseSettlement::credit);
    EXPECT_EQ(s.problems(kFormToday), (QStringList{QStringLiteral("اختر المورد"),
                                                   QStringLiteral("أضف مادة واحدة على الأقل")}));
    // With true passed, the form no longer asks for a supplier, only for a line.
    EXPECT_EQ(PurchaseFormState::fresh(true).problems(kFormToday),
              QStringList{QStringLiteral("أضف مادة واحدة على الأقل")});
}

// The net value of each line, the percentage, and the wanted discount in total and per line, in
// line order.
struct ShareCase {
    const char* name;
    QList<std::int64_t> nets;  // one piece at this cost each
    int percent;
    std::int64_t discount;
    QList<std::int64_t> shares;
};

class SupplierDiscountShareTest : public ::testing::TestWithParam<ShareCase> {};

TEST_P(SupplierDiscountShareTest, SplitsByNetValueWithTheRemainderToTheLargest) {
    const ShareCase& k = GetParam();
    QList<PurchaseDraftLine> lines;
    for (std::int64_t net : k.nets)
        lines << formLine("P", 1, net);
    const PurchaseFormState s = formWith(lines, k.percent);
    EXPECT_EQ(s.supplierDiscountIqd(), k.discount);
    EXPECT_EQ(s.supplierDiscountShares(), k.shares);
    // The lines start without a discount of their own, so what the posting lines carry must add up
    // to exactly the supplier discount. A lost remainder would make the posted lines disagree with
    // the total.
    std::int64_t posted = 0;
    for (const PurchaseDraftLine& l : s.postingLines())
        posted += l.discountIqd;
    EXPECT_EQ(posted, k.discount);
    EXPECT_EQ(s.totalIqd(), s.subtotalIqd() - k.discount);
}

// Shares are rounded down and the rest goes to the largest line. For 5 and 15 at 50 % the discount
// is 10: 2.5 and 7.5 become 2 and 7, and the 1 left over makes the second 8. Three tens at 33 %
// give 9.9, rounded to 10; each gets 3, and with equal lines the first takes the extra 1. A
// percentage over 100 counts as 100, so no line goes below zero.
INSTANTIATE_TEST_SUITE_P(
    Splits, SupplierDiscountShareTest,
    ::testing::Values(ShareCase{"ten_over_5_15", {5, 15}, 50, 10, {2, 8}},
                      ShareCase{"ten_over_three_tens", {10, 10, 10}, 33, 10, {4, 3, 3}},
                      ShareCase{"over_100_percent_is_100", {300, 700}, 150, 1000, {300, 700}},
                      ShareCase{"nothing", {10, 20}, 0, 0, {0, 0}},
                      ShareCase{"half_rounds_away", {1}, 50, 1, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PurchaseFormStateTest, OpeningStockTakesNoSupplierDiscountAndOwesNothing) {
    PurchaseFormState s = formWith({formLine("P", 10, 100)}, 20);
    // The 20 % stays set in the form but has no effect while this is opening stock; it counts
    // again once the flag is off.
    s.opening = true;
    EXPECT_EQ(s.supplierDiscountIqd(), 0);
    EXPECT_EQ(s.balanceIqd(), 0);
    s.opening = false;
    s.paidIqd = 300;
    // 10 × 100 less 20 % is 800, of which 300 is paid.
    EXPECT_EQ(s.balanceIqd(), 800 - 300);
    // A cash delivery counts as paid in full, whatever amount was typed: the 300 is still in the
    // field.
    s.settlement = PurchaseSettlement::cash;
    EXPECT_EQ(s.effectivePaidIqd(), 800);
}

TEST(PurchaseFormStateTest, ProblemsOfTheLinesInOrder) {
    PurchaseDraftLine noExpiry = formLine("A", 0, 0);
    // The flag decides, not the date: the line does hold an expiry, but nobody has entered it.
    noExpiry.expiryEntered = false;
    noExpiry.discountIqd = 5;
    PurchaseDraftLine expired = formLine("B", 2, 100, "X1", QDate(2026, 4, 1));
    // Loose pieces are enough to make a quantity, so this line adds nothing to the list.
    PurchaseDraftLine loose = formLine("C", 0, 100, "L1");
    loose.loosePieces = 3;
    PurchaseDraftLine twin = formLine("D", 1, 100, "Z9");
    // Same batch as the line above, since blanks around the lot and the day of the month do not
    // count. The pair gives one message, placed after those of the single lines.
    PurchaseDraftLine twinAgain = formLine("D", 1, 100, "Z9 ", QDate(2027, 3, 20));
    PurchaseFormState s = formWith({noExpiry, expired, loose, twin, twinAgain});
    s.paidIqd = 1000000;
    EXPECT_EQ(
        s.problems(kFormToday),
        (QStringList{
            QStringLiteral("A: تاريخ الانتهاء مطلوب"),
            QStringLiteral("A: الكمية يجب أن تكون أكبر من صفر"),
            QStringLiteral("A: أدخل سعر الشراء"), QStringLiteral("A: الخصم أكبر من قيمة المادة"),
            QStringLiteral("B: الدفعة منتهية — ارفض التسليم"),
            QStringLiteral("تشغيلة مكرّرة في أكثر من سطر: ") + joinIsolated({QStringLiteral("Z9")}),
            QStringLiteral("المدفوع أكبر من الإجمالي")}));
    s.settlement = PurchaseSettlement::cash;  // only a credit delivery is tested
    EXPECT_FALSE(s.problems(kFormToday).contains(QStringLiteral("المدفوع أكبر من الإجمالي")));
    // Opening stock has no purchase price to copy from a paper, so a missing cost is asked for in
    // other words that allow an estimate.
    s.opening = true;
    EXPECT_TRUE(s.problems(kFormToday)
                    .contains(QStringLiteral("A: أدخل كلفة الوحدة — تقديرية إن لم تكن معروفة")));
}

TEST(PurchaseFormStateTest, ABatchOfThisMonthIsGoodThroughItsLastDay) {
    // The expiry is held as the first of the month but means the whole month; comparing the plain
    // dates would reject the batch from 2 May.
    const PurchaseFormState s = formWith({formLine("P", 1, 100, "M", QDate(2026, 5, 1))});
    EXPECT_TRUE(s.problems(QDate(2026, 5, 31)).isEmpty());
    EXPECT_EQ(s.problems(QDate(2026, 6, 1)),
              QStringList{QStringLiteral("P: الدفعة منتهية — ارفض التسليم")});
}

TEST(PurchaseFormStateTest, LinesWithoutLotGetStableStandIns) {
    const PurchaseFormState s =
        formWith({formLine("P", 1, 100), formLine("Q", 1, 100), formLine("R", 1, 100, " K7 ")});
    const PurchaseDraft draft = s.toDraft();
    ASSERT_EQ(draft.lines.size(), 3);
    const QString prefix = QString::fromUtf16(purchase_form::kUnknownBatchPrefix);
    EXPECT_TRUE(draft.lines[0].batchNumber.startsWith(prefix));
    EXPECT_EQ(draft.lines[0].batchNumber,
              prefix + uuidV5(QString::fromLatin1(purchase_form::kUnknownBatchNamespace),
                              s.draftId + QStringLiteral(":0")));
    EXPECT_NE(draft.lines[0].batchNumber, draft.lines[1].batchNumber);
    EXPECT_EQ(draft.lines[2].batchNumber, QStringLiteral(" K7 "));  // kept as entered
    EXPECT_EQ(s.toDraft(), draft);
    EXPECT_EQ(draft.id, s.draftId);
    EXPECT_EQ(draft.supplierId, QStringLiteral("s1"));
    EXPECT_FALSE(draft.continuesSupplierDoc);
}

// A catalogue pack, a quoted cost as an amount for a number of pieces, and the cost wanted for one
// unit at the level the line is bought in.
struct QuoteCase {
    const char* name;
    std::int64_t stripsPerBox;
    std::int64_t piecesPerStrip;
    UnitCost cost;
    std::int64_t unitCost;
};

class DeliveryLineCostTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(DeliveryLineCostTest, ConvertsTheQuoteToTheBuyingLevel) {
    const QuoteCase& k = GetParam();
    CatalogueItem item;
    item.id = QStringLiteral("P1");
    item.name = QStringLiteral("Amoxil");
    item.dosageForm = DosageForm::tablet;
    item.unitsPerStrip = k.piecesPerStrip;
    // The catalogue counts a pack in pieces, not strips, hence the product: 3 strips of 10 are 30.
    item.unitsPerPack = k.stripsPerBox * k.piecesPerStrip;
    item.defaultPriceIqd = 700;
    item.qtyOnHand = 12;
    const PurchaseDraftLine line =
        purchase_form::deliveryLine(item, k.cost, std::nullopt, std::nullopt, kFormToday);
    EXPECT_EQ(line.unitCostIqd, k.unitCost);
    EXPECT_EQ(line.qty, 1);
    // A starting date one year on, at the first of the month. It is not marked as entered, so the
    // form will still ask for the real one.
    EXPECT_EQ(line.expiryDate, QDate(2027, 5, 1));
    EXPECT_FALSE(line.expiryEntered);
    EXPECT_FALSE(line.scanned);
    EXPECT_EQ(line.currentPriceIqd, 700);
    EXPECT_EQ(line.qtyOnHand, 12);
}

// 12,000 for 10 pieces is 1,200 each, or 36,000 for a box of 30. 1,000 for 3 pieces is 3,333.3 for
// a strip of 10, rounded to 3,333; rounding the piece cost to 333 first would give 3,330.
INSTANTIATE_TEST_SUITE_P(Quotes, DeliveryLineCostTest,
                         ::testing::Values(QuoteCase{"box_of_3x10", 3, 10, {12000, 10}, 36000},
                                           QuoteCase{"strip_of_10", 1, 10, {1000, 3}, 3333},
                                           QuoteCase{"one_piece", 1, 1, {450, 1}, 450}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeliveryLineTest, AGivenLotAndExpiryMakeAScannedLine) {
    CatalogueItem item;
    item.id = QStringLiteral("P1");
    const PurchaseDraftLine line = purchase_form::deliveryLine(
        item, std::nullopt, QStringLiteral(" ab1 "), QDate(2027, 1, 1), kFormToday);
    // A scanned lot reads like a typed one: trimmed, in capitals.
    EXPECT_EQ(line.batchNumber, QStringLiteral("AB1"));
    EXPECT_TRUE(line.expiryEntered);
    EXPECT_TRUE(line.scanned);
    // Without a quote the cost starts at 0 and has to be filled in on the form.
    EXPECT_EQ(line.unitCostIqd, 0);
    EXPECT_EQ(UnitCost({12000, 10}).toString(), QStringLiteral("UnitCost(12000 / 10)"));
}

}  // namespace
}  // namespace velora
