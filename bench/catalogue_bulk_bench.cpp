// createMany of 10,000 products with one barcode each, in chunks of 250, on a
// fresh encrypted database per run, beside a bare baseline in the same run:
//   create   ProductEditorRepository::createMany: per chunk one name query,
//            then per draft the draft checks, the right to manage products,
//            the barcode checks, the product and its barcode, captured into
//            the outbox
//   bare     the same product and barcode inserts, 250 to a transaction,
//            with capture off and no checks
#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/catalogue/catalogue_bulk_writer.h"
#include "data/catalogue/product_editor_repository.h"
#include "domain/common/new_id.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace velora;

namespace {

// Both benchmarks write this many products; with chunks of 250 the bare loop makes 40 transactions
// per run.
constexpr int kProducts = 10000;

using velora::bench::run;

// Plain values behind both benchmarks: insertProduct binds them directly and productDrafts turns
// the same list into ProductDraft, so both sides get equal names, prices and barcodes.
struct Draft {
    QString name;
    std::int64_t price;
    QString barcode;
};

// A valid GTIN-13: twelve digits and their check digit.
QString gtin13(long long body) {
    // Zeros are added on the left up to twelve digits. A longer body is not cut, so callers must
    // pass at most twelve digits for the result to have thirteen.
    QString digits = QString::number(body).rightJustified(12, QLatin1Char('0'));
    int sum = 0;
    // The weights alternate 1, 3, 1 from the left. For 626000000000 the sum is 6 + 2 * 3 + 6 = 18,
    // so the check digit is 10 - 8 = 2.
    for (int i = 0; i < 12; ++i)
        sum += (digits[i].unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    // The outer % 10 covers a sum that is a multiple of ten: 626000000004 gives 30, and 10 - 0 has
    // to become the single digit 0.
    return digits + QString::number((10 - sum % 10) % 10);
}

QList<Draft> drafts() {
    QList<Draft> list;
    list.reserve(kProducts);
    // The index goes into the name and the barcode body, so neither repeats in the list; only the
    // prices do, cycling through 1000 to 1049.
    for (int i = 0; i < kProducts; ++i)
        list.append(
            {QStringLiteral("Product %1").arg(i), 1000 + i % 50, gtin13(626000000000LL + i)});
    return list;
}

void insertProduct(db::Connection& c, const Draft& d, const QString& pharmacyId,
                   const QString& now) {
    const QString id = newId();
    c.exec(
        "INSERT INTO products (id, pharmacy_id, name, dosage_form, default_price_iqd, "
        "created_at, updated_at) VALUES (?,?,?,'tablet',?,?,?)",
        {id, pharmacyId, d.name, d.price, now, now});
    c.exec(
        "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, units_per_scan, "
        "is_primary, created_at) VALUES (?,?,?,?,1,1,?)",
        {newId(), pharmacyId, id, d.barcode, now});
}

QList<ProductDraft> productDrafts() {
    QList<ProductDraft> list;
    list.reserve(kProducts);
    for (const Draft& d : drafts()) {
        ProductDraft draft;
        draft.name = d.name;
        draft.stripPriceIqd = d.price;
        draft.barcodes = {d.barcode};
        list.append(draft);
    }
    return list;
}

// A migrated file, copied for every run.
QString migratedTemplate() {
    // The directory is static and declared before the path, because the lambda needs it and the
    // template has to outlive each copy made from it.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("template.db"));
        auto pool = run(db::ConnectionPool::open(db::PoolOptions{file, QStringLiteral("k"), 1}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        // The person who imports, with the right to manage products.
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            // The ids 'u1' and 'ph' must equal actorId and pharmacyId in BM_CreateMany, and the
            // role must equal the one in the permission row below.
            c.exec(
                "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
                "VALUES ('u1', 'ph', 'u1', 'manager', 'x', 'x')");
            c.exec(
                "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
                "updated_at) VALUES ('r1', 'ph', 'manager', 'manage_products', 1, 'x')");
        }));
        // QFile::copy later takes this one file, so the pool is closed before the path is handed
        // out.
        run(pool->close());
        return file;
    }();
    return path;
}

// One database per run. The destructor body closes the pool first; then the members go in reverse
// order, so the directory is removed last.
struct Fresh {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    Fresh() {
        const QString file = dir.filePath(QStringLiteral("bench.db"));
        QFile::copy(migratedTemplate(), file);
        pool = run(db::ConnectionPool::open(db::PoolOptions{file, QStringLiteral("k"), 1}));
    }
    ~Fresh() { run(pool->close()); }
};

void BM_BareInserts(benchmark::State& state) {
    const QList<Draft> list = drafts();
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<Fresh>();
        state.ResumeTiming();
        const QString now = CatalogueBulkWriter::nowText(Clock::system());
        for (int start = 0; start < kProducts; start += CatalogueBulkWriter::kChunk) {
            run(db::applyTransaction(*fresh->pool, [&list, start, now](db::Connection& c) {
                const int end = std::min(kProducts, start + CatalogueBulkWriter::kChunk);
                for (int i = start; i < end; ++i)
                    insertProduct(c, list[i], QStringLiteral("ph"), now);
            }));
        }
        // Closing the pool and deleting the files stay outside the measured time, as does the copy
        // at the top of the loop.
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareInserts)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CreateMany(benchmark::State& state) {
    const QList<ProductDraft> list = productDrafts();
    PostingContext context;
    context.pharmacyId = QStringLiteral("ph");
    context.actorId = QStringLiteral("u1");
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<Fresh>();
        ProductEditorRepository repository(fresh->pool, Clock::system());
        int reported = 0;
        state.ResumeTiming();
        const auto results =
            run(repository.createMany(context, list, [&reported](int n) { reported = n; }));
        benchmark::DoNotOptimize(results);
        state.PauseTiming();
        // The callback overwrites reported, so this checks the last number given and not the steps
        // before it.
        if (reported != kProducts)
            state.SkipWithError("progress did not reach the end");
        // An entry that holds a value is a refusal. A refused draft would mean that less was
        // written than in the bare run, so the two times could not be compared.
        for (const auto& refusal : results) {
            if (refusal) {
                state.SkipWithError("a draft was refused");
                break;
            }
        }
        fresh.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateMany)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
