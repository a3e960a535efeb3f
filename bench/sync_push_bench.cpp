// Push throughput: 1000 small transactions (one category row each) carried by
// the outbox uploader to the stand-in on loopback, against two baselines in
// the same program: the same 1000 push calls made bare, and the bare calls
// with one durable delete of the sent outbox rows after every 100 of them
// (the least an uploader that never loses a sale must do for each pass of at
// most 100 transactions). Goal: the uploader within 1.2 times the second.

#include "core/sync/outbox_uploader.h"
#include "core/sync/push_transport.h"
#include "sync_bench_rig.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using namespace velora;
using namespace velora::bench;

// An unset or non-numeric variable reads as 0 and falls back to 1000, as does a negative one;
// "250" gives 250.
const int kTransactions = qEnvironmentVariableIntValue("SYNC_BENCH_TXNS") > 0
                              ? qEnvironmentVariableIntValue("SYNC_BENCH_TXNS")
                              : 1000;

// Built at the first benchmark, dropped before the application goes.
std::unique_ptr<Rig> g_rig;
Rig& rig() {
    if (!g_rig) {
        g_rig = std::make_unique<Rig>();
    }
    return *g_rig;
}

// Times the uploader emptying an outbox that was filled while the clock was paused.
void BM_UploaderDrain(benchmark::State& state) {
    Rig& r = rig();
    sync::OutboxUploader::Options options;
    options.terminalId = QStringLiteral("t-1");
    sync::OutboxUploader uploader(
        r.pool, std::make_shared<sync::SupabasePushTransport>(r.client.get()), r.clock, options);
    for (auto _ : state) {
        state.PauseTiming();
        r.queue(kTransactions);
        state.ResumeTiming();
        std::int64_t applied = 0;
        // One drain need not empty the outbox, so passes repeat until one reports idle. A
        // retryLater is tried again at once, and its waiting counts as upload time; any other
        // status ends the benchmark.
        for (;;) {
            const sync::DrainReport report = result(uploader.drain());
            applied += report.applied;
            if (report.status == sync::DrainStatus::idle) {
                break;
            }
            if (report.status != sync::DrainStatus::drained &&
                report.status != sync::DrainStatus::retryLater) {
                // SkipWithError only marks the run as failed; the return is what leaves the loop.
                state.SkipWithError("drain failed");
                return;
            }
        }
        // An idle uploader that applied fewer transactions would show a throughput it did not
        // earn.
        if (applied != kTransactions) {
            state.SkipWithError("not every transaction was applied");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kTransactions);
}

// Has to equal the uploader's own pass size for the delete baseline to be fair; the options set
// here do not pass it on.
constexpr int kPass = 100;  // transactions of one pass of the uploader

// Sends one round straight through the transport, and with deletePerPass also removes the sent
// rows in batches, each waited for within the measured time.
void barePushes(benchmark::State& state, bool deletePerPass) {
    Rig& r = rig();
    sync::SupabasePushTransport transport(r.client.get());
    for (auto _ : state) {
        state.PauseTiming();
        // The calls below do not read the outbox, but the round gives them fresh ids and the
        // deletes real rows to remove.
        r.queue(kTransactions);
        std::vector<json> all;
        for (int i = 0; i < kTransactions; ++i) {
            all.push_back(r.ops(i));
        }
        state.ResumeTiming();
        std::vector<QString> sent;
        for (int i = 0; i < kTransactions; ++i) {
            const json answer =
                result(transport.push(all[static_cast<std::size_t>(i)], QStringLiteral("t-1"),
                                      QString::fromStdString(r.txnId(i))));
            // A missing status reads as an empty string and so counts as refused.
            if (answer.value("status", std::string()) != "applied") {
                state.SkipWithError("push refused");
                return;
            }
            sent.push_back(QString::fromStdString(r.txnId(i)));
            // The second condition catches a short last batch: 250 transactions delete after 100,
            // 200 and 250.
            if (deletePerPass &&
                (static_cast<int>(sent.size()) == kPass || i + 1 == kTransactions)) {
                settle(r.pool->write([ids = std::move(sent)](db::Connection& c) {
                    auto s = c.prepare("DELETE FROM outbox WHERE txn_id = ?");
                    for (const QString& id : ids) {
                        s.bind(1, id);
                        while (s.step()) {
                        }
                        s.reset();
                    }
                }));
                // A moved-from vector has no guaranteed content, so it is emptied before it is
                // filled and counted again.
                sent.clear();
            }
        }
        // Without the deletes the whole round is still queued, and a later uploader run would send
        // it and count too many applied.
        state.PauseTiming();
        settle(r.pool->write([](db::Connection& c) { c.exec("DELETE FROM outbox"); }));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTransactions);
}

void BM_BarePushCalls(benchmark::State& state) {
    barePushes(state, false);
}
void BM_BarePushAndPassDelete(benchmark::State& state) {
    barePushes(state, true);
}

// The three side by side in one benchmark, each on a round of its own and in
// a rotating order, so that a machine that gets busier (or a stand-in that
// slows as it fills) weighs on all three alike: the counters are the median,
// lowest and highest of the per-round ratios.
double sideBySideMs(const std::function<bool()>& run) {
    QElapsedTimer took;
    took.start();
    // The clock is read after run() has returned; -1 marks failure, which no real time can equal.
    return run() ? static_cast<double>(took.nsecsElapsed()) / 1e6 : -1;
}

// Rows left over from another round would push applied past kTransactions and fail the comparison,
// so the outbox must hold just one round.
bool drainAll(sync::OutboxUploader& uploader) {
    std::int64_t applied = 0;
    for (;;) {
        const sync::DrainReport report = result(uploader.drain());
        applied += report.applied;
        if (report.status == sync::DrainStatus::idle) {
            return applied == kTransactions;
        }
        if (report.status != sync::DrainStatus::drained &&
            report.status != sync::DrainStatus::retryLater) {
            return false;
        }
    }
}

// Builds the payloads inside the measured call, whereas barePushes does so with the clock paused;
// compare its times only with others from BM_SideBySide.
bool pushAll(Rig& r, sync::SupabasePushTransport& transport, bool deletePerPass) {
    std::vector<json> all;
    for (int i = 0; i < kTransactions; ++i) {
        all.push_back(r.ops(i));
    }
    std::vector<QString> sent;
    for (int i = 0; i < kTransactions; ++i) {
        const QString txn = QString::fromStdString(r.txnId(i));
        const json answer =
            result(transport.push(all[static_cast<std::size_t>(i)], QStringLiteral("t-1"), txn));
        if (answer.value("status", std::string()) != "applied") {
            return false;
        }
        sent.push_back(txn);
        if (deletePerPass && (static_cast<int>(sent.size()) == kPass || i + 1 == kTransactions)) {
            settle(r.pool->write([ids = std::move(sent)](db::Connection& c) {
                auto s = c.prepare("DELETE FROM outbox WHERE txn_id = ?");
                for (const QString& id : ids) {
                    s.bind(1, id);
                    while (s.step()) {
                    }
                    s.reset();
                }
            }));
            sent.clear();
        }
    }
    return true;
}

void BM_SideBySide(benchmark::State& state) {
    Rig& r = rig();
    sync::OutboxUploader::Options options;
    options.terminalId = QStringLiteral("t-1");
    sync::OutboxUploader uploader(
        r.pool, std::make_shared<sync::SupabasePushTransport>(r.client.get()), r.clock, options);
    sync::SupabasePushTransport transport(r.client.get());
    std::vector<double> overPassDelete;
    std::vector<double> overBare;
    int turn = 0;
    for (auto _ : state) {
        double ms[3] = {0, 0, 0};  // bare, bare + pass delete, uploader
        for (int k = 0; k < 3; ++k) {
            // Turn 0 runs 0, 1, 2, turn 1 runs 1, 2, 0 and turn 2 runs 2, 0, 1, while each result
            // still lands in its own slot of ms.
            const int which = (turn + k) % 3;
            r.queue(kTransactions);
            ms[which] = which == 2
                            ? sideBySideMs([&] { return drainAll(uploader); })
                            : sideBySideMs([&] { return pushAll(r, transport, which == 1); });
            // Comes before the failure check, so even a failed round leaves an empty outbox
            // behind.
            settle(r.pool->write([](db::Connection& c) { c.exec("DELETE FROM outbox"); }));
            if (ms[which] < 0) {
                state.SkipWithError("a round failed");
                return;
            }
        }
        ++turn;
        // Times of 1000, 1100 and 1210 ms give 1.1 over the pass delete, within the goal of 1.2,
        // and 1.21 over the bare calls.
        overPassDelete.push_back(ms[2] / ms[1]);
        overBare.push_back(ms[2] / ms[0]);
    }
    std::sort(overPassDelete.begin(), overPassDelete.end());
    std::sort(overBare.begin(), overBare.end());
    // With six rounds this is index 3, the upper of the two middle ratios. The sort above also
    // puts the lowest and highest at the ends.
    state.counters["uploader_over_pass_delete"] = overPassDelete[overPassDelete.size() / 2];
    state.counters["uploader_over_pass_delete_min"] = overPassDelete.front();
    state.counters["uploader_over_pass_delete_max"] = overPassDelete.back();
    state.counters["uploader_over_bare"] = overBare[overBare.size() / 2];
}

BENCHMARK(BM_BarePushCalls)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BarePushAndPassDelete)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UploaderDrain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Six iterations are two full rotations, so each of the three orders runs twice; keep the count a
// multiple of three.
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The rig is a global and would otherwise outlive app, yet its destructor still has to wait
    // for the pool to close.
    g_rig.reset();
    benchmark::Shutdown();
    return 0;
}
