// The PDF copy of posted receipts and vouchers, and the export button with
// its message.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include "core/database/synced_transaction.h"
#include "data/documents/receipt_doc.h"
#include "data/printing/doc_rasteriser.h"
#include "features/printing/application/exporting.h"
#include "kit/export/export_pdf_button.h"
#include "kit/export/show_export_result.h"
#include "kit/overlay/overlay_host.h"
#include "printing_fixture.h"

namespace velora {
namespace {

using testing::await;

// Adds a temporary export folder and a provider container to the printing fixture, so that an
// export runs against the test database and writes where the test can read the file back.
class ExportingTest : public testing::PrintingFixture {
protected:
    // The base SetUp has to run first, because the overrides hand on the pool, clock and scanner
    // that come from it.
    void SetUp() override {
        PrintingFixture::SetUp();
        ASSERT_TRUE(m_docs.isValid());
        // The exporter is bound to the temporary folder, which keeps test PDFs out of the real
        // documents folder. It gets the system clock, while the rest of the container gets the
        // fixture's clock.
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(m_pool), clockProvider.overrideWithValue(&m_clock),
            noCloudIdentity(),
            scannerTestSeamProvider.overrideWithValue(
                std::static_pointer_cast<ScannerTestSeam>(m_scanner)),
            documentExporterProvider.overrideWithValue(
                DocumentExporter(Clock::system(), m_docs.path()))});
        await(db::applyTransaction(pool(), [](db::Connection& c) {
            c.exec(
                "INSERT INTO pharmacies (id, name, created_at, updated_at) "
                "VALUES ('ph', 'صيدلية النور', 'x', 'x')");
            // Two sales that differ in status: i1 is posted and can be exported, while d1 is a
            // draft and must be refused.
            c.exec(
                "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
                "shift_id, terminal_id, total_iqd, paid_iqd, occurred_at, business_date, "
                "created_at, created_by, updated_at, device_created_at) VALUES "
                "('i1', 'ph', 'sale', 'INV-T1-000123', 'posted', 'w', 's', 't', 6000, 6000, "
                "'2026-12-15T06:05:00.000Z', '2026-12-15', 'x', 'u', 'x', 'x'), "
                "('d1', 'ph', 'sale', 'INV-T1-000124', 'draft', 'w', 's', 't', 0, 0, "
                "'2026-12-15T06:05:00.000Z', '2026-12-15', 'x', 'u', 'x', 'x')");
        }));
    }
    Exporting& exporting() { return m_container->read(exportingProvider); }

    // If the file cannot be opened, the failure is recorded and the bytes come back empty, so the
    // caller's search for a page size fails too.
    static QByteArray read(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // The page size the PDF of a greyscale image gets: its pixels at 609 dpi.
    static QByteArray mediaBox(const GreyscaleImage& image) {
        // PDF measures pages in points, 72 to the inch. A 1152 pixel wide image gives 1152 * 72 /
        // 609 = 136.20 points, and the two decimals must match the exporter's rounding for the
        // text search to hit.
        const auto pt = [](int px) { return QByteArray::number(px * 72.0 / 609, 'f', 2); };
        return "/MediaBox [0 0 " + pt(image.width()) + " " + pt(image.height()) + "]";
    }
    // The receipt the export should have drawn: the posted one, marked as a
    // copy.
    GreyscaleImage expectedReceipt(const PaperProfile& paper) {
        // Draws the receipt independently of the exporter, from the same database row. The check
        // on isReprint makes sure that the reference itself is the copy version.
        const ReceiptPrintRepository repo(m_pool, m_clock);
        auto loading = repo.load(QStringLiteral("i1"), true);
        const auto data = await(std::move(loading));
        EXPECT_TRUE(data && data->isReprint);
        return DocRasteriser().renderGreyscaleNow(ReceiptDoc::build(*data), paper);
    }

    // QTemporaryDir deletes its folder when destroyed, so files last as long as one test's fixture
    // and do not carry over to another test.
    QTemporaryDir m_docs;
};

TEST_F(ExportingTest, AReceiptFollowsTheDevicePaperAndIsMarkedAsACopy) {
    EXPECT_EQ(exporting().state(), std::nullopt);
    // Nothing stored: 80 mm.
    auto first = exporting().receipt(QStringLiteral("i1"));
    const ExportResult wide = await(std::move(first));
    ASSERT_TRUE(wide.ok) << wide.error.value_or("").toStdString();
    EXPECT_EQ(*wide.path, m_docs.filePath("Velora/invoices/INV-T1-000123.pdf"));
    // Compares page sizes, not drawn content: the PDF must declare the same dimensions as the
    // reference image.
    EXPECT_TRUE(read(*wide.path).contains(mediaBox(expectedReceipt(PaperProfile::mm80()))));
    EXPECT_EQ(exporting().state(), wide);

    PrinterConfig c;
    c.paper = PaperProfile::mm58();
    // The paper is changed between two exports of the same object, which proves that the stored
    // setting is consulted again and not kept from the first run.
    saveAndWait(c);
    auto second = exporting().receipt(QStringLiteral("i1"));
    const ExportResult narrow = await(std::move(second));
    ASSERT_TRUE(narrow.ok);
    const GreyscaleImage expected = expectedReceipt(PaperProfile::mm58());
    EXPECT_EQ(expected.width(), 384 * 3);
    EXPECT_TRUE(read(*narrow.path).contains(mediaBox(expected)));
}

// A draft and an unknown id give the same message, so the caller cannot tell them apart. A failure
// must carry no path and zero bytes, and it still becomes the state, as a success does.
TEST_F(ExportingTest, WhatCannotBeLoadedIsAFixedFailure) {
    struct Case {
        bool receipt;
        const char* id;
        QString error;
    };
    const Case cases[] = {{true, "d1", Exporting::kNotPosted},
                          {true, "missing", Exporting::kNotPosted},
                          {false, "missing", Exporting::kNoVoucher}};
    for (const auto& c : cases) {
        auto task = c.receipt ? exporting().receipt(QString::fromLatin1(c.id))
                              : exporting().voucher(QString::fromLatin1(c.id));
        const ExportResult r = await(std::move(task));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.path, std::nullopt);
        EXPECT_EQ(r.bytes, 0);
        EXPECT_EQ(exporting().state(), r);
    }
}

// An export the test finishes by hand.
struct PendingExport {
    int started = 0;
    // While this is empty the running export keeps waiting; setting it lets the export finish with
    // that result.
    std::optional<ExportResult> answer;

    // The lambda holds a pointer to this object, so the object must outlive any export started
    // through it.
    ExportPdfButton::Action action() {
        return [this]() -> QCoro::Task<ExportResult> { return run(this); };
    }
    // Static with an explicit pointer, so the coroutine keeps its own copy of self in its frame
    // and does not depend on the lambda that started it still existing.
    static QCoro::Task<ExportResult> run(PendingExport* self) {
        self->started += 1;
        while (!self->answer) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(5);
            // Yields to the event loop for 5 ms at a time; a blocking wait would freeze the window
            // that the test is driving.
            co_await timer;
        }
        co_return *self->answer;
    }
};

TEST_F(ExportingTest, ThePdfButtonRunsOneExportAndTellsHowItWent) {
    QMainWindow* w = window();
    w->setCentralWidget(new QWidget);
    PendingExport pending;
    auto* button = new ExportPdfButton(QStringLiteral("PDF"), pending.action(), w->centralWidget());
    button->move(40, 40);
    button->resize(button->sizeHint());
    button->show();
    settle();
    EXPECT_EQ(button->tip(), "حفظ نسخة PDF");
    snapshot(w, QStringLiteral("export-pdf-button.png"));

    button->setFocus();
    // The first press starts an export that cannot finish, as no answer is set yet, so the second
    // press is certain to arrive during it.
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Space);  // while busy: nothing
    settleUntil([&] { return pending.started > 0; });
    EXPECT_TRUE(button->isBusy());
    // Gives a wrongly accepted second press time to start its own export before the count is
    // checked.
    settle();
    EXPECT_EQ(pending.started, 1);

    pending.answer =
        ExportResult::success(m_docs.filePath("Velora/invoices/INV-T1-000123.pdf"), 10);
    settleUntil([&] { return !button->isBusy(); });
    FloatingMessage* shown = FloatingMessenger::of(w)->current();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->options().text, "تم حفظ INV-T1-000123.pdf");  // the file, not the folder
    EXPECT_EQ(shown->options().actionLabel, "فتح المجلد");
    EXPECT_FALSE(shown->options().warning);
    // Success and failure differ in how long they last: the saved message waits for the user
    // because it offers to open the folder, while the failed one below has no action and uses the
    // long duration.
    EXPECT_TRUE(shown->staysUntilActedOn());
    snapshot(w, QStringLiteral("export-saved-message.png"));

    FloatingMessage* failed = showExportResult(
        FloatingMessenger::of(w),
        ExportResult::failure(QStringLiteral("تعذّر حفظ الملف · لا مساحة على القرص")));
    EXPECT_TRUE(failed->options().warning);
    EXPECT_TRUE(failed->options().actionLabel.isEmpty());
    EXPECT_EQ(failed->options().durationMs, FloatingMessageOptions::kLongMs);
    EXPECT_TRUE(shown->isDismissed());  // earlier messages go first
    snapshot(w, QStringLiteral("export-failed-message.png"));
    // A result with neither success nor an error text must still say something, so the general
    // failure wording is expected.
    ExportResult blank;
    EXPECT_EQ(showExportResult(FloatingMessenger::of(w), blank)->options().text, "تعذّر التصدير");
}

// A long report exported from the button: the rows are written on a worker
// while the window keeps turning, and the button's bar follows the
// exporter's steps (told on the window's thread) up to the end, then clears.
TEST_F(ExportingTest, ALongReportFillsTheButtonsBarWhileTheWindowTurns) {
    QMainWindow* w = window();
    w->setCentralWidget(new QWidget);
    ReportDoc doc;
    doc.title = QStringLiteral("سجل الفواتير");
    doc.slug = QStringLiteral("invoices");
    doc.pharmacyName = QStringLiteral("صيدلية النور");
    doc.window = {"2026-12-15", "2026-12-15"};
    doc.generatedAt = QDateTime(QDate(2026, 12, 15), QTime(20, 0));
    doc.columns = {{QStringLiteral("رقم"), 4, false, true, false},
                   {QStringLiteral("المبلغ"), 3, true, false, true}};
    // Enough rows for the export to report several steps and for the timer below to see the bar
    // between them. Row 0 is S-0 with 1000, and the last is S-19999 with 20999.
    for (int i = 0; i < 20000; ++i) {
        doc.rows.append({{QStringLiteral("S-%1").arg(i), {}, {}}, {"", 1000 + i, {}}});
    }
    std::vector<double> heard;
    bool onItsThread = true;
    const DocumentExporter exporter(Clock::system(), m_docs.path());
    auto* button = new ExportPdfButton(
        QStringLiteral("XLSX"),
        [&](ExportPdfButton::Progress progress) {
            // progress is captured by copy because it is a parameter of the outer lambda, which
            // returns before the export is done. The other captures are locals of the test, which
            // stays in settleUntil until the button is no longer busy.
            return exporter.report(doc, ReportFormat::excel, [&, progress](double done) {
                // Once false the flag stays false, so a single step told on another thread is
                // enough to fail the test.
                onItsThread = onItsThread && QThread::currentThread() == w->thread();
                heard.push_back(done);
                progress(done);
            });
        },
        w->centralWidget());
    button->move(40, 40);
    button->resize(button->sizeHint());
    button->show();
    std::vector<double> shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, button, [&] {
        // Records a value when it differs from the last one seen, so the size of the list counts
        // changes of the bar and not timer ticks.
        if (button->isBusy() && (shown.empty() || shown.back() != button->progress())) {
            shown.push_back(button->progress());
        }
    });
    // A zero interval fires on each turn of the event loop, so samples are taken only while the
    // window's thread is free.
    watch.start(0);
    bool snapped = false;
    button->run();
    settleUntil([&] {
        // Takes one picture strictly between the ends, since 0 is also what an idle button shows.
        if (!snapped && button->progress() > 0 && button->progress() < 1) {
            snapshot(w, QStringLiteral("export-button-progress.png"));
            snapped = true;
        }
        return !button->isBusy();
    });
    watch.stop();
    ASSERT_GE(heard.size(), 2U);
    EXPECT_TRUE(onItsThread);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_EQ(heard.back(), 1.0);
    // More than one distinct value seen while busy means that the loop kept turning during the
    // export; a blocked window would have shown no steps in between.
    EXPECT_GT(shown.size(), 1U);
    EXPECT_EQ(button->progress(), 0);
    FloatingMessage* message = FloatingMessenger::of(w)->current();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->options().text, "تم حفظ invoices-2026-12-15.xlsx");
}

}  // namespace
}  // namespace velora
