// The parties page over 5,000 customers (each with a few sales and payments in
// the party ledger), on the UI thread as a frame sees it: opening the page
// on a file already open (its reader too) until all its rows are shown, one
// keystroke in its search (the filter and the table refilled), and scrolling
// the page by a few rows with a paint of each step. Beside bare baselines in the same run: a
// QTableView over a QStandardItemModel of the same 5,000 rows × 7 texts (built and shown; a proxy
// filter for the keystroke; scrolled and painted the same way). "longest_ms" is the longest single
// event-loop turn (or paint) seen over the run: the UI stall. Goal: none above 50 ms.

#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "features/parties/presentation/parties_page.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_body.h"
#include "kit/page/page_fab.h"
#include "kit/theme/app_theme.h"
#include "table_bench_steps.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

using namespace velora;

constexpr int kPartiesBenchCustomers = 5000;

std::shared_ptr<db::ConnectionPool> partiesBenchPool(const QString& path) {
    db::PoolOptions options{path, QStringLiteral("bench-key"), 1};
    return bench::run(db::ConnectionPool::open(std::move(options)));
}

QString partiesBenchPhone(int n) {
    return QStringLiteral("077%1").arg(n * 7919 % 100000000, 8, 10, QLatin1Char('0'));
}

void partiesBenchSeed(db::Connection& c) {
    c.exec(
        "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'p', 'x', 'x')");
    const char* customerSql =
        "INSERT INTO customers (id, pharmacy_id, name, phone, kind, created_at, updated_at) "
        "VALUES (?1, 'ph', ?2, ?3, ?4, 'x', 'x')";
    const char* ledgerSql =
        "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, doc_type, "
        "occurred_at, business_date, created_at) VALUES (?1, 'ph', 'customer', ?2, ?3, ?4, ?5, "
        "?6, 'x')";
    const char* kinds[] = {"walk_in", "chronic", "wholesale"};
    const QDateTime start(QDate(2025, 6, 1), QTime(8, 0), Qt::UTC);
    int entry = 0;
    for (int n = 0; n < kPartiesBenchCustomers; ++n) {
        const QString id = QStringLiteral("c%1").arg(n);
        c.exec(customerSql, {id, QStringLiteral("زبون رقم %1").arg(n), partiesBenchPhone(n),
                             QString::fromLatin1(kinds[n % 3])});
        for (int k = 0; k < 8; ++k) {
            const QDateTime at = start.addSecs((n * 8LL + k) * 600);
            const bool payment = k % 4 == 3;
            c.exec(ledgerSql,
                   {QStringLiteral("l%1").arg(entry++), id,
                    payment ? -(2000LL + n % 7 * 500) : 1500LL + n % 11 * 250,
                    payment ? std::nullopt : std::optional<QString>(QStringLiteral("sale")),
                    at.toString(Qt::ISODateWithMs), at.date().toString(Qt::ISODate)});
        }
    }
}

const QString& partiesBenchFile() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("parties.db"));
        auto pool = partiesBenchPool(file);
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        bench::run(db::applyTransaction(*pool, [](db::Connection& c) { partiesBenchSeed(c); }));
        bench::run(pool->writeRaw([](db::Connection& c) { c.exec("ANALYZE"); }));
        bench::run(pool->close());
        return file;
    }();
    return path;
}

// Runs the event loop turn by turn until `done`, keeping the longest turn.
template <class Done>
void partiesBenchPump(Done done, qint64& longest) {
    QElapsedTimer turn;
    QElapsedTimer total;
    total.start();
    // Bounded by time, not by turns: the first read runs on a worker.
    while (!done() && total.elapsed() < 120000) {
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, turn.nsecsElapsed());
    }
}

struct PartiesBenchRig {
    PartiesBenchRig() : clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0))) {
        pool = partiesBenchPool(partiesBenchFile());
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(pool),
            clockProvider.overrideWithValue(static_cast<Clock*>(&clock))});
        // The reader opens on first use: here, before the page asks.
        bench::run(pool->read([](db::Connection&) { return 0; }));
    }
    ~PartiesBenchRig() {
        scope.reset();
        container.reset();
        bench::run(pool->close());
    }
    int rows() const {
        return page ? static_cast<int>(page->holder().state().customers.size()) : 0;
    }
    void open(qint64& longest) {
        scope = std::make_unique<PosLayoutScope>();
        page = new PartiesPage(*container);
        scope->setChild(page);
        scope->resize(1366, 900);
        scope->show();
        partiesBenchPump([this] { return rows() == kPartiesBenchCustomers; }, longest);
    }

    TestClock clock;
    std::shared_ptr<db::ConnectionPool> pool;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<PosLayoutScope> scope;
    PartiesPage* page = nullptr;
};

void BM_PartiesPageOpen(benchmark::State& state) {
    qint64 longest = 0;
    for (auto _ : state) {
        // The file opened and its reader's key derived are the database's,
        // not the page's: they and the closing stay out of the timing.
        state.PauseTiming();
        auto rig = std::make_unique<PartiesBenchRig>();
        state.ResumeTiming();
        rig->open(longest);
        state.PauseTiming();
        if (rig->rows() != kPartiesBenchCustomers)
            state.SkipWithError("the page shows every customer");
        rig.reset();
        state.ResumeTiming();
    }
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
}

std::unique_ptr<QStandardItemModel> partiesBenchBareModel() {
    auto model = std::make_unique<QStandardItemModel>(kPartiesBenchCustomers, 7);
    for (int r = 0; r < kPartiesBenchCustomers; ++r) {
        const QString texts[] = {
            QStringLiteral("زر"),
            QStringLiteral("زبون رقم %1").arg(r) + QLatin1Char('\n') + partiesBenchPhone(r),
            QStringLiteral("مزمن"),
            QStringLiteral("6"),
            QStringLiteral("12,000"),
            QStringLiteral("4,000"),
            QStringLiteral("03-09")};
        for (int c = 0; c < 7; ++c)
            model->setItem(r, c, new QStandardItem(texts[c]));
    }
    return model;
}

void BM_BareTableOpen(benchmark::State& state) {
    qint64 longest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto model = partiesBenchBareModel();
        QTableView view;
        view.setModel(model.get());
        view.resize(1366, 900);
        view.show();
        QCoreApplication::processEvents();
        longest = std::max(longest, timer.nsecsElapsed());
    }
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
}

void BM_PartiesPageKeystroke(benchmark::State& state) {
    PartiesBenchRig rig;
    qint64 longest = 0;
    rig.open(longest);
    longest = 0;
    if (rig.rows() != kPartiesBenchCustomers) {
        state.SkipWithError("the page shows every customer");
        return;
    }
    auto* search = rig.scope->findChild<PageSearchField*>(QStringLiteral("partiesSearch"));
    // One digit more, one digit less: a keystroke and its backspace.
    const QString texts[] = {QStringLiteral("0771"), QStringLiteral("077")};
    int i = 0;
    QElapsedTimer turn;
    for (auto _ : state) {
        turn.start();
        search->edit()->setText(texts[i++ % 2]);
        longest = std::max(longest, turn.nsecsElapsed());
        partiesBenchPump([] { return true; }, longest);
        turn.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, turn.nsecsElapsed());
    }
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
}

void BM_BareTableFilter(benchmark::State& state) {
    auto model = partiesBenchBareModel();
    const QString texts[] = {QStringLiteral("0771"), QStringLiteral("077")};
    velora::bench::bareTableFilter(state, model.get(), 1, {1366, 900}, texts);
}

void BM_PartiesPageScroll(benchmark::State& state) {
    PartiesBenchRig rig;
    qint64 longest = 0;
    rig.open(longest);
    QScrollArea* area = rig.scope->findChild<PageBody*>()->scrollArea();
    velora::bench::scrollSteps(state, area->verticalScrollBar(), area->viewport(), 64);
}

void BM_BareTableScroll(benchmark::State& state) {
    auto model = partiesBenchBareModel();
    velora::bench::bareTableScroll(state, model.get(), {1366, 900}, 64);
}

#define VELORA_PARTIES_BENCH(fn)        \
    BENCHMARK(fn)                       \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()                 \
        ->Repetitions(3)                \
        ->DisplayAggregatesOnly()
VELORA_PARTIES_BENCH(BM_PartiesPageOpen);
VELORA_PARTIES_BENCH(BM_BareTableOpen);
VELORA_PARTIES_BENCH(BM_PartiesPageKeystroke);
VELORA_PARTIES_BENCH(BM_BareTableFilter);
VELORA_PARTIES_BENCH(BM_PartiesPageScroll);
VELORA_PARTIES_BENCH(BM_BareTableScroll);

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
