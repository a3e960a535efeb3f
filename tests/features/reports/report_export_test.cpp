// Writing a report to a file: the run behind the export dialog (file names,
// the warehouse reports without a warehouse, failures and their log lines),
// the dialog's view, and the dialog on screen by keyboard and by object name.

#include "features/reports/application/report_export_view.h"
#include "features/reports/application/report_exporting.h"
#include "features/reports/presentation/report_export_dialog.h"

#include "core/providers/async_helpers.h"
#include "core/utils/logger.h"
#include "features/printing/application/exporting.h"
#include "kit/layout/display_scaler.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"
#include "support/rows.h"
#include "support/screen_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace velora {
namespace {

using testing::await;
using testing::insertRow;

// A till whose documents folder is a temporary one, with a pharmacy, a main
// warehouse when asked, and the warnings and worse logged on "export".
class ReportExportGround : public testing::ScreenFixture {
protected:
    // Exports reports into a temporary documents folder and checks the files, the returned results
    // and the log. The shared ground replaces the document exporter, inserts a pharmacy and
    // collects log records. On it, one group of tests calls the export run directly, and the other
    // opens the dialog in a window and works it by activation or by keys. Both read the outcome
    // from reportExportingProvider, whose state keeps the last result. A test that needs another
    // folder or date has to make the container again before it runs an export.
    ReportExportGround() : ScreenFixture(QStringLiteral("reports")) {}

    // The exporter gets its folder at the moment the container is made. Setting m_root later has
    // no effect until makeContainer() is called again.
    std::vector<ProviderOverride> overrides() override {
        return {noCloudIdentity(), documentExporterProvider.overrideWithValue(DocumentExporter(
                                       Clock::system(), m_root.value_or(m_docs.path())))};
    }
    void SetUp() override {
        // Checked first because the folder's path is handed to the exporter; without a valid
        // folder the tests could write somewhere else.
        ASSERT_TRUE(m_docs.isValid());
        ScreenFixture::SetUp();
        sql({insertRow("pharmacies", {{"id", "ph"}, {"name", "صيدلية النور"}})});
        // Only records of the "export" logger at warning level or worse are kept, so a test can
        // take an empty m_log to mean that no export complained.
        logging::setListener([this](const LogRecord& r) {
            if (r.logger == QStringLiteral("export") && r.level >= LogLevel::Warning)
                m_log.push_back(r);
        });
    }
    // The listener captures this fixture, so it is removed before anything is taken down; a later
    // log line would otherwise reach a destroyed object.
    void TearDown() override {
        logging::setListener({});
        ScreenFixture::TearDown();
    }
    // The active warehouse is found asynchronously. The provider is kept alive and waited for
    // until it has a value, because an export started earlier could still see no warehouse and
    // fail.
    void withWarehouse() {
        sql({insertRow("warehouses", {{"id", "w1"}, {"kind", "main"}, {"name", "الرئيسي"}})});
        keep(activeWarehouseIdProvider);
        settleUntil([&] {
            return currentOrNone(m_container->read(activeWarehouseIdProvider)).has_value();
        });
    }
    QString reportsFolder() const { return m_docs.path() + QStringLiteral("/Velora/reports"); }
    // Runs one export to its end. await returns only when the task has finished, so the caller can
    // look at the file, the log and the provider's state straight away.
    ExportResult run(ReportKind kind, ReportRange range, ReportDetail detail, ReportFormat format,
                     BestsellerMetric metric = BestsellerMetric::units) {
        auto task =
            m_container->read(reportExportingProvider).run(kind, range, detail, format, metric);
        return await(std::move(task));
    }

    // QTemporaryDir deletes the folder and its contents when the test object is destroyed, so no
    // exported file is left for the next test.
    QTemporaryDir m_docs;
    // The documents folder when not the temporary one.
    std::optional<QString> m_root;
    std::vector<LogRecord> m_log;
};

class ReportExportingTest : public ReportExportGround {
protected:
    // The base makes no container of its own. SetUp below makes one once the pharmacy row and the
    // log listener are in place, and onDate can later replace it.
    bool makesContainerAtSetUp() override { return false; }
    void SetUp() override {
        ReportExportGround::SetUp();
        makeContainer();
    }
    // The container again, with today's business date fixed.
    void onDate(const char* date) {
        makeContainer({businessDateProvider.overrideWithValue(QString::fromLatin1(date))});
    }
};

TEST_F(ReportExportingTest, FilesAreNamedByKindWindowAndDetail) {
    struct Case {
        const char* today;
        ReportKind kind;
        ReportRange range;
        ReportDetail detail;
        ReportFormat format;
        const char* file;
    };
    // A window of a single day is written as one date, which is why "today" and a week asked on
    // its first day have no range in the name. For the quarter, three months before 31 May would
    // be 31 February. The days that February lacks run over into March: to 3 March in 2026 with 28
    // days, to 2 March in 2028 with 29.
    const Case cases[] = {
        {"2026-03-14", ReportKind::sales, ReportRange::month, ReportDetail::summary,
         ReportFormat::pdf, "sales-2026-03-01_2026-03-14.pdf"},
        // An as-of kind carries the date once, whatever range was left chosen.
        {"2026-03-14", ReportKind::shortages, ReportRange::year, ReportDetail::summary,
         ReportFormat::excel, "shortages-2026-03-14.xlsx"},
        {"2026-03-14", ReportKind::invoices, ReportRange::today, ReportDetail::summary,
         ReportFormat::pdf, "invoices-2026-03-14.pdf"},
        {"2026-03-14", ReportKind::audit, ReportRange::month, ReportDetail::full,
         ReportFormat::excel, "audit-2026-03-01_2026-03-14-detailed.xlsx"},
        // A week asked on a Saturday is that one day; on a Friday, seven.
        {"2026-03-14", ReportKind::vouchers, ReportRange::week, ReportDetail::summary,
         ReportFormat::pdf, "vouchers-2026-03-14.pdf"},
        {"2026-03-13", ReportKind::vouchers, ReportRange::week, ReportDetail::summary,
         ReportFormat::pdf, "vouchers-2026-03-07_2026-03-13.pdf"},
        // Three months back from 31 May, in a common and in a leap year.
        {"2026-05-31", ReportKind::profits, ReportRange::quarter, ReportDetail::summary,
         ReportFormat::excel, "profits-2026-03-03_2026-05-31.xlsx"},
        {"2028-05-31", ReportKind::bestsellers, ReportRange::quarter, ReportDetail::full,
         ReportFormat::excel, "bestsellers-2028-03-02_2028-05-31-detailed.xlsx"},
        // The representatives' bonus needs no warehouse.
        {"2026-03-14", ReportKind::repBonus, ReportRange::month, ReportDetail::summary,
         ReportFormat::pdf, "rep-bonus-2026-03-14.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The date comes first because it replaces the container, and withWarehouse waits on a
        // provider of the current one. The other way round, the export would run in a container
        // where the warehouse had not been waited for.
        onDate(c.today);
        if (report_kind::needsWarehouse(c.kind))
            withWarehouse();
        const ExportResult result = run(c.kind, c.range, c.detail, c.format);
        EXPECT_TRUE(result.ok) << result.error.value_or(QString()).toStdString();
        EXPECT_EQ(result.fileName(), QString::fromLatin1(c.file));
        EXPECT_TRUE(QFileInfo::exists(reportsFolder() + QLatin1Char('/') + c.file));
        EXPECT_GT(result.bytes, 0);
        // The run both returns its result and leaves it as the provider's state; the two must be
        // equal for a screen that only watches the state.
        EXPECT_EQ(m_container->read(reportExportingProvider).state(), result);
    }
    // A successful export logs nothing at warning level or above, so each record collected over
    // the whole table is a failure and is printed with its error.
    for (const LogRecord& r : m_log)
        ADD_FAILURE() << r.message.toStdString() << " "
                      << r.error.value_or(QString()).toStdString();
}

TEST_F(ReportExportingTest, WarehouseReportsWithoutAWarehouseFailBeforeReading) {
    keep(activeWarehouseIdProvider);
    // Waits until the lookup has ended without a warehouse, so the test meets the settled answer
    // "none" and not one that is still loading.
    settleUntil([&] { return !m_container->read(activeWarehouseIdProvider).isLoading(); });
    for (ReportKind kind : {ReportKind::stockValue, ReportKind::shortages, ReportKind::expiry}) {
        const ExportResult result =
            run(kind, ReportRange::month, ReportDetail::summary, ReportFormat::pdf);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.bytes, 0);
        EXPECT_EQ(result.error, QStringLiteral("لم يُحدَّد المخزن بعد"));
        EXPECT_EQ(m_container->read(reportExportingProvider).state(), result);
    }
    // The folder itself was never created, which shows that the run stopped before it wrote
    // anything. The empty log adds that a missing warehouse is an answer to the user and not a
    // logged failure.
    EXPECT_FALSE(QDir(reportsFolder()).exists());
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ReportExportingTest, FailuresComeBackAsResultsWithTheirLogLines) {
    // A document that cannot be built: its query fails.
    sql({"ALTER TABLE invoices RENAME TO invoices_gone"});
    const ExportResult broken =
        run(ReportKind::sales, ReportRange::month, ReportDetail::summary, ReportFormat::pdf);
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(broken.bytes, 0);
    ASSERT_TRUE(broken.error);
    EXPECT_TRUE(broken.error->contains(QStringLiteral("invoices"))) << broken.error->toStdString();
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].level, LogLevel::Severe);
    EXPECT_EQ(m_log[0].message, QStringLiteral("Ledger export failed"));
    EXPECT_TRUE(m_log[0].error && m_log[0].error->contains(QStringLiteral("invoices")));
    EXPECT_EQ(m_container->read(reportExportingProvider).state(), broken);

    // A file that cannot be written: the documents folder is a plain file.
    sql({"ALTER TABLE invoices_gone RENAME TO invoices"});
    m_log.clear();
    const QString blocked = m_docs.path() + QStringLiteral("/blocked");
    // A plain file stands where the documents folder should be, so no folder can be created
    // beneath it and the save has to fail.
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    m_root = blocked;
    // The exporter took its folder when the old container was made; only a new container picks up
    // m_root.
    makeContainer();
    const ExportResult unwritten =
        run(ReportKind::repBonus, ReportRange::month, ReportDetail::summary, ReportFormat::pdf);
    EXPECT_FALSE(unwritten.ok);
    ASSERT_TRUE(unwritten.error);
    EXPECT_TRUE(unwritten.error->startsWith(QStringLiteral("تعذّر حفظ الملف · ")))
        << unwritten.error->toStdString();
    // Looks for the one expected line instead of counting records, so other lines logged on the
    // way do not break the test. The warning has to repeat the error text that the result gives
    // the user.
    bool warned = false;
    for (const LogRecord& r : m_log) {
        warned |= r.level == LogLevel::Warning &&
                  r.message == QStringLiteral("Ledger export: ") + *unwritten.error;
    }
    EXPECT_TRUE(warned);
}

TEST(ReportExportView, FollowsTheKindAndTheChoices) {
    struct Case {
        ReportKind kind;
        bool asOf;
        bool metric;
    };
    const Case cases[] = {
        {ReportKind::invoices, false, false},   {ReportKind::vouchers, false, false},
        {ReportKind::sales, false, false},      {ReportKind::profits, false, false},
        {ReportKind::bestsellers, false, true}, {ReportKind::stockMovement, false, false},
        {ReportKind::stockValue, true, false},  {ReportKind::shortages, true, false},
        {ReportKind::expiry, true, false},      {ReportKind::sessions, false, false},
        {ReportKind::repBonus, true, false},    {ReportKind::losses, false, false},
        {ReportKind::audit, false, false},
    };
    // A set keeps equal texts once. With 13 kinds and two levels it ends at 26 only if no note is
    // used twice, so a new kind needs a row here, two notes and a higher count.
    QSet<QString> notes;
    for (const Case& c : cases) {
        const ReportExportView v =
            report_export_view::of(c.kind, {}, QStringLiteral("2026-03-14"), false, std::nullopt);
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(v.asOfNote.has_value(), c.asOf);
        if (c.asOf) {
            // U+2066 and U+2068 open a direction isolate and U+2069 closes it. They surround the
            // date in the note and are removed so that the visible text can be compared.
            EXPECT_EQ(QString(*v.asOfNote)
                          .remove(QChar(0x2066))
                          .remove(QChar(0x2068))
                          .remove(QChar(0x2069)),
                      QStringLiteral("بتاريخ 2026-03-14"));
        }
        EXPECT_EQ(v.periodHint, c.asOf
                                    ? QStringLiteral("هذا التقرير يصف الوضع الحالي، فلا مدة تُختار.")
                                    : QStringLiteral("تُحسب المدة بأيام العمل، لا بالتقويم."));
        EXPECT_EQ(v.showsMetric, c.metric);
        notes << report_export_view::detailNote(c.kind, ReportDetail::summary)
              << report_export_view::detailNote(c.kind, ReportDetail::full);
    }
    EXPECT_EQ(notes.size(), 26) << "every kind and level has a note of its own";

    // The untouched input already stands at the summary level, so the first hint is checked
    // without setting anything.
    ReportExportInput in;
    EXPECT_EQ(
        report_export_view::of(ReportKind::audit, in, {}, false, {}).detailHint,
        QStringLiteral("سطر لكل حدث، ما عدا فتح القفل والقفل والخروج — المحاولات الفاشلة تبقى."));
    in.detail = ReportDetail::full;
    in.format = ReportFormat::excel;
    const ReportExportView full = report_export_view::of(ReportKind::audit, in, {}, false, {});
    EXPECT_EQ(full.detailHint, QStringLiteral("كل حدث بما فيه الدخول، مع السبب والمحاولة وما قبل "
                                              "التعديل — على ورق عرضي."));
    EXPECT_EQ(full.formatHint, QStringLiteral("جدول بأرقام قابلة للجمع والفرز في Excel."));

    // The fourth argument says that an export is running; export and cancel are both disabled for
    // that time.
    const ReportExportView busy = report_export_view::of(ReportKind::sales, {}, {}, true, {});
    EXPECT_FALSE(busy.exportEnabled);
    EXPECT_FALSE(busy.cancelEnabled);
}

class ReportExportDialogTest : public ReportExportGround {
protected:
    // Shows the dialog over an empty central widget and returns only when the modal can be found
    // by name and the window has settled. The tests can then look up its parts without waiting
    // again.
    void open(ReportKind kind, const QString& title,
              BestsellerMetric metric = BestsellerMetric::units, int width = 1366,
              int height = 768) {
        auto* w = window(width, height);
        w->setCentralWidget(new QWidget);
        m_route = showReportExportDialog(w->centralWidget(), *m_container, kind, title, metric);
        settleUntil([&] { return part("reportExportModal") != nullptr; });
        settle();
    }
    QString text(const char* name) {
        auto* block = part<TextBlock>(name);
        return block ? block->text() : QStringLiteral("<none>");
    }
    // T has to be the value type the control was built with. A missing control gives an empty
    // list, and value(1) on that is a null button, which tabTo reports as a failure.
    template <class T>
    QList<HoverButton*> segments(const char* name) {
        auto* s = part<ModalSegmented<T>>(name);
        return s ? s->segmentButtons() : QList<HoverButton*>{};
    }
    // The message belongs to the window and not to the modal, so it can still be found after the
    // dialog has closed.
    FloatingMessage* snackBar() { return FloatingMessenger::of(m_window.get())->current(); }
    // True as soon as a run has left a result, whether it succeeded or failed; a caller still has
    // to check ok.
    bool exported() const { return m_container->read(reportExportingProvider).state().has_value(); }
    // Keys go to the widget that has the focus, as they would from a real keyboard, and to the
    // window when nothing has it.
    void press(Qt::Key key) {
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : m_window.get(), key);
        settle();
    }
    // Gives up after 40 presses, so a control outside the tab order fails the test instead of
    // hanging it. An ASSERT here leaves only this helper: the failure is recorded, but the calling
    // test goes on.
    void tabTo(QWidget* target) {
        ASSERT_TRUE(target);
        for (int i = 0; i < 40 && !target->hasFocus(); ++i)
            press(Qt::Key_Tab);
        ASSERT_TRUE(target->hasFocus()) << target->objectName().toStdString();
    }

    // A guarded pointer: it turns null by itself when the route is destroyed, so it never dangles
    // after the dialog closes.
    QPointer<OverlayRoute> m_route;
};

TEST_F(ReportExportDialogTest, BestSellersShowTheMetricThePagePassed) {
    open(ReportKind::bestsellers, QStringLiteral("تصدير الأكثر مبيعاً"), BestsellerMetric::profit);
    auto* modal = part<PosModal>("reportExportModal");
    ASSERT_TRUE(modal);
    EXPECT_EQ(modal->title(), QStringLiteral("تصدير الأكثر مبيعاً"));
    EXPECT_EQ(modal->options().subtitle, QStringLiteral("اختر الصيغة والمدة قبل التصدير"));
    auto* metric = part<ModalChipsBase>("reportExportMetric");
    ASSERT_TRUE(metric);
    EXPECT_FALSE(metric->isOn(0));
    EXPECT_FALSE(metric->isOn(1));
    // The chips are indexed by position, and profit is the third. The first two are checked as
    // well, so a metric that is merely added to a default would be noticed.
    EXPECT_TRUE(metric->isOn(2));
    EXPECT_EQ(text("reportExportMetricHint"),
              QStringLiteral("يُكتب في ترويسة التقرير، والترتيب يتبعه."));
    // The range chips start on this month.
    auto* range = part<ModalChipsBase>("reportExportRange");
    ASSERT_TRUE(range);
    EXPECT_TRUE(range->isOn(2));
    EXPECT_FALSE(part("reportExportAsOf"));

    // Another kind never offers the metric.
    m_route->dismiss();
    settle();
    open(ReportKind::sales, QStringLiteral("تصدير تقرير المبيعات"), BestsellerMetric::profit);
    EXPECT_FALSE(part("reportExportMetric"));
}

TEST_F(ReportExportDialogTest, AnAsOfKindShowsTheDateInsteadOfTheRanges) {
    open(ReportKind::repBonus, QStringLiteral("تصدير بونص المندوبين"));
    auto* note = part<ModalNote>("reportExportAsOf");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text().remove(QChar(0x2066)).remove(QChar(0x2068)).remove(QChar(0x2069)),
              QStringLiteral("بتاريخ 2026-03-10"));
    // The date note takes the place of the range chips; the two must never stand together, as a
    // chosen range would have no effect on this kind.
    EXPECT_FALSE(part("reportExportRange"));
    EXPECT_EQ(text("reportExportPeriodHint"),
              QStringLiteral("هذا التقرير يصف الوضع الحالي، فلا مدة تُختار."));
    snapshot(QStringLiteral("report-export-asof-1366.png"));
}

TEST_F(ReportExportDialogTest, LevelAndFormatChangeTheirHintsAtOnce) {
    open(ReportKind::sessions, QStringLiteral("تصدير الجلسات النقدية"));
    EXPECT_EQ(text("reportExportFormatHint"), QStringLiteral("صفحات A4 جاهزة للطباعة والحفظ."));
    EXPECT_EQ(text("reportExportDetailHint"),
              QStringLiteral("سطر لكل جلسة، مع الافتتاح والمبيعات النقدية والمتوقع والمعدود."));
    const auto formats = segments<ReportFormat>("reportExportFormat");
    const auto levels = segments<ReportDetail>("reportExportDetail");
    ASSERT_EQ(formats.size(), 2);
    ASSERT_EQ(levels.size(), 2);
    // Nothing settles between these activations and the checks, so the hints have to change within
    // the click itself and not on a later turn of the event loop.
    formats[1]->activate();
    levels[1]->activate();
    EXPECT_EQ(text("reportExportFormatHint"),
              QStringLiteral("جدول بأرقام قابلة للجمع والفرز في Excel."));
    EXPECT_EQ(text("reportExportDetailHint"),
              QStringLiteral("يضيف القبض والدفع وعدد الفواتير ووقت الإغلاق — على ورق عرضي."));
    EXPECT_EQ(part<ModalSegmentedBase>("reportExportFormat")->selectedIndex(), 1);
    EXPECT_EQ(part<ModalSegmentedBase>("reportExportDetail")->selectedIndex(), 1);
}

TEST_F(ReportExportDialogTest, ClosedWhileExportingTheFileIsWrittenAndNothingIsAnnounced) {
    open(ReportKind::invoices, QStringLiteral("تصدير الفواتير"));
    auto* run = part<PosModalButton>("reportExportRun");
    ASSERT_TRUE(run);
    run->activate();
    // Read directly after the activation, before any event is processed: the button must be busy
    // at once, so that a second press cannot start another export.
    EXPECT_TRUE(run->isBusy());
    EXPECT_FALSE(part<PosModalButton>("reportExportCancel")->isEnabledButton());
    // The header's close button still closes it.
    part<PosModal>("reportExportModal")->closeButton()->activate();
    // Waits for the result and for the modal to disappear, because the two can finish in either
    // order.
    settleUntil([&] { return exported() && !part("reportExportModal"); });
    const auto& result = m_container->read(reportExportingProvider).state();
    ASSERT_TRUE(result && result->ok) << result->error.value_or(QString()).toStdString();
    EXPECT_TRUE(
        QFileInfo::exists(reportsFolder() + QStringLiteral("/invoices-2026-03-01_2026-03-10.pdf")));
    // A late announcement gets the chance to appear first; without this the check for none could
    // pass too early.
    settle();
    EXPECT_FALSE(snackBar());
}

TEST_F(ReportExportDialogTest, ExportsByKeyboardAlone) {
    open(ReportKind::sales, QStringLiteral("تصدير تقرير المبيعات"));
    tabTo(segments<ReportFormat>("reportExportFormat").value(1));
    press(Qt::Key_Return);
    // Chip 0 is today, so the expected name carries the single date 2026-03-10. The second format
    // gives .xlsx and the second level adds "-detailed", so the file name alone proves that all
    // three choices arrived.
    tabTo(part<ModalChipsBase>("reportExportRange")->chips().value(0));
    press(Qt::Key_Return);
    tabTo(segments<ReportDetail>("reportExportDetail").value(1));
    // Space here and Return on the others, so that both keys are shown to activate a control.
    press(Qt::Key_Space);
    tabTo(part<PosModalButton>("reportExportRun"));
    press(Qt::Key_Return);
    // The message appears only after the file is saved, so waiting for it also waits for the
    // export.
    settleUntil([&] { return snackBar() != nullptr; });
    EXPECT_FALSE(part("reportExportModal"));
    auto* bar = snackBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->options().text, QStringLiteral("تم حفظ sales-2026-03-10-detailed.xlsx"));
    EXPECT_TRUE(
        QFileInfo::exists(reportsFolder() + QStringLiteral("/sales-2026-03-10-detailed.xlsx")));
    snapshot(QStringLiteral("report-export-saved.png"));
}

TEST_F(ReportExportDialogTest, LooksAtEachWidthAndScale) {
    open(ReportKind::bestsellers, QStringLiteral("تصدير الأكثر مبيعاً"), BestsellerMetric::revenue);
    snapshot(QStringLiteral("report-export-1366.png"));
    // The open dialog is resized in place and not opened again, so the pictures also show that it
    // follows the window.
    for (int width : {1280, 900}) {
        m_window->resize(width, 800);
        settle();
        snapshot(QStringLiteral("report-export-%1.png").arg(width));
    }
    // The scale is shared by the whole process and is not tied to this window. refreshAll applies
    // it to the widgets that already exist.
    DisplayScale::setPercent(125);
    DisplayScaler::refreshAll();
    m_window->resize(1366, 768);
    settle();
    snapshot(QStringLiteral("report-export-1366-125.png"));
    // Back to 100 % before the narrow picture, and so that the tests that run after this one do
    // not start with enlarged widgets.
    DisplayScale::setPercent(100);
    DisplayScaler::refreshAll();
    m_window->resize(640, 900);
    settle();
    // At 640 wide the modal has to have turned into a sheet while it was open.
    EXPECT_TRUE(part<PosModal>("reportExportModal")->isSheet());
    snapshot(QStringLiteral("report-export-sheet-640.png"));
}

}  // namespace
}  // namespace velora
