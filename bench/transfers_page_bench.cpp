// The transfers page with a draft of 200 batch lines, on the UI thread as
// the person sees it: a quantity typed into one line's field and committed,
// until the page shows the new line value and footer and has painted them.
// Beside a bare baseline in the same run: a QListView over a
// QStandardItemModel of the same 200 rows and a footer label, where the edit
// sets the row's text, sums the draft again and paints. "longest_ms" is the
// longest single step of the run. Goal: under 16 ms an edit and within 2× of
// the bare list.

#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "features/inventory/presentation/transfers_page.h"
#include "kit/input/commit_line_edit.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/theme/app_theme.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

using namespace velora;

// Times the same quantity edit on two screens, the real transfers page and a plain list. Seed
// statements fill a temporary database, and the rig opens the page over it and builds the draft
// through the page's own holder, one search and one add per line. Both benchmarks take their batch
// numbers and quantities from the same two helpers, so edit i touches the same line with the same
// value in each. Each builds its screen before the timed loop, and a step ends only after a forced
// repaint, so painting is part of the figure.
constexpr int kTransfersBenchLines = 200;

// Run in this order, as batches are selected from products and snapshots from batches. Each batch
// has 500 pieces in w1 and the edits ask for at most 10, so stock does not limit a quantity. The
// unit cost of 250 is the one the bare list multiplies by.
const char* const kTransfersBenchData[] = {
    "INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) "
    "VALUES ('ph', 'P', '00:00', 'x', 'x')",
    "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, updated_at) "
    "VALUES ('u1', 'ph', 'سارة الكاتب', 'manager', 1, 'x', 'x')",
    "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
    "('t1', 'ph', 'T1', 'Till', 'x', 'x')",
    "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, updated_at) "
    "VALUES ('w1', 'ph', 'الرئيسي', 'main', 1, 'a', 'x')",
    "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, updated_at) "
    "VALUES ('w2', 'ph', 'الفرع', 'branch', 1, 'b', 'x')",
    "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
    "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')",
    "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, updated_at) "
    "VALUES ('rp1', 'ph', 'manager', 'transfer_stock', 1, 'x')",
    "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, opened_at, "
    "business_date, created_at, updated_at) VALUES ('s1', 'ph', 't1', 'SHF-1', 'open', 'u1', "
    "'2026-03-10T06:00:00.000Z', '2026-03-10', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
    "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, units_per_strip, "
    "created_at, updated_at) SELECT printf('p%04d', i), 'ph', 'دواء ' || i, 'tablet', 30, 10, "
    "'x', 'x' FROM n",
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, received_at, "
    "unit_cost_iqd, is_quarantined, created_at, updated_at) SELECT 'b' || substr(id, 2), 'ph', "
    "id, 'Q' || substr(id, 2), '2027-06-01', '2026-01-01T08:00:00.000Z', 250, 0, 'x', 'x' "
    "FROM products",
    "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, as_of, "
    "qty_base_units, created_at) SELECT 's' || id, 'ph', 'w1', id, product_id, "
    "'2026-03-10T03:00:00.000Z', 500, 'x' FROM batches",
};

// The four digits shared by a line's product id, batch id and batch number: 0 gives 0001, 199
// gives 0200, and 200 wraps to 0001. The fixed width means no batch number is contained in
// another, as Q1 would be in Q10.
QString transfersBenchBatch(int i) {
    return QStringLiteral("%1").arg(i % kTransfersBenchLines + 1, 4, 10, QLatin1Char('0'));
}

// The quantity of the i-th edit: never the one the line holds.
int transfersBenchQuantity(int i) {
    return 2 + (i / kTransfersBenchLines + i) % 9;
}

// Handles events until the condition holds or two minutes have passed. Both endings return alike,
// so a caller that must know which one happened has to check the state itself.
template <class Done>
void transfersBenchPump(Done done) {
    QElapsedTimer total;
    total.start();
    while (!done() && total.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Owns all that the page stands on: the database file, clock, pool, providers and the widget tree.
// The constructor returns once the draft has been built.
struct TransfersBenchRig {
    TransfersBenchRig() : clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0))) {
        const QString file = dir.filePath(QStringLiteral("transfers.db"));
        pool = bench::run(
            db::ConnectionPool::open(db::PoolOptions{file, QStringLiteral("bench-key"), 1}));
        // The tables must exist before the seed rows go in.
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        bench::run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kTransfersBenchData)
                c.exec(sql);
        }));
        // The cast makes the override's value a Clock pointer, not a TestClock one. It points at
        // the rig's own member, so the clock has to outlive the container. The cloud identity is
        // given as an empty pointer.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(pool),
            clockProvider.overrideWithValue(static_cast<Clock*>(&clock)),
            cloudIdentityProvider.overrideWithValue(std::shared_ptr<CloudIdentity>())});
        scope = std::make_unique<PosLayoutScope>();
        page = new TransfersPage(*container);
        scope->setChild(page);
        scope->resize(1366, 900);
        scope->show();
        // Both seeded warehouses must be listed and a source chosen before the searches start.
        transfersBenchPump([this] {
            const TransfersView& v = page->holder().state();
            return v.warehouses.size() == 2 && v.fromId;
        });
        // The draft: each batch found by its number and added.
        for (int i = 0; i < kTransfersBenchLines; ++i) {
            const QString number = QStringLiteral("Q") + transfersBenchBatch(i);
            page->holder().setSearch(number);
            transfersBenchPump([&] {
                const TransfersView& v = page->holder().state();
                return v.results.size() == 1;
            });
            page->holder().add(page->holder().state().results.front().batchId);
        }
        // Lets work still queued by the last add run here, so that it is not charged to the first
        // timed edit.
        for (int k = 0; k < 20; ++k)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Taken down from the top: the page was built on the container, and the container holds the
    // pool. The pool is closed last, while the temporary directory, destroyed after this body,
    // still holds its file.
    ~TransfersBenchRig() {
        scope.reset();
        container.reset();
        bench::run(pool->close());
    }
    // The field of a line: looked up once, as the rows stay while the draft
    // keeps its lines.
    CommitLineEdit* field(const QString& batchId) {
        // An unknown id yields a null pointer, and so does a field that has since been destroyed,
        // so either case falls through to the search.
        if (CommitLineEdit* known = fields.value(batchId))
            return known;
        for (auto* row : page->findChildren<TransferLineRow*>()) {
            if (row->batchId() == batchId) {
                fields.insert(batchId, row->field());
                return row->field();
            }
        }
        return nullptr;
    }

    QTemporaryDir dir;
    TestClock clock;
    std::shared_ptr<db::ConnectionPool> pool;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<PosLayoutScope> scope;
    TransfersPage* page = nullptr;
    // Guarded pointers, as the page's widgets are not owned here and may be deleted while the map
    // still lists them.
    QHash<QString, QPointer<CommitLineEdit>> fields;
};

void BM_TransfersPageQuantityEdit(benchmark::State& state) {
    TransfersBenchRig rig;
    // Fewer lines would make each edit cheaper and the comparison with the bare list meaningless.
    // The message names the expectation that was not met.
    if (rig.page->holder().state().lines.size() != kTransfersBenchLines) {
        state.SkipWithError("the draft holds every line");
        return;
    }
    qint64 longest = 0;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer step;
        step.start();
        // The seed builds batch ids as b and the four digits, so edit 0 goes to b0001.
        CommitLineEdit* field = rig.field(QStringLiteral("b") + transfersBenchBatch(i));
        field->setText(QString::number(transfersBenchQuantity(i)));
        field->commit();
        // Delivers what the commit posted, so that the repaint after it shows the result and both
        // fall within the step.
        QCoreApplication::processEvents();
        rig.scope->repaint();
        longest = std::max(longest, step.nsecsElapsed());
        ++i;
    }
    state.counters["lines"] = kTransfersBenchLines;
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.SetLabel("transfers page: quantity edit and footer");
}
// Wall time, as the default processor time of the main thread would leave out any time spent
// waiting.
BENCHMARK(BM_TransfersPageQuantityEdit)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareListQuantityEdit(benchmark::State& state) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    QStandardItemModel model;
    // Starts at 1, which no edit produces, so the first pass over the rows changes each of them
    // too.
    QList<std::int64_t> quantities(kTransfersBenchLines, 1);
    for (int i = 0; i < kTransfersBenchLines; ++i)
        model.appendRow(new QStandardItem(
            QStringLiteral("دواء %1 · دفعة Q%2 · 1 · 250").arg(i + 1).arg(transfersBenchBatch(i))));
    // Adding the list and the footer to the window's layout makes them children of the window,
    // which deletes them. The model stays a local, as a view does not take ownership of it.
    auto* list = new QListView;
    list->setModel(&model);
    auto* footer = new QLabel;
    column->addWidget(list, 1);
    column->addWidget(footer);
    window.resize(1366, 900);
    window.show();
    QCoreApplication::processEvents();
    qint64 longest = 0;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer step;
        step.start();
        const int row = i % kTransfersBenchLines;
        quantities[row] = transfersBenchQuantity(i);
        model.item(row)->setText(QStringLiteral("دواء %1 · دفعة Q%2 · %3 · %4")
                                     .arg(row + 1)
                                     .arg(transfersBenchBatch(row))
                                     .arg(quantities[row])
                                     .arg(quantities[row] * 250));
        std::int64_t units = 0;
        // Adds up all 200 lines again on each edit. After the first one that is 2 + 199 = 201
        // units, and the footer shows 201 and 50250.
        for (std::int64_t q : quantities)
            units += q;
        footer->setText(QStringLiteral("%1 وحدة · %2").arg(units).arg(units * 250));
        QCoreApplication::processEvents();
        window.repaint();
        longest = std::max(longest, step.nsecsElapsed());
        ++i;
    }
    state.counters["lines"] = kTransfersBenchLines;
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.SetLabel("bare list: the same edit and footer (baseline)");
}
BENCHMARK(BM_BareListQuantityEdit)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before the application object is constructed, as that is when Qt picks its
    // platform plugin. No display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    velora::AppTheme::light().install(app);
    // Comes after QApplication, which has by then removed the Qt options it recognises from the
    // arguments. The layout direction and theme are also in place before a benchmark creates its
    // first widget.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
