// The longest stalls of the UI thread while a first pull brings 20,000 rows
// (ten pages of 2000) from the stand-in on loopback: a 1 ms timer on the UI
// thread records the longest gap between its ticks in each pull, and the
// counters give the median and the worst of those, and how many gaps passed
// 50 ms in all. The baseline is the same timer over an event loop that does
// nothing else for as long, in the same program. Goal: no gap above 50 ms.

#include "core/sync/pull_transport.h"
#include "core/sync/puller.h"
#include "core/sync/push_transport.h"
#include "sync_bench_rig.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

using namespace velora;
using namespace velora::bench;

constexpr int kRows = 10 * sync::Puller::kPageRows;
constexpr int kRowsPerPush = 500;

std::unique_ptr<Rig> g_rig;
Rig& rig() {
    if (!g_rig) {
        g_rig = std::make_unique<Rig>();
        // The pharmacy's rows on the backend, pushed 500 to a transaction.
        sync::SupabasePushTransport push(g_rig->client.get());
        for (int t = 0; t < kRows / kRowsPerPush; ++t) {
            json ops = json::array();
            for (int i = 0; i < kRowsPerPush; ++i) {
                json one = g_rig->ops(t * kRowsPerPush + i)[0];
                one["seq"] = i + 1;
                ops.push_back(one);
            }
            result(push.push(ops, QStringLiteral("t-1"), QString::fromStdString(g_rig->txnId(t))));
        }
    }
    return *g_rig;
}

// The longest gap between ticks of a 1 ms timer while it runs, and how many
// gaps passed 50 ms.
class StallMeter {
public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            note(now - m_last);
            m_last = now;
        });
    }
    void start() {
        m_longest = 0;
        m_over = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stopMs() {
        m_timer.stop();
        const qint64 now = m_clock.nsecsElapsed();
        note(now - m_last);
        return static_cast<double>(m_longest) / 1e6;
    }
    int over() const { return m_over; }

private:
    void note(qint64 gap) {
        m_longest = std::max(m_longest, gap);
        m_over += gap > 50'000'000 ? 1 : 0;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_over = 0;
};

// The median and the worst of the longest gaps, one per run.
void reportStalls(benchmark::State& state, std::vector<double> longest, int over) {
    if (longest.empty()) {
        return;
    }
    std::sort(longest.begin(), longest.end());
    state.counters["stall_median_ms"] = longest[longest.size() / 2];
    state.counters["stall_worst_ms"] = longest.back();
    state.counters["gaps_over_50ms"] = over;
}

double g_pullMs = 300;

void BM_PullStall(benchmark::State& state) {
    Rig& r = rig();
    sync::Puller puller(r.pool, std::make_shared<sync::SupabasePullTransport>(r.client.get()),
                        r.clock);
    StallMeter meter;
    std::vector<double> longest;
    int over = 0;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settle(r.pool->write([](db::Connection& c) {
            c.exec("UPDATE sync_cursor SET cursor_xid = '0', cursor_seq = 0 WHERE id = 1");
        }));
        state.ResumeTiming();
        QElapsedTimer took;
        took.start();
        meter.start();
        const sync::PullReport report = result(puller.run());
        longest.push_back(meter.stopMs());
        over += meter.over();
        total += static_cast<double>(took.elapsed());
        if (report.status != sync::PullStatus::synced || report.rows < kRows || report.pages < 10) {
            state.SkipWithError("the pull did not bring every row in ten pages");
            return;
        }
    }
    g_pullMs = total / static_cast<double>(state.iterations());
    reportStalls(state, std::move(longest), over);
}

void BM_IdleLoopStall(benchmark::State& state) {
    StallMeter meter;
    std::vector<double> longest;
    int over = 0;
    for (auto _ : state) {
        meter.start();
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(g_pullMs), &loop, &QEventLoop::quit);
        loop.exec();
        longest.push_back(meter.stopMs());
        over += meter.over();
    }
    reportStalls(state, std::move(longest), over);
}

BENCHMARK(BM_PullStall)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_IdleLoopStall)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_rig.reset();
    benchmark::Shutdown();
    return 0;
}
