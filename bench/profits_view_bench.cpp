// One recompute of the profits view, as its holder runs it on every change
// of the list, the trend or the controls, over 5,000 products and 180 days:
//   BM_ProfitsBareSum  revenue and cost summed over the same list (the
//                      baseline)
//   BM_ProfitsView     profits::of: the totals, the trend slices, the four
//                      analysis cards and the sorted table with its texts
//   BM_ProfitsCards    the four cards alone
// The figure that matters is the ratio, in one run.
#include "features/reports/application/profits_view.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>

namespace {

using namespace velora;

constexpr int kProfitsBenchProducts = 5000;

const std::vector<ProductProfit>& profitsBenchList() {
    static const std::vector<ProductProfit> list = [] {
        std::vector<ProductProfit> out;
        out.reserve(kProfitsBenchProducts);
        for (int i = 0; i < kProfitsBenchProducts; ++i) {
            ProductProfit p;
            p.name = QStringLiteral("Product %1").arg(i);
            p.pack =
                i % 3 == 0 ? std::nullopt : PackConfig::splitOrNull(DosageForm::tablet, 20, 10);
            p.units = i % 41 == 0 ? 0 : 5 + (i * 37) % 900;
            p.revenue = p.units * (250 + i % 700);
            p.cost = p.revenue * (55 + i % 60) / 100;
            out.push_back(p);
        }
        return out;
    }();
    return list;
}

ProfitsSources profitsBenchSources() {
    ProfitsSources s;
    s.products = profitsBenchList();
    s.today = QDate(2026, 3, 10);
    for (int d = 180; d >= 1; --d)
        s.trend.push_back(
            {s.today.addDays(-d).toString(Qt::ISODate), 100000 + d * 37, 70000 + d * 11, 40, 300});
    return s;
}

void BM_ProfitsBareSum(benchmark::State& state) {
    const std::vector<ProductProfit>& list = profitsBenchList();
    for (auto _ : state) {
        std::int64_t revenue = 0;
        std::int64_t cost = 0;
        for (const ProductProfit& p : list) {
            revenue += p.revenue;
            cost += p.cost;
        }
        benchmark::DoNotOptimize(revenue);
        benchmark::DoNotOptimize(cost);
    }
}
BENCHMARK(BM_ProfitsBareSum)->Unit(benchmark::kMicrosecond);

void BM_ProfitsView(benchmark::State& state) {
    const ProfitsSources sources = profitsBenchSources();
    for (auto _ : state) {
        ProfitsView v = profits::of(sources, {});
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ProfitsView)->Unit(benchmark::kMicrosecond);

void BM_ProfitsCards(benchmark::State& state) {
    const std::vector<ProductProfit>& list = profitsBenchList();
    for (auto _ : state) {
        auto composition = profit_cards::composition(1000000, 700000);
        auto bands = profit_cards::marginBands(list, 22.5);
        auto concentration = profit_cards::concentration(list, 300000);
        auto decisions = profit_cards::decisions(list);
        benchmark::DoNotOptimize(composition);
        benchmark::DoNotOptimize(bands);
        benchmark::DoNotOptimize(concentration);
        benchmark::DoNotOptimize(decisions);
    }
}
BENCHMARK(BM_ProfitsCards)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
