// One recompute of the stock health score, as the state holder runs it on
// every change of its inputs, over a warehouse of 5,000 stock positions and
// 2,000 shortage rows (a quarter of them out of stock):
//   BM_StockHealthBareSum    the positions' value at cost summed and the rows
//                            out of stock counted over the same lists (the
//                            baseline)
//   BM_StockHealthRecompute  stock_health::of: the items built, the five parts
//                            with their detail lines
// The figure that matters is the ratio, in one run.
#include "domain/reports/stock_health.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>

namespace {

using namespace velora;

constexpr int kStockHealthBenchPositions = 5000;
constexpr int kStockHealthBenchShortages = 2000;

struct StockHealthBenchData {
    QList<StockPosition> positions;
    QList<ShortageRow> shortages;
};

const StockHealthBenchData& stockHealthBenchData() {
    static const StockHealthBenchData data = [] {
        StockHealthBenchData d;
        d.positions.reserve(kStockHealthBenchPositions);
        for (int i = 0; i < kStockHealthBenchPositions; ++i) {
            StockPosition p;
            p.productId = QStringLiteral("p%1").arg(i);
            p.name = QStringLiteral("Product %1").arg(i);
            p.qty = 10 + i % 50;
            p.atCost = i % 97 == 0 ? 0 : p.qty * (250 + i % 700);
            p.daysToExpiry = i % 11 == 0 ? std::optional<std::int64_t>(i % 120 - 20) : 400;
            p.daysSinceSale = i % 7 == 0 ? std::nullopt : std::optional<std::int64_t>(i % 130);
            d.positions.append(p);
        }
        d.shortages.reserve(kStockHealthBenchShortages);
        for (int i = 0; i < kStockHealthBenchShortages; ++i) {
            ShortageRow r;
            r.productId = QStringLiteral("s%1").arg(i);
            r.onHand = i % 4 == 0 ? 0 : 1 + i % 5;
            r.effectiveReorderPoint = 10;
            d.shortages.append(r);
        }
        return d;
    }();
    return data;
}

void BM_StockHealthBareSum(benchmark::State& state) {
    const StockHealthBenchData& d = stockHealthBenchData();
    for (auto _ : state) {
        std::int64_t total = 0;
        for (const StockPosition& p : d.positions)
            total += p.atCost;
        std::int64_t out = 0;
        for (const ShortageRow& r : d.shortages)
            out += r.onHand < 1 ? 1 : 0;
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_StockHealthBareSum)->Unit(benchmark::kMicrosecond);

void BM_StockHealthRecompute(benchmark::State& state) {
    const StockHealthBenchData& d = stockHealthBenchData();
    const std::optional<LastStockCount> last = LastStockCount{12, 0.94};
    for (auto _ : state) {
        StockHealthScore score = stock_health::of(last, d.positions, d.shortages);
        benchmark::DoNotOptimize(score);
    }
}
BENCHMARK(BM_StockHealthRecompute)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
