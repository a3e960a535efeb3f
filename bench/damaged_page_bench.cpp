// The damaged page over 300 waste records, on the UI thread as a frame sees
// it: one filter change (all statuses, then pending only, which keeps one
// record in three) with the view made again, the table refilled, laid out to
// its new height and repainted. Beside a bare baseline in the same run: a
// QTableView over a QStandardItemModel of the same rows as texts, filtered by
// a proxy between the same two states and repainted. "longest_ms" is the
// longest single step. Goal: under 16 ms and within twice the bare table.

#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/inventory/waste_providers.h"
#include "domain/inventory/waste_reason.h"
#include "domain/inventory/waste_status.h"
#include "features/inventory/presentation/damaged_page.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/page/page_table.h"
#include "kit/theme/app_theme.h"
#include "table_bench_steps.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

using namespace velora;

// Shared by the generated data, the readiness check and the bare model, so both benchmarks stay at
// the same size when it changes.
constexpr int kDamagedBenchRows = 300;

// Builds the records by modular arithmetic on n, with no randomness, so the page and the bare
// table get identical data on each call. Record 7, for instance, gets quantity 8 at 2000 each, is
// approved, and counts as self-reviewed.
QList<WasteRecord> damagedBenchRows() {
    const QList<WasteReason>& reasons = waste_reason::values();
    QList<WasteRecord> rows;
    for (int n = 0; n < kDamagedBenchRows; ++n) {
        WasteRecord r;
        r.id = QStringLiteral("w%1").arg(n);
        // Pads n to six digits in base 10, so record 7 becomes WST-T1-000007.
        r.docNo = QStringLiteral("WST-T1-%1").arg(n, 6, 10, QLatin1Char('0'));
        // Names repeat after 60 records, so five records share each name; the document and batch
        // numbers stay unique.
        r.productName = QStringLiteral("دواء %1").arg(n % 60);
        r.batchNumber = QStringLiteral("B-%1").arg(1000 + n);
        r.expiryDate = QDate(2026, 1 + n % 12, 1);
        r.quantity = 1 + n % 25;
        r.unitCostIqd = 250 * (1 + n % 20);
        r.reason = reasons[n % reasons.size()];
        // One in three pending, the others approved or rejected.
        r.status = n % 3 == 0   ? WasteStatus::pending
                   : n % 3 == 1 ? WasteStatus::approved
                                : WasteStatus::rejected;
        r.reporterId = QStringLiteral("u1");
        r.reporterName = QStringLiteral("سارة الكاتب");
        // Pending records keep no reviewer name, which is why the bare table below has to supply a
        // fallback for that cell.
        if (r.status != WasteStatus::pending)
            r.reviewerName = QStringLiteral("علي");
        r.selfReviewed = n % 7 == 0;
        if (n % 4 == 0)
            r.note = QStringLiteral("علبة مكسورة في الرف");
        rows.append(r);
    }
    return rows;
}

// Holds what the page needs to run. Members are destroyed in reverse order, so the directory
// outlives the pool whose file lies in it, and the clock outlives the container that is given a
// plain pointer to it.
struct DamagedBenchRig {
    DamagedBenchRig() : clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0))) {
        const QString file = dir.filePath(QStringLiteral("damaged.db"));
        pool = bench::run(
            db::ConnectionPool::open(db::PoolOptions{file, QStringLiteral("bench-key"), 1}));
        // The schema is created before the container exists, so nothing built from the container
        // can meet a file without tables.
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(pool),
            clockProvider.overrideWithValue(static_cast<Clock*>(&clock)),
            wasteRecordsProvider.overrideWithValue(damagedBenchRows()),
            postingGateProvider.overrideWith([](Ref&) { return PostingGate(NoOpenShift{}); })});
    }
    // The order matters: the page inside the scope was built on the container, so it goes first,
    // then the container that was given the pool, and only then is the pool closed and waited for.
    ~DamagedBenchRig() {
        scope.reset();
        container.reset();
        bench::run(pool->close());
    }

    QTemporaryDir dir;
    TestClock clock;
    std::shared_ptr<db::ConnectionPool> pool;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<PosLayoutScope> scope;
};

// The library may call this function several times while it settles on an iteration count. Each
// call builds its own rig and starts the filter sequence and the longest step afresh.
void BM_DamagedPageFilter(benchmark::State& state) {
    DamagedBenchRig rig;
    rig.scope = std::make_unique<PosLayoutScope>();
    auto* page = new DamagedPage(*rig.container);
    rig.scope->setChild(page);
    rig.scope->resize(1366, 768);
    rig.scope->show();
    QElapsedTimer wait;
    wait.start();
    // The rows arrive through the event loop, so it has to be pumped here; the 30-second limit
    // keeps a page that never fills from hanging the run.
    while (page->holder().state().rows.size() != kDamagedBenchRows && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Drains follow-up work queued by the first fill, so that it isn't charged to the first timed
    // step.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    if (page->holder().state().rows.size() != kDamagedBenchRows) {
        state.SkipWithError("the page lists every record");
        return;
    }
    QWidget* viewport = page->table()->view()->viewport();
    qint64 longest = 0;
    QElapsedTimer turn;
    int i = 0;
    for (auto _ : state) {
        turn.start();
        // Even passes clear the filter and odd ones select pending, so from the second pass on
        // each step switches between 300 and 100 matching records.
        page->holder().setStatus(i++ % 2 ? std::optional(WasteStatus::pending) : std::nullopt);
        // The table's new height is laid out before the frame paints.
        QCoreApplication::processEvents();
        // repaint() paints before it returns, whereas update() would only queue the paint and
        // leave it outside the measured step.
        viewport->repaint();
        longest = std::max(longest, turn.nsecsElapsed());
    }
    // Nanoseconds to milliseconds: 16,000,000 becomes 16.
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.counters["rows"] = static_cast<double>(page->holder().state().rows.size());
    state.SetLabel("damaged page: status filter to table laid out and painted");
}
BENCHMARK(BM_DamagedPageFilter)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareDamagedTableFilter(benchmark::State& state) {
    QStandardItemModel model(kDamagedBenchRows, 6);
    const QList<WasteRecord> rows = damagedBenchRows();
    for (int r = 0; r < rows.size(); ++r) {
        const WasteRecord& w = rows[r];
        model.setItem(r, 0, new QStandardItem(w.productName + QStringLiteral(" · ") + w.docNo));
        model.setItem(r, 1, new QStandardItem(QString::number(w.quantity)));
        model.setItem(r, 2, new QStandardItem(waste_reason::label(w.reason)));
        // The line value, quantity times unit cost: 8 at 2000 gives 16000 for record 7.
        model.setItem(r, 3, new QStandardItem(QString::number(w.quantity * w.unitCostIqd)));
        model.setItem(r, 4, new QStandardItem(waste_status::label(w.status)));
        model.setItem(r, 5, new QStandardItem(w.reviewerName.value_or(QString())));
    }
    const QString texts[2] = {waste_status::label(WasteStatus::pending), QString()};
    // The 4 is the status column filled above and must follow it if the columns move. The size
    // equals the page's, so both paint into the same window area.
    bench::bareTableFilter(state, &model, 4, QSize(1366, 768), texts);
    state.SetLabel("bare table of the same rows: filter to repaint (baseline)");
}
BENCHMARK(BM_BareDamagedTableFilter)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, which picks its platform plugin when constructed; offscreen
    // lets the run work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Direction and theme are set before any benchmark creates a widget, so no timed step includes
    // restyling for them.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    velora::AppTheme::light().install(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
