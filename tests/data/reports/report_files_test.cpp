// Every report document goes out through the one exporter, as a PDF and as a
// workbook. The PDFs are also kept as pictures under screens/reports for a
// look: Arabic whole, columns from the right, the totals row.

#include "data/documents/document_exporter.h"

#include "../documents/readers.h"
#include "reports_fixture.h"

#include "data/documents/xlsx_writer.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>

namespace velora::reports_test {
namespace {

// Seeds a small ledger before each test and exports documents into a temporary folder. SetUp
// writes one sale, one sale return, one purchase and a few cash vouchers inside 2026-03-01 to
// 2026-03-10; a test adds the rows its own reports need, builds documents through the base class,
// passes them to write and checks the file names and results that come back. The pharmacy row is
// left to the tests, because one of them needs it absent.
class ReportFilesTest : public ReportsDbTest {
protected:
    // The base SetUp runs first, as the rows below go into the database it prepares. A failed
    // ASSERT here also keeps the test body from running, so no test exports into a folder that was
    // not created.
    void SetUp() override {
        ReportsDbTest::SetUp();
        ASSERT_TRUE(m_out.isValid());
        // These ids are referred to further down: c1 and s1 by the documents and vouchers of this
        // method, u1 by the shift and the waste record of a later test.
        row("customers", {{"id", "c1"}, {"name", "أحمد علي"}});
        row("suppliers", {{"id", "s1"}, {"name", "شركة الدواء"}});
        row("profiles", {{"id", "u1"}, {"full_name", "سارة"}});
        // The total equals the two lines below, 8,000 + 10,000 = 18,000, and it is paid in full.
        invoice({.id = "i1",
                 .docNo = "INV-T1-000001",
                 .date = "2026-03-02",
                 .total = 18000,
                 .paid = 18000,
                 .cogs = 12000,
                 .customerId = "c1"});
        // 20 pieces at 400 make 8,000; with a factor of 10 that is exactly 2 strips.
        line({.invoiceId = "i1",
              .lineNo = 1,
              .name = "أموكسيسيلين ٥٠٠ ملغ",
              .batch = "LOT-7",
              .qty = 20,
              .price = 400,
              .total = 8000,
              .factor = 10,
              .unitName = "شريط"});
        // 25 pieces at 400 make 10,000; with a factor of 10 that is 2.5 strips, so one line has a
        // quantity that is not a whole number of strips. It has no batch either.
        line({.invoiceId = "i1",
              .lineNo = 2,
              .name = "باراسيتامول",
              .qty = 25,
              .price = 400,
              .total = 10000,
              .factor = 10,
              .unitName = "شريط"});
        // A return without a customer. Its amounts are positive here as well; the document type is
        // what tells it from a sale.
        invoice({.id = "r1",
                 .type = "sale_return",
                 .docNo = "RET-T1-000001",
                 .date = "2026-03-04",
                 .total = 2000,
                 .cogs = 1500});
        line({.invoiceId = "r1", .name = "شاش طبي", .qty = 2, .price = 1000, .total = 2000});
        // A purchase paid in part, 20,000 of 50,000, and without any lines, so the invoice list
        // also gets a document with an open balance.
        invoice({.id = "p1",
                 .type = "purchase",
                 .docNo = "PUR-T1-000001",
                 .date = "2026-03-06",
                 .total = 50000,
                 .paid = 20000,
                 .supplierId = "s1"});
        cash({.id = "e1",
              .amount = 25000,
              .memo = "RCV-T1-1",
              .partyKind = "customer",
              .partyId = "c1"});
        // Adds an edited note to the receipt, stamped later than the ledger rows' business dates,
        // so that the voucher list has an edit to deal with.
        edit("e1", "note", "دفعة عن شهر شباط", "2026-03-10T11:00:00.000Z");
        // Money going out is a negative amount. This payment and the reversal below add up to
        // zero: −7,000 + 7,000.
        cash({.id = "e2",
              .type = "supplier_payment_out",
              .amount = -7000,
              .date = "2026-03-08",
              .memo = "PAY-T1-1",
              .partyKind = "supplier",
              .partyId = "s1"});
        // The reversal repeats the type, date and memo of e2 with the opposite sign and points
        // back to it through reverses. It names no party of its own.
        cash({.id = "e2r",
              .type = "supplier_payment_out",
              .amount = 7000,
              .date = "2026-03-08",
              .memo = "PAY-T1-1",
              .reverses = "e2"});
    }

    // The exporter is a local that outlives the task, since await returns before the function
    // ends. The file lands in the temporary folder and the name is chosen by the exporter, which
    // is why the tests check fileName.
    ExportResult write(const ReportDoc& doc, ReportFormat format) {
        DocumentExporter exporter(m_clock, m_out.path());
        auto task = exporter.report(doc, format);
        return await(std::move(task));
    }
    // The first page as a picture in screens/reports.
    static void keepPicture(const QString& pdf, const QString& stem) {
        // The picture is an extra: on a machine without pdftoppm it is skipped and the test still
        // passes.
        if (!testing::have("pdftoppm"))
            return;
        // Kept under the build folder and not in m_out, which is deleted with the fixture.
        const QString folder = velora::testing::testBuildDir() + QStringLiteral("/screens/reports");
        QDir().mkpath(folder);
        // With -singlefile pdftoppm adds no page number to the name, so stem becomes stem.png and
        // a later run overwrites it. The quotes keep a path with spaces in one piece.
        const auto [status, output] =
            testing::run("pdftoppm -png -r 70 -f 1 -l 1 -singlefile '" + pdf.toStdString() + "' '" +
                         (folder + "/" + stem).toStdString() + "'");
        EXPECT_EQ(status, 0) << output;
    }

    // Removed with its contents when the fixture is destroyed. GoogleTest makes a new fixture for
    // each test, so files of equal names from different tests do not meet.
    QTemporaryDir m_out;
};

// Each kind is written twice, the full detail as a PDF and the summary as a workbook, which covers
// both details and both formats without writing four files. The ASSERTs leave the whole test, so a
// failing kind hides those after it; the slug in the message tells which one it was.
TEST_F(ReportFilesTest, EveryDocumentIsWrittenAsPdfAndAsWorkbook) {
    pharmacy();
    using Make = std::function<ReportDoc(ReportDetail)>;
    // The slug is both the expected start of the file name and the name of the picture.
    const std::vector<std::pair<const char*, Make>> kinds = {
        {"invoices", [this](ReportDetail d) { return invoices(d); }},
        {"vouchers", [this](ReportDetail d) { return vouchers(d); }},
        {"sales", [this](ReportDetail d) { return sales(d); }},
    };
    for (const auto& [slug, make] : kinds) {
        const ReportDoc full = make(ReportDetail::full);
        ASSERT_FALSE(full.isEmpty()) << slug;
        ASSERT_TRUE(full.totals) << slug;
        const ExportResult pdf = write(full, ReportFormat::pdf);
        ASSERT_TRUE(pdf.ok) << slug << " " << pdf.error.value_or("").toStdString();
        // The name is made of the slug, the first and last day of the window, and "-detailed" for
        // the full detail. The summary below has no such ending.
        EXPECT_EQ(pdf.fileName(),
                  QStringLiteral("%1-2026-03-01_2026-03-10-detailed.pdf").arg(slug));
        if (testing::have("qpdf"))
            testing::expectCleanPdf(*pdf.path);
        keepPicture(*pdf.path, QString::fromLatin1(slug));

        const ExportResult xlsx = write(make(ReportDetail::summary), ReportFormat::excel);
        ASSERT_TRUE(xlsx.ok) << slug << " " << xlsx.error.value_or("").toStdString();
        EXPECT_EQ(xlsx.fileName(), QStringLiteral("%1-2026-03-01_2026-03-10.xlsx").arg(slug));
        EXPECT_GT(xlsx.bytes, 0);
    }
}

// The percent cells of a workbook's sheet: number cells in the one-decimal
// percent style (4), as their values.
QStringList percentCellsOf(const ReportDoc& doc) {
    // Relies on the sheet being the last part the writer returns; if another part came after it,
    // the pattern would look in the wrong place.
    const QString sheet = QString::fromUtf8(XlsxWriter::parts(doc).last().content);
    // Style indexes 4 and 5 are both accepted. The captured text is the stored number and not what
    // is shown: 20, where the document's own cell reads 20.0%. A change of the writer's style
    // order has to be followed here.
    static const QRegularExpression cell(
        QStringLiteral(R"(<c r="[A-Z]+[0-9]+" s="[45]"><v>([^<]*)</v>)"));
    QStringList values;
    // Matches come in the order of the sheet's text, so the expected lists are read row by row,
    // and within a row column by column.
    for (const auto& m : cell.globalMatch(sheet))
        values.append(m.captured(1));
    return values;
}

// Seeds one source row or more for each of five reports, then exports them like the test above.
// Two things differ between the kinds, the date part of the name and whether there is a totals
// row.
TEST_F(ReportFilesTest, ProfitsSessionsBonusAndLossesAreWrittenAsPdfAndAsWorkbook) {
    pharmacy();
    productRow("p1", "أموكسيسيلين ٥٠٠ ملغ", 10, "capsule");
    productRow("p2", "Paracetamol 500", 10);
    // The percent cells at the end follow from these three items. p1: 8,000 less 20 × 300 is
    // 2,000, a margin of 25%. p2, net of the return: 9,200 less 23 × 320 = 7,360 is 1,840, or 20%.
    // Together 3,840 of 17,200 is 22.3%. p2 has the larger revenue and so stands first.
    item("i1", "p1", 20, 8000, 300);
    item("i1", "p2", 25, 10000, 320);
    item("r1", "p2", 2, 800, 320);
    // Expected cash is the float of 10,000 plus the 42,500 of the sale below, 52,500; the count of
    // 52,000 leaves the drawer 500 short.
    sql(testing::shift({.id = "sh1",
                        .shift_no = "SH-T1-0001",
                        .status = "closed",
                        .opened_by = "u1",
                        .opened_at = "2026-03-02T05:00:00.000Z",
                        .business_date = "2026-03-02",
                        .closed_at = "2026-03-02T19:00:00.000Z",
                        .more = {{"counted_cash_iqd", "52000"},
                                 {"expected_cash_iqd", "52500"},
                                 {"opening_float_iqd", "10000"}}}));
    cash({.id = "k1",
          .type = "sale_cash_in",
          .amount = 42500,
          .date = "2026-03-02",
          .shift = "sh1"});
    row("reps", {{"id", "r1"}, {"name", "علي حسين"}, {"company", "شركة فارما"}});
    // A promise of goods expected on 2026-03-15, five days after the report's day, so it is not
    // yet due. The product and the source invoice are both called p1, but they are rows of
    // different tables.
    row("rep_bonus_commitments", {{"id", "c1"},
                                  {"rep_id", "r1"},
                                  {"kind", "goods"},
                                  {"product_id", "p1"},
                                  {"promised_qty", "20"},
                                  {"promised_on", "2026-02-20"},
                                  {"expected_by", "2026-03-15"},
                                  {"source_invoice_id", "p1"}});
    // A promise of money without an expected date, whose memo begins with a mark in brackets. Both
    // promises were made in February, yet the report lists them, as it is taken on a day and not
    // over the window.
    row("rep_bonus_commitments", {{"id", "c2"},
                                  {"rep_id", "r1"},
                                  {"kind", "cash"},
                                  {"promised_amount_iqd", "25000"},
                                  {"promised_on", "2026-02-25"},
                                  {"memo", "[تأجيل] إلى الشهر القادم"}});
    // The batch has to exist for the waste record below, which refers to it: 3 pieces at 300, a
    // loss of 900.
    row("batches", {{"id", "b1"}, {"product_id", "p1"}, {"batch_number", "LOT-7"}});
    row("waste_records", {{"id", "w1"},
                          {"doc_no", "WST-T1-000001"},
                          {"batch_id", "b1"},
                          {"product_id", "p1"},
                          {"reason", "breakage"},
                          {"status", "approved"},
                          {"qty_base_units", "3"},
                          {"unit_cost_iqd", "300"},
                          {"business_date", "2026-03-04"},
                          {"reported_by", "u1"},
                          {"note", "سقطت العلبة"}});

    using Make = std::function<ReportDoc(ReportDetail)>;
    // The date part is given per kind because a document as of a day carries one date in its name
    // and one over a period carries two.
    struct Kind {
        const char* slug;
        const char* window;
        Make make;
    };
    const std::vector<Kind> kinds = {
        {"profits", "2026-03-01_2026-03-10", [this](ReportDetail d) { return profits(d); }},
        {"bestsellers", "2026-03-01_2026-03-10",
         [this](ReportDetail d) { return bestsellers(d, BestsellerMetric::profit); }},
        {"sessions", "2026-03-01_2026-03-10", [this](ReportDetail d) { return sessions(d); }},
        {"rep-bonus", "2026-03-10", [this](ReportDetail d) { return repBonus(d); }},
        {"losses", "2026-03-01_2026-03-10", [this](ReportDetail d) { return losses(d); }},
    };
    for (const Kind& kind : kinds) {
        const QString slug = QString::fromLatin1(kind.slug);
        const QString window = QString::fromLatin1(kind.window);
        const ReportDoc full = kind.make(ReportDetail::full);
        ASSERT_FALSE(full.isEmpty()) << kind.slug;
        EXPECT_TRUE(full.landscape) << kind.slug;
        // The losses document is the one kind here without a totals row, so its absence is checked
        // as well.
        EXPECT_EQ(bool(full.totals), slug != "losses") << kind.slug;
        const ExportResult pdf = write(full, ReportFormat::pdf);
        ASSERT_TRUE(pdf.ok) << kind.slug << " " << pdf.error.value_or("").toStdString();
        EXPECT_EQ(pdf.fileName(), QStringLiteral("%1-%2-detailed.pdf").arg(slug, window));
        if (testing::have("qpdf"))
            testing::expectCleanPdf(*pdf.path);
        keepPicture(*pdf.path, slug);

        const ExportResult xlsx = write(kind.make(ReportDetail::summary), ReportFormat::excel);
        ASSERT_TRUE(xlsx.ok) << kind.slug << " " << xlsx.error.value_or("").toStdString();
        EXPECT_EQ(xlsx.fileName(), QStringLiteral("%1-%2.xlsx").arg(slug, window));
        EXPECT_GT(xlsx.bytes, 0);
    }

    // Margins and shares go into the workbook as one-decimal percent cells,
    // the overall margin of the totals row among them.
    EXPECT_EQ(percentCellsOf(profits(ReportDetail::summary)), (QStringList{"20", "25", "22.3"}));
    // In the full detail each product row has two percent cells, the share and then the margin:
    // 9,200 of 17,200 is 53.5% and 8,000 is 46.5%. The totals row leaves both columns empty, hence
    // four values and not six.
    EXPECT_EQ(percentCellsOf(bestsellers(ReportDetail::full, BestsellerMetric::revenue)),
              (QStringList{"53.5", "20", "46.5", "25"}));
}

// Seeds two products with opposite stock positions, so that each of the four stock documents has
// something to show and none fails the check for being empty.
TEST_F(ReportFilesTest, TheStockDocumentsAreWrittenAsPdfAndAsWorkbook) {
    pharmacy();
    row("warehouses", {{"id", "w1"}, {"name", "المخزن الرئيسي"}});
    productRow("p1", "أموكسيسيلين ٥٠٠ ملغ", 10, "capsule");
    productRow("p2", "Paracetamol 500", 10);
    // There is no WHERE, so both products get the same reorder point and price. It has to come
    // after the product rows, or it would change nothing.
    sql("UPDATE products SET reorder_point_units = 40, default_price_iqd = 4000");
    // Seen from 2026-03-10 this batch expires in 22 days and the next one in 71.
    stockBatch({.id = "b1",
                .product = "p1",
                .cost = 300,
                .expiry = "2026-04-01",
                .number = "LOT-7",
                .supplier = "s1"});
    stockBatch({.id = "b2", .product = "p2", .cost = 320, .expiry = "2026-05-20"});
    // The 120 pieces arrive before the window opens and the other moves fall inside it. At the end
    // p1 holds 120 − 20 = 100, above the reorder point of 40, and p2 holds 30 − 25 = 5, below it,
    // which gives the shortages document its row.
    stockMove("b1", 120, "2026-02-20");
    stockMove("b1", -20, "2026-03-02", "sale_out");
    stockMove("b2", 30, "2026-03-03");
    stockMove("b2", -25, "2026-03-05", "sale_out");
    // The sold pieces agree with the sale_out moves above, 20 and 25.
    item("i1", "p1", 20, 8000, 300);
    item("i1", "p2", 25, 10000, 320);

    using Make = std::function<ReportDoc(ReportDetail)>;
    struct Kind {
        const char* slug;
        const char* window;
        Make make;
    };
    const std::vector<Kind> kinds = {
        {"stock-movement", "2026-03-01_2026-03-10",
         [this](ReportDetail d) { return stockMovement(d); }},
        {"stock-value", "2026-03-10", [this](ReportDetail d) { return stockValue(d); }},
        {"shortages", "2026-03-10", [this](ReportDetail d) { return shortages(d); }},
        {"expiry", "2026-03-10", [this](ReportDetail d) { return expiry(d); }},
    };
    for (const Kind& kind : kinds) {
        const QString slug = QString::fromLatin1(kind.slug);
        const QString window = QString::fromLatin1(kind.window);
        const ReportDoc full = kind.make(ReportDetail::full);
        ASSERT_FALSE(full.isEmpty()) << kind.slug;
        EXPECT_TRUE(full.landscape) << kind.slug;
        // Unlike the losses document, these four each have a totals row.
        ASSERT_TRUE(full.totals) << kind.slug;
        const ExportResult pdf = write(full, ReportFormat::pdf);
        ASSERT_TRUE(pdf.ok) << kind.slug << " " << pdf.error.value_or("").toStdString();
        EXPECT_EQ(pdf.fileName(), QStringLiteral("%1-%2-detailed.pdf").arg(slug, window));
        if (testing::have("qpdf"))
            testing::expectCleanPdf(*pdf.path);
        keepPicture(*pdf.path, slug);

        const ExportResult xlsx = write(kind.make(ReportDetail::summary), ReportFormat::excel);
        ASSERT_TRUE(xlsx.ok) << kind.slug << " " << xlsx.error.value_or("").toStdString();
        EXPECT_EQ(xlsx.fileName(), QStringLiteral("%1-%2.xlsx").arg(slug, window));
        EXPECT_GT(xlsx.bytes, 0);
    }
}

// pharmacy() is left out on purpose here. The three rows are the sale, the return and the purchase
// of SetUp; the cash vouchers are not among them.
TEST_F(ReportFilesTest, WithoutAPharmacyRowTheNameIsEmptyAndTheExportStillSucceeds) {
    const ReportDoc doc = invoices(ReportDetail::summary);
    EXPECT_EQ(doc.pharmacyName, "");
    EXPECT_EQ(doc.rows.size(), 3);
    EXPECT_TRUE(write(doc, ReportFormat::pdf).ok);
    EXPECT_TRUE(write(doc, ReportFormat::excel).ok);
}

}  // namespace
}  // namespace velora::reports_test
