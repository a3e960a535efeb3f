/*
 * Exercises the exporter end to end: each file test starts an export into a temporary folder,
 * awaits the coroutine task and then compares the `ExportResult` with the bytes found on disk.
 * File naming is checked on its own as a plain function. The reveal tests replace process-wide
 * hooks (the current revealer, the log listener, the desktop's URL handler) and must put them back
 * before their local objects go. `ASSERT_TRUE(r.ok)` comes before a path is dereferenced, because
 * a failed export has none.
 */
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "data/documents/document_exporter.h"
#include "data/documents/folder_revealer.h"
#include "data/documents/receipt_doc.h"
#include "readers.h"
#include "support/migrated_db.h"
#include "support/print_to.h"

namespace velora {
namespace {

using testing::await;

// Every forbidden or control character becomes one dash, so `"<>|` gives four. Spaces and dots are
// trimmed from both ends, and a name with nothing left becomes `document`. Trimming comes before
// the device check: ` aux ` turns into `aux` and then `aux_`. The underscore goes in before the
// first dot, as in `LPT9_.x.y`, and only a whole stem counts, so `CONSOLE` and `prn-2025` pass
// unchanged.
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
    // A default result has no path, and its file name must then be empty instead of reading the
    // missing path.
    EXPECT_EQ(ExportResult{}.fileName(), "");
}

class ExporterFileTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no export runs without a valid
    // folder.
    void SetUp() override {
        testing::ensureCoreApp();
        ASSERT_TRUE(m_dir.isValid());
    }
    // The tests use this as a temporary that is gone once the statement starting the export ends.
    // The task awaited on a later line therefore has to carry what it needs by itself.
    DocumentExporter exporter() const { return DocumentExporter(Clock::system(), m_dir.path()); }
    // Uses `EXPECT_TRUE` because the `ASSERT_` macros only work in functions returning void. A
    // file that did not open yields an empty array, so the caller's comparison fails as well.
    static QByteArray read(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }
    // GoogleTest builds a new fixture for each test, so files from one test never meet those of
    // another; the folder is deleted with the fixture.
    QTemporaryDir m_dir;
};

// The folder comes from the `ExportFolder` value and the file name from `docNo`. The expected page
// width follows from the paper: 384 × 3 = 1152 pixels, and 1152 / 609 × 72 is about 136.20 points.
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
    // Without qpdf on the machine this check is skipped and the test can still pass.
    if (testing::have("qpdf")) {
        testing::expectCleanPdf(*r.path);
    }
}

// The file name is built from the slug and the two window dates, so exporting the same report
// again lands on the same path.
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
    // The extra row makes the second workbook differ from the first, so the size check below
    // compares against new content.
    doc.rows.append({{"2025-03-02", {}, {}}, {"", 5000, {}}});
    auto second = exporter().report(doc, ReportFormat::excel);
    const ExportResult again = await(std::move(second));
    EXPECT_EQ(again.path, x.path);
    EXPECT_EQ(read(*again.path).size(), again.bytes);
    // Exactly one file shows that the second export replaced the first instead of adding a
    // numbered copy.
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

// Both report formats tell their progress on the caller's thread, rising to
// the end before the result is in; an export without a listener is the same.
TEST_F(ExporterFileTest, ReportsTellTheirProgressOnTheCallersThread) {
    ReportDoc doc;
    doc.title = QStringLiteral("المبيعات");
    doc.slug = QStringLiteral("sales");
    doc.window = {"2025-03-09", "2025-03-09"};
    doc.generatedAt = QDateTime(QDate(2025, 3, 9), QTime(20, 0));
    doc.columns = {{QStringLiteral("رقم"), 2, false, true, false},
                   {QStringLiteral("المبلغ"), 1, true, false, true}};
    // Enough rows for the work to be reported in several steps; at least three calls are expected
    // below.
    for (int i = 0; i < 1500; ++i) {
        doc.rows.append({{QStringLiteral("S-%1").arg(i), {}, {}}, {"", 100 + i, {}}});
    }
    for (const ReportFormat format : {ReportFormat::excel, ReportFormat::pdf}) {
        std::vector<double> heard;
        bool onCallersThread = true;
        bool afterResult = false;
        bool resultIn = false;
        // The callback holds references to this iteration's locals. They outlive its calls because
        // the task is awaited and pending events are drained inside the same iteration.
        auto task = exporter().report(doc, format, [&](double done) {
            onCallersThread = onCallersThread && QThread::currentThread() == qApp->thread();
            afterResult = afterResult || resultIn;
            heard.push_back(done);
        });
        const ExportResult r = await(std::move(task));
        resultIn = true;
        ASSERT_TRUE(r.ok) << r.error.value_or("").toStdString();
        EXPECT_TRUE(onCallersThread);
        EXPECT_FALSE(afterResult);
        ASSERT_GE(heard.size(), 3U) << toString(format).toStdString();
        EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
        EXPECT_GT(heard.front(), 0.0);
        EXPECT_EQ(heard.back(), 1.0);
        // Delivers calls still waiting in the event queue. A late progress call would only show up
        // here, with `resultIn` already true, which is why `afterResult` is checked a second time.
        testing::drainEvents();
        EXPECT_FALSE(afterResult);
    }
}

TEST_F(ExporterFileTest, SupportLogAndFailures) {
    // The given name passes through the same device-name rule, so `CON` is saved as `CON_.txt`.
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
    auto failing = DocumentExporter(Clock::system(), blocker)
                       .supportLog(QStringLiteral("x"), QStringLiteral("log"));
    const ExportResult bad = await(std::move(failing));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.path, std::nullopt);
    EXPECT_EQ(bad.revealPath, std::nullopt);
    EXPECT_EQ(bad.bytes, 0);
    ASSERT_TRUE(bad.error);
    EXPECT_TRUE(bad.error->startsWith(QStringLiteral("تعذّر حفظ الملف · ")))
        << bad.error->toStdString();
}

// A file manager that writes down what it was asked to show.
class FakeRevealer : public FolderRevealer {
public:
    QStringList shown;
    // Empty means success; a text is the reason for the failure.
    std::optional<QString> answer;

    // The path is taken by value, so the coroutine keeps its own copy.
    QCoro::Task<std::optional<QString>> reveal(QString path) override {
        shown << path;
        co_return answer;
    }
};

// Takes the folders the desktop is asked to open.
class FolderHandler : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    // Qt calls the handler by method name, which requires the method to be invokable and the moc
    // file included at the end.
    Q_INVOKABLE void open(const QUrl& url) { opened << url; }
};

TEST(FolderRevealerTest, RevealHandsTheFileToTheFileManagerAndOnlyLogsAFailure) {
    auto fake = std::make_shared<FakeRevealer>();
    FolderRevealer::setCurrent(fake);
    std::vector<LogRecord> records;
    logging::setListener([&records](const LogRecord& r) { records.push_back(r); });
    // Spaces and shell characters must reach the revealer unchanged, as one path.
    const QString path = QStringLiteral("/docs/Velora/invoices/a b; rm -rf x.pdf");
    await(DocumentExporter::reveal(path));
    // The registered revealer is this same shared object, so the new answer applies to the next
    // call.
    fake->answer = QStringLiteral("no file manager");
    await(DocumentExporter::reveal(path));
    // The listener refers to the local `records`, so it is removed before the function ends.
    logging::setListener(nullptr);
    FolderRevealer::setCurrent(nullptr);

    EXPECT_EQ(fake->shown, QStringList({path, path}));
    std::vector<QString> warnings;
    for (const LogRecord& r : records) {
        if (r.level == LogLevel::Warning) {
            warnings.push_back(r.message);
        }
    }
    // Two reveals but one warning: the successful one logged none.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], QStringLiteral("Could not open the folder for ") + path +
                               QStringLiteral(": no file manager"));
}

TEST(FolderRevealerTest, TheDesktopOpensTheFoldersOwnUrlWhateverItsName) {
    FolderHandler handler;
    // Requests for `file` URLs now go to the handler instead of opening a real window. It lives on
    // the stack, so it is unregistered below before it goes.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &handler, "open");
    const auto platform = FolderRevealer::platform();
    auto revealing = platform->reveal(QStringLiteral("/docs/Velora/a b; rm -rf x.pdf"));
    const std::optional<QString> error = await(std::move(revealing));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(error, std::nullopt);
    ASSERT_EQ(handler.opened.size(), 1);
    EXPECT_EQ(handler.opened[0], QUrl::fromLocalFile(QStringLiteral("/docs/Velora")));
}

}  // namespace
}  // namespace velora

#include "document_exporter_test.moc"
