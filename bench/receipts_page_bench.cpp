// The receipts page over 100,000 posted documents (sales, each tenth with a
// return against it, and purchases), on the UI thread as a frame sees it:
// opening the page on a file already open (its reader too) until its 200
// rows are shown, one keystroke in its search (the in-memory filter of the
// shown list at once, then the search's result when its 250 ms wait is over),
// and scrolling the page by a few rows with a paint of each step. Beside bare baselines in the same
// run: a QTableView over a QStandardItemModel of the same 200 rows × 6 texts (built and shown; a
// proxy filter for the keystroke; scrolled and painted the same way).
// "longest_ms" is the longest single event-loop turn (or paint) seen over the
// run: the UI stall. Goal: none above 50 ms.

#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "features/receipts/application/receipt_providers.h"
#include "features/receipts/presentation/receipts_page.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_body.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_table.h"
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

// Also sets the first number of the bare model, which counts down from the newest document.
constexpr int kPageBenchDocuments = 100000;

std::shared_ptr<db::ConnectionPool> pageBenchPool(const QString& path) {
    db::PoolOptions options{path, QStringLiteral("bench-key"), 1};
    return bench::run(db::ConnectionPool::open(std::move(options)));
}

// Needs a migrated, empty file. Customers have no rows here: a sale or return carries only the
// name stored in its snapshot column.
void pageBenchSeed(db::Connection& c) {
    c.exec(
        "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'p', 'x', 'x')");
    c.exec(
        "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
        "VALUES ('u1', 'ph', 'أمل', 'cashier', 'x', 'x')");
    c.exec(
        "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
        "opened_at, business_date, created_at, updated_at) VALUES ('s1', 'ph', 't1', "
        "'SHF-T1-000001', 'open', 'u1', '2026-03-10T06:00:00.000Z', '2026-03-10', 'x', 'x')");
    // Ten values fill the row; ?5 serves as both subtotal and total. A change in the numbering has
    // to be carried to the list in the loop.
    const char* invoiceSql =
        "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
        "shift_id, terminal_id, parent_invoice_id, subtotal_iqd, total_iqd, paid_iqd, "
        "payment_method, occurred_at, business_date, created_at, created_by, updated_at, "
        "device_created_at, customer_name_snapshot) VALUES (?1, 'ph', ?2, ?3, 'posted', 'w1', "
        "'s1', 't1', ?4, ?5, ?5, ?6, ?7, ?8, ?9, 'x', 'u1', 'x', 'x', ?10)";
    const char* itemSql =
        "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
        "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
        "unit_price_iqd, unit_cost_iqd, line_total_iqd, parent_item_id, created_at) VALUES (?1, "
        "'ph', ?2, 1, 'p', 'b', 'L', '2030-12-31', 'مادة', ?3, 1000, 600, ?4, ?5, 'x')";
    // UTC keeps the stamps independent of the machine's time zone. With one document every 300
    // seconds the times rise with n, so the newest 200 are n = 99800 to 99999.
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    for (int n = 0; n < kPageBenchDocuments; ++n) {
        const QDateTime at = start.addSecs(n * 300LL);
        // Purchases end in 7 and returns in 9, so no document is both. For example, d57 is a
        // purchase and d59 a return against the sale d58.
        const bool purchase = n % 50 == 7;
        const bool isReturn = n % 10 == 9;
        const QString type = purchase   ? QStringLiteral("purchase")
                             : isReturn ? QStringLiteral("sale_return")
                                        : QStringLiteral("sale");
        const QString prefix = purchase   ? QStringLiteral("PUR")
                               : isReturn ? QStringLiteral("RET")
                                          : QStringLiteral("INV");
        const QString id = QStringLiteral("d%1").arg(n);
        const std::int64_t pieces = isReturn ? 1 : 3;
        // The parent is always n - 1, inserted one round earlier. Each third document is on credit
        // with nothing paid; the others are paid in full, 3000 for a sale of three pieces.
        c.exec(invoiceSql,
               {id, type, prefix + QStringLiteral("-T1-%1").arg(n, 6, 10, QLatin1Char('0')),
                isReturn ? std::optional<QString>(QStringLiteral("d%1").arg(n - 1)) : std::nullopt,
                pieces * 1000, n % 3 == 0 ? 0 : pieces * 1000, n % 3 == 0 ? "credit" : "cash",
                at.toString(Qt::ISODateWithMs), at.date().toString(Qt::ISODate),
                purchase ? std::nullopt
                         : std::optional<QString>(QStringLiteral("زبون %1").arg(n % 500))});
        c.exec(itemSql, {QStringLiteral("i%1").arg(n), id, pieces, pieces * 1000,
                         isReturn ? std::optional<QString>(QStringLiteral("i%1").arg(n - 1))
                                  : std::nullopt});
    }
}

// The file is made once per process and shared by all the rigs, each of which opens its own pool
// on it. The static directory outlives them and takes the file with it at exit.
const QString& pageBenchFile() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("receipts.db"));
        auto pool = pageBenchPool(file);
        // The tables must exist before the seeding, and the statistics are gathered once the rows
        // are in. The pool is closed at the end, so each rig starts from a file already complete.
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        bench::run(db::applyTransaction(*pool, [](db::Connection& c) { pageBenchSeed(c); }));
        bench::run(pool->writeRaw([](db::Connection& c) { c.exec("ANALYZE"); }));
        bench::run(pool->close());
        return file;
    }();
    return path;
}

// Runs the event loop turn by turn until `done`, keeping the longest turn.
template <class Done>
void pageBenchPump(Done done, qint64& longest) {
    // The longest turn is kept in the caller's variable and never reset here, so several calls add
    // up to one maximum.
    QElapsedTimer turn;
    // The cap on turns ends the loop when the condition never comes true. Nothing reports that, so
    // a caller has to check the condition again itself.
    for (int i = 0; i < 200000 && !done(); ++i) {
        turn.start();
        // The 5 ms limit only stops further events from being taken up. A handler that runs longer
        // is not cut short, so a stall is measured in full.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, turn.nsecsElapsed());
    }
}

// One page with its own pool, container and clock over the shared file. Construction prepares
// everything the page needs, and open() then builds and shows the page itself.
struct PageBenchRig {
    PageBenchRig() : clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0))) {
        pool = pageBenchPool(pageBenchFile());
        // The container gets a plain pointer to the clock, so the clock must outlive it. The pool
        // is shared with the rig, which still needs it for closing.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(pool),
            clockProvider.overrideWithValue(static_cast<Clock*>(&clock))});
        // The reader opens on first use: here, before the page asks.
        bench::run(pool->read([](db::Connection&) { return 0; }));
    }
    // The page goes before the container it was built on, and the container before the pool is
    // closed. Reversed, the page would be left with a container or database already gone.
    ~PageBenchRig() {
        scope.reset();
        container.reset();
        bench::run(pool->close());
    }
    int rows() const {
        // Gives 0 while there is no page or no table in it yet, so the pump may ask from its first
        // turn.
        auto* table =
            scope ? scope->findChild<PageTable*>(QStringLiteral("receiptsTable")) : nullptr;
        return table ? table->view()->model()->rowCount() : 0;
    }
    void open(qint64& longest) {
        // Only turns of the event loop enter the longest value. Building and showing the page run
        // before the pump and count towards the benchmark's own time.
        scope = std::make_unique<PosLayoutScope>();
        scope->setChild(buildReceiptsPage(*container));
        scope->resize(1280, 800);
        scope->show();
        pageBenchPump([this] { return rows() == 200; }, longest);
    }

    // Declared first and therefore destroyed last, after the container that points to it.
    TestClock clock;
    std::shared_ptr<db::ConnectionPool> pool;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<PosLayoutScope> scope;
};

void BM_ReceiptsPageOpen(benchmark::State& state) {
    qint64 longest = 0;
    for (auto _ : state) {
        // The file opened and its reader's key derived are the database's,
        // not the page's: they and the closing stay out of the timing.
        state.PauseTiming();
        // A new rig each round gives the page an empty container, so it has to load its rows again
        // and finds none kept from the round before.
        auto rig = std::make_unique<PageBenchRig>();
        state.ResumeTiming();
        rig->open(longest);
        state.PauseTiming();
        // The pump can also end at its cap, so the count is checked, with the timer paused.
        if (rig->rows() != 200)
            state.SkipWithError("the page shows 200 rows");
        rig.reset();
        state.ResumeTiming();
    }
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
}

// The same rows as texts in a bare table view.
std::unique_ptr<QStandardItemModel> pageBenchBareModel() {
    auto model = std::make_unique<QStandardItemModel>(200, 6);
    // Row 0 is INV-T1-099999 and row 199 is INV-T1-099800, the same number range as the page's
    // newest 200.
    for (int r = 0; r < 200; ++r) {
        const int n = kPageBenchDocuments - 1 - r;
        const QString texts[] = {QStringLiteral("INV-T1-%1").arg(n, 6, 10, QLatin1Char('0')),
                                 QStringLiteral("بيع"),
                                 QStringLiteral("زبون %1").arg(n % 500),
                                 QStringLiteral("1"),
                                 QStringLiteral("3,000"),
                                 QStringLiteral("03-10 · 09:00")};
        // The model takes ownership of the items, so they are not deleted here.
        for (int c = 0; c < 6; ++c)
            model->setItem(r, c, new QStandardItem(texts[c]));
    }
    return model;
}

void BM_BareTableOpen(benchmark::State& state) {
    qint64 longest = 0;
    for (auto _ : state) {
        // Started before the model is built, so the longest value here covers filling, showing and
        // the first pass of the event loop together.
        QElapsedTimer timer;
        timer.start();
        auto model = pageBenchBareModel();
        // The view does not own its model. Declared after it, the view is destroyed first and
        // never points to a deleted model.
        QTableView view;
        view.setModel(model.get());
        view.resize(1280, 800);
        view.show();
        QCoreApplication::processEvents();
        longest = std::max(longest, timer.nsecsElapsed());
    }
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
}

void BM_ReceiptsPageKeystroke(benchmark::State& state) {
    PageBenchRig rig;
    qint64 longest = 0;
    rig.open(longest);
    // Drops the turns of the opening, so the counter speaks of keystrokes only.
    longest = 0;
    auto* search = rig.scope->findChild<PageSearchField*>(QStringLiteral("receiptsSearch"));
    // Each text matches 100 documents, 99900 to 99999 and 99800 to 99899, and together they make
    // up the newest 200.
    const QString texts[] = {QStringLiteral("T1-0999"), QStringLiteral("T1-0998")};
    int i = 0;
    QElapsedTimer turn;
    for (auto _ : state) {
        // The texts alternate because a line edit reports no change when it is set to the text it
        // already has.
        const QString text = texts[i++ % 2];
        turn.start();
        search->edit()->setText(text);  // the in-memory filter, at once
        longest = std::max(longest, turn.nsecsElapsed());
        // Moves the test clock past the search's wait, so the round does not have to sit it out in
        // real time.
        rig.clock.advance(kReceiptSearchWaitMs);
        pageBenchPump([&] { return rig.rows() == 100; }, longest);
        if (rig.rows() != 100)
            state.SkipWithError("100 documents match");
    }
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
}

void BM_BareTableFilter(benchmark::State& state) {
    auto model = pageBenchBareModel();
    const QString texts[] = {QStringLiteral("T1-0999"), QStringLiteral("T1-0998")};
    // Column 0 holds the document numbers. Each text keeps 100 of the 200 rows, the same share as
    // on the page.
    velora::bench::bareTableFilter(state, model.get(), 0, {1280, 800}, texts);
}

void BM_ReceiptsPageScroll(benchmark::State& state) {
    PageBenchRig rig;
    // Needed only because open() takes it; the value is not reported by this benchmark.
    qint64 longest = 0;
    rig.open(longest);
    // The page scrolls as a whole through the scroll area of its body, so that bar and viewport
    // are used and not those of the table's view.
    QScrollArea* area = rig.scope->findChild<PageBody*>()->scrollArea();
    velora::bench::scrollSteps(state, area->verticalScrollBar(), area->viewport(), 68);
}

void BM_BareTableScroll(benchmark::State& state) {
    auto model = pageBenchBareModel();
    // Same window size and the same 68 as for the page, so the two runs stay comparable.
    velora::bench::bareTableScroll(state, model.get(), {1280, 800}, 68);
}

// With only aggregates displayed, longest_ms appears as the mean, median and spread of the three
// repetitions, not as the largest of them.
#define VELORA_PAGE_BENCH(fn)           \
    BENCHMARK(fn)                       \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()                 \
        ->Repetitions(3)                \
        ->DisplayAggregatesOnly()
VELORA_PAGE_BENCH(BM_ReceiptsPageOpen);
VELORA_PAGE_BENCH(BM_BareTableOpen);
VELORA_PAGE_BENCH(BM_ReceiptsPageKeystroke);
VELORA_PAGE_BENCH(BM_BareTableFilter);
VELORA_PAGE_BENCH(BM_ReceiptsPageScroll);
VELORA_PAGE_BENCH(BM_BareTableScroll);

}  // namespace

int main(int argc, char** argv) {
    // The platform is chosen when QApplication is constructed, so this has to be set before it.
    // The benchmarks then run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Direction and theme are set before any widget exists, so the pages and the bare tables are
    // laid out under the same settings.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    velora::AppTheme::light().install(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
