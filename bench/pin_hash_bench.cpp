// One PIN hash and one verification at the current cost, as the program awaits
// them (a worker thread, the event loop), beside the bare libsodium derivation
// at the same cost on the calling thread. The awaiting thread sleeps while the
// worker derives, so every timing here is wall time; the ratio to the bare
// derivation is the cost of the layer.
#include "core/auth/pin_hash.h"

#include <benchmark/benchmark.h>
#include <sodium.h>
#include <QCoreApplication>

#include <array>

namespace {

void BM_BareArgon2id(benchmark::State& state) {
    const velora::PinCost cost = velora::PinHash::currentCost;
    std::array<unsigned char, crypto_pwhash_argon2id_SALTBYTES> salt{};
    randombytes_buf(salt.data(), salt.size());
    std::array<unsigned char, 32> out{};
    for (auto _ : state) {
        if (crypto_pwhash(out.data(), out.size(), "2580", 4, salt.data(),
                          static_cast<unsigned long long>(cost.t),
                          static_cast<std::size_t>(cost.m) * 1024,
                          crypto_pwhash_ALG_ARGON2ID13) != 0) {
            state.SkipWithError("crypto_pwhash failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_BareArgon2id)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

void BM_PinHash(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(velora::PinHash::hash(QStringLiteral("2580"))));
    }
}
BENCHMARK(BM_PinHash)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

void BM_PinVerify(benchmark::State& state) {
    const QString stored = QCoro::waitFor(velora::PinHash::hash(QStringLiteral("2580")));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            QCoro::waitFor(velora::PinHash::verify(QStringLiteral("2580"), stored)));
    }
}
BENCHMARK(BM_PinVerify)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (sodium_init() < 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
