// The supplier returns page over its full 200 returns, on the UI thread as a
// frame sees it: one search keystroke (between "" and a supplier's name that
// keeps one row in ten) with the view made again, the table refilled and
// repainted. Beside a bare baseline in the same run: a QTableView over a
// QStandardItemModel of the same rows as texts, filtered by a proxy between
// the same two states and repainted. And the new-return dialog's list at its
// full 60 batches: one search keystroke (typing "د" or taking it back, each
// giving 60 batches, half of them shared) into its field until all the rows
// of the search are shown and painted, beside a bare QListView over a string
// list model refilled with the same 60 rows. "longest_ms" is the longest
// single step for the page and the table; for the dialog and the list, the
// longest single turn of the event loop, with the key and the paint a turn
// each. Goal: within twice the bare list or table and no turn above 16 ms.

#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/purchasing/purchase_return_providers.h"
#include "features/purchasing/presentation/purchase_return_dialog.h"
#include "features/purchasing/presentation/purchase_returns_page.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_text_field.h"
#include "kit/page/page_table.h"
#include "kit/theme/app_theme.h"
#include "table_bench_steps.h"
#include "turn_clock.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

using namespace velora;

constexpr int kReturnsBenchRows = 200;
constexpr int kDialogBenchBatches = 60;

// 60 returnable batches from `first` on; two lists from 0 and 30 share half.
QList<ReturnableBatch> dialogBenchBatches(int first) {
    QList<ReturnableBatch> out;
    for (int n = first; n < first + kDialogBenchBatches; ++n) {
        ReturnableBatch b;
        b.batchId = QStringLiteral("b%1").arg(n);
        b.productId = QStringLiteral("p%1").arg(n % 40);
        b.productName = QStringLiteral("دواء %1 أقراص 500 ملغ").arg(n % 40);
        b.batchNumber = QStringLiteral("L-%1").arg(7000 + n);
        b.onHand = 10 + n % 50;
        b.unitCost = 250 * (1 + n % 12);
        b.arrivalInvoiceId = QStringLiteral("pur%1").arg(n / 3);
        b.arrivalDocNo = QStringLiteral("PUR-T1-%1").arg(n / 3, 6, 10, QLatin1Char('0'));
        b.supplierId = QStringLiteral("s%1").arg(n % 5);
        b.supplierName = QStringLiteral("مذخر %1").arg(n % 5);
        b.expiry = QDateTime(QDate(2026, 1 + n % 12, 1), QTime(0, 0));
        out.append(b);
    }
    return out;
}

QString dialogBenchRowText(const ReturnableBatch& b) {
    return b.productName + QLatin1Char('\n') + b.batchNumber + QStringLiteral(" · ") +
           b.supplierName + QStringLiteral(" · ") + b.arrivalDocNo;
}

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
            returnableBatchesProvider(ReturnableBatchesKey{false, QString()})
                .overrideWithValue(dialogBenchBatches(0)),
            returnableBatchesProvider(ReturnableBatchesKey{false, QStringLiteral("د")})
                .overrideWithValue(dialogBenchBatches(30)),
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

void BM_PurchaseReturnDialogSearch(benchmark::State& state) {
    ReturnsBenchRig rig;
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.resize(1366, 768);
    window.show();
    auto answer =
        showPurchaseReturnDialog(window.centralWidget(), *rig.container, false, std::nullopt);
    QLineEdit* search = nullptr;
    QWidget* list = nullptr;
    auto rowsShown = [&] {
        int n = 0;
        for (QWidget* w : window.findChildren<QWidget*>()) {
            if (w->objectName().startsWith(QStringLiteral("returnBatch_")) && w->isVisible())
                ++n;
        }
        return n;
    };
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (auto* field = window.findChild<ModalTextField*>(QStringLiteral("returnSearch")))
            search = field->edit();
        // Listed and at rest: the opening transition draws the dialog
        // through an effect until it ends.
        const QList<QWidget*> all = window.findChildren<QWidget*>();
        const bool atRest = std::none_of(all.cbegin(), all.cend(), [](const QWidget* w) {
            return w->graphicsEffect() != nullptr;
        });
        if (search && rowsShown() == kDialogBenchBatches && atRest)
            break;
    }
    if (!search || rowsShown() != kDialogBenchBatches) {
        state.SkipWithError("the dialog lists its 60 batches");
        return;
    }
    search->setFocus();
    list = window.findChild<QWidget*>(QStringLiteral("returnBatch_b0"))->parentWidget();
    // The search has settled when every row of its list is shown: the rows
    // shown are those of the list, and 60 of them.
    const auto settled = [list](const QString& wanted) {
        int shown = 0;
        bool found = false;
        for (QWidget* w : list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible() || !w->objectName().startsWith(QStringLiteral("returnBatch_")))
                continue;
            ++shown;
            found = found || w->objectName() == wanted;
        }
        return found && shown == kDialogBenchBatches;
    };
    const QString first = QStringLiteral("returnBatch_b0");
    const QString second = QStringLiteral("returnBatch_b89");
    bench::TurnClock clock;
    qint64 longest = 0;
    int i = 0;
    for (auto _ : state) {
        const bool typing = i++ % 2 == 0;
        clock.step(
            [&] {
                if (typing) {
                    // An Arabic letter has no key code of its own: the event's text.
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                                    QStringLiteral("د"));
                    QCoreApplication::sendEvent(search, &press);
                } else
                    QTest::keyClick(search, Qt::Key_Backspace);
            },
            longest);
        // Until every row of the other list is in place: at least the turn
        // that runs what the key left queued.
        const QString wanted = typing ? second : first;
        longest = std::max(longest, clock.turn(QEventLoop::AllEvents));
        clock.until([&] { return settled(wanted); }, longest, 30000, QEventLoop::AllEvents);
        clock.step([&] { window.repaint(); }, longest);
    }
    if (!settled(i % 2 ? second : first)) {
        state.SkipWithError("the search settles on its 60 rows");
        return;
    }
    state.counters["longest_cpu_ms"] = clock.longestCpuMs();
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.counters["rows"] = rowsShown();
    state.SetLabel("new-return dialog: search to 60 batch rows painted");
    benchmark::DoNotOptimize(list);
}
BENCHMARK(BM_PurchaseReturnDialogSearch)->UseRealTime()->Unit(benchmark::kMillisecond);

// The bare list: a QListView in the same window size, its string list model
// set to the other 60 rows on each keystroke, then painted.
void BM_BareReturnBatchList(benchmark::State& state) {
    QStringList lists[2];
    for (int k = 0; k < 2; ++k) {
        for (const ReturnableBatch& b : dialogBenchBatches(k * 30))
            lists[k].append(dialogBenchRowText(b));
    }
    QStringListModel model(lists[0]);
    QMainWindow window;
    auto* view = new QListView;
    view->setModel(&model);
    window.setCentralWidget(view);
    window.resize(1366, 768);
    window.show();
    QCoreApplication::processEvents();
    bench::TurnClock clock;
    qint64 longest = 0;
    int i = 0;
    for (auto _ : state) {
        // The refill stands for the key's turn, then the turn after it and the paint.
        clock.step([&] { model.setStringList(lists[++i % 2]); }, longest);
        longest = std::max(longest, clock.turn(QEventLoop::AllEvents));
        clock.step([&] { window.repaint(); }, longest);
    }
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.counters["longest_cpu_ms"] = clock.longestCpuMs();
    state.counters["rows"] = model.rowCount();
    state.SetLabel("bare list of the same 60 rows: refill to repaint (baseline)");
}
BENCHMARK(BM_BareReturnBatchList)->UseRealTime()->Unit(benchmark::kMillisecond);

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
