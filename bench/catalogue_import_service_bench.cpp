// The catalogue import service on an encrypted database, each beside a bare
// baseline in the same run:
//   plan        buildPlan of a 20,000-row list against 30,000 products with
//               50,000 barcodes: the three reads, the lookups built on the
//               reader, then the checks and the update plan off the UI
//               thread
//   reads       the same three statements stepped to their end on a reader,
//               every column read into plain rows (goal: plan within 2×)
//   commit      commit of a plan of 5,000 new products
//   createMany  ProductEditorRepository::createMany of the same drafts
//               (goal: commit within 1.2×)
#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/row.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "core/utils/off_thread.h"
#include "data/catalogue/catalogue_import_repository.h"
#include "data/catalogue/category_repository.h"
#include "data/catalogue/product_editor_repository.h"
#include "domain/common/new_id.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <vector>

using namespace velora;

namespace {

using velora::bench::run;

// 20,000 products with two barcodes and 10,000 with one make up the 50,000, so these two counts
// and the mapping in serviceBenchFile must change together.
constexpr int kProducts = 30'000;
constexpr int kBarcodes = 50'000;
constexpr int kFileRows = 20'000;
constexpr int kCreates = 5'000;

// Used both to fill the catalogue and to write the list's rows, so a row can match a product by
// name. The index keeps names unique, as the second number repeats after 400 products.
QString serviceBenchName(int i) {
    return QStringLiteral("Product %1 %2mg tabs").arg(i).arg(100 + i % 400);
}

// A valid GTIN-13: twelve digits and their check digit (the product editor
// refuses a new product's barcode that is not one).
QString serviceBenchGtin(long long body) {
    const QString digits = QString::number(body).rightJustified(12, QLatin1Char('0'));
    int sum = 0;
    // The weights alternate 1, 3, 1 from the left. For 629100000000 the sum is 6 + 2 * 3 + 9 + 1 *
    // 3 = 24, so the check digit is 6; a sum ending in 0 gives 0 through the outer % 10.
    for (int i = 0; i < 12; ++i)
        sum += (digits[i].unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    return digits + QString::number((10 - sum % 10) % 10);
}

// These numbers have no computed check digit. They reach the catalogue by plain SQL and not
// through the product editor, so its barcode check does not apply to them.
QString serviceBenchBarcode(int i) {
    return QString::number(6'290'000'000'000LL + i);
}

// A migrated file with the importing person, and optionally the catalogue.
QString serviceBenchFile(QTemporaryDir& dir, bool withCatalogue) {
    // The file lives in the caller's directory, so the caller must keep dir for as long as the
    // path is used.
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    auto pool = run(db::ConnectionPool::open(db::PoolOptions{file, QStringLiteral("k"), 1}));
    run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
    // The person, the permission and the whole catalogue go into one transaction, which saves a
    // commit for each of the 80,000 catalogue rows.
    run(db::applyTransaction(*pool, [withCatalogue](db::Connection& c) {
        c.exec(
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
            "VALUES ('u1', 'ph', 'u1', 'manager', 'x', 'x')");
        c.exec(
            "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
            "updated_at) VALUES ('r1', 'ph', 'manager', 'manage_products', 1, 'x')");
        // Leaving here still keeps the two rows above, so an empty catalogue can be written to by
        // the person in serviceBenchContext.
        if (!withCatalogue)
            return;
        for (int i = 0; i < kProducts; ++i) {
            c.exec(
                "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, "
                "units_per_strip, created_at, updated_at) VALUES (?, 'ph', ?, 'tablet', 20, 10, "
                "'x', 'x')",
                {QStringLiteral("p%1").arg(i), serviceBenchName(i)});
        }
        // The first 20,000 products have two barcodes, the others one.
        for (int b = 0; b < kBarcodes; ++b) {
            // Barcodes 0 and 1 belong to product 0, and 39,999 to product 19,999; from there on it
            // is one each, with 40,000 for product 20,000 and 49,999 for product 29,999.
            const int product = b < 40'000 ? b / 2 : b - 20'000;
            c.exec(
                "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, "
                "units_per_scan, created_at) VALUES (?, 'ph', ?, ?, 1, 'x')",
                {QStringLiteral("b%1").arg(b), QStringLiteral("p%1").arg(product),
                 serviceBenchBarcode(b)});
        }
    }));
    run(pool->close());
    return file;
}

std::shared_ptr<db::ConnectionPool> serviceBenchOpen(const QString& file) {
    return run(db::ConnectionPool::open(db::PoolOptions{file, QStringLiteral("k"), 1}));
}

// The import repository and the two it works through share one pool and one clock, so they all
// work on the same database.
std::shared_ptr<CatalogueImportRepository> serviceBenchRepository(
    const std::shared_ptr<db::ConnectionPool>& pool) {
    const Clock& clock = Clock::system();
    return std::make_shared<CatalogueImportRepository>(
        pool, std::make_shared<ProductEditorRepository>(pool, clock),
        std::make_shared<CategoryRepository>(pool, clock), clock);
}

// New products, rows matched by barcode (half bringing a new one), rows
// matched by name, and refused rows, spread evenly.
QList<ImportRow> serviceBenchRows() {
    QList<ImportRow> rows;
    rows.reserve(kFileRows);
    for (int r = 0; r < kFileRows; ++r) {
        ImportRow row;
        row.rowNumber = r + 2;
        // 7 shares no factor with 30,000, so the 20,000 rows pick 20,000 different products,
        // spread over the catalogue and not in its order.
        const int product = (r * 7) % kProducts;
        switch (r % 4) {
            case 0:
                row.tradeName = QStringLiteral("New item %1 250 mg caps").arg(r);
                // The new barcodes start at 7, 8 and 9 million million, all above the catalogue's
                // range, so they meet no existing barcode and not each other.
                row.barcodes = QString::number(7'000'000'000'000LL + r);
                row.salePrice = QStringLiteral("1.500");
                row.stripsPerBox = QStringLiteral("2");
                break;
            case 1:
                row.tradeName = serviceBenchName(product);
                // The reverse of the mapping in serviceBenchFile: product 100 gives barcode 200,
                // and product 25,000 gives 45,000. Here r % 8 is 1 or 5, so every second row of
                // this kind adds a new barcode after a space.
                row.barcodes =
                    serviceBenchBarcode(product < 20'000 ? product * 2 : product + 20'000) +
                    (r % 8 == 1 ? QStringLiteral(" ") + QString::number(8'000'000'000'000LL + r)
                                : QString());
                row.purchasePrice = QStringLiteral("1250");
                row.stripsPerBox = QStringLiteral("3");
                break;
            case 2:
                // Upper case makes the text differ from the stored name, so the row matches only
                // through the folded name.
                row.tradeName = serviceBenchName(product).toUpper();
                row.strength = QStringLiteral("5 mg");
                break;
            default:
                // The exact name of an existing product with a barcode the catalogue does not
                // know: this is the refused kind.
                row.tradeName = serviceBenchName(product);
                row.barcodes = QString::number(9'000'000'000'000LL + r);
                break;
        }
        rows.append(std::move(row));
    }
    return rows;
}

// The full catalogue, shared by BM_BuildPlan and BM_ThreeReads because neither changes it. dir is
// declared before pool, so it exists when the file is made and is removed only after the pool has
// closed.
struct CatalogueDb {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    CatalogueDb() { pool = serviceBenchOpen(serviceBenchFile(dir, true)); }
    ~CatalogueDb() { run(pool->close()); }
};

// Closed by main while the application still runs.
std::unique_ptr<CatalogueDb>& catalogueSlot() {
    // Returned by reference, so catalogueDb can fill the slot and main can empty it.
    static std::unique_ptr<CatalogueDb> database;
    return database;
}
CatalogueDb& catalogueDb() {
    // Built on first use, so a run filtered to the write benchmarks does not spend time on the
    // 30,000 products. A call after main has emptied the slot would build it again.
    if (!catalogueSlot())
        catalogueSlot() = std::make_unique<CatalogueDb>();
    return *catalogueSlot();
}

void BM_BuildPlan(benchmark::State& state) {
    auto repository = serviceBenchRepository(catalogueDb().pool);
    const QList<ImportRow> rows = serviceBenchRows();
    run(repository->buildPlan(rows));  // opens the reader first
    for (auto _ : state) {
        // Held by pointer so that the plan can be destroyed at a chosen point, inside the pause,
        // and not at the end of the timed scope.
        auto plan = std::make_unique<ImportPlan>(run(repository->buildPlan(rows)));
        benchmark::DoNotOptimize(plan->rows.size());
        // One plan per chosen file: the next run starts once this one's
        // lookups are freed on the worker and its plan is gone.
        state.PauseTiming();
        plan.reset();
        // Has to follow the reset: waiting first would let the freeing that the reset sets off run
        // into the next measurement.
        offThreadPool().waitForDone();
        state.ResumeTiming();
    }
}
// The work happens on other threads, so the calling thread's CPU time would say little. Wall time
// decides the number of runs, and CPU time is taken for the whole process.
BENCHMARK(BM_BuildPlan)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Filled by position in BM_ThreeReads, so the order of the fields must follow the order of the
// values there.
struct BareOwner {
    QString barcode, id, name;
    std::int64_t active;
};
// Also filled by position. The four numbers share one type, so swapping two of them would still
// compile and quietly mix up the columns.
struct BarePack {
    QString id;
    std::optional<std::int64_t> perPack, perStrip, cost, moved;
    std::optional<QString> strength, form;
};

void BM_ThreeReads(benchmark::State& state) {
    auto pool = catalogueDb().pool;
    // An empty read first, so that opening the reader is not part of the first measured run.
    run(pool->read([](db::Connection&) { return 0; }));
    for (auto _ : state) {
        // The three lists are local to the reader's function, so building and freeing them are
        // both measured; only the total row count leaves it.
        const std::size_t n = run(pool->read([](db::Connection& c) {
            std::vector<BareOwner> owners;
            // The join gives one row per barcode, so a product with two barcodes has its name read
            // twice, 50,000 rows in all.
            auto a = c.prepare(
                "SELECT b.barcode, p.id, p.name, p.is_active   FROM product_barcodes b JOIN "
                "products p ON p.id = b.product_id");
            while (a.step()) {
                const db::Row row(a);
                owners.push_back({row.get<QString>("barcode"), row.get<QString>("id"),
                                  row.get<QString>("name"), row.get<std::int64_t>("is_active")});
            }
            std::vector<std::pair<QString, QString>> names;
            auto b = c.prepare("SELECT id, name FROM products  WHERE is_active = 1");
            while (b.step()) {
                const db::Row row(b);
                names.emplace_back(row.get<QString>("id"), row.get<QString>("name"));
            }
            std::vector<BarePack> packs;
            // moved is worked out per product: 1 if its id appears in the stock movements or the
            // stock snapshots, otherwise 0.
            auto p = c.prepare(
                "SELECT id, units_per_pack, units_per_strip, strength, dosage_form,        "
                "reference_cost_iqd,        (id IN (SELECT product_id FROM stock_movements)    "
                "     OR id IN (SELECT product_id FROM stock_snapshots)) AS moved   FROM products");
            while (p.step()) {
                const db::Row row(p);
                packs.push_back({row.get<QString>("id"),
                                 row.get<std::optional<std::int64_t>>("units_per_pack"),
                                 row.get<std::optional<std::int64_t>>("units_per_strip"),
                                 row.get<std::optional<std::int64_t>>("reference_cost_iqd"),
                                 row.get<std::optional<std::int64_t>>("moved"),
                                 row.get<std::optional<QString>>("strength"),
                                 row.get<std::optional<QString>>("dosage_form")});
            }
            return owners.size() + names.size() + packs.size();
        }));
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ThreeReads)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// An empty catalogue's file, copied for every run of the writes.
const QString& emptyTemplate() {
    // Static and declared before the file, so the directory is there when the template is made and
    // stays until the process ends.
    static QTemporaryDir dir;
    static const QString file = serviceBenchFile(dir, false);
    return file;
}

// A writable database for one run. Copying the template spares each run the migrations, and no run
// sees the products of the one before.
struct FreshDb {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    FreshDb() {
        const QString file = dir.filePath(QStringLiteral("run.db"));
        QFile::copy(emptyTemplate(), file);
        pool = serviceBenchOpen(file);
    }
    ~FreshDb() { run(pool->close()); }
};

// The pharmacy and the person must match the rows that serviceBenchFile inserts, since the right
// to manage products is stored for them.
PostingContext serviceBenchContext() {
    PostingContext context;
    context.pharmacyId = QStringLiteral("ph");
    context.actorId = QStringLiteral("u1");
    context.terminalId = QStringLiteral("t1");
    return context;
}

// The plan of 5,000 new products, made once on an empty catalogue.
const ImportPlan& createsPlan() {
    static const ImportPlan plan = [] {
        QList<ImportRow> rows;
        for (int r = 0; r < kCreates; ++r) {
            ImportRow row;
            row.rowNumber = r + 2;
            row.tradeName = QStringLiteral("Import %1 500 mg tabs").arg(r);
            // Needs a valid check digit, unlike the catalogue's barcodes, because these rows go
            // through the product editor when they are committed.
            row.barcodes = serviceBenchGtin(629'100'000'000LL + r);
            row.salePrice = QStringLiteral("1500");
            row.stripsPerBox = QStringLiteral("2");
            row.purchasePrice = QStringLiteral("1200");
            rows.append(std::move(row));
        }
        // This database is needed only while the plan is made. The plan is then committed to other
        // copies of the same empty template, so what it found still holds there.
        FreshDb fresh;
        return run(serviceBenchRepository(fresh.pool)->buildPlan(rows));
    }();
    return plan;
}

void BM_Commit(benchmark::State& state) {
    // Fetched before the loop, so making the plan is not measured.
    const ImportPlan& plan = createsPlan();
    int created = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<FreshDb>();
        auto repository = serviceBenchRepository(fresh->pool);
        state.ResumeTiming();
        const ImportSummary summary =
            run(repository->commit(plan, serviceBenchContext(), [](int) {}));
        benchmark::DoNotOptimize(summary.created);
        state.PauseTiming();
        // Copied out because summary ends with the iteration; the check after the loop therefore
        // sees the last run's count.
        created = summary.created;
        // The repository lets go of its pool before FreshDb closes it, and both happen inside the
        // pause.
        repository.reset();
        fresh.reset();
        state.ResumeTiming();
    }
    if (created != kCreates)
        state.SkipWithError("not every product was created");
}
BENCHMARK(BM_Commit)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CreateManyAlone(benchmark::State& state) {
    QList<ProductDraft> drafts;
    // The drafts come from the same plan that BM_Commit writes, so the two times differ by what
    // commit adds around createMany.
    for (const ImportRowResult& row : createsPlan().creates())
        drafts.append(CatalogueImportRepository::draftFor(*row.product, std::nullopt));
    qsizetype refused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<FreshDb>();
        ProductEditorRepository editor(fresh->pool, Clock::system());
        state.ResumeTiming();
        const auto results = run(editor.createMany(serviceBenchContext(), drafts, [](int) {}));
        benchmark::DoNotOptimize(results.size());
        state.PauseTiming();
        // A result that holds a value is a refusal. The count is replaced in each run, so the
        // check below looks at the last one.
        refused = std::count_if(results.begin(), results.end(),
                                [](const auto& refusal) { return refusal.has_value(); });
        fresh.reset();
        state.ResumeTiming();
    }
    if (refused != 0)
        state.SkipWithError("a draft was refused");
}
BENCHMARK(BM_CreateManyAlone)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Does nothing if no benchmark opened the catalogue. Without it the pool would be closed
    // during static destruction, after app is gone.
    catalogueSlot().reset();
    benchmark::Shutdown();
    return 0;
}
