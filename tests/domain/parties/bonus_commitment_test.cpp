// Bonus commitments: what is owed and settled, their ageing against a day
// (also across a daylight-saving change), the worklist figures, and the plan
// of a bonus goods receipt with its refusals and invariants.

#include "domain/reps/bonus_commitment.h"
#include "domain/common/iqd.h"
#include "domain/reps/bonus_receipt_plan.h"
#include "domain/sale/sale_failure.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

namespace velora {
namespace {

// A fixed day stands in for today, so the ages don't depend on when the tests run.
const QDate kBonusToday(2026, 5, 4);

// By default an open, undated promise with nothing settled. Each call gives the same commitment,
// rep and product ids, so a test that needs a second rep sets repId itself.
BonusCommitment goodsPromise(std::int64_t promised, std::int64_t settled = 0,
                             std::optional<QDate> expected = std::nullopt) {
    BonusCommitment c;
    c.id = QStringLiteral("c1");
    c.repId = QStringLiteral("r1");
    c.kind = BonusKind::goods;
    c.productId = QStringLiteral("P1");
    c.promisedQty = promised;
    c.settledQty = settled;
    c.promisedOn = QDate(2026, 4, 1);
    c.expectedBy = expected;
    return c;
}

struct AgeCase {
    // Becomes part of the test's name, so it may hold just letters, digits and underscores.
    const char* name;
    std::optional<int> expectedInDays;  // none: no expected date
    std::optional<BonusAge> age;
    std::int64_t lateDays;
};

class BonusAgeTest : public ::testing::TestWithParam<AgeCase> {};

// The table stores offsets in days, which become dates here. A case without an offset passes no
// expected date on to the commitment.
TEST_P(BonusAgeTest, AgesAgainstTheDay) {
    const AgeCase& k = GetParam();
    std::optional<QDate> expected;
    if (k.expectedInDays)
        expected = kBonusToday.addDays(*k.expectedInDays);
    const BonusCommitment c = goodsPromise(10, 0, expected);
    EXPECT_EQ(c.ageOn(kBonusToday), k.age);
    EXPECT_EQ(c.lateDaysOn(kBonusToday), k.lateDays);
}

// Due soon runs from the day itself to 13 days ahead, and day 14 is already on time. One day past
// the date is late by 1. Without an expected date a commitment is on time and never late.
INSTANTIATE_TEST_SUITE_P(Days, BonusAgeTest,
                         ::testing::Values(AgeCase{"today", 0, BonusAge::dueSoon, 0},
                                           AgeCase{"in_13_days", 13, BonusAge::dueSoon, 0},
                                           AgeCase{"in_14_days", 14, BonusAge::onTime, 0},
                                           AgeCase{"yesterday", -1, BonusAge::late, 1},
                                           AgeCase{"a_month_ago", -30, BonusAge::late, 30},
                                           AgeCase{"undated", std::nullopt, BonusAge::onTime, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Days are counted on the calendar: the night the clocks go forward is a
// whole day like any other.
TEST(BonusDays, ADaylightSavingChangeCostsNoDay) {
    const char* old = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv. After that, old serves
    // just to tell whether TZ was set.
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // Summer time began in Berlin on 29 March 2026.
    EXPECT_EQ(bonusWholeDaysBetween(QDate(2026, 3, 28), QDate(2026, 3, 30)), 2);
    // The autumn change goes the other way. Two calendar days last 47 hours in March and 49 in
    // October, so dividing elapsed hours by 24 would lose a day in spring.
    EXPECT_EQ(bonusWholeDaysBetween(QDate(2026, 10, 24), QDate(2026, 10, 26)), 2);
    EXPECT_EQ(bonusWholeDaysBetween(QDate(2026, 3, 30), QDate(2026, 3, 28)), -2);
    const BonusCommitment c = goodsPromise(5, 0, QDate(2026, 3, 28));
    EXPECT_EQ(c.lateDaysOn(QDate(2026, 3, 30)), 2);
    EXPECT_EQ(goodsPromise(5, 0, QDate(2026, 4, 12)).ageOn(QDate(2026, 3, 28)),
              BonusAge::onTime);  // 15 days ahead, not 14
    // An unset TZ is not the same as an empty one, so it is removed again rather than set to "".
    // The checks above are EXPECTs, which carry on after a failure, so the zone is restored for
    // the tests that follow in this process.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(BonusCommitmentRecord, SettledInFullByAWriteOffIsClosedWithoutAge) {
    // The date is five days past, so the commitment would be late if it were open. Once closed it
    // has no age at all, which differs from being on time.
    BonusCommitment c = goodsPromise(10, 4 + 6, kBonusToday.addDays(-5));
    c.closedByDecision = true;
    EXPECT_EQ(c.settled(), 10);
    EXPECT_EQ(c.remaining(), 0);
    EXPECT_FALSE(c.isOpen());
    EXPECT_EQ(c.ageOn(kBonusToday), std::nullopt);
    EXPECT_EQ(c.lateDaysOn(kBonusToday), 0);

    // Written off with pieces still owed: closed by decision, no lateness.
    BonusCommitment off = goodsPromise(10, 4, kBonusToday.addDays(-5));
    off.closedByDecision = true;
    EXPECT_FALSE(off.isOpen());
    EXPECT_EQ(off.lateDaysOn(kBonusToday), 0);
}

TEST(BonusCommitmentRecord, OvershootAndProgress) {
    const BonusCommitment over = goodsPromise(4, 6);
    // The remainder is not floored at zero: 4 promised and 6 settled leave -2, and progress runs
    // past 1 to 6 / 4 = 1.5.
    EXPECT_EQ(over.remaining(), -2);
    EXPECT_FALSE(over.isOpen());
    EXPECT_DOUBLE_EQ(over.progress(), 1.5);
    // A promise of 0 counts as fulfilled, which avoids dividing 0 by 0.
    EXPECT_DOUBLE_EQ(goodsPromise(0).progress(), 1.0);

    // The kind chooses which pair of fields counts. For cash these are the amounts: 10000 - 2500 =
    // 7500 remain, and progress is 2500 / 10000 = 0.25.
    BonusCommitment cash;
    cash.kind = BonusKind::cash;
    cash.promisedAmountIqd = 10000;
    cash.settledAmountIqd = 2500;
    cash.settledQty = 99;  // pieces never count for cash
    EXPECT_EQ(cash.remaining(), 7500);
    EXPECT_EQ(cash.promised(), 10000);
    EXPECT_DOUBLE_EQ(cash.progress(), 0.25);
    EXPECT_TRUE(cash.isOpen());
}

// Without a pack the label is the formatted number of pieces and the word for a piece. With one,
// the wording is left to the pack.
TEST(BonusCommitmentRecord, QuantityLabels) {
    BonusCommitment loose = goodsPromise(12);
    EXPECT_EQ(loose.quantityLabel(12), Iqd::format(12) + QStringLiteral(" قطعة"));
    loose.pack = PackConfig(DosageForm::tablet, 2, 10);
    EXPECT_EQ(loose.quantityLabel(25), loose.pack->formatStock(25));
}

// Unknown texts fall back to a default: goods for the kind and the drawer for a cash settlement.
TEST(BonusCommitmentRecord, WireReadings) {
    EXPECT_EQ(bonus_kind::fromWire(QStringLiteral("cash")), BonusKind::cash);
    EXPECT_EQ(bonus_kind::fromWire(QStringLiteral("other")), BonusKind::goods);
    EXPECT_EQ(cash_settlement::fromWire(QStringLiteral("nonsense")), CashSettlement::toDrawer);
    EXPECT_EQ(bonus_age::label(BonusAge::dueSoon), QStringLiteral("يستحق قريباً"));
    EXPECT_EQ(bonus_entry_type::wire(BonusEntryType::writeOff), QStringLiteral("write_off"));
}

TEST(BonusWorklist, CountsEveryCommitmentInOnePass) {
    EXPECT_EQ(BonusWorklistCounts::from({}, kBonusToday), BonusWorklistCounts{});

    // The first three share rep r1 and the cash one belongs to r2. Being undated, the cash
    // commitment is neither late nor due soon.
    BonusCommitment late = goodsPromise(10, 4, kBonusToday.addDays(-1));
    BonusCommitment soon = goodsPromise(3, 0, kBonusToday.addDays(2));
    BonusCommitment over = goodsPromise(2, 5);  // closed by overshoot, counted as −3
    BonusCommitment cash;
    cash.repId = QStringLiteral("r2");
    cash.kind = BonusKind::cash;
    cash.promisedAmountIqd = 5000;
    const BonusWorklistCounts counts =
        BonusWorklistCounts::from({late, soon, over, cash}, kBonusToday);
    // The expected figures are given by position, so reordering the fields of BonusWorklistCounts
    // changes what they check. Pieces still owed are 10 - 4 = 6, 3 - 0 = 3 and 2 - 5 = -3,
    // together 6, so the overshoot lowers the sum. Cash is kept apart, with its full 5000 still
    // owed.
    EXPECT_EQ(counts, (BonusWorklistCounts{4, 1, 1, 3, 1, 2, 6 + 3 - 3, 5000}));
}

// --- the bonus receipt plan

const QDateTime kReceiptAt(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);

// The defaults make a line that is accepted: lot AB12, expiring in March 2027, with 10 pieces
// owed. A case therefore needs to change just the value it is about. Pieces, cost and owed are all
// std::int64_t, so the compiler won't notice a mixed-up order.
BonusReceiptLine receiptLine(const char* commitment, std::int64_t pieces, std::int64_t cost,
                             const char* lot = "AB12", std::int64_t owed = 10) {
    return BonusReceiptLine{QString::fromLatin1(commitment),
                            QStringLiteral("P1"),
                            QStringLiteral("Amoxil"),
                            pieces,
                            QString::fromLatin1(lot),
                            QDate(2027, 3, 1),
                            cost,
                            owed};
}

// With no existing batches passed, each distinct lot in the lines has to become a new batch.
BonusReceiptPlan buildReceipt(const QList<BonusReceiptLine>& lines,
                              const QHash<BatchKey, ExistingBatch>& existing = {}) {
    return BonusReceiptPlan::build(QStringLiteral("2026-05-04"), QStringLiteral("BON-T1-000001"),
                                   QStringLiteral("rc1"), lines, kReceiptAt, QStringLiteral("r1"),
                                   existing);
}

// Gives the message of a SaleFailure, or no value when the call went through. An exception of
// another kind is not caught and fails the test.
std::optional<QString> receiptRefusal(const std::function<void()>& run) {
    try {
        run();
    } catch (const SaleFailure& failure) {
        return failure.message();
    }
    return std::nullopt;
}

// The fixed prefix of an imbalance message, so that the tables need to list just the detail behind
// it.
QString imbalanceText(const char* what) {
    return QStringLiteral("خلل في توازن القيود: ") + QString::fromUtf8(what);
}

// The lot number is trimmed and its case ignored, so " ab12 " joins AB12. The batch has one cost,
// set by the first line, and the 1700 of the second line is not used.
TEST(BonusReceiptPlanBuild, OneLotOnTwoLinesIsOneBatchAtTheFirstLinesCost) {
    const BonusReceiptPlan plan =
        buildReceipt({receiptLine("c1", 3, 1000), receiptLine("c2", 2, 1700, " ab12 ")});
    ASSERT_EQ(plan.newBatches.size(), 1);
    EXPECT_EQ(plan.newBatches[0].batchNumber, QStringLiteral("AB12"));
    EXPECT_EQ(plan.newBatches[0].expiry, QDate(2027, 3, 1));
    ASSERT_EQ(plan.items.size(), 2);
    for (const PlannedPurchaseItem& item : plan.items) {
        EXPECT_EQ(item.batchId, plan.newBatches[0].id);
        EXPECT_EQ(item.unitCostIqd, 1000);
        EXPECT_TRUE(item.free);
        EXPECT_EQ(item.unitPriceIqd, 0);
    }
    EXPECT_EQ(plan.items[1].lineNo, 2);
    // All 3 + 2 pieces are valued at 1000, which gives 5000. Nothing is paid for them, so the
    // variance is the same amount negated, and the document's total stays 0 = 5000 - 5000.
    EXPECT_EQ(plan.capitalisedIqd(), 5000);
    EXPECT_EQ(plan.costVarianceIqd, -5000);
    EXPECT_EQ(plan.receivedUnits(), 5);
    // One entry for each line, tied to it by the item's id, even though both lines share a batch.
    // Each commitment is thus settled by its own pieces.
    ASSERT_EQ(plan.entries.size(), 2);
    EXPECT_EQ(plan.entries[1].itemId, plan.items[1].id);
    EXPECT_EQ(plan.entries[1].commitmentId, QStringLiteral("c2"));
    EXPECT_EQ(plan.entries[1].pieces, 2);
}

TEST(BonusReceiptPlanBuild, AnExistingBatchKeepsItsOwnCost) {
    // Any day of March 2027 is the March 2027 lot.
    BonusReceiptLine line = receiptLine("c1", 4, 1200);
    line.expiry = QDate(2027, 3, 17);
    const BatchKey key =
        BatchKey::of(QStringLiteral("P1"), QStringLiteral("AB12"), QDate(2027, 3, 1));
    // The stored 1500 wins over the line's 1200. The variance follows the batch as well, so it is
    // -6000 and not -4800.
    const BonusReceiptPlan plan =
        buildReceipt({line}, {{key, ExistingBatch{QStringLiteral("b-old"), 1500, false}}});
    EXPECT_TRUE(plan.newBatches.isEmpty());
    EXPECT_EQ(plan.items[0].batchId, QStringLiteral("b-old"));
    EXPECT_EQ(plan.items[0].unitCostIqd, 1500);
    EXPECT_EQ(plan.costVarianceIqd, -4 * 1500);
}

struct ReceiptRefusalCase {
    const char* name;
    QList<BonusReceiptLine> lines;
    // True puts lot AB12 on file as a quarantined batch before the plan is built.
    bool quarantined;
    const char* text;  // behind the imbalance prefix; "" for the empty cart
};

class BonusReceiptRefusalTest : public ::testing::TestWithParam<ReceiptRefusalCase> {};

TEST_P(BonusReceiptRefusalTest, Refuses) {
    const ReceiptRefusalCase& k = GetParam();
    QHash<BatchKey, ExistingBatch> existing;
    if (k.quarantined)
        existing.insert(
            BatchKey::of(QStringLiteral("P1"), QStringLiteral("AB12"), QDate(2027, 3, 1)),
            ExistingBatch{QStringLiteral("bq"), 900, true});
    // The plan itself is thrown away, as building it is expected to throw.
    const auto refusal = receiptRefusal([&] { buildReceipt(k.lines, existing); });
    // Asserted because the refusal is dereferenced right below.
    ASSERT_TRUE(refusal);
    // An empty cart has its own failure message without the imbalance prefix, so it is compared
    // with that failure directly.
    if (*k.text == '\0')
        EXPECT_EQ(*refusal, SaleFailure::emptyCart().message());
    else
        EXPECT_EQ(*refusal, imbalanceText(k.text));
}

// Each case changes one thing about an otherwise acceptable receipt. The repeated commitment uses
// two different lots, which shows that the clash is found by commitment and not by batch. 6 pieces
// against 5 owed is refused as a whole rather than cut to 5, and a lot of nothing but spaces
// counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Lines, BonusReceiptRefusalTest,
    ::testing::Values(
        ReceiptRefusalCase{"no_lines", {}, false, ""},
        ReceiptRefusalCase{"one_commitment_twice",
                           {receiptLine("c1", 1, 10), receiptLine("c1", 1, 10, "X")},
                           false,
                           "Amoxil: the same obligation is on two lines"},
        ReceiptRefusalCase{
            "nothing_arrived", {receiptLine("c1", 0, 10)}, false, "Amoxil: nothing arrived"},
        ReceiptRefusalCase{"more_than_owed",
                           {receiptLine("c1", 6, 10, "AB12", 5)},
                           false,
                           "Amoxil: 6 arrived against 5 owed"},
        ReceiptRefusalCase{
            "negative_cost", {receiptLine("c1", 1, -1)}, false, "Amoxil: negative cost"},
        ReceiptRefusalCase{
            "blank_lot", {receiptLine("c1", 1, 10, "   ")}, false, "Amoxil: no lot number"},
        ReceiptRefusalCase{"quarantined_batch",
                           {receiptLine("c1", 1, 10)},
                           true,
                           "Amoxil: batch AB12 is quarantined"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BonusReceiptPlanBalance, EachInvariantRefusesATamperedPlan) {
    // Two lots at their own costs: 3 * 1000 + 2 * 500 = 4000 capitalised and a variance of -4000.
    // The messages in the table rest on these figures.
    const BonusReceiptPlan good =
        buildReceipt({receiptLine("c1", 3, 1000), receiptLine("c2", 2, 500, "Z9")});
    struct Tamper {
        std::function<void(BonusReceiptPlan&)> apply;
        const char* text;
    };
    // Each message belongs to one check, so the order of checks in assertBalanced matters where a
    // change breaks several rules. Clearing the items also leaves two entries without lines and a
    // variance with nothing against it, yet the empty plan has to be reported first.
    const std::vector<Tamper> tampers{
        {[](BonusReceiptPlan& p) { p.items.clear(); }, "empty_cart"},
        {[](BonusReceiptPlan& p) { p.items[0].unitPriceIqd = 5; }, "line 1 is not free"},
        {[](BonusReceiptPlan& p) { p.items[1].grossIqd = 7; }, "line 2 has a total"},
        {[](BonusReceiptPlan& p) { p.items[0].free = false; }, "line 1 is not a bonus line"},
        {[](BonusReceiptPlan& p) { p.costVarianceIqd = 0; },
         "total 0 != capitalised 4000 + variance 0"},
        {[](BonusReceiptPlan& p) { p.entries.pop_back(); }, "2 lines but 1 bonus entries"},
        {[](BonusReceiptPlan& p) { p.entries[0].itemId = QStringLiteral("elsewhere"); },
         "a bonus entry names no line of this document"},
        {[](BonusReceiptPlan& p) { p.entries[0].pieces = 2; },
         "entry settles 2 against 3 received"},
        {[](BonusReceiptPlan& p) { p.entries[1].repId = QStringLiteral("r9"); },
         "a bonus entry is against another rep"},
        {[](BonusReceiptPlan& p) {
             // The cost on the line now differs from the 1000 of its batch.
             p.items[0].unitCostIqd = 900;
             // Recomputed to -3700 to match the new cost. With the old -4000 the plan would also
             // break the rule on the total, and the case would no longer show the batch cost check
             // by itself.
             p.costVarianceIqd = -(3 * 900 + 2 * 500);
         },
         "batch AB12 is costed at 1000 but line 1 at 900"},
    };
    // Shows that the plan balances before it is changed, so each refusal in the loop comes from
    // the tampering.
    EXPECT_NO_THROW(good.assertBalanced());
    for (const Tamper& tamper : tampers) {
        // A fresh copy for each case, so that changes don't add up.
        BonusReceiptPlan plan = good;
        tamper.apply(plan);
        EXPECT_EQ(receiptRefusal([&] { plan.assertBalanced(); }), imbalanceText(tamper.text));
    }
}

// A sample's expiry is a month (its first day); it is good to that month's
// last day, as a purchased batch is. Today is 4 May 2026; 90 days from today
// is 2 August.
struct SampleCase {
    const char* name;
    QDate expiryMonth;
    // The sample's last day must lie at least about this far ahead; 0 asks just that it has not
    // expired.
    std::int64_t minimumDays;
    QDate today;
    // No value means the sample is accepted.
    std::optional<const char*> refusal;
};

class BonusSampleTest : public ::testing::TestWithParam<SampleCase> {};

// An expired sample and a short-dated one get different texts, so the comparison also checks which
// rule refused it.
TEST_P(BonusSampleTest, RefusesShortAndExpiredSamples) {
    const SampleCase& k = GetParam();
    const auto refusal = bonusSampleRefusal(k.expiryMonth, k.minimumDays, k.today);
    if (k.refusal)
        EXPECT_EQ(refusal, QString::fromUtf8(*k.refusal));
    else
        EXPECT_EQ(refusal, std::nullopt);
}

constexpr const char* kBonusShortText =
    "صلاحية قصيرة — تُرفض العيّنة عند الاستلام كما تُرفض أي بضاعة قريبة الانتهاء";

// The month's last day decides, not its first. With a minimum of 90, May is short because 31 May
// is 27 days on. With no minimum the same sample is accepted through 31 May and counts as expired
// on 1 June.
INSTANTIATE_TEST_SUITE_P(
    Expiries, BonusSampleTest,
    ::testing::Values(
        SampleCase{"last_month", QDate(2026, 4, 1), 90, kBonusToday, "انتهت صلاحيتها"},
        // Not yet expired on the 4th of its own month: only short.
        SampleCase{"this_month", QDate(2026, 5, 1), 90, kBonusToday, kBonusShortText},
        SampleCase{"this_month_no_minimum", QDate(2026, 5, 1), 0, kBonusToday, std::nullopt},
        SampleCase{"last_day_of_its_month", QDate(2026, 5, 1), 0, QDate(2026, 5, 31), std::nullopt},
        SampleCase{"day_after_its_month", QDate(2026, 5, 1), 0, QDate(2026, 6, 1),
                   "انتهت صلاحيتها"},
        // July ends 88 days on: short. August ends 119 days on, though its
        // first day is only 89 days on: accepted.
        SampleCase{"july", QDate(2026, 7, 1), 90, kBonusToday, kBonusShortText},
        SampleCase{"august", QDate(2026, 8, 1), 90, kBonusToday, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velora
