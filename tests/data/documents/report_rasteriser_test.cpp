/*
 * Checks how a report is laid out in dots, split into pages and carried into a PDF. report()
 * builds documents with a chosen number of rows; the rasteriser turns them into widths, lists of
 * row indexes or rendered rasters, and two ink helpers then look for set dots inside boxes given
 * in page coordinates. A portrait page is 1654 by 2339 dots with 94 left free at either side, so
 * content lies between x 94 and 1560. The last test hands the finished PDF to outside programs and
 * skips that part where they are missing.
 */
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data/documents/pdf_writer.h"
#include "data/documents/report_rasteriser.h"
#include "document_fixtures.h"
#include "readers.h"
#include "support/test_dirs.h"

namespace velora {
namespace {

// Rows 3, 10, 17 and so on get a much longer party name, so the layout meets rows of unequal text.
// Amounts leave the text empty and give a number, 1000 + 250 * i. The totals row is kept apart
// from `rows`, and report(0) has columns with nothing under them.
ReportDoc report(int rows, bool totals = false) {
    ReportDoc doc;
    doc.title = QStringLiteral("سجل الفواتير");
    doc.slug = QStringLiteral("invoices");
    doc.pharmacyName = QStringLiteral("صيدلية النور");
    doc.range = ReportRange::month;
    doc.window = {"2025-03-01", "2025-03-31"};
    doc.generatedAt = QDateTime(QDate(2025, 3, 31), QTime(22, 0));
    doc.columns = {{QStringLiteral("رقم"), 4, false, true, false},
                   {QStringLiteral("الطرف"), 6, false, false, false},
                   {QStringLiteral("المبلغ"), 3, true, false, true}};
    for (int i = 0; i < rows; ++i) {
        doc.rows.append({{QStringLiteral("INV-T1-%1").arg(i, 6, 10, QLatin1Char('0')), {}, {}},
                         {i % 7 == 3 ? QStringLiteral("مستشفى الكندي التعليمي — قسم الصيدلية "
                                                      "الداخلية للطوارئ والعناية المركزة "
                                                      "والعمليات الكبرى وصالات الولادة")
                                     : QStringLiteral("زبون نقدي"),
                          {},
                          {}},
                         {"", 1000 + i * 250, {}}});
    }
    if (totals) {
        doc.totals = QList<ReportCell>{{QStringLiteral("المجموع"), {}, {}}, {}, {"", 99, {}}};
    }
    return doc;
}

// The range is half-open: `to` itself is not looked at, so 94 to 1560 covers exactly the 1466
// content dots.
bool rowHasInk(const Raster& r, int y, int from, int to) {
    for (int x = from; x < to; ++x) {
        if (r.dot(x, y))
            return true;
    }
    return false;
}

// The bottom edge is left out too, so the boxes 2207 to 2218 and 2218 to 2250 share no line.
bool boxHasInk(const Raster& r, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        if (rowHasInk(r, y, x0, x1))
            return true;
    }
    return false;
}

TEST(ReportRasteriserTest, GeometryOfPagesColumnsAndTitleBlock) {
    const ReportRasteriser portrait;
    EXPECT_EQ(portrait.page().contentWidth(), 1466);
    EXPECT_EQ(ReportRasteriser(PageProfile::a4Landscape()).page().contentWidth(), 2151);
    const auto widths = portrait.columnWidths({{"a", 1}, {"b", 1}, {"c", 1}});
    for (const qreal w : widths) {
        EXPECT_NEAR(w, 488.67, 0.01);
    }
    // The weights are 4, 6 and 3, 13 in all, so the middle column takes 6/13 of 1466, about 676.6
    // dots.
    const auto weighted = portrait.columnWidths(report(0).columns);
    EXPECT_NEAR(weighted[1], 6 * 1466.0 / 13, 1e-9);

    // The same document grows step by step: the note adds 29 dots to 137, and the summary 92 more.
    ReportDoc doc = report(0);
    EXPECT_EQ(ReportRasteriser::titleBlockHeight(doc), 137);
    doc.note = QStringLiteral("حسب تاريخ الترحيل");
    EXPECT_EQ(ReportRasteriser::titleBlockHeight(doc), 166);
    doc.summary = {{100, QStringLiteral("المبيعات"), QStringLiteral("100")}};
    EXPECT_EQ(ReportRasteriser::titleBlockHeight(doc), 258);
}

TEST(ReportRasteriserTest, AnEmptyReportIsOnePageWithItsMessageAndFooter) {
    const QList<Raster> pages = ReportRasteriser().renderNow(report(0));
    ASSERT_EQ(pages.size(), 1);
    const Raster& p = pages[0];
    EXPECT_EQ(p.width(), 1654);
    EXPECT_EQ(p.height(), 2339);
    // The footer rule across the content width at 2206, nothing below the
    // body above it but the message, and the footer text from 2218.
    for (int x = 94; x < 1560; x += 50) {
        EXPECT_TRUE(p.dot(x, 2206)) << x;
    }
    // With this line and the ones from 2207 blank, the rule is exactly one dot thick.
    EXPECT_FALSE(rowHasInk(p, 2205, 94, 1560));
    EXPECT_FALSE(boxHasInk(p, 94, 2207, 1560, 2218));
    EXPECT_TRUE(boxHasInk(p, 94, 2218, 1560, 2250));
    // The page number at the left, the pharmacy and time at the right.
    EXPECT_TRUE(boxHasInk(p, 94, 2218, 400, 2250));
    EXPECT_TRUE(boxHasInk(p, 1200, 2218, 1560, 2250));
    // The message, centred a little under the header row.
    EXPECT_TRUE(boxHasInk(p, 600, 94 + 137 + 40, 1054, 94 + 137 + 140));
    // From 60 dots under the title block down to 2190 the left side stays empty; a stray row or
    // rule would leave ink here.
    EXPECT_FALSE(boxHasInk(p, 94, 94 + 137 + 60, 400, 2190));
    testing::saveShot(testing::imageOf(p).scaledToWidth(827), QStringLiteral("report-empty.png"));
}

TEST(ReportRasteriserTest, RowsThatDoNotFitMoveToTheNextPage) {
    const ReportRasteriser r;
    const auto pages = r.paginate(report(120, true));
    ASSERT_GE(pages.size(), 2);
    // Runs on across the pages, so a row that is lost, repeated or out of order breaks the count.
    int expected = 0;
    for (const auto& page : pages) {
        ASSERT_FALSE(page.isEmpty());
        for (const int i : page)
            EXPECT_EQ(i, expected++);
    }
    EXPECT_EQ(expected, 121);  // every row once, the totals row last

    // Some row count leaves the totals row alone on a page of its own.
    bool alone = false;
    // The totals row has index n, one past the last data row, so a last page equal to {n} holds
    // nothing else.
    for (int n = 30; n < 120 && !alone; ++n) {
        const auto p = r.paginate(report(n, true));
        alone = p.last() == QList<int>{n};
    }
    EXPECT_TRUE(alone);

    // A landscape report has fewer rows to a page, on wider pages.
    const ReportRasteriser wide(PageProfile::a4Landscape());
    EXPECT_GT(wide.paginate(report(120)).size(), pages.size() - 1);
    const auto shot = wide.renderNow(report(3));
    ASSERT_EQ(shot.size(), 1);
    EXPECT_EQ(shot[0].width(), 2339);
    EXPECT_EQ(shot[0].height(), 1654);
}

TEST(ReportRasteriserTest, TwoPagesAsAPdfThatRealReadersRender) {
    ReportDoc doc = report(60, true);
    doc.summary = {{61000, QStringLiteral("المبيعات"), QStringLiteral("61,000")},
                   {60, QStringLiteral("الفواتير"), QStringLiteral("60")},
                   {{}, QStringLiteral("متوسط الفاتورة"), QStringLiteral("1,016")}};
    doc.note = QStringLiteral("حسب تاريخ الترحيل");
    const QList<Raster> pages = ReportRasteriser().renderNow(doc);
    ASSERT_EQ(pages.size(), 2);
    // The running head on page 2 and none of the title block.
    EXPECT_TRUE(boxHasInk(pages[1], 94, 94, 1560, 140));
    testing::saveShot(testing::imageOf(pages[0]).scaledToWidth(827),
                      QStringLiteral("report-page-1.png"));
    testing::saveShot(testing::imageOf(pages[0]).copy(700, 80, 880, 330),
                      QStringLiteral("report-title-block.png"));
    testing::saveShot(testing::imageOf(pages[1]).scaledToWidth(827),
                      QStringLiteral("report-page-2.png"));

    // Skipping ends the test here, after the checks on the rasters have run and the shots are
    // saved.
    if (!testing::have("qpdf") || !testing::have("pdftoppm")) {
        GTEST_SKIP() << "qpdf and pdftoppm are installed by scripts/setup";
    }
    QTemporaryDir dir;
    const QString path = testing::writeFile(
        dir, QStringLiteral("report.pdf"),
        PdfWriter::fromRasters(pages, doc.generatedAt, doc.title + " — " + doc.rangeLabel()));
    testing::expectCleanPdf(path);
    const QString out =
        velora::testing::testBuildDir() + QStringLiteral("/screens/documents/report-pdftoppm");
    const auto [status, output] = testing::run("pdftoppm -r 60 -png '" + path.toStdString() +
                                               "' '" + out.toStdString() + "'");
    ASSERT_EQ(status, 0) << output;
    // pdftoppm adds the page number to the name it is given, so "-2" is the second page.
    const QImage second(out + QStringLiteral("-2.png"));
    ASSERT_FALSE(second.isNull());
    // The page is 1654 dots at 200 to the inch; at 60 to the inch that is 496.2 pixels, and the
    // reader may round either way.
    EXPECT_NEAR(second.width(), 1654 * 60 / 200.0, 1.0);
}

}  // namespace
}  // namespace velora
