// A scan at pharmacy scale (50,000 products, 80,000 barcodes), beside a bare
// baseline in the same run:
//   bare lookup  the barcode statement over every GTIN spelling, stepped on a
//                connection of its own
//   scan         ScanRouter::handle from the code the wedge hands over until
//                the line is in the cart: the document-number test, the
//                lookup through the pool, the catalogue search, the posting
//                gate and the cart's merge; with max_stall_ms, the longest
//                gap between ticks of a 2 ms timer on the event loop while
//                the scans ran
#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "data/catalogue/catalogue_providers.h"
#include "domain/catalogue/gs1.h"
#include "features/scanner/application/scan_router.h"
#include "features/sell/application/cart_providers.h"
#include "kit/platform/system_sound.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <optional>

using namespace velora;

namespace {

using velora::bench::run;

// The SQL below repeats this number as a literal, in the row limit and in both modulos, so change
// them together.
constexpr int kScanBenchProducts = 50000;

// 7919 shares no factor with 50000, so the names are all different but out of id order: p000007 is
// Product 05433. Barcode rows past 50,000 wrap round to the first products, so row 50001 belongs
// to p000001, and p000001 to p030000 have two barcodes each. The code itself is the row number
// times 7 in 13 digits.
const char* const kScanBenchData[] = {
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
    "INSERT INTO products (id, pharmacy_id, name, dosage_form, default_price_iqd, "
    "units_per_pack, units_per_strip, created_at, updated_at) "
    "SELECT printf('p%06d', i), 'ph', printf('Product %05d', (i * 7919) % 50000), 'tablet', "
    "1000, 30, 10, '2026-01-01T00:00:00.000Z', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80000) "
    "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, created_at) "
    "SELECT printf('c%06d', i), 'ph', printf('p%06d', (i - 1) % 50000 + 1), "
    "printf('%013d', i * 7), 'x' FROM n",
};

// Stands in for the system's sound, so that playing one is no part of a scan's time.
class ScanBenchSilence : public SystemSound {
public:
    void play(SystemSoundKind) override {}
};

struct ScanBenchData {
    // First member, so destroyed last: the pool and the bare connection let go of the file before
    // the directory is removed.
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::optional<db::Connection> bare;
    CatalogueList items;

    ScanBenchData() {
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 5}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        // One transaction for all 130,000 rows, after the migrations that create their tables.
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kScanBenchData)
                c.exec(sql);
        }));
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
        QList<CatalogueItem> list;
        list.reserve(kScanBenchProducts);
        // Repeats the SQL's rows in memory by the same formulas, counting from 1. The ids must
        // agree, since the barcode lookup yields a product id from the database while the
        // catalogue comes from this list. The 40 on hand exist only here; the SQL inserts no
        // stock.
        for (int i = 1; i <= kScanBenchProducts; ++i) {
            CatalogueItem item;
            item.id = QStringLiteral("p%1").arg(i, 6, 10, QLatin1Char('0'));
            item.name =
                QStringLiteral("Product %1").arg((i * 7919) % 50000, 5, 10, QLatin1Char('0'));
            item.defaultPriceIqd = 1000;
            item.qtyOnHand = 40;
            item.unitsPerPack = 30;
            item.unitsPerStrip = 10;
            list.append(item);
        }
        items = CatalogueList(list);
    }
};

ScanBenchData& scanBenchData() {
    static ScanBenchData d;
    return d;
}

// The code of barcode row i (1..80,000), as the wedge hands it over.
QString scanBenchCode(int i) {
    // Must match the SQL's printf digit for digit: row 80000 gives 0000000560000.
    return QStringLiteral("%1").arg(i * 7, 13, 10, QLatin1Char('0'));
}

void BM_BareBarcodeLookup(benchmark::State& state) {
    auto& c = *scanBenchData().bare;
    int i = 0;
    for (auto _ : state) {
        // Steps 37 rows at a time: 1, 38, 75 and so on. As 37 and 80000 share no factor, no row
        // comes back before all have been used. BM_ScanIntoTheCart walks the same rows, so both
        // figures are for the same codes.
        const QStringList forms = gtinSpellings(scanBenchCode(1 + (i++ * 37) % 80000));
        QString sql = QStringLiteral(
            "SELECT product_id, units_per_scan FROM product_barcodes  WHERE barcode IN (");
        // One placeholder for each spelling, bound below from position 1. The text is built and
        // prepared anew on every pass, so that cost is part of the baseline.
        for (int k = 0; k < forms.size(); ++k)
            sql += k == 0 ? QStringLiteral("?") : QStringLiteral(",?");
        sql += QStringLiteral(")  ORDER BY product_id");
        db::Statement s = c.prepare(sql.toUtf8().toStdString());
        for (int k = 0; k < forms.size(); ++k)
            s.bind(k + 1, forms.at(k));
        int rows = 0;
        while (s.step())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_BareBarcodeLookup)->UseRealTime()->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_ScanIntoTheCart(benchmark::State& state) {
    auto& d = scanBenchData();
    PostingContext context;
    context.pharmacyId = QStringLiteral("ph");
    context.actorId = QStringLiteral("u1");
    context.warehouseId = QStringLiteral("w1");
    context.cashRounding = 250;
    CatalogueList items = d.items;
    ProviderContainer container({
        databaseProvider.overrideWithValue(d.pool),
        catalogueProvider.overrideWith([items](Ref&, Emitter<CatalogueList> out) { out(items); }),
        activeWarehouseIdProvider.overrideWithValue(std::optional<QString>("w1")),
        postingGateProvider.overrideWith([context](Ref&) { return PostingGate(context); }),
        systemSoundProvider.overrideWithValue(
            std::shared_ptr<SystemSound>(std::make_shared<ScanBenchSilence>())),
    });
    // Held in a variable so that the catalogue keeps a listener until the function ends.
    auto keepCatalogue = container.listen(catalogueProvider, [](const auto&) {});
    ScanRouter& router = container.read(scanRouterProvider);
    Cart& cart = container.read(cartProvider);
    // The first scans make the providers and warm the pool's statements, as
    // the counter's first scan of the day does.
    for (int k = 0; k < 3; ++k)
        run(router.handle(scanBenchCode(80000 - k)));
    QTimer ticker;
    ticker.setInterval(2);
    ticker.setTimerType(Qt::PreciseTimer);
    QElapsedTimer since;
    qint64 worst = 0;
    // Each tick records the time since the one before and starts the count again. An idle loop
    // shows about 2 ms; a scan that held the thread for 15 ms would show at least 15.
    QObject::connect(&ticker, &QTimer::timeout, &ticker,
                     [&] { worst = std::max(worst, since.restart()); });
    int i = 0;
    since.start();
    ticker.start();
    for (auto _ : state) {
        const QString code = scanBenchCode(1 + (i++ * 37) % 80000);
        const ScanOutcome outcome = run(router.handle(code));
        // Any other outcome would time a shorter path, so the run is marked as failed.
        // SkipWithError does not leave the loop by itself, hence the break.
        if (!std::holds_alternative<ScanAdded>(outcome)) {
            state.SkipWithError("the scan did not reach the cart");
            break;
        }
        // Keeps the cart from growing with the number of scans, which would make later merges work
        // over ever more lines. It is emptied once it passes 100 lines, inside the timed loop.
        if (cart.state().lines.size() > 100)
            cart.clear();
    }
    ticker.stop();
    // Counts the stretch after the last tick too; without it, a block at the very end, or a run in
    // which the timer never fired, would go unseen.
    worst = std::max(worst, since.elapsed());
    state.counters["max_stall_ms"] = static_cast<double>(worst);
}
// Real time, because the lookup goes through the pool and the CPU time of this thread alone would
// miss the waiting.
BENCHMARK(BM_ScanIntoTheCart)->UseRealTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the shared data before any benchmark starts; otherwise the first one to run would do
    // it within its own call.
    scanBenchData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
