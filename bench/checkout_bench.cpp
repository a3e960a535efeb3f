// Enter → receipt bytes: a 10-line cash sale from the complete-sale action
// (the gate, the rights, the approvals settled over one allocation of the
// bill, the posting, the reset of the bill, the automatic receipt with the
// drawer) until the whole job has reached a loopback printer. Goal under
// 150 ms with no stall of the event loop above 50 ms (the counter
// max_stall_ms: the longest gap between ticks of a 2 ms timer during the
// sale, over every iteration).
//
// The baseline, in the same run on the same till: the same sale posted by
// SalesRepository::postSale directly and its receipt printed by
// Printing::receipt, one after the other, without the checkout around them.
// Both on an encrypted, migrated file, the writer at synchronous = FULL, with
// the open bills stored on every edit as the sell screen has them; ringing up
// the bill and its saves are outside the timing.

#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/sync/sync_providers.h"
#include "core/sync/upload_scheduler.h"
#include "core/utils/clock.h"
#include "core/utils/ready_task.h"
#include "data/sale/sale_providers.h"
#include "data/sale/sales_repository.h"
#include "features/printing/application/printer_providers.h"
#include "features/printing/application/printing.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/application/checkout.h"
#include "features/sell/application/submit_sale.h"
#include "kit/theme/app_fonts.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

using namespace velora;

constexpr int kCheckoutBenchLines = 10;

// A printer on loopback that counts the jobs it has received whole.
struct CheckoutBenchPrinter {
    QTcpServer server;
    int finished = 0;
    QEventLoop* waiting = nullptr;
    CheckoutBenchPrinter() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
                QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
                    s->deleteLater();
                    finished += 1;
                    if (waiting)
                        waiting->quit();
                });
            }
        });
    }
    void waitFor(int jobs) {
        while (finished < jobs) {
            QEventLoop loop;
            waiting = &loop;
            loop.exec();
            waiting = nullptr;
        }
    }
};

// The longest gap between ticks of a 2 ms timer while it runs.
struct CheckoutBenchStallWatch {
    QTimer timer;
    QElapsedTimer since;
    qint64 worst = 0;
    CheckoutBenchStallWatch() {
        timer.setInterval(2);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &timer,
                         [this] { worst = std::max(worst, since.restart()); });
    }
    void start() {
        since.start();
        timer.start();
    }
    void stop() {
        worst = std::max(worst, since.elapsed());
        timer.stop();
    }
};

void checkoutBenchSeed(db::Connection& c) {
    c.exec(
        "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'p', 'x', 'x')");
    c.exec(
        "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
        "VALUES ('u1', 'ph', 'u1', 'cashier', 'x', 'x')");
    c.exec(
        "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, updated_at) "
        "VALUES ('r', 'ph', 'cashier', 'sell', 1, 'x')");
    c.exec(
        "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
        "opened_at, business_date, created_at, updated_at) "
        "VALUES ('s1', 'ph', 't1', 'SHF-T1-000001', 'open', 'u1', 'x', '2026-03-10', 'x', 'x')");
    for (int n = 1; n <= kCheckoutBenchLines; ++n) {
        const QString product = QStringLiteral("p%1").arg(n);
        const QString batch = QStringLiteral("b%1").arg(n);
        c.exec(
            "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
            "received_at, unit_cost_iqd, created_at, updated_at) "
            "VALUES (?, 'ph', ?, ?, '2030-12-31', '2026-01-01T08:00:00.000Z', 600, 'x', 'x')",
            {batch, product, batch});
        c.exec(
            "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, qty_delta, occurred_at, business_date, created_at) VALUES "
            "(?, 'ph', 'w1', ?, ?, 'purchase_in', 100000000, '2026-01-01T08:00:00.000Z', "
            "'2026-01-01', 'x')",
            {QStringLiteral("in-") + batch, batch, product});
    }
}

PostingContext checkoutBenchContext() {
    PostingContext ctx;
    ctx.pharmacyId = QStringLiteral("ph");
    ctx.actorId = QStringLiteral("u1");
    ctx.terminalId = QStringLiteral("t1");
    ctx.terminalCode = QStringLiteral("T1");
    ctx.warehouseId = QStringLiteral("w1");
    ctx.shiftId = QStringLiteral("s1");
    ctx.businessDate = QStringLiteral("2026-03-10");
    ctx.cashRounding = 250;
    return ctx;
}

CartLine checkoutBenchLine(int n) {
    CartLine line;
    line.productId = QStringLiteral("p%1").arg(n);
    line.productName = QStringLiteral("باراسيتامول %1 ملغ").arg(n * 50);
    line.unitPriceIqd = 1000;
    line.stripPriceIqd = 1000;
    line.piecePriceIqd = 1000;
    line.qty = 2;
    return line;
}

// One till: an encrypted file, a container with the session fixed, and the
// printer set to print the receipt of every sale.
struct CheckoutBenchTill {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    TestClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0))};
    CheckoutBenchPrinter printer;
    std::unique_ptr<ProviderContainer> container;

    CheckoutBenchTill() {
        db::PoolOptions options{dir.filePath(QStringLiteral("till.db")),
                                QStringLiteral("bench-key"), 5};
        pool = bench::run(db::ConnectionPool::open(std::move(options)));
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        bench::run(db::applyTransaction(*pool, [](db::Connection& c) { checkoutBenchSeed(c); }));
        PrinterConfig config;
        config.kind = PrinterKind::network;
        config.target = QStringLiteral("127.0.0.1");
        config.port = printer.server.serverPort();
        config.autoPrintReceipt = true;
        Profile profile{QStringLiteral("u1"), QStringLiteral("ph"), QStringLiteral("u1"),
                        QStringLiteral("cashier")};
        Pharmacy pharmacy;
        pharmacy.id = QStringLiteral("ph");
        Clock* c = &clock;
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(pool), clockProvider.overrideWithValue(c),
            cloudIdentityProvider.overrideWithValue(std::shared_ptr<CloudIdentity>()),
            postingGateProvider.overrideWith(
                [](Ref&) { return PostingGate(checkoutBenchContext()); }),
            grantedPermissionsProvider.overrideWithValue(PermissionSet{Permission::sell}),
            currentProfileProvider.overrideWithValue(std::optional<Profile>(profile)),
            pharmacyProvider.overrideWithValue(std::optional<Pharmacy>(pharmacy)),
            printerConfigProvider.overrideWithValue(config),
            uploadSchedulerProvider.overrideWith([c](Ref&) {
                return std::make_shared<sync::UploadScheduler>(
                    [] { return readyTask(sync::DrainReport{}); },
                    [] { return readyTask(std::int64_t{0}); }, *c);
            })});
    }
    ~CheckoutBenchTill() {
        container.reset();
        bench::run(pool->close());
    }

    // Rings up the bill, then waits until its saves (one a line, as at the
    // counter) have reached the disk: Enter comes long after the last scan.
    void fillCart() {
        Cart& cart = container->read(cartProvider);
        for (int n = 1; n <= kCheckoutBenchLines; ++n)
            cart.add(checkoutBenchLine(n));
        bench::run(pool->write([](db::Connection&) {}));
    }
};

void BM_CheckoutEnterToReceiptBytes(benchmark::State& state) {
    CheckoutBenchTill till;
    CheckoutBenchStallWatch stalls;
    int jobs = 0;
    // The open bills as the sell screen keeps them: stored on every edit.
    till.container->read(billsProvider);
    for (auto _ : state) {
        state.PauseTiming();
        till.fillCart();
        state.ResumeTiming();
        stalls.start();
        const SubmitOutcome outcome = bench::run(runSubmitSale(*till.container));
        if (!outcome.sale)
            state.SkipWithError("the sale was refused");
        till.printer.waitFor(++jobs);
        stalls.stop();
    }
    state.counters["max_stall_ms"] = static_cast<double>(stalls.worst);
}

void BM_BarePostThenReceipt(benchmark::State& state) {
    CheckoutBenchTill till;
    CheckoutBenchStallWatch stalls;
    const std::shared_ptr<SalesRepository> sales = till.container->read(salesRepositoryProvider);
    Printing& printing = till.container->read(printingProvider);
    int jobs = 0;
    till.container->read(billsProvider);
    for (auto _ : state) {
        state.PauseTiming();
        till.fillCart();
        state.ResumeTiming();
        stalls.start();
        const SaleDraft draft = till.container->read(cartProvider).state().toDraft();
        const PostedSale sale = bench::run(sales->postSale(checkoutBenchContext(), draft));
        const PrintResult printed = bench::run(printing.receipt(
            sale.invoiceId, ReceiptPrintOptions{.isReprint = false, .openDrawer = true}));
        if (!printed.ok)
            state.SkipWithError("the receipt did not print");
        till.printer.waitFor(++jobs);
        stalls.stop();
        state.PauseTiming();
        till.container->read(cartProvider).reset();
        till.container->read(billsProvider).activeWasPosted();
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = static_cast<double>(stalls.worst);
}

#define VELORA_CHECKOUT_BENCH(fn)       \
    BENCHMARK(fn)                       \
        ->Unit(benchmark::kMillisecond) \
        ->MinTime(2.0)                  \
        ->UseRealTime()                 \
        ->Repetitions(5)                \
        ->DisplayAggregatesOnly()
VELORA_CHECKOUT_BENCH(BM_CheckoutEnterToReceiptBytes);
VELORA_CHECKOUT_BENCH(BM_BarePostThenReceipt);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velora::app_fonts::registerAppFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
