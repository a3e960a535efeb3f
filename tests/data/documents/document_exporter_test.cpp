#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data/documents/document_exporter.h"
#include "data/documents/receipt_doc.h"
#include "readers.h"
#include "support/migrated_db.h"

namespace velora {
namespace {

using testing::await;

TEST(DocumentExporterTest, SafeFileNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"a/b:c?", "a-b-c-"},
        {"x\\y*z\"<>|", "x-y-z----"},
        {"tab\there\n", "tab-here-"},
        {"  . x . ", "x"},
        {"...", "document"},
        {"", "document"},
        {"INV-T1-000123", "INV-T1-000123"},
        {"تقرير المبيعات", "تقرير المبيعات"},
        // Names Windows keeps for devices, whatever the case or extension.
        {"CON", "CON_"},
        {"nul.txt", "nul_.txt"},
        {"Com1", "Com1_"},
        {"LPT9.x.y", "LPT9_.x.y"},
        {" aux ", "aux_"},
        {"COM0", "COM0"},
        {"CONSOLE", "CONSOLE"},
        {"prn-2025", "prn-2025"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(DocumentExporter::safeFileName(QString::fromUtf8(in)), QString::fromUtf8(out))
            << in;
    }
    EXPECT_EQ(toString(ExportFolder::support), "ExportFolder.support");
    EXPECT_EQ(ExportResult{}.fileName(), "");
}

class ExporterFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ensureCoreApp();
        ASSERT_TRUE(m_dir.isValid());
    }
    DocumentExporter exporter() const { return DocumentExporter(m_dir.path()); }
    static QByteArray read(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }
    QTemporaryDir m_dir;
};

TEST_F(ExporterFileTest, AReceiptIsAOnePagePdfNamedAfterItsNumber) {
    ReceiptData d;
    d.pharmacyName = QStringLiteral("صيدلية النور");
    d.docNo = QStringLiteral("INV-T1-000123");
    d.occurredAt = QDateTime(QDate(2025, 4, 3), QTime(9, 5));
    auto task = exporter().pdf(ReceiptDoc::build(d), PaperProfile::mm58(), ExportFolder::invoices);
    const ExportResult r = await(std::move(task));
    ASSERT_TRUE(r.ok) << r.error.value_or("").toStdString();
    EXPECT_EQ(*r.path, m_dir.filePath("Velora/invoices/INV-T1-000123.pdf"));
    EXPECT_EQ(r.revealPath, r.path);
    EXPECT_EQ(r.fileName(), "INV-T1-000123.pdf");
    const QByteArray pdf = read(*r.path);
    EXPECT_EQ(r.bytes, pdf.size());
    // 384 dots at three times over 609 dpi.
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 136.20 ")) << pdf.left(600).toStdString();
    if (testing::have("qpdf")) {
        testing::expectCleanPdf(*r.path);
    }
}

TEST_F(ExporterFileTest, ReportsInBothFormatsReplaceTheirFile) {
    ReportDoc doc;
    doc.title = QStringLiteral("المبيعات");
    doc.slug = QStringLiteral("sales");
    doc.pharmacyName = QStringLiteral("صيدلية النور");
    doc.range = ReportRange::week;
    doc.window = {"2025-03-01", "2025-03-09"};
    doc.generatedAt = QDateTime(QDate(2025, 3, 9), QTime(20, 0));
    doc.columns = {{QStringLiteral("اليوم"), 2, false, true, false},
                   {QStringLiteral("المبلغ"), 1, true, false, true}};
    doc.rows = {{{"2025-03-01", {}, {}}, {"", 125000, {}}}};
    doc.landscape = true;

    auto first = exporter().report(doc, ReportFormat::excel);
    const ExportResult x = await(std::move(first));
    ASSERT_TRUE(x.ok) << x.error.value_or("").toStdString();
    EXPECT_EQ(*x.path, m_dir.filePath("Velora/reports/sales-2025-03-01_2025-03-09.xlsx"));
    doc.rows.append({{"2025-03-02", {}, {}}, {"", 5000, {}}});
    auto second = exporter().report(doc, ReportFormat::excel);
    const ExportResult again = await(std::move(second));
    EXPECT_EQ(again.path, x.path);
    EXPECT_EQ(read(*again.path).size(), again.bytes);
    EXPECT_EQ(QDir(m_dir.filePath("Velora/reports")).entryList(QDir::Files).size(), 1);

    auto asPdf = exporter().report(doc, ReportFormat::pdf);
    const ExportResult p = await(std::move(asPdf));
    ASSERT_TRUE(p.ok) << p.error.value_or("").toStdString();
    EXPECT_EQ(p.fileName(), "sales-2025-03-01_2025-03-09.pdf");
    // A landscape report is laid out on landscape pages.
    EXPECT_TRUE(read(*p.path).contains("/MediaBox [0 0 842.04 595.44]"));
    if (testing::have("qpdf")) {
        testing::expectCleanPdf(*p.path);
    }
}

TEST_F(ExporterFileTest, SupportLogAndFailures) {
    auto log = exporter().supportLog(QStringLiteral("سجل الدعم\nline 2"), QStringLiteral("CON"));
    const ExportResult ok = await(std::move(log));
    ASSERT_TRUE(ok.ok);
    EXPECT_EQ(*ok.path, m_dir.filePath("Velora/support/CON_.txt"));
    EXPECT_EQ(QString::fromUtf8(read(*ok.path)), QStringLiteral("سجل الدعم\nline 2"));

    // A documents folder that is a file: nothing can be created under it.
    const QString blocker = m_dir.filePath("not-a-folder");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    auto failing = DocumentExporter(blocker).supportLog(QStringLiteral("x"), QStringLiteral("log"));
    const ExportResult bad = await(std::move(failing));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.path, std::nullopt);
    EXPECT_EQ(bad.revealPath, std::nullopt);
    EXPECT_EQ(bad.bytes, 0);
    ASSERT_TRUE(bad.error);
    EXPECT_TRUE(bad.error->startsWith(QStringLiteral("تعذّر حفظ الملف · ")))
        << bad.error->toStdString();
}

TEST_F(ExporterFileTest, RevealStartsTheFileManagerOnTheFolder) {
    // A stand-in manager that writes down what it was given.
    const QString script = m_dir.filePath("opener.sh");
    QFile s(script);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$1/opened\"\n");
    s.close();
    s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(m_dir.filePath("Velora/invoices"));
    DocumentExporter::setRevealProgram(script);
    await(DocumentExporter::reveal(m_dir.filePath("Velora/invoices/a b; rm -rf x.pdf")));
    EXPECT_EQ(QString::fromUtf8(read(m_dir.filePath("Velora/invoices/opened"))),
              m_dir.filePath("Velora/invoices"));
    // A manager that cannot start is only logged.
    DocumentExporter::setRevealProgram(m_dir.filePath("missing-program"));
    await(DocumentExporter::reveal(m_dir.filePath("x.pdf")));
    DocumentExporter::setRevealProgram(QStringLiteral("xdg-open"));
}

}  // namespace
}  // namespace velora
