// The activity audit exported at full detail to XLSX, as the export dialog
// writes it: 30 local days holding 100,000 events (80,000 login events,
// 10,000 overrides on as many sales, 10,000 price changes) read, worded and
// written by ReportExportRepository::audit and DocumentExporter::report,
// beside the same exporter writing a document of the same rows prepared
// beforehand (the baseline: what the file alone costs), on one encrypted,
// migrated file in one run.

#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/documents/document_exporter.h"
#include "data/reports/report_export_repository.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace velora;

// An encrypted file is seeded once, then one benchmark times reading and exporting together while
// the other times the export alone, so the difference between them is the cost of reading and
// wording. The database and the written workbooks share one temporary folder that lasts until the
// program ends. Each benchmark opens its own pool on the finished file. The row count is checked
// on both sides, since a document with fewer rows would make the times meaningless.
const char* const kAuditReportBenchKey = "bench-key";
constexpr int kAuditReportBenchLogins = 80000;
constexpr int kAuditReportBenchSales = 10000;
constexpr int kAuditReportBenchPrices = 10000;
constexpr int kAuditReportBenchEvents =
    kAuditReportBenchLogins + kAuditReportBenchSales + kAuditReportBenchPrices;
// April: the month range on its last day is these 30 local days.
const QString kAuditReportBenchToday = QStringLiteral("2026-04-30");
// Stops a minute short of 30 full days, which keeps every stamp inside April: the last login, n =
// 79,999, falls at 23:58:27 on the 30th.
constexpr qint64 kAuditReportBenchSpan = 30LL * 86400 - 60;

std::shared_ptr<db::ConnectionPool> auditReportBenchPool(const QString& path) {
    db::PoolOptions options{path, QString::fromLatin1(kAuditReportBenchKey), 1};
    return bench::run(db::ConnectionPool::open(std::move(options)));
}

// The n-th of `of` instants spread over the 30 days, as stored.
QString auditReportBenchStamp(int n, int of) {
    // Midnight is local and only the result is turned to UTC, so the stamps fill the local days of
    // the month in whatever zone the machine runs. At UTC+3 the first one is stored as
    // 2026-03-31T21:00:00.000Z.
    const QDateTime start(QDate(2026, 4, 1), QTime(0, 0));
    return start.addSecs(kAuditReportBenchSpan * n / of).toUTC().toString(Qt::ISODateWithMs);
}

void auditReportBenchSeed(db::Connection& c) {
    c.exec(
        "INSERT INTO pharmacies (id, name, created_at, updated_at) "
        "VALUES ('ph', 'صيدلية النور', 'x', 'x')");
    for (int n = 0; n < 10; ++n)
        c.exec(
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
            "VALUES (?, 'ph', ?, 'cashier', 'x', 'x')",
            {QStringLiteral("u%1").arg(n), QStringLiteral("موظف %1").arg(n)});
    for (int n = 0; n < 3; ++n)
        c.exec(
            "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) "
            "VALUES (?, 'ph', ?, ?, 'x', 'x')",
            {QStringLiteral("t%1").arg(n), QStringLiteral("T%1").arg(n),
             QStringLiteral("جهاز %1").arg(n)});
    for (int n = 0; n < 500; ++n)
        c.exec(
            "INSERT INTO products (id, pharmacy_id, name, dosage_form, created_at, updated_at) "
            "VALUES (?, 'ph', ?, 'tablet', 'x', 'x')",
            {QStringLiteral("p%1").arg(n), QStringLiteral("مادة %1").arg(n)});
    // ?7 stands twice, so one bound value fills both occurred_at and created_at. The list bound
    // below therefore has seven values for eight columns.
    const char* loginSql =
        "INSERT INTO login_events (id, pharmacy_id, profile_id, terminal_id, kind, attempt, "
        "locked_until, occurred_at, created_at) VALUES (?1, 'ph', ?2, ?3, ?4, ?5, ?6, ?7, ?7)";
    const char* const kinds[] = {"pin_unlock", "lock", "pin_failed", "password_sign_in",
                                 "sign_out"};
    for (int n = 0; n < kAuditReportBenchLogins; ++n) {
        // Matches the place of pin_failed in kinds, so 16,000 of the 80,000 logins are failures.
        // Since n % 5 is 2 for each of them, their attempt number is 3.
        const bool failed = n % 5 == 2;
        const QString at = auditReportBenchStamp(n, kAuditReportBenchLogins);
        c.exec(loginSql, {QStringLiteral("le%1").arg(n), QStringLiteral("u%1").arg(n % 10),
                          QStringLiteral("t%1").arg(n % 3), kinds[n % 5],
                          failed ? db::SqlValue(std::int64_t{1 + n % 5}) : db::SqlValue(nullptr),
                          failed && n % 25 == 2 ? db::SqlValue(at) : db::SqlValue(nullptr), at});
    }
    const char* saleSql =
        "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
        "shift_id, terminal_id, subtotal_iqd, discount_iqd, total_iqd, occurred_at, "
        "business_date, created_at, created_by, updated_at, device_created_at) "
        "VALUES (?1, 'ph', 'sale', ?2, 'posted', 'w1', 's1', ?3, 20000, 2500, 17500, ?4, "
        "'2026-04-01', 'x', 'u1', 'x', 'x')";
    const char* overrideSql =
        "INSERT INTO document_overrides (id, pharmacy_id, invoice_id, kind, approved_by, "
        "requested_by, reason, detail, occurred_at, business_date, created_at) "
        "VALUES (?1, 'ph', ?2, ?3, 'u0', ?4, 'x', ?5, ?6, '2026-04-01', 'x')";
    const char* const overrideKinds[] = {"below_cost", "negative_stock", "discount_over_ceiling",
                                         "credit_limit", "expired_dispense"};
    // One override a sale, with the same number n, so no invoice repeats and each override can
    // stand as a row of its own. This is what lets the expected total be the plain sum of the
    // three counts.
    for (int n = 0; n < kAuditReportBenchSales; ++n) {
        const QString invoice = QStringLiteral("inv%1").arg(n);
        const QString at = auditReportBenchStamp(n, kAuditReportBenchSales);
        c.exec(saleSql, {invoice, QStringLiteral("INV-T1-%1").arg(n, 6, 10, QLatin1Char('0')),
                         QStringLiteral("t%1").arg(n % 3), at});
        // The adjacent raw literals join into one text before arg replaces %1, the only
        // placeholder, with the product's number. The text holds figures for every kind of
        // override, so the kind can vary without changing it.
        const QString detail =
            QStringLiteral(
                R"({"product_name":"مادة %1","prompt":"x","unit_cost_iqd":900,"qty":3,)"
                R"("net_iqd":800,"loss_iqd":300,"requested":5,"available":2,)"
                R"("subtotal_iqd":20000,"discount_iqd":2500,"discount_pct":12.5,"ceiling_pct":10})")
                .arg(n % 500);
        c.exec(overrideSql, {QStringLiteral("do%1").arg(n), invoice, overrideKinds[n % 5],
                             QStringLiteral("u%1").arg(n % 10), detail, at});
    }
    const char* priceSql =
        "INSERT INTO price_changes (id, pharmacy_id, product_id, field, old_price_iqd, "
        "new_price_iqd, source, changed_by, terminal_id, occurred_at, created_at) "
        "VALUES (?1, 'ph', ?2, ?3, 1000, 1250, 'product_form', ?4, ?5, ?6, ?6)";
    const char* const fields[] = {"default", "box", "piece"};
    // The field and the terminal both follow n % 3, so default prices change on t0, box prices on
    // t1 and piece prices on t2.
    for (int n = 0; n < kAuditReportBenchPrices; ++n)
        c.exec(priceSql,
               {QStringLiteral("pc%1").arg(n), QStringLiteral("p%1").arg(n % 500), fields[n % 3],
                QStringLiteral("u%1").arg(n % 10), QStringLiteral("t%1").arg(n % 3),
                auditReportBenchStamp(n, kAuditReportBenchPrices)});
}

// Kept in a function of its own because both the database path and the exporter need the folder.
// It is created on first use, before any file is placed in it.
QTemporaryDir& auditReportBenchDir() {
    static QTemporaryDir dir;
    return dir;
}

const QString& auditReportBenchFile() {
    // The steps depend on their order: the tables must exist before the rows, ANALYZE must see the
    // rows, and the pool is closed last so that the benchmarks start from a finished file. As a
    // static it runs once, whichever benchmark comes first.
    static const QString path = [] {
        const QString file = auditReportBenchDir().filePath(QStringLiteral("audit.db"));
        auto pool = auditReportBenchPool(file);
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        bench::run(db::applyTransaction(*pool, [](db::Connection& c) { auditReportBenchSeed(c); }));
        bench::run(pool->writeRaw([](db::Connection& c) { c.exec("ANALYZE"); }));
        bench::run(pool->close());
        return file;
    }();
    return path;
}

DocumentExporter auditReportBenchExporter() {
    return DocumentExporter(Clock::system(),
                            auditReportBenchDir().filePath(QStringLiteral("docs")));
}

void BM_AuditReportToXlsx(benchmark::State& state) {
    auto pool = auditReportBenchPool(auditReportBenchFile());
    const ReportExportRepository repo(pool, Clock::system());
    const DocumentExporter exporter = auditReportBenchExporter();
    for (auto _ : state) {
        ReportDoc doc =
            bench::run(repo.audit(kAuditReportBenchToday, ReportDetail::full, ReportRange::month));
        // Checked before the export because the document is moved away there and its rows can't be
        // counted afterwards.
        if (doc.rows.size() != kAuditReportBenchEvents)
            state.SkipWithError("every event is a row");
        const ExportResult result =
            bench::run(exporter.report(std::move(doc), ReportFormat::excel));
        // A failed write is reported in the result, so without this check a quick failure would
        // count as a fast export.
        if (!result.ok)
            state.SkipWithError("the workbook is written");
    }
    bench::run(pool->close());
}

void BM_BareWriterOnAPreparedDocument(benchmark::State& state) {
    auto pool = auditReportBenchPool(auditReportBenchFile());
    const ReportExportRepository repo(pool, Clock::system());
    // Read once, ahead of the timing, and const because every pass writes the same document; it
    // can't be moved into the exporter as in the other benchmark.
    const ReportDoc doc =
        bench::run(repo.audit(kAuditReportBenchToday, ReportDetail::full, ReportRange::month));
    // Closed before the loop, so this benchmark has no database work left while the exporter is
    // timed.
    bench::run(pool->close());
    // An error set before the loop makes the library run no passes at all, so a short document
    // yields no figure.
    if (doc.rows.size() != kAuditReportBenchEvents)
        state.SkipWithError("every event is a row");
    const DocumentExporter exporter = auditReportBenchExporter();
    for (auto _ : state) {
        const ExportResult result = bench::run(exporter.report(doc, ReportFormat::excel));
        if (!result.ok)
            state.SkipWithError("the workbook is written");
    }
}

// The same settings go to both benchmarks, as only their ratio within a run is meant to be read.
// With three repetitions, only the summary figures such as mean and median are displayed.
#define VELORA_AUDIT_REPORT_BENCH(fn)   \
    BENCHMARK(fn)                       \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()                 \
        ->Repetitions(3)                \
        ->DisplayAggregatesOnly()
VELORA_AUDIT_REPORT_BENCH(BM_AuditReportToXlsx);
VELORA_AUDIT_REPORT_BENCH(BM_BareWriterOnAPreparedDocument);

}  // namespace

int main(int argc, char** argv) {
    // Created before any benchmark runs, because seeding, reading and exporting are all awaited on
    // Qt event loops through bench::run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
