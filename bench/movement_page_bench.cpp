// The movement page on the UI thread as the person sees it: switching the
// shown product among eight whose ledgers hold 300 rows each, until the page
// shows the new figures, chart and ledger and has painted them. Beside a bare
// baseline in the same run: a QTableView over a QStandardItemModel refilled
// with the same 300 rows of seven texts and painted. The catalogue holds 400
// products. Both wait as the application's loop does, asleep until an event
// arrives. "longest_ms" is the longest single event-loop turn of the run,
// counting the switch (or the refill) and the paint as a turn each and
// leaving the sleep out; "longest_cpu_ms" the same in the thread's processor
// time. Goal: under 16 ms a switch and within 2× of the bare table.

#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/root_providers.h"
#include "core/utils/clock.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/inventory/movement_providers.h"
#include "features/inventory/presentation/movement_page.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/theme/app_theme.h"
#include "turn_clock.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

using namespace velora;

constexpr int kMovementBenchProducts = 400;
constexpr int kMovementBenchShown = 8;
constexpr int kMovementBenchRows = 300;

const char* const kMovementBenchTypes[] = {"sale_out", "purchase_in", "sale_return_in",
                                           "transfer_out", "damage_out"};

QString movementBenchId(int i) {
    return QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0'));
}

// 300 movements spread over about five months, newest first, every fifth an
// invoice of a paper in parts.
ProductLedger movementBenchLedger(int product) {
    ProductLedger l;
    const QDateTime newest(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    std::int64_t balance = 5000;
    for (int i = 0; i < kMovementBenchRows; ++i) {
        ProductMovement m;
        m.id = QStringLiteral("m%1-%2").arg(product).arg(i);
        const char* type = kMovementBenchTypes[(i + product) % 5];
        m.movementType = QString::fromLatin1(type);
        m.qtyDelta = (i % 5 == 1 || i % 5 == 2) ? 40 + i % 13 : -(5 + (i + product) % 17);
        m.occurredAt = newest.addSecs(-static_cast<qint64>(i) * 11 * 3600);
        m.balanceAfter = balance;
        balance -= m.qtyDelta;
        m.warehouseName = QStringLiteral("المخزن الرئيسي");
        if (i % 5 != 3) {
            m.invoiceId = QStringLiteral("inv-%1-%2").arg(product).arg(i);
            m.docNo = QStringLiteral("INV-T1-%1").arg(100000 + i);
            m.partyName = QStringLiteral("زبون %1").arg(i % 40);
        }
        if (i % 5 == 1) {
            m.supplierDocNo = QStringLiteral("RF-%1").arg(i);
            m.supplierDocPart = 1 + i % 3;
            m.supplierDocParts = 3;
        }
        l.rows.append(m);
    }
    l.totalRows = 450;
    l.totalIn = 12000 + product;
    l.totalOut = 9000 + product;
    return l;
}

CatalogueList movementBenchCatalogue() {
    QList<CatalogueItem> items;
    for (int i = 0; i < kMovementBenchProducts; ++i) {
        CatalogueItem item;
        item.id = movementBenchId(i);
        item.name = QStringLiteral("دواء تجريبي %1").arg(i);
        item.qtyOnHand = 100 + i;
        item.unitsPerPack = 30;
        item.unitsPerStrip = 10;
        items.append(item);
    }
    return items;
}

// Runs the event loop turn by turn, asleep while it waits; one clock for the
// whole run, so that both sides are timed alike.
bench::TurnClock& movementBenchClock() {
    static auto* clock = new bench::TurnClock;
    return *clock;
}

template <class Done>
void movementBenchPump(Done done, qint64& longest) {
    movementBenchClock().until(done, longest, 30000);
}

struct MovementBenchRig {
    MovementBenchRig() : clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0))) {
        const QString file = dir.filePath(QStringLiteral("movement.db"));
        pool = bench::run(
            db::ConnectionPool::open(db::PoolOptions{file, QStringLiteral("bench-key"), 1}));
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        QMap<QString, MovementListEntry> net;
        for (int i = 0; i < kMovementBenchProducts; ++i)
            net.insert(movementBenchId(i), {i % 7 - 3});
        std::vector<ProviderOverride> overrides{
            databaseProvider.overrideWithValue(pool),
            clockProvider.overrideWithValue(static_cast<Clock*>(&clock)),
            cloudIdentityProvider.overrideWithValue(std::shared_ptr<CloudIdentity>()),
            catalogueProvider.overrideWithValue(movementBenchCatalogue()),
            movementNetByProductProvider.overrideWithValue(net)};
        for (int i = 0; i < kMovementBenchShown; ++i)
            overrides.push_back(productLedgerProvider(movementBenchId(i))
                                    .overrideWithValue(movementBenchLedger(i)));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        scope = std::make_unique<PosLayoutScope>();
        page = new MovementPage(*container);
        scope->setChild(page);
        scope->resize(1366, 900);
        scope->show();
        qint64 longest = 0;
        movementBenchPump([this] { return shows(0); }, longest);
        // What the first show left queued (the chart's growth, the layout).
        QElapsedTimer settle;
        settle.start();
        movementBenchPump([&] { return settle.elapsed() >= 300; }, longest);
    }
    ~MovementBenchRig() {
        scope.reset();
        container.reset();
        bench::run(pool->close());
    }
    bool shows(int product) const {
        const MovementView& v = page->holder().state();
        return v.detail && v.detail->productId == movementBenchId(product) &&
               v.detail->rows.size() == kMovementBenchRows;
    }

    QTemporaryDir dir;
    TestClock clock;
    std::shared_ptr<db::ConnectionPool> pool;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<PosLayoutScope> scope;
    MovementPage* page = nullptr;
};

void BM_MovementPageProductSwitch(benchmark::State& state) {
    MovementBenchRig rig;
    if (!rig.shows(0)) {
        state.SkipWithError("the first product's ledger shows");
        return;
    }
    bench::TurnClock& clock = movementBenchClock();
    qint64 longest = 0;
    clock.resetCpu();
    int i = 1;
    for (auto _ : state) {
        const int product = i % kMovementBenchShown;
        // The choice is a turn of its own; then until the page shows the
        // product, what that left queued, and the paint.
        clock.step([&] { rig.page->holder().select(movementBenchId(product)); }, longest);
        movementBenchPump([&] { return rig.shows(product); }, longest);
        longest = std::max(longest, clock.turn(QEventLoop::AllEvents));
        clock.step([&] { rig.scope->repaint(); }, longest);
        ++i;
    }
    state.counters["rows"] = kMovementBenchRows;
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.counters["longest_cpu_ms"] = clock.longestCpuMs();
    state.SetLabel("movement page: product switch, chart and ledger");
}
BENCHMARK(BM_MovementPageProductSwitch)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareTableProductSwitch(benchmark::State& state) {
    QList<ProductLedger> ledgers;
    for (int i = 0; i < kMovementBenchShown; ++i)
        ledgers.append(movementBenchLedger(i));
    QStandardItemModel model(kMovementBenchRows, 7);
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->setDefaultSectionSize(52);
    view.resize(1366, 900);
    const auto refill = [&](const ProductLedger& l) {
        for (int r = 0; r < l.rows.size(); ++r) {
            const ProductMovement& m = l.rows[r];
            const QDate d = m.occurredAt.date();
            const QString cells[7] = {
                m.movementType,
                QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year()),
                QString::number(m.qtyDelta),
                m.partyName.value_or(QStringLiteral("—")),
                m.warehouseName.value_or(QStringLiteral("—")),
                m.docNo.value_or(QStringLiteral("—")),
                QString::number(m.balanceAfter)};
            for (int c = 0; c < 7; ++c)
                model.setData(model.index(r, c), cells[c]);
        }
    };
    view.show();
    bench::TurnClock& clock = movementBenchClock();
    qint64 longest = 0;
    {
        QElapsedTimer settle;
        settle.start();
        movementBenchPump([&] { return settle.elapsed() >= 300; }, longest);
    }
    longest = 0;
    clock.resetCpu();
    int i = 1;
    for (auto _ : state) {
        const ProductLedger& l = ledgers[i % kMovementBenchShown];
        // The refill stands for the switch's turn, then the turn after it
        // and the paint, as on the page.
        clock.step([&] { refill(l); }, longest);
        longest = std::max(longest, clock.turn(QEventLoop::AllEvents));
        clock.step([&] { view.viewport()->repaint(); }, longest);
        ++i;
    }
    state.counters["rows"] = kMovementBenchRows;
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.counters["longest_cpu_ms"] = clock.longestCpuMs();
    state.SetLabel("bare table: the same rows refilled (baseline)");
}
BENCHMARK(BM_BareTableProductSwitch)->UseRealTime()->Unit(benchmark::kMillisecond);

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
