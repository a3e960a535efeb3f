// The shortage page over 2,000 short items and the expiry page over 5,000
// batches, on the UI thread as a frame sees it: one filter change (the
// shortage search between "" and a name that keeps one row in ten; the
// expiry band between none and `soon`) with the view made again, the table
// refilled and repainted. Beside a bare baseline in the same run: a
// QTableView over a QStandardItemModel of the same rows as texts, filtered
// by a proxy between the same two states and repainted. "longest_ms" is the
// longest single step. Goal: under 16 ms, and within twice the bare table.

#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/inventory/expiry_providers.h"
#include "data/inventory/shortage_providers.h"
#include "features/inventory/presentation/expiry_page.h"
#include "features/inventory/presentation/shortage_page.h"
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

// The search for "x" keeps 200 of these 2,000 rows, since every tenth name carries the mark, and
// the bare shortage model is built with the same count and the same share.
constexpr int kShortageBenchRows = 2000;
constexpr int kExpiryBenchRows = 5000;

QList<ShortageRow> shortageBenchRows() {
    QList<ShortageRow> rows;
    for (int n = 0; n < kShortageBenchRows; ++n) {
        ShortageRow r;
        r.productId = QStringLiteral("p%1").arg(n);
        // One row in ten carries "x" in its name.
        r.displayName = QStringLiteral("مادة %1%2").arg(n).arg(n % 10 == 0 ? "x" : "");
        // On hand runs from 0 to 6, always below the reorder point of 20, so each row is a real
        // shortage and some are fully out of stock.
        r.onHand = n % 7;
        r.effectiveReorderPoint = 20;
        r.suggestedQty = ShortageRow::suggestedQtyFor(20, r.onHand);
        // One product in three has boxes of 20 and strips of 10, the rest count as single pieces,
        // so the table has both kinds of quantity to format.
        r.piecesPerBox = n % 3 == 0 ? 20 : 1;
        r.piecesPerStrip = n % 3 == 0 ? 10 : 1;
        r.lastCostIqd = 250 + n % 50;
        // Rows 0, 4, 8 and so on keep their supplier fields at the default, so the table also
        // paints rows without a supplier. The others share nine supplier ids, as n % 12 is never
        // 0, 4 or 8 here.
        if (n % 4 != 0) {
            r.supplierId = QStringLiteral("s%1").arg(n % 12);
            r.supplierName = QStringLiteral("مذخر %1").arg(n % 12);
        }
        rows.append(r);
    }
    return rows;
}

QList<ExpiringBatch> expiryBenchRows() {
    QList<ExpiringBatch> rows;
    for (int n = 0; n < kExpiryBenchRows; ++n) {
        ExpiringBatch b;
        b.batchId = QStringLiteral("b%1").arg(n);
        // Three batches in a row share a product name, and the barcode below uses the same n / 3:
        // batches 0, 1 and 2 are all product 0.
        b.productName = QStringLiteral("مادة %1").arg(n / 3);
        b.batchNumber = QStringLiteral("LOT%1").arg(n);
        // Days left run from -40 to 459 and repeat every 500 batches, so 400 of the 5,000 have
        // already expired.
        b.daysLeft = n % 500 - 40;
        // The base date must stay the day of the rig's clock, or the date and daysLeft would
        // contradict each other. For n = 0, 40 days before 10 March 2026 gives 29 January.
        b.expiryDate = QDate(2026, 3, 10).addDays(b.daysLeft);
        b.onHand = 1 + n % 90;
        b.unitCostIqd = 100 + n % 400;
        b.supplierName = QStringLiteral("مذخر %1").arg(n % 12);
        b.barcodes = QStringLiteral("6221%1").arg(n / 3);
        rows.append(b);
    }
    return rows;
}

// Gives a page a container whose lists are fixed rows, so a step measures the page and not a
// query. The database behind it is migrated but gets no rows. The container keeps a pointer to the
// clock, so the clock has to outlive it.
struct PagesBenchRig {
    PagesBenchRig() : clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0))) {
        const QString file = dir.filePath(QStringLiteral("pages.db"));
        pool = bench::run(
            db::ConnectionPool::open(db::PoolOptions{file, QStringLiteral("bench-key"), 1}));
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(pool),
            clockProvider.overrideWithValue(static_cast<Clock*>(&clock)),
            shortagesProvider.overrideWithValue(shortageBenchRows()),
            expiringBatchesProvider.overrideWithValue(expiryBenchRows()),
            postingGateProvider.overrideWith([](Ref&) { return PostingGate(NoOpenShift{}); })});
    }
    // The order matters: the page was built on the container, so the scope goes first, then the
    // container that was handed the pool, and only then is the pool closed.
    ~PagesBenchRig() {
        scope.reset();
        container.reset();
        bench::run(pool->close());
    }
    template <class Page>
    Page* open() {
        scope = std::make_unique<PosLayoutScope>();
        auto* page = new Page(*container);
        scope->setChild(page);
        scope->resize(1366, 900);
        scope->show();
        // Several rounds, because handling one event can queue others. The first layout and fill
        // are thus worked off before the timing starts.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
        return page;
    }

    // Declared first and so destroyed last: the folder with the database file outlives everything
    // that uses it.
    QTemporaryDir dir;
    TestClock clock;
    std::shared_ptr<db::ConnectionPool> pool;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<PosLayoutScope> scope;
};

// Times each step twice over: the benchmark loop yields the mean, and the turn timer keeps the
// worst step, which a mean would hide.
void pagesBenchStep(benchmark::State& state, QWidget* viewport,
                    const std::function<void(int)>& step) {
    qint64 longest = 0;
    QElapsedTimer turn;
    int i = 0;
    for (auto _ : state) {
        turn.start();
        step(i++);
        // Runs the work the step has queued, so that it counts towards this step and not the next.
        QCoreApplication::processEvents();
        // repaint() paints at once, inside the timed turn, whereas update() would only queue a
        // paint.
        viewport->repaint();
        longest = std::max(longest, turn.nsecsElapsed());
    }
    // Nanoseconds to milliseconds: 12,500,000 becomes 12.5.
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
}

// The rig is built and the page opened before the loop, so neither is timed. The table is found by
// its object name, which has to match the one the page sets.
void BM_ShortagePageSearch(benchmark::State& state) {
    PagesBenchRig rig;
    auto* page = rig.open<ShortagePage>();
    auto* table = page->findChild<PageTable*>(QStringLiteral("shortageTable"));
    pagesBenchStep(state, table->view()->viewport(), [page](int i) {
        page->holder().setSearch(i % 2 ? QStringLiteral("x") : QString());
    });
    // The count is that of the last step, so it depends on whether that step searched (odd index)
    // or cleared the text (even index).
    state.counters["rows"] = static_cast<double>(page->holder().state().rows.size());
}
BENCHMARK(BM_ShortagePageSearch)->UseRealTime()->Unit(benchmark::kMillisecond);

// The column count also selects the share of marked rows: 8 columns mark one row in ten, other
// counts one in five. Changing a table's columns can therefore change what its filter keeps.
std::unique_ptr<QStandardItemModel> pagesBenchBare(int rows, int columns) {
    auto model = std::make_unique<QStandardItemModel>(rows, columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Column 0 carries the filter's mark on one row in ten (shortage)
            // or one in five (the soon band's share of the batches).
            const bool mark = c == 0 && r % (columns == 8 ? 10 : 5) == 0;
            // The model takes ownership of each item.
            model->setItem(r, c,
                           new QStandardItem(
                               QStringLiteral("مادة %1 %2%3").arg(r).arg(c).arg(mark ? "x" : "")));
        }
    }
    return model;
}

void BM_BareShortageTableFilter(benchmark::State& state) {
    auto model = pagesBenchBare(kShortageBenchRows, 8);
    const QString texts[2] = {QStringLiteral("x"), QString()};
    bench::bareTableFilter(state, model.get(), 0, QSize(1366, 900), texts);
}
BENCHMARK(BM_BareShortageTableFilter)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ExpiryPageBand(benchmark::State& state) {
    PagesBenchRig rig;
    auto* page = rig.open<ExpiryPage>();
    auto* table = page->findChild<PageTable*>(QStringLiteral("expiryTable"));
    // The step index goes unused: every step taps the same band, and the switch between none and
    // `soon` rests on a second tap taking the band off again.
    pagesBenchStep(state, table->view()->viewport(),
                   [page](int) { page->holder().tapBand(ExpiryBand::soon); });
    state.counters["rows"] = static_cast<double>(page->holder().state().rows.size());
}
BENCHMARK(BM_ExpiryPageBand)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareExpiryTableFilter(benchmark::State& state) {
    // Seven columns select the one-in-five mark, so "x" keeps 1,000 of the 5,000 rows.
    auto model = pagesBenchBare(kExpiryBenchRows, 7);
    const QString texts[2] = {QStringLiteral("x"), QString()};
    bench::bareTableFilter(state, model.get(), 0, QSize(1366, 900), texts);
}
BENCHMARK(BM_BareExpiryTableFilter)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    velora::AppTheme::light().install(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
