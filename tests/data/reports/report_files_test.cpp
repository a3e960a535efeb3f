// Every report document goes out through the one exporter, as a PDF and as a
// workbook. The PDFs are also kept as pictures under screens/reports for a
// look: Arabic whole, columns from the right, the totals row.

#include "data/documents/document_exporter.h"

#include "../documents/readers.h"
#include "reports_fixture.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace velora::reports_test {
namespace {

class ReportFilesTest : public ReportsDbTest {
protected:
    void SetUp() override {
        ReportsDbTest::SetUp();
        ASSERT_TRUE(m_out.isValid());
        row("customers", {{"id", "c1"}, {"name", "أحمد علي"}});
        row("suppliers", {{"id", "s1"}, {"name", "شركة الدواء"}});
        row("profiles", {{"id", "u1"}, {"full_name", "سارة"}});
        invoice({.id = "i1",
                 .docNo = "INV-T1-000001",
                 .date = "2026-03-02",
                 .total = 18000,
                 .paid = 18000,
                 .cogs = 12000,
                 .customerId = "c1"});
        line({.invoiceId = "i1",
              .lineNo = 1,
              .name = "أموكسيسيلين ٥٠٠ ملغ",
              .batch = "LOT-7",
              .qty = 20,
              .price = 400,
              .total = 8000,
              .factor = 10,
              .unitName = "شريط"});
        line({.invoiceId = "i1",
              .lineNo = 2,
              .name = "باراسيتامول",
              .qty = 25,
              .price = 400,
              .total = 10000,
              .factor = 10,
              .unitName = "شريط"});
        invoice({.id = "r1",
                 .type = "sale_return",
                 .docNo = "RET-T1-000001",
                 .date = "2026-03-04",
                 .total = 2000,
                 .cogs = 1500});
        line({.invoiceId = "r1", .name = "شاش طبي", .qty = 2, .price = 1000, .total = 2000});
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
        edit("e1", "note", "دفعة عن شهر شباط", "2026-03-10T11:00:00.000Z");
        cash({.id = "e2",
              .type = "supplier_payment_out",
              .amount = -7000,
              .date = "2026-03-08",
              .memo = "PAY-T1-1",
              .partyKind = "supplier",
              .partyId = "s1"});
        cash({.id = "e2r",
              .type = "supplier_payment_out",
              .amount = 7000,
              .date = "2026-03-08",
              .memo = "PAY-T1-1",
              .reverses = "e2"});
    }

    ExportResult write(const ReportDoc& doc, ReportFormat format) {
        DocumentExporter exporter(m_clock, m_out.path());
        auto task = exporter.report(doc, format);
        return await(std::move(task));
    }
    // The first page as a picture in screens/reports.
    static void keepPicture(const QString& pdf, const QString& stem) {
        if (!testing::have("pdftoppm"))
            return;
        const QString folder = QStringLiteral(VELORA_TEST_BUILD_DIR "/screens/reports");
        QDir().mkpath(folder);
        const auto [status, output] =
            testing::run("pdftoppm -png -r 70 -f 1 -l 1 -singlefile '" + pdf.toStdString() + "' '" +
                         (folder + "/" + stem).toStdString() + "'");
        EXPECT_EQ(status, 0) << output;
    }

    QTemporaryDir m_out;
};

TEST_F(ReportFilesTest, EveryDocumentIsWrittenAsPdfAndAsWorkbook) {
    pharmacy();
    using Make = std::function<ReportDoc(ReportDetail)>;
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

TEST_F(ReportFilesTest, WithoutAPharmacyRowTheNameIsEmptyAndTheExportStillSucceeds) {
    const ReportDoc doc = invoices(ReportDetail::summary);
    EXPECT_EQ(doc.pharmacyName, "");
    EXPECT_EQ(doc.rows.size(), 3);
    EXPECT_TRUE(write(doc, ReportFormat::pdf).ok);
    EXPECT_TRUE(write(doc, ReportFormat::excel).ok);
}

}  // namespace
}  // namespace velora::reports_test
