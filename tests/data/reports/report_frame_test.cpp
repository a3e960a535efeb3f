// The shared frame of every report document: the totals row, the cells and
// the heading's names.

#include "data/reports/report_frame_p.h"

#include "reports_fixture.h"

namespace velora::reports_test {
namespace {

// Checks totalsFor on rows built in memory, without a database. The same three rows are read under
// three sets of columns, because the column kinds alone decide which cells are summed and where
// the label goes.
TEST(ReportFrame, TotalsSumTheSummedColumnsUnderALabelColumn) {
    using namespace report_frame;
    // The sums to expect: the first column 1 + 2 + 3 = 6, the fourth 1,200 − 200 = 1,000 with the
    // dash left out, the fifth 5 + 7 = 12. The last row has no fifth cell, so summing must not
    // read past a row's end.
    const QList<QList<ReportCell>> rows = {
        {numberCell(1), textCell("أ"), textCell("2026-03-01"), numberCell(1200), numberCell(5)},
        {numberCell(2), textCell("ب"), textCell("2026-03-02"), dashCell(), numberCell(7)},
        {numberCell(3), textCell("ج"), textCell("2026-03-03"), numberCell(-200)},  // short row
    };
    struct Case {
        const char* what;
        QList<ReportColumn> columns;
        QStringList totals;
    };
    // A column made with numberColumn holds numbers but is not summed: in the first case the
    // prices 5 and 7 give an empty cell, and so do the ranks.
    const Case cases[] = {
        // A rank first: the label goes under the first plain text column.
        {"rank first",
         {numberColumn("#", 1), textColumn("المادة", 5), ltrColumn("التاريخ", 3),
          summedColumn("المبلغ", 3), numberColumn("سعر", 2)},
         {"", "الإجمالي", "", "1,000", ""}},
        // A text column first keeps the label there, also when it runs left to right.
        {"date first",
         {ltrColumn("التاريخ", 3), textColumn("المادة", 5), textColumn("x", 1),
          summedColumn("المبلغ", 3), summedColumn("ع", 2)},
         {"الإجمالي", "", "", "1,000", "12"}},
        // Numbers and dates only: column 0 carries the label.
        {"no text column",
         {summedColumn("ع", 1), ltrColumn("التاريخ", 3), ltrColumn("x", 1),
          summedColumn("المبلغ", 3), numberColumn("y", 1)},
         {"6", "", "", "1,000", ""}},
    };
    for (const Case& c : cases) {
        const auto totals = totalsFor(rows, c.columns);
        ASSERT_TRUE(totals) << c.what;
        EXPECT_EQ(texts(*totals), c.totals) << c.what;
    }
    // A dash adds nothing; a summed cell carries its sum as an amount.
    const auto totals = totalsFor(rows, cases[0].columns);
    EXPECT_EQ((*totals)[3].amount, 1000);
    // Without rows there is no totals row at all, not one filled with zeros.
    EXPECT_FALSE(totalsFor({}, cases[0].columns));
}

// A cell is compared as a whole: its text, its amount and its percent. A number fills the amount,
// a percentage fills the percent, and a missing percentage leaves both unset and shows a dash.
TEST(ReportFrame, CellsStampsAndPercentCells) {
    using namespace report_frame;
    EXPECT_EQ(numberCell(-1234567), (ReportCell{"-1,234,567", -1234567, std::nullopt}));
    EXPECT_EQ(percentCell(25.0), (ReportCell{"25.0%", std::nullopt, 25.0}));
    EXPECT_EQ(percentCell(std::nullopt), (ReportCell{"—", std::nullopt, std::nullopt}));
    EXPECT_EQ(numberFigure("ع", 12000).value, "12,000");
    EXPECT_EQ(stampOrDash(std::nullopt), "—");
    // Built as local time and handed over in UTC, so the expected text holds in whatever time zone
    // the test runs. The 59 seconds are cut off, not rounded up to 09:06.
    const QDateTime local(QDate(2026, 3, 10), QTime(9, 5, 59));
    EXPECT_EQ(stampOrDash(local.toUTC()), "2026-03-10 09:05");
}

TEST(ReportFrame, AsOfDocumentsAndOrientation) {
    using namespace report_frame;
    // A document as of a day is a window that begins and ends on that day. Its file name then
    // carries the date once.
    const ReportDoc doc =
        asOfDoc("stock-value", "القيمة المخزنية", ReportDetail::full, "2026-03-10");
    EXPECT_EQ(doc.range, ReportRange::today);
    EXPECT_EQ(doc.window, (ReportWindow{"2026-03-10", "2026-03-10"}));
    EXPECT_TRUE(doc.asOf);
    EXPECT_TRUE(doc.landscape);
    EXPECT_EQ(doc.fileName(), "stock-value-2026-03-10-detailed");
    // The two escapes are the Unicode left-to-right isolate and its end mark. They keep the date
    // in its own order inside the right-to-left label.
    EXPECT_EQ(doc.rangeLabel(), QStringLiteral("بتاريخ \u20662026-03-10\u2069"));
    struct Case {
        const char* slug;
        bool summary, full;
    };
    // Three patterns: upright in both details, on its side in both, and on its side in the full
    // detail only.
    const Case cases[] = {{"invoices", false, false}, {"vouchers", false, false},
                          {"sales", false, false},    {"stock-movement", true, true},
                          {"profits", false, true},   {"rep-bonus", false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(landscapeFor(c.slug, ReportDetail::summary), c.summary) << c.slug;
        EXPECT_EQ(landscapeFor(c.slug, ReportDetail::full), c.full) << c.slug;
    }
}

// Adds nothing to the base; it gives the database test a suite name of its own, since GoogleTest
// does not allow TEST and TEST_F under one name.
class ReportFrameDbTest : public ReportsDbTest {};

TEST_F(ReportFrameDbTest, NamesAreEmptyWithoutTheirRows) {
    // Both names are read on one connection and joined with a bar, so an empty name on either side
    // stays visible. The id is captured by value, as the read runs from the pool.
    auto read = [this](const QString& warehouse) {
        return await(pool().read([warehouse](db::Connection& c) {
            return report_frame::pharmacyName(c) + QStringLiteral("|") +
                   report_frame::warehouseName(c, warehouse);
        }));
    };
    EXPECT_EQ(read("w1"), "|");
    pharmacy();
    row("warehouses", {{"id", "w1"}, {"name", "المخزن الرئيسي"}});
    EXPECT_EQ(read("w1"), QStringLiteral("صيدلية النور|المخزن الرئيسي"));
    // An id without a row gives an empty warehouse name and leaves the pharmacy's name as it was.
    EXPECT_EQ(read("w9"), QStringLiteral("صيدلية النور|"));
}

}  // namespace
}  // namespace velora::reports_test
