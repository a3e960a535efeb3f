// The stock count page over an open count of 3,000 batches (1,500 products
// in strips of 10), on the UI thread as the person sees it: a count typed
// into a batch's box and committed, until the page shows it (the write, the
// read of the written line, the view refreshed with that row, and the
// paint of what the commit marked for painting, as the window paints in the
// application); the batch's row is scrolled into view and the window painted
// whole first, outside the timing. Beside a bare baseline in the same run: a QTableView over a
// QStandardItemModel of the same 3,000 rows × 7 texts, with a footer line,
// that does the same write and the same read of the written line through the
// repository, sets the changed row's items and the footer's tally kept from
// line to line, and paints what that marked. Both wait for the database threads as the
// application's loop does, asleep until their answer arrives. "longest_ms"
// is the longest single event-loop turn of the run, counting the commit's
// key and the paint as a turn each and leaving the sleep out. Goal: under
// 16 ms a commit and within 2× of the bare view.

#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/session/app_session_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "data/inventory/stocktake_providers.h"
#include "data/inventory/stocktake_repository.h"
#include "features/inventory/presentation/stocktake_page.h"
#include "features/inventory/presentation/stocktake_parts.h"
#include "kit/input/commit_line_edit.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/theme/app_theme.h"
#include "turn_clock.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using namespace velora;

constexpr int kStocktakeBenchLines = 3000;

const char* const kStocktakeBenchData[] = {
    "INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) "
    "VALUES ('ph', 'P', '00:00', 'x', 'x')",
    "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, updated_at) "
    "VALUES ('u1', 'ph', 'سارة الكاتب', 'manager', 1, 'x', 'x')",
    "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
    "('t1', 'ph', 'T1', 'Till', 'x', 'x')",
    "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, updated_at) "
    "VALUES ('w1', 'ph', 'W', 'main', 1, 'x', 'x')",
    "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
    "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')",
    "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, updated_at) "
    "VALUES ('rp1', 'ph', 'manager', 'count_stock', 1, 'x')",
    "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, opened_at, "
    "business_date, created_at, updated_at) VALUES ('s1', 'ph', 't1', 'SHF-1', 'open', 'u1', "
    "'2026-03-10T06:00:00.000Z', '2026-03-10', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
    "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, units_per_strip, "
    "created_at, updated_at) SELECT printf('p%04d', i), 'ph', 'دواء ' || i, 'tablet', 30, 10, "
    "'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, received_at, "
    "unit_cost_iqd, is_quarantined, created_at, updated_at) SELECT printf('b%04d', i), 'ph', "
    "printf('p%04d', (i - 1) % 1500 + 1), 'L' || i, date('2027-01-01', (i % 700) || ' days'), "
    "'2026-01-01T08:00:00.000Z', 500, 0, 'x', 'x' FROM n",
    "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, as_of, "
    "qty_base_units, created_at) SELECT 's' || id, 'ph', 'w1', id, product_id, "
    "'2026-03-10T03:00:00.000Z', 40, 'x' FROM batches",
    "INSERT INTO stock_counts (id, pharmacy_id, warehouse_id, doc_no, status, started_at, "
    "business_date, created_by, created_at) VALUES ('cnt', 'ph', 'w1', 'CNT-T-000001', 'open', "
    "'2026-03-10T08:00:00.000Z', '2026-03-10', 'u1', 'x')",
};

std::shared_ptr<db::ConnectionPool> stocktakeBenchPool(const QString& path) {
    return bench::run(
        db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 1}));
}

// A fresh copy of the seeded database for each rig, so that every run
// starts from the same uncounted lines.
QString stocktakeBenchFile(QTemporaryDir& dir) {
    const QString file = dir.filePath(QStringLiteral("stocktake.db"));
    auto pool = stocktakeBenchPool(file);
    bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
    bench::run(db::applyTransaction(*pool, [](db::Connection& c) {
        for (const char* sql : kStocktakeBenchData)
            c.exec(sql);
    }));
    bench::run(pool->writeRaw([](db::Connection& c) { c.exec("ANALYZE"); }));
    bench::run(pool->close());
    return file;
}

// Runs the event loop turn by turn until `done`, asleep while it waits,
// keeping the longest turn.
bench::TurnClock& stocktakeBenchClock() {
    static auto* clock = new bench::TurnClock;
    return *clock;
}

template <class Done>
void stocktakeBenchPump(Done done, qint64& longest) {
    stocktakeBenchClock().until(done, longest);
}

// The bare view's commit: the write, then the written line read again and
// handed to `put`, which runs in the turn the answer arrives in.
QCoro::Task<> stocktakeBareCommit(std::shared_ptr<StocktakeRepository> repository, QString batchId,
                                  QString countId, QString warehouse, std::int64_t pieces,
                                  PostingContext context,
                                  std::function<void(const std::optional<StocktakeLine>&)> put,
                                  bool* done) {
    co_await repository->count(batchId, countId, pieces, context);
    put(co_await repository->line(batchId, std::nullopt, countId, QString(), warehouse));
    *done = true;
}

// The pieces the i-th commit records: a strip count that differs from the
// batch's earlier one, so that every commit writes.
int stocktakeBenchStrips(int i) {
    return 1 + (i / kStocktakeBenchLines + i) % 7;
}

QString stocktakeBenchBatch(int i) {
    return QStringLiteral("b%1").arg(i % kStocktakeBenchLines + 1, 4, 10, QLatin1Char('0'));
}

struct StocktakeBenchDb {
    StocktakeBenchDb() : clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0))) {
        pool = stocktakeBenchPool(stocktakeBenchFile(dir));
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(pool),
            clockProvider.overrideWithValue(static_cast<Clock*>(&clock)),
            cloudIdentityProvider.overrideWithValue(std::shared_ptr<CloudIdentity>())});
    }
    ~StocktakeBenchDb() {
        container.reset();
        bench::run(pool->close());
    }
    // The posting context once the gate has read the shift.
    PostingContext context(qint64& longest) {
        auto keep = container->listen(postingGateProvider, [](const auto&) {});
        stocktakeBenchPump(
            [&] {
                return std::holds_alternative<PostingContext>(container->read(postingGateProvider));
            },
            longest);
        return std::get<PostingContext>(container->read(postingGateProvider));
    }

    QTemporaryDir dir;
    TestClock clock;
    std::shared_ptr<db::ConnectionPool> pool;
    std::unique_ptr<ProviderContainer> container;
};

struct StocktakeBenchPage {
    explicit StocktakeBenchPage(qint64& longest) {
        auto gate = data.container->listen(postingGateProvider, [](const auto&) {});
        data.context(longest);
        scope = std::make_unique<PosLayoutScope>();
        page = new StocktakePage(*data.container);
        scope->setChild(page);
        scope->resize(1366, 900);
        scope->show();
        stocktakeBenchPump(
            [this] {
                const StocktakeView& v = page->holder().state();
                return v.stage == StocktakeView::Stage::counting && !v.linesLoading &&
                       v.rows.size() == kStocktakeBenchLines && v.rows.front().countable;
            },
            longest);
        list = page->findChild<StocktakeRowList*>(QStringLiteral("stocktakeRows"));
        keepGate = std::move(gate);
    }
    ~StocktakeBenchPage() { scope.reset(); }

    std::optional<std::int64_t> counted(const QString& batchId) const {
        for (const StocktakeRowView& r : page->holder().state().rows) {
            if (r.batchId == batchId)
                return r.line.countedPieces;
        }
        return std::nullopt;
    }

    StocktakeBenchDb data;
    ProviderSubscription keepGate;
    std::unique_ptr<PosLayoutScope> scope;
    StocktakePage* page = nullptr;
    StocktakeRowList* list = nullptr;
};

void BM_StocktakePageCommit(benchmark::State& state) {
    qint64 longest = 0;
    StocktakeBenchPage rig(longest);
    if (!rig.list || rig.list->rowCount() != kStocktakeBenchLines) {
        state.SkipWithError("the page lists every line");
        return;
    }
    longest = 0;
    stocktakeBenchClock().resetCpu();
    int i = 0;
    for (auto _ : state) {
        const QString batchId = stocktakeBenchBatch(i);
        const int strips = stocktakeBenchStrips(i);
        ++i;
        // Scrolling the batch into view is the person's doing, not the commit's.
        state.PauseTiming();
        StocktakeLineRow* row = rig.list->reveal(rig.list->indexOf(batchId));
        if (!row) {
            state.SkipWithError("the batch's row comes into view");
            return;
        }
        CommitLineEdit* box = row->box()->edit();
        rig.scope->repaint();
        state.ResumeTiming();
        // The key that commits is a turn of its own.
        stocktakeBenchClock().step(
            [&] {
                box->setText(QString::number(strips));
                box->commit();
            },
            longest);
        // Until the page shows the recorded count and has painted it.
        // (The box ends its wait when the count comes back; only then is the
        // list searched, so that the wait itself takes no time from the page.)
        stocktakeBenchPump([&] { return !box->isPending() && rig.counted(batchId) == strips * 10; },
                           longest);
        // One more turn delivers what the answer's turn posted (the layout
        // requests of what changed, then the window's own update request);
        // then the window paints what is still marked.
        longest = std::max(longest, stocktakeBenchClock().turn(QEventLoop::AllEvents));
        stocktakeBenchClock().step([&] { bench::paintMarked(*rig.scope); }, longest);
    }
    state.counters["lines"] = kStocktakeBenchLines;
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.counters["longest_cpu_ms"] = stocktakeBenchClock().longestCpuMs();
    state.SetLabel("stock count page: commit and refresh");
}
BENCHMARK(BM_StocktakePageCommit)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The bare view: the same write and the same read of the written line, then
// the changed row's items and the footer's tally.
void BM_BareItemViewCommit(benchmark::State& state) {
    qint64 longest = 0;
    StocktakeBenchDb data;
    const PostingContext context = data.context(longest);
    auto repository = data.container->read(stocktakeRepositoryProvider);
    const QString countId = QStringLiteral("cnt");
    const QString warehouse = QStringLiteral("w1");

    QStandardItemModel model(0, 7);
    QHash<QString, int> rowOf;
    QList<StocktakeLine> held =
        bench::run(repository->lines(std::nullopt, countId, QString(), warehouse));
    for (const StocktakeLine& line : held) {
        QList<QStandardItem*> items;
        items << new QStandardItem(line.productName) << new QStandardItem(line.batchNumber)
              << new QStandardItem(QString::number(line.expectedPieces))
              << new QStandardItem(QString()) << new QStandardItem(QStringLiteral("—"))
              << new QStandardItem(QStringLiteral("—")) << new QStandardItem(QString());
        rowOf.insert(line.batchId, model.rowCount());
        model.appendRow(items);
    }
    // The footer's tally, kept as the lines change.
    std::int64_t counted = 0;
    std::int64_t net = 0;
    const auto tally = [&](const StocktakeLine& line, int sign) {
        if (!line.countedPieces)
            return;
        counted += sign;
        net += sign * (*line.countedPieces - line.expectedPieces) * line.unitCostIqd;
    };
    for (const StocktakeLine& line : held)
        tally(line, 1);
    // The table over the footer's tally, in one window the page's size.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* view = new QTableView;
    view->setModel(&model);
    column->addWidget(view, 1);
    auto* footer = new QLabel;
    column->addWidget(footer);
    window.resize(1366, 900);
    window.show();
    stocktakeBenchPump([] { return true; }, longest);
    if (model.rowCount() != kStocktakeBenchLines) {
        state.SkipWithError("the bare view holds every line");
        return;
    }
    longest = 0;
    stocktakeBenchClock().resetCpu();
    int i = 0;
    for (auto _ : state) {
        const QString batchId = stocktakeBenchBatch(i);
        const std::int64_t pieces = stocktakeBenchStrips(i) * 10;
        ++i;
        // As on the page, the batch's row is in view before the commit.
        state.PauseTiming();
        view->scrollTo(model.index(rowOf.value(batchId), 0));
        window.repaint();
        state.ResumeTiming();
        // The write, then that batch's line read again and put in its row,
        // in the turn it arrives in; the same wait as the page's.
        const auto put = [&](const std::optional<StocktakeLine>& line) {
            const int row = rowOf.value(batchId);
            if (line && line->countedPieces) {
                tally(held[row], -1);
                held[row] = *line;
                tally(*line, 1);
                const std::int64_t difference = *line->countedPieces - line->expectedPieces;
                model.item(row, 3)->setText(QString::number(*line->countedPieces / 10));
                model.item(row, 4)->setText(QString::number(difference));
                model.item(row, 5)->setText(QString::number(difference * line->unitCostIqd));
            }
            footer->setText(QString::number(counted) + QStringLiteral(" / ") +
                            QString::number(held.size()) + QStringLiteral(" · ") +
                            QString::number(net));
        };
        bool done = false;
        stocktakeBenchClock().step(
            [&] {
                runUnawaited(stocktakeBareCommit(repository, batchId, countId, warehouse, pieces,
                                                 context, put, &done));
            },
            longest);
        stocktakeBenchPump([&] { return done; }, longest);
        longest = std::max(longest, stocktakeBenchClock().turn(QEventLoop::AllEvents));
        stocktakeBenchClock().step([&] { bench::paintMarked(window); }, longest);
    }
    state.counters["lines"] = kStocktakeBenchLines;
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.counters["longest_cpu_ms"] = stocktakeBenchClock().longestCpuMs();
    state.SetLabel("bare item view: the same write, line read and row (baseline)");
}
BENCHMARK(BM_BareItemViewCommit)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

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
