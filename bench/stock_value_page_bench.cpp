// One recompute of the stock value view, as its holder runs it on every
// change of the positions, the threshold, the sort or the search, over 5,000
// positions:
//   BM_StockValueBareSort  the same list's pointers sorted by value at cost
//                          (the baseline)
//   BM_StockValueView      stock_value_view::of: the sums, the summary, the
//                          idle list sorted by value and every row's texts
//   BM_StockValueSearch    the same with a search that keeps one in ten, in
//                          the order of the reason
// The figure that matters is the ratio, in one run.
#include "features/reports/application/stock_value_view.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace {

using namespace velora;

constexpr int kStockValueBenchPositions = 5000;

const QList<StockPosition>& stockValueBenchList() {
    static const QList<StockPosition> list = [] {
        QList<StockPosition> out;
        out.reserve(kStockValueBenchPositions);
        for (int i = 0; i < kStockValueBenchPositions; ++i) {
            StockPosition p;
            p.productId = QStringLiteral("p%1").arg(i);
            p.name = QStringLiteral("Product %1 %2").arg(i).arg(i % 10 == 0 ? "forte" : "mite");
            p.pack =
                i % 3 == 0 ? std::nullopt : PackConfig::splitOrNull(DosageForm::tablet, 20, 10);
            p.qty = 1 + (i * 13) % 400;
            p.atCost = p.qty * (100 + i % 900);
            p.atSale = p.atCost * 5 / 4;
            p.soldWindow = i % 4 == 0 ? 0 : (i * 7) % 60;
            if (i % 4 != 0)
                p.daysSinceSale = (i * 11) % 200;
            if (i % 5 != 0)
                p.daysToExpiry = (i * 17) % 700 - 30;
            p.daysHeld = (i * 19) % 300;
            if (i % 2 == 0)
                p.supplierName = QStringLiteral("مذخر %1").arg(i % 40);
            out.append(p);
        }
        return out;
    }();
    return list;
}

void BM_StockValueBareSort(benchmark::State& state) {
    const QList<StockPosition>& list = stockValueBenchList();
    for (auto _ : state) {
        std::vector<const StockPosition*> sorted;
        sorted.reserve(list.size());
        for (const StockPosition& p : list)
            sorted.push_back(&p);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto* a, const auto* b) { return a->atCost > b->atCost; });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_StockValueBareSort)->Unit(benchmark::kMicrosecond);

void stockValueBenchView(benchmark::State& state, const StockValueInput& input) {
    const QList<StockPosition>& list = stockValueBenchList();
    const QList<StockFlowMonth> flow{{10, 5, 3, 4}, {11, 0, 0, 0}, {12, 9, 12, 15},
                                     {1, 4, 4, 5},  {2, 7, 2, 3},  {3, 1, 6, 8}};
    for (auto _ : state) {
        StockValueView v = stock_value_view::of(list, flow, 6000, input);
        benchmark::DoNotOptimize(v);
    }
}

void BM_StockValueView(benchmark::State& state) {
    stockValueBenchView(state, {});
}
BENCHMARK(BM_StockValueView)->Unit(benchmark::kMicrosecond);

void BM_StockValueSearch(benchmark::State& state) {
    stockValueBenchView(
        state,
        {.threshold = 30, .sort = StockValueSort::reason, .search = QStringLiteral(" FORTE ")});
}
BENCHMARK(BM_StockValueSearch)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
