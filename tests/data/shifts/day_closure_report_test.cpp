// The Z report figures: live from the day's rows and frozen from the seal.

#include "day_closure_fixture.h"

#include "core/database/statement.h"
#include "data/documents/z_report_layout.h"
#include "domain/common/iqd.h"

#include <string>
#include <vector>

namespace velora::day_closure_test {
namespace {

// The helpers below find a printed section by its title and a line by its label, so the tests
// check what the layout shows as well as the figures behind it.
class DayClosureReportTest : public DayClosureTest {
protected:
    // A day with every kind of entry on T1's shift s1 (handed over).
    void busyDay() {
        // Handed over without a count, so whatever the report says about counted cash can only
        // come from the seal.
        shift("s1", "t1", kDay, "closed");
        cash("s1", "opening_float", 50000);
        // A cash sale of 40,000 and a card sale of 25,000.
        invoice("sale", "S-1", 40000, 40000, 30000);
        cash("s1", "sale_cash_in", 40000);
        // Paid in full with no cash row beside it. All sales together were paid 75,000, of which
        // 50,000 is in the ledger as sale cash, so 25,000 is left for card and transfer.
        invoice("sale", "S-2", 25000, 25000, 15000);
        // A credit sale of 30,000 with 10,000 paid in cash.
        invoice("sale", "S-3", 30000, 10000, 20000, 2000);
        cash("s1", "sale_cash_in", 10000);
        // A return to the customer's account and one refunded in cash.
        invoice("sale_return", "R-1", 6000, 0, 4000);
        // Both returns have a paid amount of 0. Only the cash row that follows tells the refund in
        // cash from the one put on the account.
        invoice("sale_return", "R-2", 3000, 0, 2000);
        cash("s1", "sale_return_cash_out", -3000);
        cash("s1", "cash_drop", -20000);
        cash("s1", "cash_pickup", 5000);
        cash("s1", "rep_bonus_cash_in", 1500);
        cash("s1", "purchase_return_in", 2500);
        cash("s1", "expense_out", -1000);
        cash("s1", "purchase_cash_out", -8000);
        cash("s1", "supplier_payment_out", -4000);
        cash("s1", "customer_payment_in", 7000);
        // Kept out of the expected cash but part of the ledger's balance: the rows add up to
        // 80,000 without it and to 79,500 with it.
        cash("s1", "over_short", -500);
        invoice("purchase", "P-1", 20000, 8000, 0);
        // Neither a draft nor a void document counts.
        invoice("sale", "S-0", 99999, 99999, 1, 0, "draft");
        invoice("sale", "S-9", 99999, 99999, 1, 0, "void");
        movement("sale_out", -12);
        movement("sale_return_in", 3);
        movement("purchase_in", 40);
        approval("u1", "u1");
        approval("u1", "own");
        // Dated the next day, so it must not raise the override count of 2.
        approval("own", "own", kNextDay);
    }
    static const ZSection& sectionOf(const QList<ZSection>& sections, const char* title) {
        for (const auto& s : sections) {
            if (s.title == QString::fromUtf8(title))
                return s;
        }
        // The function returns a reference, so the fallback has to outlive the call, and a static
        // does. The failure is recorded without stopping the test, and the lookups that follow
        // then find no lines.
        static const ZSection none;
        ADD_FAILURE() << "no section " << title;
        return none;
    }
    static QString line(const ZSection& section, const char* label) {
        for (const auto& l : section.lines) {
            if (l.label == QString::fromUtf8(label))
                return l.value;
        }
        // A text no figure can print, so a missing label fails the comparison and shows why.
        return QStringLiteral("(none)");
    }
};

TEST_F(DayClosureReportTest, EveryFigureComesFromItsSource) {
    busyDay();
    const ZReport r = live();
    EXPECT_EQ(r.pharmacyName, "صيدلية النور");
    EXPECT_EQ(r.licenseNo, "L-9");
    EXPECT_EQ(r.closedAt, m_clock.now());
    EXPECT_EQ(r.terminalCode, "T1");
    EXPECT_EQ(r.shiftCount, 1);
    EXPECT_EQ(r.invoiceCount, 3);
    EXPECT_EQ(r.returnCount, 2);
    // 40,000 + 25,000 + 30,000. The 2,000 discount is reported beside this sum and not taken off
    // it, and the returns of 6,000 + 3,000 have their own figure too.
    EXPECT_EQ(r.grossSalesIqd, 95000);
    EXPECT_EQ(r.discountIqd, 2000);
    EXPECT_EQ(r.returnsIqd, 9000);
    // The cost of the sales less the cost of what came back: 30,000 + 15,000 + 20,000 - 4,000 -
    // 2,000.
    EXPECT_EQ(r.cogsIqd, 59000);
    // The drawer's sale cash; the card sale is the rest of what was paid.
    EXPECT_EQ(r.cashSalesIqd, 50000);
    // The unpaid part of the sales: 95,000 sold less 75,000 paid, all of it from S-3.
    EXPECT_EQ(r.creditSalesIqd, 20000);
    EXPECT_EQ(r.figures().cardAndTransfer, 25000);
    EXPECT_EQ(r.customerPaymentsIqd, 7000);
    EXPECT_EQ(r.expensesIqd, 1000);
    EXPECT_EQ(r.purchasesIqd, 20000);
    EXPECT_EQ(r.purchaseCashIqd, 8000);
    EXPECT_EQ(r.supplierPaymentsIqd, 4000);
    EXPECT_EQ(r.repBonusCashIqd, 1500);
    EXPECT_EQ(r.cashRefundsIqd, 3000) << "the return to the customer's account took no cash";
    EXPECT_EQ(r.cashMovedOutIqd, 20000);
    // The pickup of 5,000 and the supplier's 2,500 for returned goods are reported together.
    EXPECT_EQ(r.figures().cashMovedIn, 7500);
    EXPECT_EQ(r.openingFloatIqd, 50000);
    // Every entry but the over/short.
    EXPECT_EQ(r.expectedCashIqd, 80000);
    EXPECT_EQ(r.unitsSold, 12);
    EXPECT_EQ(r.unitsReturned, 3);
    EXPECT_EQ(r.unitsReceived, 40);
    EXPECT_EQ(r.overrideCount, 2);
    EXPECT_EQ(r.selfApprovedCount, 1);
    EXPECT_EQ(r.firstDocNo, "S-1");
    // The void S-9 would come after S-3 and the draft S-0 before S-1, so the range shows that
    // neither they nor the returns and the purchase take part.
    EXPECT_EQ(r.lastDocNo, "S-3");
    EXPECT_FALSE(r.drawerCounted);
    EXPECT_EQ(r.countedCashIqd, 0) << "no count, whatever the hand-overs counted";
    EXPECT_FALSE(r.closingFloatIqd.has_value());

    // A date with no rows gives zeros and an absent document number, not a failure.
    const ZReport empty = live(QStringLiteral("2026-02-01"));
    EXPECT_EQ(empty.grossSalesIqd, 0);
    EXPECT_EQ(empty.expectedCashIqd, 0);
    EXPECT_EQ(empty.firstDocNo, std::nullopt);
    EXPECT_TRUE(empty.openTerminals.isEmpty());
}

// Every figure of a report, for comparing two reports of one date.
std::vector<std::int64_t> figuresOf(const ZReport& r) {
    // The list is kept by hand: a figure added to the report is not compared until it is added
    // here. The drawer flag takes part as 0 or 1. Document numbers are not figures and are
    // compared separately.
    return {r.shiftCount,      r.invoiceCount,        r.returnCount,     r.grossSalesIqd,
            r.discountIqd,     r.returnsIqd,          r.cogsIqd,         r.cashSalesIqd,
            r.creditSalesIqd,  r.customerPaymentsIqd, r.expensesIqd,     r.purchasesIqd,
            r.purchaseCashIqd, r.supplierPaymentsIqd, r.repBonusCashIqd, r.cashRefundsIqd,
            r.cashMovedOutIqd, r.openingFloatIqd,     r.countedCashIqd,  r.drawerCounted,
            r.expectedCashIqd, r.unitsSold,           r.unitsReturned,   r.unitsReceived,
            r.overrideCount,   r.selfApprovedCount,   r.earlierClosures};
}

// The days around a date change none of its figures, and its documents, cash
// and stock are read through the business-date indexes alone.
TEST_F(DayClosureReportTest, TheDaysAroundADateLeaveItsFiguresAsTheyAre) {
    busyDay();
    const ZReport alone = live();
    // One day on each side, so a date limit that is off by one in either direction brings foreign
    // rows in.
    for (const QString& date : {QStringLiteral("2026-03-09"), kNextDay}) {
        const QString shiftId = QStringLiteral("s-") + date;
        // The helpers' default times still lie on kDay here and only the business date differs, so
        // a query that went by time of day instead would pick these rows up. The count of 12,345
        // must not appear as this day's counted cash either.
        shift(shiftId, "t2", date, "closed", 12345);
        cash(shiftId, "opening_float", 30000, date);
        cash(shiftId, "sale_cash_in", 11000, date);
        cash(shiftId, "sale_return_cash_out", -700, date);
        cash(shiftId, "expense_out", -900, date);
        cash(shiftId, "customer_payment_in", 4000, date);
        invoice("sale", QStringLiteral("A-") + date, 11000, 11000, 6000, 300, "posted", date,
                shiftId);
        invoice("sale_return", QStringLiteral("B-") + date, 700, 0, 400, 0, "posted", date,
                shiftId);
        invoice("sale", QStringLiteral("C-") + date, 5000, 5000, 1, 0, "void", date, shiftId);
        invoice("purchase", QStringLiteral("D-") + date, 9000, 0, 0, 0, "posted", date, shiftId);
        movement("sale_out", -5, date);
        movement("sale_return_in", 1, date);
        movement("purchase_in", 60, date);
        approval("u1", "u1", date);
    }
    const ZReport among = live();
    EXPECT_EQ(figuresOf(among), figuresOf(alone));
    EXPECT_EQ(among.firstDocNo, alone.firstDocNo);
    EXPECT_EQ(among.lastDocNo, alone.lastDocNo);
    EXPECT_EQ(among.grossSalesIqd, 95000);

    // Asks SQLite how it would run three of the report's statements, without running them for
    // their results, and joins the steps into one text for the checks below.
    const std::string plan = await(m_pool->read([](db::Connection& c) {
        std::string details;
        for (const char* sql :
             {DayClosureRepository::kReportDateSql[0], DayClosureRepository::kReportDateSql[1],
              DayClosureRepository::kReportDateSql[4]}) {
            db::Statement s = c.prepare(std::string("EXPLAIN QUERY PLAN ") + sql);
            s.bindAll({kDay});
            while (s.step())
                details += s.columnText("detail").toStdString() + "\n";
        }
        return details;
    }));
    // A covering index holds every column the query needs, so the table itself is not visited.
    // Adding a column to one of these queries that its index lacks would lose this wording and
    // fail here.
    EXPECT_NE(plan.find("COVERING INDEX lidx_cash_ledger_business_date_entry_type_amount_iqd"),
              std::string::npos)
        << plan;
    EXPECT_NE(
        plan.find("COVERING INDEX lidx_stock_movements_business_date_movement_type_qty_delta"),
        std::string::npos)
        << plan;
    EXPECT_NE(plan.find("COVERING INDEX lidx_invoices_business_date_status_doc_type"),
              std::string::npos)
        << plan;
    // A SCAN step walks through a whole table or index, so the cost of a report would grow with
    // the history. A SEARCH goes straight to the rows of the date.
    EXPECT_EQ(plan.find("SCAN"), std::string::npos) << plan;
}

TEST_F(DayClosureReportTest, TheCashLinesAddUpLiveAndFrozen) {
    busyDay();
    const ZReport open = live();
    // The live report was taken before this, so both versions are built from the same rows.
    close();
    const auto sealed = frozen();
    ASSERT_TRUE(sealed);
    // The same expected texts are checked against both reports, so a figure lost or changed by
    // sealing shows up as a failure of the frozen pass alone.
    for (const ZReport& r : {open, *sealed}) {
        // Only a sealed report has a closing float, which makes it enough to name the pass in a
        // failure message.
        SCOPED_TRACE(r.closingFloatIqd ? "frozen" : "live");
        const auto sections = ZReportLayout::of(r);
        const ZSection& takings = sectionOf(sections, "التحصيل");
        EXPECT_EQ(line(takings, "بيع نقدي"), "50,000");
        EXPECT_EQ(line(takings, "بطاقة وتحويل"), "25,000");
        EXPECT_EQ(line(takings, "بيع آجل"), "20,000");
        const ZSection& drawer = sectionOf(sections, "الصندوق");
        // Each kind on its line: 50,000 + 57,000 − 16,000 (the cash refund,
        // the expense, cash for a purchase and to a supplier) + 1,500 (the
        // representative) + 7,500 (a pickup and a supplier's cash for goods
        // returned) − 20,000 (a drop) = 80,000.
        EXPECT_EQ(line(drawer, "الرصيد الافتتاحي"), "50,000");
        // Sale cash of 50,000 and the customer's payment of 7,000.
        EXPECT_EQ(line(drawer, "نقد داخل"), "57,000");
        // 3,000 + 1,000 + 8,000 + 4,000, printed with a minus sign although the report's own
        // fields hold these amounts as positive numbers.
        EXPECT_EQ(line(drawer, "نقد خارج"), "-16,000");
        EXPECT_EQ(line(drawer, "بونص مندوب نقداً"), "1,500");
        EXPECT_EQ(line(drawer, "إيداع في الدرج"), "7,500");
        EXPECT_EQ(line(drawer, "سحب من الدرج"), "-20,000");
        EXPECT_EQ(line(drawer, "المتوقع"), "80,000");
        EXPECT_EQ(line(drawer, "المعدود"), ZReportLayout::kNotCounted);
    }
    EXPECT_EQ(sealed->unitsReceived, 0) << "the stored row has no such column";
    // No drawer was counted, so the float is the ledger's balance: the expected 80,000 less the
    // 500 short.
    EXPECT_EQ(sealed->closingFloatIqd, 79500);
    EXPECT_EQ(sealed->cashSalesIqd, open.cashSalesIqd);
    EXPECT_EQ(sealed->expectedCashIqd, open.expectedCashIqd);
    EXPECT_EQ(sealed->terminalCode, "—") << "no drawer was ended by a seal without a count";
}

TEST_F(DayClosureReportTest, TheFrozenTerminalIsTheCountedDrawersWhoeverReadsIt) {
    // Sealed on T2 with T2's drawer counted; the repository takes no viewer's code.
    shift("s1", "t2", kDay);
    cash("s1", "sale_cash_in", 5000, kDay, QStringLiteral("2026-03-10T12:00:00.000Z"),
         QStringLiteral("t2"));
    // Called directly because the close() helper always gives T1 as the terminal. The count of
    // 5,000 equals the one sale in the drawer.
    auto task = m_repo->closeDay(
        QStringLiteral("سارة"), context(kDay, QStringLiteral("u1"), QStringLiteral("T2")), false,
        CloseDayRequest{0, 5000, false, std::nullopt, QStringLiteral("s1"), std::nullopt});
    await(std::move(task));
    EXPECT_EQ(frozen()->terminalCode, "T2");
    // A shift of another terminal handed over at another time changes nothing.
    shift("s2", "t3", kDay, "closed", 100, QStringLiteral("2026-03-10T19:00:00.000Z"));
    EXPECT_EQ(frozen()->terminalCode, "T2");
}

TEST_F(DayClosureReportTest, TheFrozenReportReadsNamesAnewAndOnlyTheLiveRow) {
    EXPECT_EQ(frozen(), std::nullopt);
    shift("s1", "t1", kDay, "closed");
    invoice("sale", "S-1", 1000, 1000, 500);
    close();
    // Changed after the seal: the names must follow, because they are read from their tables each
    // time, while the figures stay with the closure.
    sql("UPDATE pharmacies SET name = 'صيدلية الشفاء'");
    sql("UPDATE profiles SET full_name = 'سارة علي' WHERE id = 'u1'");
    auto sealed = frozen();
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->pharmacyName, "صيدلية الشفاء");
    EXPECT_EQ(sealed->closedByName, "سارة علي");
    EXPECT_EQ(sealed->grossSalesIqd, 1000);
    EXPECT_EQ(sealed->closedAt, m_clock.now());
    sql("DELETE FROM profiles WHERE id = 'u1'");
    // A closer whose profile is gone gives a dash, and the rest of the report can still be read.
    EXPECT_EQ(frozen()->closedByName, "—");

    // Reopened: none until sealed again, then the new row's figures.
    await(m_repo->reopenDay(kDay, context(kDay, QStringLiteral("own")), true,
                            QStringLiteral("فاتورة متأخرة من جهاز آخر"), true));
    // The reopened closure is still stored but no longer live, so there is nothing frozen to show.
    EXPECT_EQ(frozen(), std::nullopt);
    invoice("sale", "S-2", 4000, 4000, 500);
    // u1 is gone and may close nothing: the owner seals it again.
    close({}, kDay, QStringLiteral("own"), true);
    // The new seal is computed from the rows again: 1,000 from S-1 and 4,000 from the late S-2.
    EXPECT_EQ(frozen()->grossSalesIqd, 5000);
}

TEST_F(DayClosureReportTest, ASecondSealAfterAReopenIsMarkedWithItsEarlierClosures) {
    shift("s1", "t1", kDay, "closed");
    close();
    EXPECT_EQ(frozen()->earlierClosures, 0);
    const auto first = ZReportLayout::of(*frozen());
    // A first seal must not carry the section that marks a repeated one.
    EXPECT_NE(first.front().title, QStringLiteral("إعادة ختم"));

    for (int round = 1; round <= 2; ++round) {
        // Time moves on before each round, so the closures do not share one closing moment.
        m_clock.advance(60000);
        await(m_repo->reopenDay(kDay, context(kDay, QStringLiteral("own")), true,
                                QStringLiteral("فاتورة متأخرة من جهاز آخر"), true));
        close();
        const auto again = frozen();
        ASSERT_TRUE(again);
        // Each round reopens one closure and adds a new one, so the number of earlier seals equals
        // the round: 1, then 2.
        EXPECT_EQ(again->earlierClosures, round);
        const auto sections = ZReportLayout::of(*again);
        ASSERT_EQ(sections.front().title, QStringLiteral("إعادة ختم"));
        EXPECT_EQ(sections.front().lines.front().value, QString::number(round));
    }
    // A duplicate closure from another terminal is no earlier seal of this date.
    sql("INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
        "created_at, reopened_at, reopen_reason) VALUES ('dup', 'ph', ?, "
        "'2026-03-10T20:00:00.000Z', 'u1', 'x', '2026-03-10T20:30:00.000Z', ?)",
        {kDay, QStringLiteral("مكرر: أُغلق هذا اليوم من جهاز آخر أولاً")});
    EXPECT_EQ(frozen()->earlierClosures, 2);
}

TEST_F(DayClosureReportTest, ADrawerCountedAtTheSealReadsCountedWhateverItsDate) {
    // A drawer opened the day before, which another terminal's forced seal of
    // that day left open, counted when this date is sealed.
    const QString opened = QStringLiteral("2026-03-09");
    // The shift keeps the business date on which it was opened, so a search for counted drawers by
    // kDay would miss it.
    shift("s1", "t1", opened);
    cash("s1", "opening_float", 10000, opened);
    // Written by hand so that the day before is sealed while s1 stays open, a state that a plain
    // close() call is not used to produce here.
    sql("INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, forced, "
        "created_at) VALUES ('dc-9', 'ph', '2026-03-09', '2026-03-09T20:00:00.000Z', 'own', 1, "
        "'x')");
    cash("s1", "sale_cash_in", 5000);
    // The 15,000 counted is all that is in the drawer: the 10,000 float from the day before and
    // the 5,000 sale of this day.
    close(CloseDayRequest{0, 15000, false, std::nullopt, QStringLiteral("s1"), std::nullopt});
    EXPECT_TRUE(frozen()->drawerCounted);
    const auto recent = await(m_repo->recentClosures());
    ASSERT_EQ(recent.size(), 2);
    // The newest date comes first, ahead of the closure inserted for the day before.
    EXPECT_EQ(recent[0].businessDate, kDay);
    EXPECT_TRUE(recent[0].drawerCounted);
    // The count of 15,000 less the 5,000 entered on this date. The difference equals the float,
    // which is booked on the day before.
    EXPECT_EQ(recent[0].varianceIqd, 10000);
}

}  // namespace
}  // namespace velora::day_closure_test
