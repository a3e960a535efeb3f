// The supplier returns page over its full 200 returns, on the UI thread as a
// frame sees it: one search keystroke (between "" and a supplier's name that
// keeps one row in ten) with the view made again, the table refilled and
// repainted. Beside a bare baseline in the same run: a QTableView over a
// QStandardItemModel of the same rows as texts, filtered by a proxy between
// the same two states and repainted. "longest_ms" is the longest single
// step. Goal: within twice the bare table and no step above 16 ms.

#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/purchasing/purchase_return_providers.h"
#include "features/purchasing/presentation/purchase_returns_page.h"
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

constexpr int kReturnsBenchRows = 200;

QList<PurchaseReturnDoc> returnsBenchRows() {
    QList<PurchaseReturnDoc> rows;
    for (int n = 0; n < kReturnsBenchRows; ++n) {
        PurchaseReturnDoc d;
        d.id = QStringLiteral("r%1").arg(n);
        d.docNo = QStringLiteral("PRT-T1-%1").arg(n, 6, 10, QLatin1Char('0'));
        d.businessDate = QStringLiteral("2026-03-10");
        // One row in ten comes from the supplier the search names.
        d.supplierName =
            n % 10 == 0 ? QStringLiteral("مذخر الفرات") : QStringLiteral("مذخر %1").arg(n % 9);
        d.parentDocNo = QStringLiteral("PUR-T1-%1").arg(n / 2, 6, 10, QLatin1Char('0'));
        d.lines = 1 + n % 4;
        d.units = 3 + n % 40;
        d.total = 2500 * (1 + n % 30);
        d.settlement = n % 3 ? PurchaseReturnSettlement::credit : PurchaseReturnSettlement::cash;
        d.reason = QStringLiteral("منتهي الصلاحية");
        if (n % 5 == 0)
            d.supplierReturnNo = QStringLiteral("RF-%1").arg(n);
        rows.append(d);
    }
    return rows;
}

struct ReturnsBenchRig {
    ReturnsBenchRig() : clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0))) {
        const QString file = dir.filePath(QStringLiteral("returns.db"));
        pool = bench::run(
            db::ConnectionPool::open(db::PoolOptions{file, QStringLiteral("bench-key"), 1}));
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(pool),
            clockProvider.overrideWithValue(static_cast<Clock*>(&clock)),
            purchaseReturnsProvider.overrideWithValue(returnsBenchRows()),
            postingGateProvider.overrideWith([](Ref&) { return PostingGate(NoOpenShift{}); })});
    }
    ~ReturnsBenchRig() {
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

void BM_PurchaseReturnsPageSearch(benchmark::State& state) {
    ReturnsBenchRig rig;
    rig.scope = std::make_unique<PosLayoutScope>();
    auto* page = new PurchaseReturnsPage(*rig.container);
    rig.scope->setChild(page);
    rig.scope->resize(1366, 900);
    rig.scope->show();
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    auto* table = page->findChild<PageTable*>(QStringLiteral("returnsTable"));
    QWidget* viewport = table->view()->viewport();
    qint64 longest = 0;
    QElapsedTimer turn;
    int i = 0;
    for (auto _ : state) {
        turn.start();
        page->holder().setSearch(i++ % 2 ? QStringLiteral("الفرات") : QString());
        QCoreApplication::processEvents();
        viewport->repaint();
        longest = std::max(longest, turn.nsecsElapsed());
    }
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.counters["rows"] = static_cast<double>(page->holder().state().rows.size());
}
BENCHMARK(BM_PurchaseReturnsPageSearch)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareReturnsTableFilter(benchmark::State& state) {
    QStandardItemModel model(kReturnsBenchRows, 5);
    const QList<PurchaseReturnDoc> rows = returnsBenchRows();
    for (int r = 0; r < rows.size(); ++r) {
        model.setItem(r, 0, new QStandardItem(rows[r].docNo));
        model.setItem(r, 1, new QStandardItem(rows[r].supplierName));
        model.setItem(r, 2, new QStandardItem(QString::number(rows[r].units)));
        model.setItem(r, 3, new QStandardItem(QString::number(rows[r].total)));
        model.setItem(r, 4,
                      new QStandardItem(purchase_return_settlement::label(rows[r].settlement)));
    }
    const QString texts[2] = {QStringLiteral("الفرات"), QString()};
    bench::bareTableFilter(state, &model, 1, QSize(1366, 900), texts);
}
BENCHMARK(BM_BareReturnsTableFilter)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    velora::AppTheme::light().install(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
