// The sell page over 50,000 products: opening it, one keystroke of the
// search and one scroll step of the grid, each up to its painted frame, and
// each beside a bare baseline over the same names (a QListView with Qt's
// default delegate over a QStringListModel: filled and shown; narrowed by a
// plain substring scan for the same keys and repainted; scrolled by the same
// distance and repainted). The figure that matters is the ratio of the two.
// "longest_ms" is the longest single step seen: UI-thread work of one event.
//
// The catalogue is handed to the page from memory (the provider overridden
// with the list), so the figures are the page's own: reading the live
// catalogue from the database is measured by catalogue_bench.
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <algorithm>
#include <memory>

#include <benchmark/benchmark.h>

#include "core/providers/provider_container.h"
#include "data/catalogue/catalogue_providers.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/presentation/product_grid.h"
#include "features/sell/presentation/sell_filter_bar.h"
#include "features/sell/presentation/sell_page.h"
#include "kit/input/formatted_line_edit.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/theme/app_theme.h"

namespace {

using namespace velora;

constexpr int kProducts = 50000;

const CatalogueList& sellBenchCatalogue() {
    static const CatalogueList list = [] {
        static const char* stems[] = {"Amoxil", "Augmentin", "Panadol", "Brufen", "Zinnat",
                                      "Flagyl", "Ventolin",  "Otrivin", "Nexium", "Lipitor"};
        QList<CatalogueItem> items;
        items.reserve(kProducts);
        for (int i = 0; i < kProducts; ++i) {
            CatalogueItem it;
            it.id = QStringLiteral("p%1").arg(i, 6, 10, QLatin1Char('0'));
            it.name = QStringLiteral("%1 %2")
                          .arg(QLatin1String(stems[i % 10]))
                          .arg(i, 5, 10, QLatin1Char('0'));
            it.genericName = QStringLiteral("Generic %1").arg(i % 997);
            it.strength = QStringLiteral("%1 mg").arg(50 * (1 + i % 20));
            it.dosageForm = i % 3 == 0   ? DosageForm::tablet
                            : i % 3 == 1 ? DosageForm::capsule
                                         : DosageForm::bottle;
            it.qtyOnHand = 1 + (i * 37) % 400;
            it.lowStockUnits = 10;
            it.stockLevel = stock_level::of(it.qtyOnHand, it.lowStockUnits);
            it.defaultPriceIqd = 250 * (1 + i % 80);
            it.unitsPerStrip = 10;
            it.unitsPerPack = 30;
            it.requiresPrescription = i % 7 == 0;
            if (i % 11 == 0)
                it.nearestExpiry = QDate(2026, 1, 1).addDays(i % 400);
            items.append(it);
        }
        std::sort(items.begin(), items.end(),
                  [](const auto& a, const auto& b) { return a.name < b.name; });
        return CatalogueList(items);
    }();
    return list;
}

QStringList sellBenchNames() {
    QStringList names;
    names.reserve(kProducts);
    for (const auto& it : sellBenchCatalogue())
        names.append(it.name);
    return names;
}

void sellBenchReport(benchmark::State& state, qint64 longest) {
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
}

std::unique_ptr<ProviderContainer> sellBenchContainer() {
    return std::make_unique<ProviderContainer>(
        std::vector<ProviderOverride>{catalogueProvider.overrideWithValue(sellBenchCatalogue())});
}

// Builds, shows and paints the page; the scope is the shell's layout.
struct SellBenchPage {
    std::unique_ptr<ProviderContainer> container = sellBenchContainer();
    PosLayoutScope scope;
    SellPage* page = nullptr;

    void open() {
        page = new SellPage(*container);
        scope.setChild(page);
        scope.resize(1014, 720);  // 1366 less the rail and the cart
        scope.show();
        QCoreApplication::processEvents();
        page->grid()->viewport()->repaint();
    }
};

void BM_BareListViewOpen(benchmark::State& state) {
    const QStringList names = sellBenchNames();
    qint64 longest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        QStringListModel model(names);
        QListView view;
        view.setUniformItemSizes(true);
        view.setModel(&model);
        view.resize(1014, 720);
        view.show();
        QCoreApplication::processEvents();
        view.viewport()->repaint();
        longest = std::max(longest, t.nsecsElapsed());
    }
    sellBenchReport(state, longest);
}
BENCHMARK(BM_BareListViewOpen)->Unit(benchmark::kMillisecond);

void BM_SellPageOpen(benchmark::State& state) {
    qint64 longest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<SellBenchPage>();
        // The provider's first read (the list handed over) is not the page's.
        page->container->read(visibleCatalogueProvider);
        state.ResumeTiming();
        t.start();
        page->open();
        longest = std::max(longest, t.nsecsElapsed());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    sellBenchReport(state, longest);
}
BENCHMARK(BM_SellPageOpen)->Unit(benchmark::kMillisecond);

// The same keys both ways: the last letter of "otri" typed, then deleted,
// alternately; each narrows the 50,000 names to those that hold the search
// by a plain substring scan and repaints.
void BM_BareListViewKeystroke(benchmark::State& state) {
    const QStringList names = sellBenchNames();
    QStringListModel model(names);
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(1014, 720);
    view.show();
    QCoreApplication::processEvents();
    qint64 longest = 0;
    QElapsedTimer t;
    bool narrow = true;
    for (auto _ : state) {
        t.start();
        const QLatin1String search = narrow ? QLatin1String("otri") : QLatin1String("otr");
        QStringList hits;
        for (const auto& n : names) {
            if (n.contains(search, Qt::CaseInsensitive))
                hits.append(n);
        }
        model.setStringList(hits);
        view.viewport()->repaint();
        longest = std::max(longest, t.nsecsElapsed());
        narrow = !narrow;
    }
    sellBenchReport(state, longest);
}
BENCHMARK(BM_BareListViewKeystroke)->Unit(benchmark::kMillisecond);

// The search rule alone (names by code units, alias keys first, then the
// other matches), the part of a keystroke that is not the page's.
void BM_VisibleCatalogueSearch(benchmark::State& state) {
    qint64 longest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        benchmark::DoNotOptimize(visibleCatalogue(sellBenchCatalogue(), QStringLiteral("otri")));
        longest = std::max(longest, t.nsecsElapsed());
    }
    sellBenchReport(state, longest);
}
BENCHMARK(BM_VisibleCatalogueSearch)->Unit(benchmark::kMillisecond);

void BM_SellPageKeystroke(benchmark::State& state) {
    SellBenchPage page;
    page.open();
    auto* edit = page.page->filterBar()->searchField()->edit();
    qint64 longest = 0;
    QElapsedTimer t;
    bool narrow = true;
    for (auto _ : state) {
        t.start();
        // Typing the last letter of "otri", then deleting it.
        edit->setText(narrow ? QStringLiteral("otri") : QStringLiteral("otr"));
        QCoreApplication::processEvents();
        page.page->grid()->viewport()->repaint();
        longest = std::max(longest, t.nsecsElapsed());
        narrow = !narrow;
    }
    sellBenchReport(state, longest);
}
BENCHMARK(BM_SellPageKeystroke)->Unit(benchmark::kMillisecond);

// One step of three tile rows (or the same distance), wrapping at the end.
void sellBenchScroll(benchmark::State& state, QAbstractItemView& view, int step) {
    QScrollBar* bar = view.verticalScrollBar();
    qint64 longest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        int next = bar->value() + step;
        if (next > bar->maximum())
            next = 0;
        t.start();
        bar->setValue(next);
        view.viewport()->repaint();
        longest = std::max(longest, t.nsecsElapsed());
    }
    sellBenchReport(state, longest);
}

void BM_BareListViewScroll(benchmark::State& state) {
    QStringListModel model(sellBenchNames());
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(1014, 720);
    view.show();
    QCoreApplication::processEvents();
    sellBenchScroll(state, view, 3 * 253);
}
BENCHMARK(BM_BareListViewScroll)->Unit(benchmark::kMicrosecond);

void BM_SellPageScroll(benchmark::State& state) {
    SellBenchPage page;
    page.open();
    sellBenchScroll(state, *page.page->grid(), 3 * 253);
}
BENCHMARK(BM_SellPageScroll)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    velora::AppTheme::light().install(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
