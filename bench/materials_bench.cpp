// The materials page over 50,000 products: narrowing (search, scan) and
// ordering the list, and painting a frame of the lazy list while scrolling.
// Each runs beside a bare baseline over the same data (a plain substring
// scan, a plain sort of integers, a bare list view with Qt's default
// delegate), so the figure that matters is the ratio of the two.
// "longest_ms" is the longest single step seen: UI-thread work of one event.
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <algorithm>

#include <benchmark/benchmark.h>

#include "app/kit/page/page_table.h"
#include "app/kit/pos_layout_scope.h"
#include "app/theme/app_theme.h"
#include "features/catalogue/application/materials_view.h"
#include "features/catalogue/presentation/materials_delegate.h"
#include "features/catalogue/presentation/materials_model.h"

namespace {

using namespace velora;

constexpr int kProducts = 50000;

const CatalogueList& catalogue() {
    static const CatalogueList list = [] {
        static const char* stems[] = {"Amoxil", "Augmentin", "Panadol", "Brufen", "Zinnat",
                                      "Flagyl", "Ventolin",  "Otrivin", "Nexium", "Lipitor"};
        QList<CatalogueItem> items;
        items.reserve(kProducts);
        for (int i = 0; i < kProducts; ++i) {
            CatalogueItem it;
            it.id = QStringLiteral("p%1").arg(i);
            it.name = QStringLiteral("%1 %2").arg(QLatin1String(stems[i % 10])).arg(i);
            it.genericName = QStringLiteral("Generic %1").arg(i % 997);
            it.strength = QStringLiteral("%1 mg").arg(50 * (1 + i % 20));
            it.qtyOnHand = (i * 37) % 400 - 20;
            it.lowStockUnits = 10;
            it.stockLevel = stock_level::of(it.qtyOnHand, it.lowStockUnits);
            it.defaultPriceIqd = 250 * (1 + i % 80);
            it.unitsPerStrip = 1 + i % 10;
            it.unitsPerPack = it.unitsPerStrip * (1 + i % 3);
            items.append(it);
        }
        return CatalogueList(items);
    }();
    return list;
}

void report(benchmark::State& state, qint64 longest) {
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
}

void BM_BareSubstringScan(benchmark::State& state) {
    const auto& list = catalogue();
    qint64 longest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        std::vector<int> out;
        for (int i = 0; i < list.size(); ++i) {
            if (list[i].name.contains(QLatin1String("amox"), Qt::CaseInsensitive))
                out.push_back(i);
        }
        benchmark::DoNotOptimize(out);
        longest = std::max(longest, t.nsecsElapsed());
    }
    report(state, longest);
}
BENCHMARK(BM_BareSubstringScan)->Unit(benchmark::kMillisecond);

void BM_MaterialsSearch(benchmark::State& state) {
    MaterialsQuery query;
    query.search = QStringLiteral("amox");
    qint64 longest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        benchmark::DoNotOptimize(visibleRows(catalogue(), query));
        longest = std::max(longest, t.nsecsElapsed());
    }
    report(state, longest);
}
BENCHMARK(BM_MaterialsSearch)->Unit(benchmark::kMillisecond);

void BM_MaterialsScan(benchmark::State& state) {
    MaterialsQuery query;
    query.search = QStringLiteral("6291100012345");
    query.scanFilter = QSet<QString>{QStringLiteral("p4242")};
    qint64 longest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        benchmark::DoNotOptimize(visibleRows(catalogue(), query));
        longest = std::max(longest, t.nsecsElapsed());
    }
    report(state, longest);
}
BENCHMARK(BM_MaterialsScan)->Unit(benchmark::kMillisecond);

void BM_BareIntegerSort(benchmark::State& state) {
    const auto& list = catalogue();
    qint64 longest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        std::vector<std::int64_t> keys;
        keys.reserve(static_cast<std::size_t>(list.size()));
        for (const auto& it : list)
            keys.push_back(it.qtyOnHand);
        std::stable_sort(keys.begin(), keys.end(), std::greater<>());
        benchmark::DoNotOptimize(keys);
        longest = std::max(longest, t.nsecsElapsed());
    }
    report(state, longest);
}
BENCHMARK(BM_BareIntegerSort)->Unit(benchmark::kMillisecond);

void BM_MaterialsSort(benchmark::State& state) {
    MaterialsQuery query;
    query.sort = static_cast<MaterialSort>(state.range(0));
    qint64 longest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        benchmark::DoNotOptimize(visibleRows(catalogue(), query));
        longest = std::max(longest, t.nsecsElapsed());
    }
    report(state, longest);
}
BENCHMARK(BM_MaterialsSort)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void scrollAndPaint(benchmark::State& state, QAbstractItemView& view) {
    QScrollBar* bar = view.verticalScrollBar();
    qint64 longest = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        int next = bar->value() + 3 * 74;
        if (next > bar->maximum())
            next = 0;
        timer.start();
        bar->setValue(next);
        view.viewport()->repaint();
        longest = std::max(longest, timer.nsecsElapsed());
    }
    report(state, longest);
}

void BM_BareListViewScroll(benchmark::State& state) {
    static QStringListModel* model = [] {
        QStringList names;
        for (const auto& it : catalogue())
            names.append(it.name);
        return new QStringListModel(names);
    }();
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(model);
    view.resize(1280, 800);
    view.show();
    QCoreApplication::processEvents();
    scrollAndPaint(state, view);
}
BENCHMARK(BM_BareListViewScroll)->Unit(benchmark::kMicrosecond);

void BM_MaterialsListScroll(benchmark::State& state) {
    auto* model = new MaterialsModel;
    QElapsedTimer t;
    t.start();
    model->setContent(catalogue(), visibleRows(catalogue(), {}));
    state.counters["fill_ms"] = static_cast<double>(t.nsecsElapsed()) / 1e6;
    PageTableLook look;
    look.columns = MaterialsDelegate::columns();
    look.clickable = true;
    PosLayoutScope scope;
    auto* table = new PageTable(look, model);
    table->view()->setItemDelegate(new MaterialsDelegate(table));
    scope.setChild(table);
    scope.resize(1280, 800);
    scope.show();
    QCoreApplication::processEvents();
    scrollAndPaint(state, *table->view());
    delete model;
}
BENCHMARK(BM_MaterialsListScroll)->Unit(benchmark::kMicrosecond);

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
