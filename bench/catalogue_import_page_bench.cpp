// The catalogue import page's two tables over 10,000 rows: the preview of a
// plan and the outcome table, each as its first paint (the table made, shown
// and painted once) and as a scroll step (three rows down and a repaint),
// beside a bare QTableView over the same rows with Qt's default delegate. The
// figures that matter are the ratios; "longest_ms" is the longest single
// step seen over the run (UI-thread work of one frame, which has 16 ms).
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include "features/settings/presentation/catalogue_import_page.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/theme/app_theme.h"
#include "table_bench_steps.h"

namespace {

using namespace velora;

// Shared by both tables and their bare models, so each ratio compares equal row counts.
constexpr int kRows = 10000;

// Builds the rows for both preview models. The five pills repeat in turn, so a screenful of rows
// mixes short and long texts and every tone used here.
QList<ImportPreviewRowView> previewRows() {
    static const ImportPill pills[] = {
        {QStringLiteral("جاهزة"), ImportPillTone::good, true},
        {QStringLiteral("موجودة — يُضاف 1 باركود فقط"), ImportPillTone::change, true},
        {QStringLiteral("توجد مادة بهذا الاسم مسبقاً في الكتالوج"), ImportPillTone::refusal, false},
        {QStringLiteral("الشكل الدوائي «xyz» غير معروف — استُعمل «Tablet»"), ImportPillTone::caution,
         false},
        {QStringLiteral("موجودة — لا باركود جديد"), ImportPillTone::quiet, false}};
    QList<ImportPreviewRowView> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // The barcode is always 13 characters: five fixed ones and a number that stays at eight
        // digits up to 41510212. The price is 1500 + (i % 9) * 250, so it runs from 1500 to 3500
        // and starts again.
        rows.append({i + 2, QStringLiteral("باراسيتامول %1 ملغ").arg(500 + i),
                     QStringLiteral("62910%1").arg(41500213 + i),
                     QString::number(1500 + i % 9 * 250), QStringLiteral("مسكنات"), pills[i % 5]});
    }
    return rows;
}

QList<ImportDoneRowView> doneRows() {
    static const ImportPill pills[] = {
        {QStringLiteral("مرفوضة — لم تُحفظ"), ImportPillTone::refusal, false},
        {QStringLiteral("حُفظت بتنبيه"), ImportPillTone::caution, false},
        {QStringLiteral("حُفظت"), ImportPillTone::good, false},
        {QStringLiteral("موجودة — أُضيف باركود"), ImportPillTone::change, false}};
    QList<ImportDoneRowView> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // Only the first two pills of the cycle, refused and saved with a caution, carry a note;
        // the other rows have an empty one. The last flag is false on every third row, so over
        // twelve rows it meets each pill with both values.
        rows.append({i + 2, QStringLiteral("باراسيتامول %1 ملغ أقراص مغلفة").arg(500 + i),
                     pills[i % 4],
                     i % 4 < 2 ? QStringLiteral("توجد مادة بهذا الاسم مسبقاً في الكتالوج · سعر "
                                                "الشراء أعلى من سعر البيع")
                               : QString(),
                     i % 3 != 0});
    }
    return rows;
}

// The same texts in a plain model for the bare baseline.
QStandardItemModel& bareModel(bool done) {
    // One model per table kind, made on first use and kept until the process ends. Views come and
    // go in each step, and setModel does not take ownership, so deleting a view leaves the model
    // intact.
    static QStandardItemModel* models[2] = {nullptr, nullptr};
    // A reference to the slot, not a copy of the pointer: the assignment below has to fill the
    // array or each call would build the model again.
    QStandardItemModel*& m = models[done ? 1 : 0];
    if (!m) {
        m = new QStandardItemModel;
        if (done) {
            const auto rows = doneRows();
            m->setColumnCount(4);
            for (const auto& r : rows)
                m->appendRow({new QStandardItem(QString::number(r.rowNumber)),
                              new QStandardItem(r.name), new QStandardItem(r.pill.text),
                              new QStandardItem(r.notes)});
        } else {
            const auto rows = previewRows();
            m->setColumnCount(6);
            for (const auto& r : rows)
                m->appendRow({new QStandardItem(QString::number(r.rowNumber)),
                              new QStandardItem(r.name), new QStandardItem(r.barcodes),
                              new QStandardItem(r.price), new QStandardItem(r.category),
                              new QStandardItem(r.pill.text)});
        }
    }
    return *m;
}

// Caches one model per kind in the same way as bareModel, with rows from the same two builders, so
// both sides of a ratio show the same data.
ImportRowsModel& importModel(bool done) {
    static ImportRowsModel* models[2] = {nullptr, nullptr};
    ImportRowsModel*& m = models[done ? 1 : 0];
    if (!m) {
        m = new ImportRowsModel;
        if (done)
            m->setDone(doneRows());
        else
            m->setPreview(previewRows());
    }
    return *m;
}

// Times one whole step: make builds the widget, then it is sized, shown and painted. The caller's
// function must return a new widget each time, as the step owns and deletes it.
void firstPaint(benchmark::State& state, const std::function<QWidget*()>& make) {
    qint64 longest = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        std::unique_ptr<QWidget> w(make());
        w->resize(1366, 640);
        w->show();
        // repaint paints at once, while update would only queue the work for an event loop that
        // does not run inside the timed part.
        w->repaint();
        // Read before the pause, so taking the widget down does not count towards the longest
        // step.
        longest = std::max(longest, timer.nsecsElapsed());
        state.PauseTiming();
        w.reset();
        // Handles events left over from the closed widget here, so they do not fall into the next
        // timed step.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
}

QTableView* bareView(bool done) {
    auto* view = new QTableView;
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed heights keep the view from measuring the contents of 10,000 rows. The 60 and 45 pixels
    // must match the row heights that scrollOf passes on.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(done ? 60 : 45);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setModel(&bareModel(done));
    return view;
}

// Builds the page's own table inside a PosLayoutScope and returns the scope, so scrollOf has to
// search below it for the view. The outcome table's callback does nothing here.
QWidget* pageTable(bool done) {
    auto* scope = new PosLayoutScope;
    scope->setChild(done ? makeImportDoneTable(&importModel(true), [](int) {})
                         : makeImportPreviewTable(&importModel(false)));
    return scope;
}

void BM_BarePreviewFirstPaint(benchmark::State& state) {
    firstPaint(state, [] { return bareView(false); });
}
BENCHMARK(BM_BarePreviewFirstPaint)->Unit(benchmark::kMicrosecond);

void BM_PreviewFirstPaint(benchmark::State& state) {
    firstPaint(state, [] { return pageTable(false); });
}
BENCHMARK(BM_PreviewFirstPaint)->Unit(benchmark::kMicrosecond);

void BM_BareDoneFirstPaint(benchmark::State& state) {
    firstPaint(state, [] { return bareView(true); });
}
BENCHMARK(BM_BareDoneFirstPaint)->Unit(benchmark::kMicrosecond);

void BM_DoneFirstPaint(benchmark::State& state) {
    firstPaint(state, [] { return pageTable(true); });
}
BENCHMARK(BM_DoneFirstPaint)->Unit(benchmark::kMicrosecond);

void scrollOf(benchmark::State& state, bool done, bool bare) {
    std::unique_ptr<QWidget> w(bare ? static_cast<QWidget*>(bareView(done)) : pageTable(done));
    w->resize(1366, 640);
    w->show();
    // Lets pending layout work finish first, so the scroll bar has its range before the steps
    // begin and the first one does not pay for the setup.
    QCoreApplication::processEvents();
    // The bare widget is itself the view; in the page's table the view sits below the returned
    // scope and is found by its type.
    QAbstractItemView* view =
        bare ? static_cast<QAbstractItemView*>(w.get()) : w->findChild<PageTableView*>();
    bench::scrollSteps(state, view->verticalScrollBar(), view->viewport(), done ? 60 : 45);
}

void BM_BarePreviewScroll(benchmark::State& state) {
    scrollOf(state, false, true);
}
BENCHMARK(BM_BarePreviewScroll)->Unit(benchmark::kMicrosecond);

void BM_PreviewScroll(benchmark::State& state) {
    scrollOf(state, false, false);
}
BENCHMARK(BM_PreviewScroll)->Unit(benchmark::kMicrosecond);

void BM_BareDoneScroll(benchmark::State& state) {
    scrollOf(state, true, true);
}
BENCHMARK(BM_BareDoneScroll)->Unit(benchmark::kMicrosecond);

void BM_DoneScroll(benchmark::State& state) {
    scrollOf(state, true, false);
}
BENCHMARK(BM_DoneScroll)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin in the constructor; offscreen
    // lets the run work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Direction and theme are set before any widget exists, so the tables are first laid out in
    // their final form.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    velora::AppTheme::light().install(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
