// Scrolling a page table of 10,000 rows: each iteration moves the list by a
// few rows and paints the viewport at once, as a frame does. The kit's table
// (one delegate painting shaped Arabic and figures) runs beside two bare
// baselines over the same model with Qt's default delegate: a list view
// (the first column only) and a table view (every column), so the figures
// that matter are the ratios. "longest_ms" is the longest single paint
// (UI-thread work of one frame) seen over the run; a frame has 16 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QListView>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

#include "kit/layout/pos_layout_scope.h"
#include "kit/page/page_table.h"
#include "kit/theme/app_theme.h"

namespace {

using namespace velora;

QList<QList<PageTableCell>> tenThousandRows() {
    QList<QList<PageTableCell>> out;
    out.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        out.append(
            {PageTableCell(QStringLiteral("باراسيتامول %1 ملغ").arg(500 + i % 7)),
             PageTableCell(QStringLiteral("دفعة B-%1").arg(i), PageCellLook::muted),
             PageTableCell(QStringLiteral("2027-%1-01").arg(1 + i % 12, 2, 10, QLatin1Char('0')),
                           PageCellLook::muted),
             PageTableCell(QString::number(i * 37 % 900), PageCellLook::number),
             PageTableCell(QStringLiteral("%1 د.ع").arg(1250 * (i % 40 + 1)),
                           PageCellLook::number)});
    }
    return out;
}

PageTableModel& model() {
    static PageTableModel* m = [] {
        auto* made = new PageTableModel(5);
        made->setRows(tenThousandRows());
        return made;
    }();
    return *m;
}

void scrollAndPaint(benchmark::State& state, QAbstractItemView& view) {
    QScrollBar* bar = view.verticalScrollBar();
    const int step = 3 * 45;
    qint64 longest = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        int next = bar->value() + step;
        if (next > bar->maximum()) {
            next = 0;
        }
        timer.start();
        bar->setValue(next);
        view.viewport()->repaint();
        longest = std::max(longest, timer.nsecsElapsed());
    }
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
}

void BM_BareListView(benchmark::State& state) {
    QListView view;
    view.setUniformItemSizes(true);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setModel(&model());
    view.resize(1280, 800);
    view.show();
    QCoreApplication::processEvents();
    scrollAndPaint(state, view);
}
BENCHMARK(BM_BareListView)->Unit(benchmark::kMicrosecond);

void BM_BareTableView(benchmark::State& state) {
    QTableView view;
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(45);
    view.horizontalHeader()->setStretchLastSection(true);
    view.setModel(&model());
    view.resize(1280, 800);
    view.show();
    QCoreApplication::processEvents();
    scrollAndPaint(state, view);
}
BENCHMARK(BM_BareTableView)->Unit(benchmark::kMicrosecond);

void BM_PageTable(benchmark::State& state) {
    PageTableLook look;
    look.columns = {
        PageTableColumn(6, QStringLiteral("المادة")), PageTableColumn(3, QStringLiteral("الدفعة")),
        PageTableColumn(3, QStringLiteral("الصلاحية")),
        PageTableColumn(2, QStringLiteral("الكمية")), PageTableColumn(3, QStringLiteral("القيمة"))};
    look.clickable = true;
    PosLayoutScope scope;
    auto* table = new PageTable(look, &model());
    scope.setChild(table);
    scope.resize(1280, 800);
    scope.show();
    QCoreApplication::processEvents();
    scrollAndPaint(state, *table->view());
}
BENCHMARK(BM_PageTable)->Unit(benchmark::kMicrosecond);

void BM_PageTableStacked(benchmark::State& state) {
    PageTableLook look;
    look.columns = {
        PageTableColumn(6, QStringLiteral("المادة")), PageTableColumn(3, QStringLiteral("الدفعة")),
        PageTableColumn(3, QStringLiteral("الصلاحية")),
        PageTableColumn(2, QStringLiteral("الكمية")), PageTableColumn(3, QStringLiteral("القيمة"))};
    PosLayoutScope scope;
    auto* table = new PageTable(look, &model());
    scope.setChild(table);
    scope.resize(390, 800);
    scope.show();
    QCoreApplication::processEvents();
    scrollAndPaint(state, *table->view());
}
BENCHMARK(BM_PageTableStacked)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    velora::AppTheme::light().install(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
