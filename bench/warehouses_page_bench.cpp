// The warehouses page with 8 warehouses, on the UI thread as the person sees
// it: a change of the selected warehouse until the page shows its cards and
// has painted them, and a relayout as the window moves across the 1180
// breakpoint and back. Beside bare baselines in the same run: eight labelled
// frames in a grid and a detail column of plain labels, re-filled on a
// selection and resized the same way. The page's sources are fixed values,
// so every wait ends as soon as the page shows them (and at the latest after
// 30 s). "longest_ms" is the longest single step of the run. Goal: under
// 16 ms a step and within 2× of the bare widgets.

#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/permission_providers.h"
#include "core/session/root_providers.h"
#include "core/utils/clock.h"
#include "data/inventory/warehouse_providers.h"
#include "features/inventory/presentation/warehouses_page.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/theme/app_theme.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

using namespace velora;

constexpr int kWarehousesBenchCount = 8;

QString warehousesBenchId(int i) {
    return QStringLiteral("w%1").arg(i + 1);
}

QList<WarehouseSummary> warehousesBenchSummaries() {
    QList<WarehouseSummary> out;
    for (int i = 0; i < kWarehousesBenchCount; ++i) {
        WarehouseSummary s;
        s.id = warehousesBenchId(i);
        s.name = QStringLiteral("مخزن رقم %1").arg(i + 1);
        s.kind = i == 0 ? WarehouseKind::main
                        : (i % 3 == 2 ? WarehouseKind::cold : WarehouseKind::branch);
        s.isCooled = s.kind == WarehouseKind::cold;
        s.units = 1200 + 310 * i;
        s.products = 40 + i;
        s.valueIqd = 2500000 + 125000 * i;
        s.moves = 60 + i;
        s.location = QStringLiteral("الطابق %1").arg(i % 3);
        if (i % 2 == 0)
            s.capacityUnits = 3000 + 500 * i;
        out.append(s);
    }
    return out;
}

WarehouseBatchPage warehousesBenchBatches(int w) {
    WarehouseBatchPage page;
    for (int b = 0; b < WarehouseBatchPage::kRowLimit; ++b) {
        WarehouseBatch batch;
        batch.id = QStringLiteral("b%1-%2").arg(w).arg(b);
        batch.name = QStringLiteral("دواء %1 من المخزن %2").arg(b + 1).arg(w + 1);
        batch.batchNumber = QStringLiteral("L-%1%2").arg(w).arg(b);
        batch.expiryDate = QDateTime(QDate(2027, 1 + b % 12, 1), QTime(0, 0), Qt::UTC);
        batch.qty = 400 - 20 * b;
        page.batches.append(batch);
    }
    page.totalRows = 30;
    return page;
}

QList<WarehouseMovement> warehousesBenchMoves(int w) {
    QList<WarehouseMovement> out;
    for (int m = 0; m < WarehouseMovement::kRowLimit; ++m) {
        out.append({QStringLiteral("m%1-%2").arg(w).arg(m), QStringLiteral("دواء %1").arg(m + 1),
                    m % 2 ? -12 : 30,
                    m % 2 ? QStringLiteral("sale_out") : QStringLiteral("purchase_in")});
    }
    return out;
}

template <class Done>
void warehousesBenchPump(Done done) {
    QElapsedTimer total;
    total.start();
    while (!done() && total.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct WarehousesBenchRig {
    WarehousesBenchRig() : clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0))) {
        const QString file = dir.filePath(QStringLiteral("warehouses.db"));
        pool = bench::run(
            db::ConnectionPool::open(db::PoolOptions{file, QStringLiteral("bench-key"), 1}));
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        std::vector<ProviderOverride> overrides{
            databaseProvider.overrideWithValue(pool),
            clockProvider.overrideWithValue(static_cast<Clock*>(&clock)),
            cloudIdentityProvider.overrideWithValue(std::shared_ptr<CloudIdentity>()),
            canProvider(Permission::manageWarehouses).overrideWithValue(true),
            warehouseSummariesProvider.overrideWithValue(warehousesBenchSummaries())};
        for (int i = 0; i < kWarehousesBenchCount; ++i) {
            overrides.push_back(warehouseBatchesProvider(warehousesBenchId(i))
                                    .overrideWithValue(warehousesBenchBatches(i)));
            overrides.push_back(warehouseMovementsProvider(warehousesBenchId(i))
                                    .overrideWithValue(warehousesBenchMoves(i)));
        }
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        scope = std::make_unique<PosLayoutScope>();
        page = new WarehousesPage(*container);
        scope->setChild(page);
        scope->resize(1366, 900);
        scope->show();
        warehousesBenchPump([this] { return shows(0); });
        for (int k = 0; k < 20; ++k)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ~WarehousesBenchRig() {
        scope.reset();
        container.reset();
        bench::run(pool->close());
    }
    bool shows(int w) const {
        const WarehousesView& v = page->holder().state();
        return v.tiles.size() == kWarehousesBenchCount && v.detail &&
               v.detail->id == warehousesBenchId(w) &&
               v.detail->batches.size() == WarehouseBatchPage::kRowLimit &&
               v.detail->moves.size() == WarehouseMovement::kRowLimit;
    }

    QTemporaryDir dir;
    TestClock clock;
    std::shared_ptr<db::ConnectionPool> pool;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<PosLayoutScope> scope;
    WarehousesPage* page = nullptr;
};

// The widths a relayout moves between: desktop cards side by side, then
// stacked.
constexpr int kWarehousesBenchWidths[] = {1366, 1100};

void BM_WarehousesPageSelect(benchmark::State& state) {
    WarehousesBenchRig rig;
    if (!rig.shows(0)) {
        state.SkipWithError("the first warehouse shows");
        return;
    }
    qint64 longest = 0;
    int i = 1;
    for (auto _ : state) {
        const int w = i % kWarehousesBenchCount;
        QElapsedTimer step;
        step.start();
        rig.page->holder().select(warehousesBenchId(w));
        warehousesBenchPump([&] { return rig.shows(w); });
        QCoreApplication::processEvents();
        rig.scope->repaint();
        longest = std::max(longest, step.nsecsElapsed());
        ++i;
    }
    state.counters["warehouses"] = kWarehousesBenchCount;
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.SetLabel("warehouses page: selection change");
}
BENCHMARK(BM_WarehousesPageSelect)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WarehousesPageRelayout(benchmark::State& state) {
    WarehousesBenchRig rig;
    if (!rig.shows(0)) {
        state.SkipWithError("the first warehouse shows");
        return;
    }
    qint64 longest = 0;
    int i = 1;
    for (auto _ : state) {
        QElapsedTimer step;
        step.start();
        rig.scope->resize(kWarehousesBenchWidths[i % 2], 900);
        QCoreApplication::processEvents();
        rig.scope->repaint();
        longest = std::max(longest, step.nsecsElapsed());
        ++i;
    }
    state.counters["warehouses"] = kWarehousesBenchCount;
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.SetLabel("warehouses page: relayout across 1180");
}
BENCHMARK(BM_WarehousesPageRelayout)->UseRealTime()->Unit(benchmark::kMillisecond);

// Eight frames of three labels in a grid, and a detail column of twelve
// batch lines, eight movement lines and five detail lines.
struct WarehousesBareWidgets {
    WarehousesBareWidgets() {
        auto* column = new QVBoxLayout(&window);
        auto* grid = new QGridLayout;
        for (int i = 0; i < kWarehousesBenchCount; ++i) {
            auto* frame = new QFrame;
            frame->setFrameShape(QFrame::StyledPanel);
            auto* lines = new QVBoxLayout(frame);
            for (int k = 0; k < 3; ++k) {
                auto* label = new QLabel;
                lines->addWidget(label);
                tileLabels.append(label);
            }
            tiles.append(frame);
            grid->addWidget(frame, i / 4, i % 4);
        }
        column->addLayout(grid);
        auto* detail = new QGridLayout;
        for (int k = 0; k < WarehouseBatchPage::kRowLimit + WarehouseMovement::kRowLimit + 5; ++k) {
            auto* label = new QLabel;
            detail->addWidget(label, k % 13, k / 13);
            detailLabels.append(label);
        }
        column->addLayout(detail, 1);
        window.resize(1366, 900);
        window.show();
        QCoreApplication::processEvents();
    }
    void select(int w, const QList<WarehouseSummary>& summaries, const WarehouseBatchPage& batches,
                const QList<WarehouseMovement>& moves) {
        for (int i = 0; i < summaries.size(); ++i) {
            const WarehouseSummary& s = summaries[i];
            tileLabels[3 * i]->setText(s.name);
            tileLabels[3 * i + 1]->setText(QStringLiteral("%1 وحدة").arg(s.units));
            tileLabels[3 * i + 2]->setText(QStringLiteral("%1 مادة").arg(s.products));
            tiles[i]->setFrameShadow(i == w ? QFrame::Sunken : QFrame::Plain);
        }
        int k = 0;
        for (const WarehouseBatch& b : batches.batches)
            detailLabels[k++]->setText(
                QStringLiteral("%1 · %2 · %3").arg(b.name, b.batchNumber).arg(b.qty));
        for (const WarehouseMovement& m : moves)
            detailLabels[k++]->setText(QStringLiteral("%1 · %2").arg(m.name).arg(m.qtyDelta));
        const WarehouseSummary& s = summaries[w];
        for (int line = 0; line < 5; ++line)
            detailLabels[k++]->setText(QStringLiteral("%1 · %2").arg(s.name).arg(line));
    }

    QWidget window;
    QList<QFrame*> tiles;
    QList<QLabel*> tileLabels;
    QList<QLabel*> detailLabels;
};

void BM_BareWidgetsSelect(benchmark::State& state) {
    const QList<WarehouseSummary> summaries = warehousesBenchSummaries();
    QList<WarehouseBatchPage> batches;
    QList<QList<WarehouseMovement>> moves;
    for (int i = 0; i < kWarehousesBenchCount; ++i) {
        batches.append(warehousesBenchBatches(i));
        moves.append(warehousesBenchMoves(i));
    }
    WarehousesBareWidgets bare;
    bare.select(0, summaries, batches[0], moves[0]);
    qint64 longest = 0;
    int i = 1;
    for (auto _ : state) {
        const int w = i % kWarehousesBenchCount;
        QElapsedTimer step;
        step.start();
        bare.select(w, summaries, batches[w], moves[w]);
        QCoreApplication::processEvents();
        bare.window.repaint();
        longest = std::max(longest, step.nsecsElapsed());
        ++i;
    }
    state.counters["warehouses"] = kWarehousesBenchCount;
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.SetLabel("bare widgets: the same selection (baseline)");
}
BENCHMARK(BM_BareWidgetsSelect)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareWidgetsRelayout(benchmark::State& state) {
    WarehousesBareWidgets bare;
    bare.select(0, warehousesBenchSummaries(), warehousesBenchBatches(0), warehousesBenchMoves(0));
    qint64 longest = 0;
    int i = 1;
    for (auto _ : state) {
        QElapsedTimer step;
        step.start();
        bare.window.resize(kWarehousesBenchWidths[i % 2], 900);
        QCoreApplication::processEvents();
        bare.window.repaint();
        longest = std::max(longest, step.nsecsElapsed());
        ++i;
    }
    state.counters["warehouses"] = kWarehousesBenchCount;
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.SetLabel("bare widgets: the same relayout (baseline)");
}
BENCHMARK(BM_BareWidgetsRelayout)->UseRealTime()->Unit(benchmark::kMillisecond);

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
