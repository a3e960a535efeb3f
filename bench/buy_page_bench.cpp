// The wide buy screen holding a 200-line purchase: one edit of a quantity box
// (the line written back to the form, every row kept in step, the summary's
// totals refreshed) up to the painted window, beside a bare QTableView over a
// QStandardItemModel of 200 rows and the purchase table's eleven columns
// holding the same 200 lines' texts, whose quantity and value cells are set,
// that row sized to its texts again and the whole window repainted. The goal is an edit under
// 16 ms; the figure that matters beside it is the ratio of the two.
// "longest_ms" is the longest single edit seen.
//
// The page runs over an empty migrated file (the suppliers, the shortages and
// the opening stock it reads are empty): the figures are the screen's own.

#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"
#include "features/purchasing/presentation/buy_page.h"
#include "features/purchasing/presentation/purchase_line_box.h"
#include "kit/input/formatted_line_edit.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/theme/app_theme.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

using namespace velora;
using velora::bench::run;

constexpr int kBuyBenchLines = 200;
constexpr int kBuyBenchColumns = 11;

void buyBenchReport(benchmark::State& state, qint64 longest) {
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
}

PurchaseDraftLine buyBenchLine(int n) {
    PurchaseDraftLine l;
    l.productId = QStringLiteral("P%1").arg(n);
    l.productName = QStringLiteral("Product %1 500 mg").arg(n);
    l.pack = PackConfig::fromPieces(DosageForm::tablet, 20, 10);
    l.level = PackLevel::box;
    l.qty = 1 + n % 9;
    l.unitCostIqd = 1000 + 250 * (n % 40);
    l.currentPriceIqd = 750 + 250 * (n % 30);
    l.qtyOnHand = (n * 37) % 300;
    l.batchNumber = QStringLiteral("L%1").arg(n);
    l.expiryDate = QDate(2027, 1 + n % 12, 1);
    l.expiryEntered = true;
    if (n % 5 == 0)
        l.suggestedPriceIqd = 9000;
    return l;
}

struct BuyBenchScreen {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::unique_ptr<ProviderContainer> container;
    PosLayoutScope scope;
    BuyDesktopPage* page = nullptr;

    BuyBenchScreen() {
        db::PoolOptions options{dir.filePath(QStringLiteral("buy.db")), QStringLiteral("bench"), 1};
        pool = run(db::ConnectionPool::open(std::move(options)));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{databaseProvider.overrideWithValue(pool),
                                          clockProvider.overrideWithValue(&Clock::system())});
        auto& form = container->read(purchaseFormProvider);
        for (int n = 0; n < kBuyBenchLines; ++n)
            form.addLine(buyBenchLine(n));
        page = new BuyDesktopPage(*container);
        scope.setChild(page);
        scope.resize(1366, 860);
        scope.show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        scope.repaint();
    }
    ~BuyBenchScreen() {
        delete page;
        QCoreApplication::processEvents();
        container.reset();
        run(pool->close());
    }
};

void BM_BareTableCellEdit(benchmark::State& state) {
    // The same 200 lines' texts in the table's eleven columns, each row as
    // high as its wrapped texts, in a window of the page's size.
    QStandardItemModel model(kBuyBenchLines, kBuyBenchColumns);
    for (int r = 0; r < kBuyBenchLines; ++r) {
        const PurchaseDraftLine l = buyBenchLine(r);
        const QString texts[kBuyBenchColumns] = {
            QString(),
            l.productName + QStringLiteral("\nمخزون حالي ") + QString::number(l.qtyOnHand),
            QString::number(l.qty),
            QStringLiteral("علبة"),
            QString::number(l.unitCostIqd),
            QString::number(l.qty * l.unitCostIqd),
            l.expiryDate.toString(QStringLiteral("MM/yyyy")),
            l.batchNumber,
            l.suggestedPriceIqd ? QString::number(*l.suggestedPriceIqd) : QString(),
            QString::number(l.currentPriceIqd - l.unitCostIqd),
            QString()};
        for (int c = 0; c < kBuyBenchColumns; ++c)
            model.setItem(r, c, new QStandardItem(texts[c]));
    }
    QTableView view;
    view.setModel(&model);
    view.setWordWrap(true);
    view.resizeRowsToContents();
    view.resize(1366, 860);
    view.show();
    QCoreApplication::processEvents();
    qint64 longest = 0;
    QElapsedTimer t;
    int n = 0;
    for (auto _ : state) {
        t.start();
        // One quantity set, its row's value with it, then one frame of the
        // whole window, as the page is drawn.
        const int qty = 5 + n++ % 2;
        model.setData(model.index(3, 2), QString::number(qty));
        model.setData(model.index(3, 5), QString::number(qty * buyBenchLine(3).unitCostIqd));
        view.resizeRowToContents(3);
        QCoreApplication::processEvents();
        view.repaint();
        longest = std::max(longest, t.nsecsElapsed());
    }
    buyBenchReport(state, longest);
}
BENCHMARK(BM_BareTableCellEdit)->Unit(benchmark::kMillisecond);

void BM_BuyPageCellEdit(benchmark::State& state) {
    BuyBenchScreen screen;
    QList<PurchaseLineBox*> boxes;
    for (auto* box : screen.page->findChildren<PurchaseLineBox*>(QStringLiteral("lineQty")))
        boxes << box;
    if (boxes.size() != kBuyBenchLines) {
        state.SkipWithError("the rows were not built");
        return;
    }
    FormattedLineEdit* edit = boxes[3]->edit();
    qint64 longest = 0;
    QElapsedTimer t;
    int n = 0;
    for (auto _ : state) {
        t.start();
        // One settled edit of the fourth line's quantity, as a keystroke
        // leaves it; the rows and the summary follow, then one frame.
        edit->setText(QString::number(5 + n++ % 2));
        QCoreApplication::processEvents();
        screen.scope.repaint();
        longest = std::max(longest, t.nsecsElapsed());
    }
    if (screen.container->read(purchaseFormProvider).state().lines[3].qty < 5)
        state.SkipWithError("the edit did not reach the form");
    buyBenchReport(state, longest);
}
BENCHMARK(BM_BuyPageCellEdit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    velora::AppTheme::light().install(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
