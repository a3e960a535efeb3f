// One PIN hash and one verification at the current cost. Both run on a worker
// thread in the program; this times the whole awaited call.
#include "core/auth/pin_hash.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_PinHash(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(velora::PinHash::hash(QStringLiteral("2580"))));
    }
}
BENCHMARK(BM_PinHash)->Unit(benchmark::kMillisecond);

void BM_PinVerify(benchmark::State& state) {
    const QString stored = QCoro::waitFor(velora::PinHash::hash(QStringLiteral("2580")));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            QCoro::waitFor(velora::PinHash::verify(QStringLiteral("2580"), stored)));
    }
}
BENCHMARK(BM_PinVerify)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
