// One recompute of the best sellers view, as its holder runs it on every
// change of the list, the metric or the search, over 5,000 products:
//   BM_BestSellersBareSort  the same list's pointers sorted by strips sold
//                           (the baseline)
//   BM_BestSellersView      best_sellers::of: the ranking, the headline
//                           figures, the shares and every row's texts
//   BM_BestSellersSearch    the same with a search that keeps one product in
//                           ten
// The figure that matters is the ratio, in one run.
#include "features/reports/application/best_sellers_view.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <algorithm>

namespace {

using namespace velora;

constexpr int kBestSellersBenchProducts = 5000;

const std::vector<ProductProfit>& bestSellersBenchList() {
    static const std::vector<ProductProfit> list = [] {
        std::vector<ProductProfit> out;
        out.reserve(kBestSellersBenchProducts);
        for (int i = 0; i < kBestSellersBenchProducts; ++i) {
            ProductProfit p;
            p.name = QStringLiteral("Product %1 %2").arg(i).arg(i % 10 == 0 ? "forte" : "mite");
            p.pack =
                i % 3 == 0 ? std::nullopt : PackConfig::splitOrNull(DosageForm::tablet, 20, 10);
            p.units = 5 + (i * 37) % 900;
            p.revenue = p.units * (250 + i % 700);
            p.cost = p.revenue * (60 + i % 35) / 100;
            p.qtyOnHand = (i * 13) % 400;
            out.push_back(p);
        }
        return out;
    }();
    return list;
}

void BM_BestSellersBareSort(benchmark::State& state) {
    const std::vector<ProductProfit>& list = bestSellersBenchList();
    for (auto _ : state) {
        std::vector<const ProductProfit*> ranked;
        ranked.reserve(list.size());
        for (const ProductProfit& p : list)
            ranked.push_back(&p);
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto* a, const auto* b) {
            return a->stripsSold() > b->stripsSold();
        });
        benchmark::DoNotOptimize(ranked.data());
    }
}
BENCHMARK(BM_BestSellersBareSort)->Unit(benchmark::kMicrosecond);

void bestSellersBenchView(benchmark::State& state, const QString& search) {
    BestSellersSources sources;
    sources.products = bestSellersBenchList();
    BestSellersInput input;
    input.search = search;
    for (auto _ : state) {
        BestSellersView v = best_sellers::of(sources, input);
        benchmark::DoNotOptimize(v);
    }
}

void BM_BestSellersView(benchmark::State& state) {
    bestSellersBenchView(state, {});
}
BENCHMARK(BM_BestSellersView)->Unit(benchmark::kMicrosecond);

void BM_BestSellersSearch(benchmark::State& state) {
    bestSellersBenchView(state, QStringLiteral("FORTE"));
}
BENCHMARK(BM_BestSellersSearch)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
