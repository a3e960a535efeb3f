// Sealing a business date: the drawer settlement, the stored closure row,
// refusals that write nothing, forced closes and the carried float.

#include "day_closure_fixture.h"

#include "data/documents/z_report_layout.h"

#include <limits>
#include <vector>

namespace velora::day_closure_test {
namespace {

class DayClosureSealTest : public DayClosureTest {
protected:
    // A day whose drawer holds 480,000 on T1's open shift s1.
    void tradedDay() {
        shift("s1", "t1", kDay);
        cash("s1", "opening_float", 50000);
        cash("s1", "sale_cash_in", 430000);
    }
    std::int64_t rows(const char* type, const QString& date = kDay) {
        return count("SELECT count(*) FROM cash_ledger WHERE entry_type = ? AND business_date = ?",
                     {QString::fromLatin1(type), date});
    }
    db::SqlValue memo(const char* type, const QString& date = kDay) {
        return value("SELECT memo FROM cash_ledger WHERE entry_type = ? AND business_date = ?",
                     {QString::fromLatin1(type), date});
    }
    // A live closure of an earlier date, as another terminal's seal arrives.
    void sealedBefore(const QString& date) {
        sql("INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
            "created_at) VALUES (?, 'ph', ?, '2026-03-09T20:00:00.000Z', 'u1', 'x')",
            {QStringLiteral("dc-") + date, date});
    }
    db::SqlValue amount(const char* type, const QString& date = kDay) {
        return value(
            "SELECT amount_iqd FROM cash_ledger WHERE entry_type = ? AND business_date = ?",
            {QString::fromLatin1(type), date});
    }
};

struct SettleCase {
    const char* name;
    std::int64_t counted;
    std::optional<std::int64_t> closingFloat;
    std::optional<QString> note;
    // none: no such row.
    std::optional<std::int64_t> overShort;
    const char* overShortMemo;
    std::optional<std::int64_t> drop;
    const char* dropMemo;
};

class DayClosureSettleTest : public DayClosureSealTest,
                             public ::testing::WithParamInterface<SettleCase> {};

TEST_P(DayClosureSettleTest, ACountBooksTheDifferenceAndHandsInTheTakingsLeavingTheFloat) {
    const SettleCase& c = GetParam();
    tradedDay();
    CloseDayRequest request;
    request.countedCashIqd = c.counted;
    request.closingFloatIqd = c.closingFloat;
    request.settleShiftId = QStringLiteral("s1");
    request.varianceNote = c.note;
    const ZReport report = close(request);

    EXPECT_EQ(rows("over_short"), c.overShort ? 1 : 0);
    if (c.overShort) {
        EXPECT_EQ(amount("over_short"), db::SqlValue(*c.overShort));
        EXPECT_EQ(memo("over_short"), text(c.overShortMemo));
    }
    EXPECT_EQ(rows("cash_drop"), c.drop ? 1 : 0);
    if (c.drop) {
        EXPECT_EQ(amount("cash_drop"), db::SqlValue(*c.drop));
        EXPECT_EQ(memo("cash_drop"), text(c.dropMemo));
    }
    // The date's ledger sums to exactly the float left for tomorrow.
    const std::int64_t left = c.closingFloat.value_or(0);
    EXPECT_EQ(balance(), left);
    EXPECT_EQ(closure("closing_float_iqd"), db::SqlValue(left));
    EXPECT_EQ(closure("counted_cash_iqd"), db::SqlValue(c.counted));
    EXPECT_EQ(closure("closing_cash_iqd"), db::SqlValue(c.counted));
    EXPECT_EQ(closure("expected_cash_iqd"), db::SqlValue(480000));
    EXPECT_EQ(closure("cash_variance_iqd"), db::SqlValue(c.counted - 480000));
    // The counted shift is ended with the figures taken before the plug.
    EXPECT_EQ(value("SELECT status || ':' || expected_cash_iqd || ':' || counted_cash_iqd || "
                    "':' || (closed_at = ?) FROM shifts WHERE id = 's1'",
                    {closure("closed_at")}),
              db::SqlValue(QStringLiteral("closed:480000:") + QString::number(c.counted) +
                           QStringLiteral(":1")));
    EXPECT_TRUE(report.drawerCounted);
    EXPECT_FALSE(report.closingFloatIqd.has_value());
    // The settled shift was still open when the figures were taken.
    EXPECT_EQ(report.shiftCount, 0);
    EXPECT_GT(count("SELECT count(*) FROM outbox"), 0);
    const auto sealed = frozen();
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(sealed->drawerCounted);
    EXPECT_EQ(sealed->closingFloatIqd, left);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, DayClosureSettleTest,
    ::testing::Values(SettleCase{"over", 500000, 50000, std::nullopt, 20000, "زيادة في الصندوق",
                                 -450000, "تسليم حصيلة اليوم — تبقّت فكة 50,000"},
                      SettleCase{"exact", 480000, 50000, std::nullopt, std::nullopt, nullptr,
                                 -430000, "تسليم حصيلة اليوم — تبقّت فكة 50,000"},
                      SettleCase{"all_left", 470000, 470000, QStringLiteral("   "), -10000,
                                 "نقص في الصندوق", std::nullopt, nullptr},
                      SettleCase{"empty_drawer", 0, std::nullopt, QStringLiteral("  صرف فكة "),
                                 -480000, "نقص في الصندوق — صرف فكة", std::nullopt, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DayClosureSealTest, EveryColumnOfTheClosureRowComesFromTheReport) {
    shift("s0", "t2", kDay, "closed", 90000);
    shift("s1", "t1", kDay);
    cash("s1", "opening_float", 50000);
    cash("s1", "sale_cash_in", 10000);
    cash("s1", "customer_payment_in", 4000);
    cash("s1", "expense_out", -1000);
    cash("s1", "purchase_cash_out", -2000);
    cash("s1", "supplier_payment_out", -3000);
    cash("s1", "rep_bonus_cash_in", 500);
    cash("s1", "sale_return_cash_out", -1500);
    cash("s1", "cash_pickup", 2000);
    cash("s1", "cash_drop", -500);
    invoice("sale", "S-2", 30000, 10000, 12000, 1500);
    invoice("sale", "S-1", 8000, 8000, 3000);
    invoice("sale_return", "R-1", 2000, 0, 700);
    invoice("purchase", "P-1", 40000, 2000, 0);
    movement("sale_out", -7);
    movement("sale_return_in", 2);
    approval("u1", "u1");
    approval("u1", "own");
    CloseDayRequest request;
    request.countedCashIqd = 60000;
    request.closingFloatIqd = 25000;
    request.settleShiftId = QStringLiteral("s1");
    close(request);

    const std::vector<std::pair<const char*, db::SqlValue>> expected = {
        {"pharmacy_id", text("ph")},
        {"business_date", db::SqlValue(kDay)},
        {"closed_at", text("2026-03-10T21:00:00.000Z")},
        {"created_at", text("2026-03-10T21:00:00.000Z")},
        {"closed_by", text("u1")},
        {"forced", 0},
        {"force_reason", nullptr},
        {"open_terminals", nullptr},
        {"total_sales_iqd", 38000},
        {"total_returns_iqd", 2000},
        {"refunds_iqd", 1500},
        {"total_purchases_iqd", 40000},
        {"invoice_count", 2},
        {"return_count", 1},
        {"shift_count", 1},
        {"discount_iqd", 1500},
        {"cogs_iqd", 14300},
        {"cash_sales_iqd", 10000},
        {"credit_sales_iqd", 20000},
        {"customer_payments_iqd", 4000},
        {"expenses_iqd", 1000},
        {"purchase_cash_iqd", 2000},
        {"supplier_payments_iqd", 3000},
        {"rep_bonus_cash_iqd", 500},
        {"opening_float_iqd", 50000},
        {"counted_cash_iqd", 60000},
        {"closing_cash_iqd", 60000},
        {"closing_float_iqd", 25000},
        {"expected_cash_iqd", 58500},
        {"cash_variance_iqd", 1500},
        {"cash_drops_iqd", 500},
        {"units_sold", 7},
        {"units_returned", 2},
        {"override_count", 2},
        {"self_approved_count", 1},
        {"first_doc_no", text("S-1")},
        {"last_doc_no", text("S-2")},
        {"reopened_at", nullptr},
    };
    for (const auto& [column, want] : expected) {
        SCOPED_TRACE(column);
        EXPECT_EQ(closure(column), want);
    }
}

TEST_F(DayClosureSealTest, ArgumentRefusalsComeFirstAndWriteNothing) {
    tradedDay();
    const QString settle = QStringLiteral("s1");
    // Two hundred letters outside the basic plane: 400 UTF-16 units, 200 letters.
    QString longest;
    for (int i = 0; i < 200; ++i)
        longest += QString::fromUcs4(U"\U0001D400", 1);
    struct Case {
        const char* code;
        CloseDayRequest request;
        bool isOwner;
    };
    const Case cases[] = {
        {"negative_count", {std::nullopt, -1, false, std::nullopt, settle, std::nullopt}, false},
        {"negative_float", {-5, 100, false, std::nullopt, settle, std::nullopt}, false},
        {"float_exceeds_count", {600000, 500000, false, std::nullopt, settle, std::nullopt}, false},
        {"no_drawer_to_settle",
         {std::nullopt, 500000, false, std::nullopt, std::nullopt, std::nullopt},
         false},
        {"not_owner", {std::nullopt, std::nullopt, true, QStringLiteral("سبب"), {}, {}}, false},
        {"no_reason", {std::nullopt, std::nullopt, true, QStringLiteral("  اب  "), {}, {}}, true},
        {"reason_too_long",
         {std::nullopt, std::nullopt, true, longest + QStringLiteral("x"), {}, {}},
         true},
    };
    const std::int64_t before = written();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(refusal([&] { close(c.request, kDay, QStringLiteral("own"), c.isOwner); }),
                  QString::fromLatin1(c.code));
    }
    EXPECT_EQ(written(), before);
    // A float without a count is no count: nothing is checked, the balance
    // carries over. Two hundred letters are allowed.
    shift("s9", "t3", kDay);
    CloseDayRequest forced{600000, std::nullopt, true, longest, std::nullopt, std::nullopt};
    close(forced, kDay, QStringLiteral("own"), true);
    EXPECT_EQ(closure("force_reason"), db::SqlValue(longest));
    EXPECT_EQ(closure("closing_float_iqd"), db::SqlValue(480000));
}

TEST_F(DayClosureSealTest, StateRefusalsRollEverythingBack) {
    // s1 is this terminal's drawer; s2 another terminal's, open since the day
    // before, which a forced seal left open; s3 was handed over already; s4
    // went on trading the next day.
    shift("s1", "t1", kDay);
    shift("s2", "t2", QStringLiteral("2026-03-09"));
    sealedBefore(QStringLiteral("2026-03-09"));
    shift("s3", "t3", kDay, "closed", 1000);
    cash("s1", "sale_cash_in", 5000);
    CloseDayRequest settleS1{std::nullopt, 5000, false, std::nullopt, QStringLiteral("s1"), {}};
    CloseDayRequest settleS3{std::nullopt, 5000, false, std::nullopt, QStringLiteral("s3"), {}};
    const std::int64_t before = written();

    try {
        close(settleS1);
        FAIL() << "an open drawer of an earlier date blocks the seal";
    } catch (const DayClosureFailure& failure) {
        EXPECT_EQ(failure.code(), "drawers_open");
        EXPECT_EQ(failure.message(), QStringLiteral("ما زالت 1 جلسة مفتوحة — يجب إغلاقها أولاً"));
        EXPECT_EQ(failure.details().integer(QStringLiteral("open_count")), 1);
    }
    EXPECT_EQ(refusal([&] { close(settleS3); }), "drawer_not_open");
    sql("UPDATE shifts SET status = 'closed' WHERE id = 's2'");
    cash("s1", "sale_cash_in", 700, kNextDay);
    EXPECT_EQ(refusal([&] { close(settleS1); }), "drawer_traded_since");
    sql("DELETE FROM cash_ledger WHERE business_date = ?", {kNextDay});
    sql("UPDATE shifts SET status = 'closed' WHERE id = 's1'");
    CloseDayRequest force{std::nullopt, std::nullopt, true, QStringLiteral("سبب"), {}, {}};
    EXPECT_EQ(refusal([&] { close(force, kDay, QStringLiteral("own"), true); }),
              "nothing_to_force");
    // A caller's owner flag is not enough: the actor must be the owner.
    sql("UPDATE shifts SET status = 'open' WHERE id = 's2'");
    EXPECT_EQ(refusal([&] { close(force, kDay, QStringLiteral("u1"), true); }), "not_owner");
    EXPECT_EQ(written(), before + 1) << "only the test's own hand-over of s1";

    sql("UPDATE shifts SET status = 'closed' WHERE id = 's2'");
    close();
    EXPECT_EQ(refusal([&] { close(); }), "already_closed");
    EXPECT_EQ(count("SELECT count(*) FROM day_closures WHERE business_date = ?", {kDay}), 1);
}

TEST_F(DayClosureSealTest, AForcedCloseEndsOnlyThisTerminalsDrawersAndListsTheOthers) {
    // This terminal's own stale drawer only, left open by another terminal's
    // forced seal of its day: ended, and the seal is not forced.
    shift("mine", "t1", QStringLiteral("2026-03-09"));
    cash("mine", "opening_float", 20000, QStringLiteral("2026-03-09"));
    sealedBefore(QStringLiteral("2026-03-09"));
    cash("mine", "sale_cash_in", 7000, kDay);
    CloseDayRequest force{std::nullopt, std::nullopt, true, QStringLiteral("  عطل  "), {}, {}};
    close(force, kDay, QStringLiteral("own"), true);
    EXPECT_EQ(closure("forced"), db::SqlValue(0));
    EXPECT_EQ(closure("force_reason"), db::SqlValue(nullptr));
    EXPECT_EQ(closure("open_terminals"), db::SqlValue(nullptr));
    EXPECT_EQ(value("SELECT status || ':' || expected_cash_iqd || ':' || (counted_cash_iqd IS "
                    "NULL) || ':' || closed_by FROM shifts WHERE id = 'mine'"),
              db::SqlValue(QStringLiteral("closed:27000:1:own")));
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 2) << "no row for an ended drawer";

    // Two other terminals' drawers: forced, with the reason as typed and the
    // drawers by terminal code.
    const QString day = kNextDay;
    shift("b", "t3", day, "open", std::nullopt, {}, QStringLiteral("2026-03-11T05:00:00.000Z"));
    shift("a", "t2", day, "open", std::nullopt, {}, QStringLiteral("2026-03-11T09:00:00.000Z"));
    const ZReport report = close(force, day, QStringLiteral("own"), true);
    EXPECT_EQ(closure("forced", day), db::SqlValue(1));
    EXPECT_EQ(closure("force_reason", day), db::SqlValue(QStringLiteral("  عطل  ")));
    const auto stored = OpenTerminal::fromJson(std::get<QString>(closure("open_terminals", day)),
                                               QDateTime::currentDateTimeUtc());
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].code, "T2");
    EXPECT_EQ(stored[1].code, "T3");
    EXPECT_EQ(report.openTerminals, stored);
    EXPECT_TRUE(report.forced);
    EXPECT_EQ(count("SELECT count(*) FROM shifts WHERE status = 'open'"), 2);
    const auto sections = ZReportLayout::of(report);
    EXPECT_EQ(sections.last().title, "إغلاق قسري");
    EXPECT_EQ(sections.last().lines[1].label, "T2 · SHF-a");
}

TEST_F(DayClosureSealTest, ASealWithoutACountTakesTheLastHandOversCountOrNone) {
    // One drawer a day: the last hand-over's count is the day's (a sum of the
    // counts would count the same cash twice). Its shift closed last; the
    // others were counted earlier or not at all.
    struct Case {
        const char* name;
        std::optional<std::int64_t> lastCount;
        bool counted;
        const char* difference;  // the Z's difference line, label and value
    };
    const Case cases[] = {
        {"the last hand-over counted 299,000", 299000, true, "نقص = 1,000"},
        {"the last hand-over was not counted", std::nullopt, false, "الفرق = —"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM shifts");
        sql("DELETE FROM cash_ledger");
        sql("DELETE FROM day_closures");
        shift("s1", "t1", kDay, "closed", 100000, QStringLiteral("2026-03-10T12:00:00.000Z"));
        shift("s2", "t2", kDay, "closed", 200000, QStringLiteral("2026-03-10T15:00:00.000Z"));
        shift("s3", "t3", kDay, "closed", c.lastCount, QStringLiteral("2026-03-10T18:00:00.000Z"));
        cash("s1", "opening_float", 50000);
        cash("s2", "sale_cash_in", 250000);
        const ZReport before = live();
        EXPECT_EQ(before.drawerCounted, c.counted);
        const ZReport report = close();
        EXPECT_EQ(report.drawerCounted, c.counted);
        EXPECT_EQ(report.countedCashIqd, c.lastCount.value_or(0));
        EXPECT_EQ(report.shiftCount, 3);
        const std::int64_t counted = c.lastCount.value_or(0);
        EXPECT_EQ(closure("counted_cash_iqd"), db::SqlValue(counted));
        EXPECT_EQ(closure("closing_cash_iqd"), db::SqlValue(counted));
        EXPECT_EQ(closure("cash_variance_iqd"), db::SqlValue(c.counted ? counted - 300000 : 0));
        // The whole drawer carries over; nothing is booked.
        EXPECT_EQ(closure("closing_float_iqd"), db::SqlValue(300000));
        EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 2);
        const auto sealed = frozen();
        ASSERT_TRUE(sealed);
        EXPECT_EQ(sealed->drawerCounted, c.counted);
        EXPECT_EQ(ZReportLayout::of(*sealed), ZReportLayout::of(before));
        const auto drawer = ZReportLayout::of(*sealed)[3].lines;
        EXPECT_EQ(drawer[drawer.size() - 2].value,
                  c.counted ? QStringLiteral("299,000") : ZReportLayout::kNotCounted);
        EXPECT_EQ(drawer.last().label + QStringLiteral(" = ") + drawer.last().value,
                  QString::fromUtf8(c.difference));
        const auto recent = await(m_repo->recentClosures());
        ASSERT_EQ(recent.size(), 1);
        EXPECT_EQ(recent[0].varianceIqd, c.counted ? -1000 : 0);
        EXPECT_EQ(recent[0].drawerCounted, c.counted);
    }
    // A drawer of the day still open: the earlier counts are not the day's.
    sql("DELETE FROM day_closures");
    shift("s4", "t1", kDay);
    EXPECT_FALSE(live().drawerCounted);
}

TEST_F(DayClosureSealTest, ANegativeDrawerLeavesNoNegativeFloat) {
    shift("s1", "t1", kDay, "closed");
    cash("s1", "opening_float", 20000, kDay, QStringLiteral("2026-03-10T06:00:00.000Z"));
    cash("s1", "purchase_cash_out", -50000, kDay, QStringLiteral("2026-03-10T15:00:00.000Z"));
    close();
    EXPECT_EQ(closure("closing_float_iqd"), db::SqlValue(0));
    EXPECT_EQ(value("SELECT amount_iqd || ':' || shift_id || ':' || memo FROM cash_ledger "
                    "WHERE entry_type = 'cash_pickup'"),
              db::SqlValue(QStringLiteral("30000:s1:رصيد سالب عند الختم")));
    EXPECT_EQ(balance(), 0);
}

struct OverflowCase {
    const char* name;
    std::vector<std::pair<const char*, std::int64_t>> entries;
};

class DayClosureOverflowTest : public DayClosureSealTest,
                               public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(DayClosureOverflowTest, FiguresOutOfRangeFailTheSealWithNothingWritten) {
    shift("s1", "t1", kDay, "closed");
    for (const auto& [type, amount] : GetParam().entries)
        cash("s1", type, amount);
    const std::int64_t before = written();
    try {
        close();
        ADD_FAILURE() << "sealed";
    } catch (const DayClosureFailure& failure) {
        EXPECT_EQ(failure, DayClosureFailure::closeFailed());
    }
    EXPECT_EQ(written(), before);
    try {
        live();
        ADD_FAILURE() << "built";
    } catch (const DayClosureFailure& failure) {
        EXPECT_EQ(failure.code(), "report_failed");
        EXPECT_EQ(failure.message(), QStringLiteral("تعذّر حساب التقرير"));
    }
}

constexpr std::int64_t kSealMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kSealMin = std::numeric_limits<std::int64_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Figures, DayClosureOverflowTest,
    ::testing::Values(
        // SQLite refuses the sum itself.
        OverflowCase{"sum",
                     {{"sale_cash_in", kSealMax / 2 + 1}, {"sale_cash_in", kSealMax / 2 + 1}}},
        // Every sum fits; the expenses, as a positive amount, do not.
        OverflowCase{"negation", {{"expense_out", kSealMin}}},
        // Every figure fits; cash in (sales and customer payments) does not.
        OverflowCase{
            "cash_in",
            {{"sale_cash_in", kSealMax}, {"cash_drop", -kSealMax}, {"customer_payment_in", 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The next trading date Y (kNextDay) booked X's (kDay) drawer as its opening
// float before X was sealed.
class DayClosureCarryTest : public DayClosureSealTest {
protected:
    void carried() {
        shift("x1", "t1", kDay);
        cash("x1", "opening_float", 50000);
        cash("x1", "sale_cash_in", 250000);
        shift("y1", "t2", kNextDay, "open", std::nullopt, {},
              QStringLiteral("2026-03-11T06:00:00.000Z"));
        shift("y2", "t3", kNextDay, "open", std::nullopt, {},
              QStringLiteral("2026-03-11T07:00:00.000Z"));
        cash("y1", "opening_float", 300000, kNextDay, QStringLiteral("2026-03-11T06:00:00.000Z"),
             QStringLiteral("t2"));
        // A late sale of X arrives by pull.
        cash("x1", "sale_cash_in", 20000);
    }
    db::SqlValue settlement() {
        return value(
            "SELECT entry_type || ':' || amount_iqd || ':' || shift_id || ':' || terminal_id || "
            "':' || memo FROM cash_ledger WHERE business_date = ? AND entry_type <> "
            "'opening_float'",
            {kNextDay});
    }
};

TEST_F(DayClosureCarryTest, ASealWithoutACountBooksTheLateCashOnTheNextDay) {
    carried();
    sql("UPDATE shifts SET status = 'closed' WHERE id = 'x1'");
    close();
    EXPECT_EQ(settlement(),
              db::SqlValue(QStringLiteral("cash_pickup:20000:y1:t2:تسوية فكة يوم 2026-03-10")));
    EXPECT_EQ(balance(kNextDay), 320000) << "Y now opens with all of X's drawer";
}

TEST_F(DayClosureCarryTest, ACountedSealTakesBackWhatTheNextDayBookedTooMuch) {
    carried();
    CloseDayRequest request{50000, 320000, false, std::nullopt, QStringLiteral("x1"), {}};
    close(request);
    EXPECT_EQ(settlement(),
              db::SqlValue(QStringLiteral("cash_drop:-250000:y1:t2:تسوية فكة يوم 2026-03-10")));
    EXPECT_EQ(balance(kNextDay), 50000);
}

TEST_F(DayClosureCarryTest, AResealSettlesOnlyWhatIsStillOwedAndASealedNextDayRefuses) {
    carried();
    sql("UPDATE shifts SET status = 'closed' WHERE id = 'x1'");
    close();
    // Reopened, a 5,000 expense of X turns up; sealed again.
    await(m_repo->reopenDay(kDay, context(kDay, QStringLiteral("own")), true,
                            QStringLiteral("مصروف متأخر لم يُسجَّل"), true));
    cash("x1", "expense_out", -5000);
    close();
    EXPECT_EQ(count("SELECT COALESCE(SUM(amount_iqd), 0) FROM cash_ledger WHERE business_date = ? "
                    "AND entry_type <> 'opening_float'",
                    {kNextDay}),
              15000);
    EXPECT_EQ(balance(kNextDay), 315000);

    // Y is sealed; the owner then reopens X: a difference can no longer go
    // to Y.
    sql("UPDATE shifts SET status = 'closed' WHERE id IN ('y1', 'y2')");
    close({}, kNextDay);
    await(m_repo->reopenDay(kDay, context(kDay, QStringLiteral("own")), true,
                            QStringLiteral("مراجعة أخرى لليوم"), true));
    cash("x1", "sale_cash_in", 1000);
    const std::int64_t before = written();
    try {
        close();
        ADD_FAILURE() << "sealed";
    } catch (const DayClosureFailure& failure) {
        EXPECT_EQ(failure.code(), "next_day_sealed");
        EXPECT_TRUE(failure.message().contains(kNextDay));
    }
    EXPECT_EQ(written(), before);
    // Without a difference there is nothing to book, and the seal goes ahead.
    sql("DELETE FROM cash_ledger WHERE amount_iqd = 1000");
    close();
    EXPECT_EQ(count("SELECT count(*) FROM day_closures WHERE reopened_at IS NULL"), 2);
}

// Y opened on X's unsealed drawer; then X's cash changed. Y cannot be sealed
// before X (else X could never be sealed again without reopening Y), on any
// terminal; once X is, its change reaches Y and Y seals.
struct EarlierDayCase {
    const char* name;
    // true: T2 hands X's drawer over 1,000 short of its 300,000; false: a
    // 20,000 cash sale of X arrives by pull.
    bool handOverShort;
    // What X's seal books on Y.
    const char* settlement;
};

class DayClosureOrderTest : public DayClosureCarryTest,
                            public ::testing::WithParamInterface<EarlierDayCase> {};

TEST_P(DayClosureOrderTest, AnEarlierUnsealedDayIsSealedFirstAndItsChangeReachesTheNextDay) {
    // X's drawer on T2; Y's on T1, opened on X's 300,000 and handed over.
    shift("x1", "t2", kDay);
    cash("x1", "opening_float", 50000, kDay, QStringLiteral("2026-03-10T06:00:00.000Z"),
         QStringLiteral("t2"));
    cash("x1", "sale_cash_in", 250000, kDay, QStringLiteral("2026-03-10T12:00:00.000Z"),
         QStringLiteral("t2"));
    shift("y1", "t1", kNextDay, "closed", std::nullopt, QStringLiteral("2026-03-11T18:00:00.000Z"),
          QStringLiteral("2026-03-11T06:00:00.000Z"));
    cash("y1", "opening_float", 300000, kNextDay, QStringLiteral("2026-03-11T06:00:00.000Z"));
    if (GetParam().handOverShort) {
        cash("x1", "over_short", -1000, kDay, QStringLiteral("2026-03-11T08:00:00.000Z"),
             QStringLiteral("t2"));
        sql("UPDATE shifts SET status = 'closed', counted_cash_iqd = 299000, "
            "closed_at = '2026-03-11T08:00:00.000Z' WHERE id = 'x1'");
    } else {
        sql("UPDATE shifts SET status = 'closed' WHERE id = 'x1'");
        cash("x1", "sale_cash_in", 20000, kDay, QStringLiteral("2026-03-10T17:00:00.000Z"),
             QStringLiteral("t2"));
    }

    const std::int64_t before = written();
    for (const char* terminal : {"T1", "T2"}) {
        SCOPED_TRACE(terminal);
        try {
            auto task =
                m_repo->closeDay(QStringLiteral("سارة"),
                                 SettlementContext{QStringLiteral("ph"), QStringLiteral("u1"),
                                                   QString::fromLatin1(terminal), kNextDay},
                                 false);
            await(std::move(task));
            ADD_FAILURE() << "the later day was sealed first";
        } catch (const DayClosureFailure& failure) {
            EXPECT_EQ(failure.code(), "earlier_day_unsealed");
            EXPECT_TRUE(failure.message().contains(kDay));
            EXPECT_EQ(failure.details().text(QStringLiteral("earlier_date")), kDay);
        }
    }
    EXPECT_EQ(written(), before) << "nothing written";

    close();
    EXPECT_EQ(settlement(), text(GetParam().settlement));
    close({}, kNextDay);
    EXPECT_EQ(count("SELECT count(*) FROM day_closures WHERE reopened_at IS NULL"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Reproductions, DayClosureOrderTest,
    ::testing::Values(EarlierDayCase{"hand_over_short", true,
                                     "cash_drop:-1000:y1:t1:تسوية فكة يوم 2026-03-10"},
                      EarlierDayCase{"late_sale_by_pull", false,
                                     "cash_pickup:20000:y1:t1:تسوية فكة يوم 2026-03-10"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DayClosureCarryTest, ADateTradedInBetweenIsTheNextDaysSource) {
    carried();
    sql("UPDATE shifts SET status = 'closed' WHERE id = 'x1'");
    // The drawer of a shift left open over midnight traded on the 11th before
    // the 12th opened: the 12th's float came from the 11th, not from X.
    sql("UPDATE shifts SET business_date = '2026-03-12' WHERE id IN ('y1', 'y2')");
    sql("UPDATE cash_ledger SET business_date = '2026-03-12' WHERE shift_id = 'y1'");
    cash("x1", "sale_cash_in", 3000, kNextDay);
    close();
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger WHERE memo LIKE 'تسوية%'"), 0);
}

// Who may seal: the person at the till needs closeDay; the automatic seal is
// a system write in the last closer's name, refused as the account that may
// not close when that person does not hold the right. Nothing is written.
TEST_F(DayClosureSealTest, ASealNeedsTheCloseDayRightOfWhoeverItIsIn) {
    person("u2", "cashier", "علي");
    CloseDayRequest forced;
    forced.force = true;
    forced.forceReason = QStringLiteral("سبب");
    CloseDayRequest automatic;
    automatic.automatic = true;
    const std::int64_t outbox = count("SELECT COUNT(*) FROM outbox");
    EXPECT_EQ(refusal([&] { close({}, kDay, QStringLiteral("u2")); }),
              QStringLiteral("close_not_permitted"));
    EXPECT_EQ(refusal([&] { close(forced, kDay, QStringLiteral("u2"), true); }),
              QStringLiteral("close_not_permitted"));
    EXPECT_EQ(refusal([&] { close(automatic, kDay, QStringLiteral("u2")); }),
              QStringLiteral("close_session_account"));
    EXPECT_EQ(refusal([&] { close(automatic, kDay, QStringLiteral("nobody")); }),
              QStringLiteral("close_session_account"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM day_closures"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), outbox);

    close(automatic);
    EXPECT_EQ(count("SELECT COUNT(*) FROM day_closures WHERE business_date = ?", {kDay}), 1);
}

}  // namespace
}  // namespace velora::day_closure_test
