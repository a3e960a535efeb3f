// The warehouses page with 8 warehouses, on the UI thread as the person sees
// it: a change of the selected warehouse until the page shows its cards and
// has painted them, and a relayout as the window moves across the 1180
// breakpoint and back. Beside bare baselines in the same run: the same parts
// in plain Qt widgets (labels, frames, a table view), re-filled on a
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
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

using namespace velora;

// Times a selection change and a relayout, once on the real page and once on plain widgets fed
// from the same fixed data. The builder functions make that data; the rig hands it to the page
// through provider overrides, while the plain widgets receive it as arguments to select(). Each
// benchmark builds its own window and shows warehouse 0 before its loop. A timed step then makes
// the change, processes events and repaints, and the slowest step is kept beside the average.
constexpr int kWarehousesBenchCount = 8;

// Turns a zero-based index into a one-based id: 0 gives "w1" and 7 gives "w8". Summaries,
// overrides, selections and shows() all go through it, so they agree on the ids.
QString warehousesBenchId(int i) {
    return QStringLiteral("w%1").arg(i + 1);
}

QList<WarehouseSummary> warehousesBenchSummaries() {
    QList<WarehouseSummary> out;
    for (int i = 0; i < kWarehousesBenchCount; ++i) {
        WarehouseSummary s;
        s.id = warehousesBenchId(i);
        s.name = QStringLiteral("مخزن رقم %1").arg(i + 1);
        // Index 0 is the main warehouse, 2 and 5 are cold, and 1, 3, 4, 6 and 7 are branches.
        s.kind = i == 0 ? WarehouseKind::main
                        : (i % 3 == 2 ? WarehouseKind::cold : WarehouseKind::branch);
        s.isCooled = s.kind == WarehouseKind::cold;
        s.units = 1200 + 310 * i;
        s.products = 40 + i;
        s.valueIqd = 2500000 + 125000 * i;
        s.moves = 60 + i;
        s.location = QStringLiteral("الطابق %1").arg(i % 3);
        // Only even indexes get a capacity, so tiles with and without a fill percentage both
        // occur. Index 2 holds 1200 + 620 = 1820 units of 3000 + 1000 = 4000.
        if (i % 2 == 0)
            s.capacityUnits = 3000 + 500 * i;
        out.append(s);
    }
    return out;
}

// Takes the zero-based index, so the rows for w = 0 belong to warehouse "w1". The page is filled
// up to kRowLimit because shows() waits for exactly that many rows.
WarehouseBatchPage warehousesBenchBatches(int w) {
    WarehouseBatchPage page;
    for (int b = 0; b < WarehouseBatchPage::kRowLimit; ++b) {
        WarehouseBatch batch;
        batch.id = QStringLiteral("b%1-%2").arg(w).arg(b);
        batch.name = QStringLiteral("دواء %1 من المخزن %2").arg(b + 1).arg(w + 1);
        batch.batchNumber = QStringLiteral("L-%1%2").arg(w).arg(b);
        // The month wraps after twelve rows, which keeps the date valid for any row count: b = 0
        // and b = 12 both give January.
        batch.expiryDate = QDateTime(QDate(2027, 1 + b % 12, 1), QTime(0, 0), Qt::UTC);
        batch.qty = 400 - 20 * b;
        page.batches.append(batch);
    }
    // Set independently of the rows above; the plain widgets print it as the total beside the
    // number of rows listed.
    page.totalRows = 30;
    return page;
}

QList<WarehouseMovement> warehousesBenchMoves(int w) {
    QList<WarehouseMovement> out;
    for (int m = 0; m < WarehouseMovement::kRowLimit; ++m) {
        // The braces fill the fields by position, so this order has to follow the struct's
        // declaration. Even rows are purchases of 30, odd rows sales of -12.
        out.append({QStringLiteral("m%1-%2").arg(w).arg(m), QStringLiteral("دواء %1").arg(m + 1),
                    m % 2 ? -12 : 30,
                    m % 2 ? QStringLiteral("sale_out") : QStringLiteral("purchase_in")});
    }
    return out;
}

// Runs the event loop until done() holds or 30 seconds have passed, without telling the caller
// which it was. done() is tested first, so if it already holds no events are processed at all.
// With nothing pending, processEvents returns at once and the loop simply asks again.
template <class Done>
void warehousesBenchPump(Done done) {
    QElapsedTimer total;
    total.start();
    while (!done() && total.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A complete page over a migrated database in a temporary folder, with its figures supplied by
// overrides. The constructor returns after waiting for warehouse 0, but that wait can time out, so
// a benchmark checks shows(0) before its loop.
struct WarehousesBenchRig {
    WarehousesBenchRig() : clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0))) {
        const QString file = dir.filePath(QStringLiteral("warehouses.db"));
        pool = bench::run(
            db::ConnectionPool::open(db::PoolOptions{file, QStringLiteral("bench-key"), 1}));
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        // The clock goes in as a pointer to the rig's own member, so the container must not
        // outlive the rig. The list has to be complete before the container is built, because it
        // is moved into it.
        std::vector<ProviderOverride> overrides{
            databaseProvider.overrideWithValue(pool),
            clockProvider.overrideWithValue(static_cast<Clock*>(&clock)),
            cloudIdentityProvider.overrideWithValue(std::shared_ptr<CloudIdentity>()),
            canProvider(Permission::manageWarehouses).overrideWithValue(true),
            warehouseSummariesProvider.overrideWithValue(warehousesBenchSummaries())};
        // Batches and movements have one provider per warehouse id, so each of the eight ids needs
        // its own pair of overrides.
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
        // The state can be ready before the widgets have caught up with it. These extra rounds let
        // remaining layout and paint work run before anything is timed.
        for (int k = 0; k < 20; ++k)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The order matters: the page was built on the container, so the scope holding it goes first,
    // then the container, and the pool is closed last.
    ~WarehousesBenchRig() {
        scope.reset();
        container.reset();
        bench::run(pool->close());
    }
    // True once the holder's state has all tiles and the full detail of warehouse w. Comparing the
    // id keeps the previous warehouse's detail from passing as the new one. It looks at state and
    // not at pixels, so callers still process events and repaint afterwards.
    bool shows(int w) const {
        const WarehousesView& v = page->holder().state();
        return v.tiles.size() == kWarehousesBenchCount && v.detail &&
               v.detail->id == warehousesBenchId(w) &&
               v.detail->batches.size() == WarehouseBatchPage::kRowLimit &&
               v.detail->moves.size() == WarehouseMovement::kRowLimit;
    }

    // Declared first and so destroyed last, which keeps the folder in place until the pool using
    // the file in it is gone.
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
    // Warehouse 0 is already showing, so the loop begins with 1 and runs 1 to 7, then 0 again.
    // Neighbouring iterations pick different warehouses, which makes each select() a real change.
    int i = 1;
    for (auto _ : state) {
        const int w = i % kWarehousesBenchCount;
        QElapsedTimer step;
        step.start();
        rig.page->holder().select(warehousesBenchId(w));
        warehousesBenchPump([&] { return rig.shows(w); });
        // The pump stops as soon as the state is right, possibly with layout requests still
        // queued. They are handled here, and repaint() then paints immediately, so both count
        // towards the step.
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
        // The window starts at 1366, so i = 1 shrinks it to 1100 and i = 2 widens it again; each
        // step crosses the breakpoint.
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

// The page's parts in plain widgets, one for each part the page shows: a
// title and a button, four figure frames, eight tile frames in a grid, and
// the cards of the selected warehouse side by side above 1180 (stacked
// below): a title, a total, a table view of the batches and a note; seven
// detail lines of a label and a value and two buttons; eight movement lines
// of a type, a name and a quantity. A selection sets what the page's does:
// the tiles' frames, the cards' texts and the table's cells.
struct WarehousesBareWidgets {
    // Builds the window from top to bottom and keeps pointers to just the parts that select() and
    // follow() change later. Widgets put into the layouts become children of the window, which
    // deletes them.
    WarehousesBareWidgets() {
        auto* column = new QVBoxLayout(&window);
        auto* hero = new QHBoxLayout;
        hero->addWidget(new QLabel(QStringLiteral("المخازن")), 1);
        hero->addWidget(new QPushButton(QStringLiteral("مخزن جديد")));
        column->addLayout(hero);
        auto* stats = new QHBoxLayout;
        for (int i = 0; i < 4; ++i) {
            auto* frame = new QFrame;
            frame->setFrameShape(QFrame::StyledPanel);
            auto* lines = new QVBoxLayout(frame);
            lines->addWidget(new QLabel(QStringLiteral("الرقم %1").arg(i)));
            lines->addWidget(new QLabel(QString::number(1000 * i)));
            stats->addWidget(frame);
        }
        column->addLayout(stats);
        auto* grid = new QGridLayout;
        for (int i = 0; i < kWarehousesBenchCount; ++i) {
            auto* frame = new QFrame;
            frame->setFrameShape(QFrame::StyledPanel);
            auto* lines = new QVBoxLayout(frame);
            // Five labels per tile are appended in order, so label k of tile i sits at 5 * i + k;
            // for example, the units line of tile 3 is at 18. select() relies on this.
            for (int k = 0; k < 5; ++k) {
                auto* label = new QLabel;
                lines->addWidget(label);
                tileLabels.append(label);
            }
            tiles.append(frame);
            // Four tiles to a row: index 5 lands in row 1, column 1.
            grid->addWidget(frame, i / 4, i % 4);
        }
        column->addLayout(grid);

        split = new QBoxLayout(QBoxLayout::LeftToRight);
        auto* batches = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        batchesTitle = new QLabel;
        batchesTotal = new QLabel;
        head->addWidget(batchesTitle, 1);
        head->addWidget(batchesTotal);
        batches->addLayout(head);
        model.setColumnCount(4);
        model.setRowCount(WarehouseBatchPage::kRowLimit);
        table = new QTableView;
        table->setModel(&model);
        table->setMinimumHeight(WarehouseBatchPage::kRowLimit * 44);
        batches->addWidget(table);
        batchesNote = new QLabel;
        batches->addWidget(batchesNote);
        batches->addStretch(1);
        split->addLayout(batches, 1);

        side = new QWidget;
        auto* sideColumn = new QVBoxLayout(side);
        sideColumn->addWidget(new QLabel(QStringLiteral("تفاصيل المخزن")));
        for (int k = 0; k < 7; ++k) {
            auto* line = new QHBoxLayout;
            line->addWidget(new QLabel(QStringLiteral("البند %1").arg(k)));
            line->addStretch(1);
            auto* value = new QLabel;
            line->addWidget(value);
            detailValues.append(value);
            sideColumn->addLayout(line);
        }
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(new QPushButton(QStringLiteral("تعديل")), 1);
        buttons->addWidget(new QPushButton(QStringLiteral("إيقاف")), 1);
        sideColumn->addLayout(buttons);
        sideColumn->addWidget(new QLabel(QStringLiteral("آخر الحركات")));
        for (int k = 0; k < WarehouseMovement::kRowLimit; ++k) {
            auto* line = new QHBoxLayout;
            // Three labels per movement, so part p of line m sits at 3 * m + p. The middle one,
            // the name, takes the spare width.
            for (int part = 0; part < 3; ++part) {
                auto* label = new QLabel;
                line->addWidget(label, part == 1 ? 1 : 0);
                moveLabels.append(label);
            }
            sideColumn->addLayout(line);
        }
        sideColumn->addStretch(1);
        split->addWidget(side);
        column->addLayout(split, 1);
        window.resize(1366, 900);
        // follow() reads the window's width and changes split and side, so it runs after the
        // resize and once both exist. Showing the window and processing events here keeps the
        // first layout out of the timings.
        follow();
        window.show();
        QCoreApplication::processEvents();
    }
    // The cards side by side above 1180, else stacked, as the page lays them.
    void follow() {
        // The comparison is strict, so a width of exactly 1180 is stacked. Of the two benchmark
        // widths, 1366 is wide and 1100 is stacked.
        const bool wide = window.width() > 1180;
        split->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        if (wide) {
            side->setFixedWidth(340);
        } else {
            // setFixedWidth() set both the minimum and the maximum to 340. Both have to be lifted
            // again, or the stacked card would stay 340 wide instead of filling the column.
            side->setMinimumWidth(0);
            side->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    }
    void resize(int width) {
        window.resize(width, 900);
        follow();
    }
    // Rewrites the texts of every tile and card for warehouse w. The lists must fit what the
    // constructor built: at most eight summaries, w among them, and no more batches or moves than
    // their row limits, since labels are addressed by index.
    void select(int w, const QList<WarehouseSummary>& summaries, const WarehouseBatchPage& batches,
                const QList<WarehouseMovement>& moves) {
        for (int i = 0; i < summaries.size(); ++i) {
            const WarehouseSummary& s = summaries[i];
            tileLabels[5 * i]->setText(s.name);
            tileLabels[5 * i + 1]->setText(s.location.value_or(QString()));
            // The percentage is worked out only where a capacity exists; index 2 gives 100 * 1820
            // / 4000. Without a capacity the label is emptied.
            tileLabels[5 * i + 2]->setText(
                s.capacityUnits ? QStringLiteral("%1%").arg(100 * s.units / *s.capacityUnits)
                                : QString());
            tileLabels[5 * i + 3]->setText(QStringLiteral("%1 وحدة").arg(s.units));
            tileLabels[5 * i + 4]->setText(QStringLiteral("%1 مادة").arg(s.products));
            tiles[i]->setFrameShadow(i == w ? QFrame::Sunken : QFrame::Plain);
        }
        const WarehouseSummary& s = summaries[w];
        batchesTitle->setText(QStringLiteral("أكبر الكميات في ") + s.name);
        batchesTotal->setText(QStringLiteral("%1 دفعة").arg(batches.totalRows));
        for (int row = 0; row < batches.batches.size(); ++row) {
            const WarehouseBatch& b = batches.batches[row];
            // The expiry date is read without a check, so every batch passed in must have one, as
            // the fixed batches do.
            const QString cells[] = {b.name, b.batchNumber,
                                     b.expiryDate->date().toString(QStringLiteral("yyyy-MM-dd")),
                                     QString::number(b.qty)};
            for (int c = 0; c < 4; ++c)
                model.setData(model.index(row, c), cells[c]);
        }
        batchesNote->setText(QStringLiteral("تُعرض أكبر %1 دفعة من %2.")
                                 .arg(batches.batches.size())
                                 .arg(batches.totalRows));
        for (int line = 0; line < detailValues.size(); ++line)
            detailValues[line]->setText(QStringLiteral("%1 · %2").arg(s.name).arg(line));
        for (int m = 0; m < moves.size(); ++m) {
            moveLabels[3 * m]->setText(moves[m].movementType);
            moveLabels[3 * m + 1]->setText(moves[m].name);
            moveLabels[3 * m + 2]->setText(QString::number(moves[m].qtyDelta));
        }
    }

    // The window is a direct member, so a QApplication must exist before this struct is created.
    // The raw pointers below refer to its descendants and are valid only while it lives.
    QWidget window;
    QBoxLayout* split = nullptr;
    QWidget* side = nullptr;
    QList<QFrame*> tiles;
    QList<QLabel*> tileLabels;
    QLabel* batchesTitle = nullptr;
    QLabel* batchesTotal = nullptr;
    QStandardItemModel model;
    QTableView* table = nullptr;
    QLabel* batchesNote = nullptr;
    QList<QLabel*> detailValues;
    QList<QLabel*> moveLabels;
};

void BM_BareWidgetsSelect(benchmark::State& state) {
    const QList<WarehouseSummary> summaries = warehousesBenchSummaries();
    QList<WarehouseBatchPage> batches;
    QList<QList<WarehouseMovement>> moves;
    // Data for all eight warehouses is made up front, so the loop times only the widgets and not
    // the building of strings and lists.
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
        // The setters take effect at once, so no waiting is needed as with the page; only the
        // queued layout and paint events remain to be handled.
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
    // The widgets are filled before the loop so that the layouts have real text and table cells to
    // measure at both widths.
    bare.select(0, warehousesBenchSummaries(), warehousesBenchBatches(0), warehousesBenchMoves(0));
    qint64 longest = 0;
    int i = 1;
    for (auto _ : state) {
        QElapsedTimer step;
        step.start();
        bare.resize(kWarehousesBenchWidths[i % 2]);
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
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
    // With the offscreen plugin the benchmark needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Under a right-to-left direction Qt mirrors horizontal box layouts, so a LeftToRight row
    // starts at the right edge. It is set before any window is built and applies to the page and
    // the plain widgets alike.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    velora::AppTheme::light().install(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
