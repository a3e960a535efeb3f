/*
 * Lists the batches in stock by expiry, once or live, from a single statement whose rows all pass
 * through read(). The one-off list steps the statement and maps each row at once. The live list
 * splits this: the watched query collects raw rows, arrived() numbers the run and takes the day,
 * mapRun() maps the rows on a pool connection, and deliver() passes on what changed. The run
 * number ties these together, since a result is used only while its number is still the latest.
 */
#include "data/inventory/expiry_repository.h"

#include "core/database/connection.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "data/inventory/stock_dates.h"
#include "data/inventory/stock_on_hand.h"

namespace velora {

namespace {

// Quarantined batches stay on this list: staff must see them expire too.
// The barcodes are gathered per product once, not once per batch.
constexpr const char* kExpiringSql =
    "WITH " VELORA_WAREHOUSE_ON_HAND_CTE
    ", ex_codes AS MATERIALIZED ("
    " SELECT product_id, GROUP_CONCAT(barcode, ' ' ORDER BY rowid) AS barcodes"
    "   FROM product_barcodes GROUP BY product_id)"
    " SELECT o.batch_id, p.name, p.name_ar, p.dosage_form, p.units_per_pack,"
    "        p.units_per_strip, b.batch_number, b.expiry_date, b.unit_cost_iqd,"
    "        w.name AS warehouse_name, su.name AS supplier_name, c.barcodes, o.qty"
    "   FROM on_hand o"
    "   JOIN batches b ON b.id = o.batch_id"
    "   JOIN products p ON p.id = o.product_id"
    "   LEFT JOIN warehouses w ON w.id = ?1"
    "   LEFT JOIN suppliers su ON su.id = b.supplier_id"
    "   LEFT JOIN ex_codes c ON c.product_id = p.id"
    "  WHERE p.is_active = 1 AND o.qty > 0"
    "  ORDER BY b.expiry_date, b.batch_number, o.batch_id";

constexpr const char* kExpiryHorizonSql = "SELECT expiry_warning_days FROM pharmacies LIMIT 1";

Logger expiryLog() {
    return Logger(QStringLiteral("expiry"));
}

}  // namespace

const char* const ExpiryRepository::kSql = kExpiringSql;
const char* const ExpiryRepository::kHorizonSql = kExpiryHorizonSql;

// A list of every batch is read column by column.
struct ExpiryRepository::Columns {
    // Columns are looked up by result name, so a rename in the statement must be followed here.
    // The aliases for warehouse and supplier keep those names apart from the product's own "name".
    explicit Columns(const db::Statement& s)
        : batchId(s.columnIndex("batch_id")),
          name(s.columnIndex("name")),
          nameAr(s.columnIndex("name_ar")),
          dosageForm(s.columnIndex("dosage_form")),
          unitsPerPack(s.columnIndex("units_per_pack")),
          unitsPerStrip(s.columnIndex("units_per_strip")),
          batchNumber(s.columnIndex("batch_number")),
          expiryDate(s.columnIndex("expiry_date")),
          unitCost(s.columnIndex("unit_cost_iqd")),
          warehouseName(s.columnIndex("warehouse_name")),
          supplierName(s.columnIndex("supplier_name")),
          barcodes(s.columnIndex("barcodes")),
          qty(s.columnIndex("qty")) {}
    int batchId, name, nameAr, dosageForm, unitsPerPack, unitsPerStrip, batchNumber, expiryDate,
        unitCost, warehouseName, supplierName, barcodes, qty;
};

// Only the batch id is read as always present; the other columns may be NULL, some of them simply
// because a LEFT JOIN found no match.
ExpiryRepository::Stored ExpiryRepository::storedAt(const db::Statement& s, const Columns& c) {
    return Stored{s.columnText(c.batchId),
                  s.columnTextOrNull(c.name),
                  s.columnTextOrNull(c.nameAr),
                  s.columnTextOrNull(c.dosageForm),
                  s.columnIntOrNull(c.unitsPerPack),
                  s.columnIntOrNull(c.unitsPerStrip),
                  s.columnTextOrNull(c.batchNumber),
                  s.columnTextOrNull(c.expiryDate),
                  s.columnIntOrNull(c.unitCost),
                  s.columnTextOrNull(c.warehouseName),
                  s.columnTextOrNull(c.supplierName),
                  s.columnTextOrNull(c.barcodes),
                  s.columnIntOrNull(c.qty)};
}

// Keeps the rows free of anything that depends on the day or the horizon, so the mapping can add
// both later.
ExpiryRepository::StoredRows ExpiryRepository::storedRows(db::Statement& statement) {
    const Columns columns(statement);
    StoredRows rows;
    while (statement.step())
        rows.push_back(storedAt(statement, columns));
    return rows;
}

std::int64_t ExpiryRepository::horizon(db::Connection& connection) {
    return connection.queryOne<std::int64_t>(kExpiryHorizonSql, {}).value_or(kDefaultHorizon);
}

std::optional<ExpiringBatch> ExpiryRepository::read(Stored row, const QDate& today,
                                                    std::int64_t horizon) {
    const std::optional<QDate> expiry = stock_dates::writtenDateOf(row.expiryDate);
    if (!expiry) {
        expiryLog().warning(QStringLiteral("Batch ") + row.batchId +
                            QStringLiteral(" left off the expiry list: its expiry date \"") +
                            row.expiryDate.value_or(QString()) +
                            QStringLiteral("\" does not read as a date"));
        return std::nullopt;
    }
    ExpiringBatch b;
    // Moved only now, because the warning above still needs the id.
    b.batchId = std::move(row.batchId);
    QString name = row.name.value_or(QString()).trimmed();
    // A name of blanks only counts as missing and gives way to the Arabic name; with neither
    // stored, the product name is empty.
    b.productName = !name.isEmpty() ? std::move(name) : row.nameAr.value_or(QString());
    b.barcodes = row.barcodes.value_or(QString());
    b.dosageForm = dosage_form::fromWire(row.dosageForm);
    // A missing pack or strip size is taken as 1. The dosage form must be set first, as the split
    // depends on it.
    b.pack = PackConfig::splitOrNull(b.dosageForm, row.unitsPerPack.value_or(1),
                                     row.unitsPerStrip.value_or(1));
    b.batchNumber = row.batchNumber.value_or(QString());
    b.expiryDate = *expiry;
    // Signed: with today 7 March, an expiry of 10 March gives 3, of 7 March 0 and of 5 March -2,
    // so expired batches stay listed with a negative count.
    b.daysLeft = today.daysTo(*expiry);
    b.onHand = row.qty.value_or(0);
    b.unitCostIqd = row.unitCostIqd.value_or(0);
    b.warehouseName = std::move(row.warehouseName);
    b.supplierName = std::move(row.supplierName);
    // Carried along for the reader of the list; it filters nothing here, so batches far beyond the
    // horizon are listed too.
    b.horizon = horizon;
    return b;
}

QList<ExpiringBatch> ExpiryRepository::readAll(const StoredRows& rows, const QDate& today,
                                               std::int64_t horizon) {
    QList<ExpiringBatch> list;
    list.reserve(static_cast<qsizetype>(rows.size()));
    // The rows are const and shared, so read() works on a copy of each. Rows it drops make the
    // list shorter than the reserved size.
    for (const Stored& row : rows) {
        if (auto batch = read(row, today, horizon))
            list.append(std::move(*batch));
    }
    return list;
}

QDate ExpiryRepository::today() const {
    // Local time is taken before the date is cut off: at UTC+3, 22:30 UTC on 7 March is already 8
    // March, and each days-left count would otherwise be one too high.
    return m_clock->now().toLocalTime().date();
}

QList<ExpiringBatch> ExpiryRepository::list(db::Connection& c, const QString& warehouseId,
                                            const QDate& today) {
    const std::int64_t days = horizon(c);
    db::Statement statement = c.prepare(kExpiringSql);
    statement.bindAll({warehouseId});
    const Columns columns(statement);
    QList<ExpiringBatch> listed;
    while (statement.step()) {
        if (auto batch = read(storedAt(statement, columns), today, days))
            listed.append(std::move(*batch));
    }
    return listed;
}

QCoro::Task<QList<ExpiringBatch>> ExpiryRepository::batches(QString warehouseId) const {
    // Taken at the call, not when the read gets its connection. The lambda holds copies and no
    // `this`, so the read does not depend on the repository staying alive.
    const QDate day = today();
    return m_database->read(
        [warehouseId, day](db::Connection& c) { return list(c, warehouseId, day); });
}

std::shared_ptr<ExpiryRepository::LiveBatches> ExpiryRepository::watchBatches(
    const QString& warehouseId) const {
    auto live = std::make_shared<LiveBatches>(*this, warehouseId);
    // Must follow make_shared: start() calls weak_from_this(), which yields an empty pointer
    // inside the constructor, and no row would ever arrive.
    live->start();
    return live;
}

ExpiryRepository::LiveBatches::LiveBatches(ExpiryRepository repository, QString warehouseId)
    : m_repository(std::move(repository)), m_warehouseId(std::move(warehouseId)) {}

void ExpiryRepository::LiveBatches::start() {
    m_query =
        m_repository.m_database->watchScan<StoredRows>(kExpiringSql, {m_warehouseId}, &storedRows);
    // The live list owns the query and the query owns these callbacks; a strong pointer here would
    // close the circle and keep both alive for good.
    std::weak_ptr<LiveBatches> weak = weak_from_this();
    m_queryToken = m_query->listen(
        [weak](const StoredRows& rows) {
            if (auto self = weak.lock())
                self->arrived(rows);
        },
        [weak](std::exception_ptr error) {
            if (auto self = weak.lock()) {
                // A mapping still on its way is older than this failure.
                ++self->m_lastRun;
                self->fail(error);
            }
        });
}

int ExpiryRepository::LiveBatches::listen(OnValue onValue, OnError onError) {
    // No list is handed over on joining, so a late listener takes the current one from latest().
    return m_listeners.add(std::move(onValue), std::move(onError));
}

void ExpiryRepository::LiveBatches::arrived(StoredRows rows) {
    // Today is taken for this run, so a list kept open across midnight counts
    // from the new date at its next run.
    mapRun(weak_from_this(), m_repository.m_database, ++m_lastRun,
           std::make_shared<const StoredRows>(std::move(rows)), m_repository.today());
}

// Static, with its parameters taken by value, so that the coroutine owns the pool and the rows
// while suspended, even if the live list is destroyed meanwhile.
QCoro::Task<> ExpiryRepository::LiveBatches::mapRun(std::weak_ptr<LiveBatches> weak,
                                                    std::shared_ptr<db::ConnectionPool> pool,
                                                    std::uint64_t run,
                                                    std::shared_ptr<const StoredRows> rows,
                                                    QDate today) {
    std::optional<Items> items;
    std::exception_ptr error;
    try {
        auto body = [rows, today](db::Connection& c) { return readAll(*rows, today, horizon(c)); };
        auto task = pool->read(std::move(body));
        items.emplace(co_await std::move(task));
    } catch (...) {
        // Kept rather than reported at once, so that the failure of an overtaken run is dropped
        // like its list would be.
        error = std::current_exception();
    }
    auto self = weak.lock();
    // If run 5 starts while run 4 is still mapping, run 4 finds 4 != 5 and leaves, whichever of
    // them finishes first; older rows cannot replace newer ones.
    if (!self || run != self->m_lastRun)
        co_return;
    // Counts a mapping that failed as well, but not one that was overtaken.
    ++self->m_runs;
    if (items)
        self->deliver(std::move(*items));
    else
        self->fail(error);
}

void ExpiryRepository::LiveBatches::deliver(Items items) {
    if (m_latest && *m_latest == items)
        return;
    // Stored before the listeners are called, so latest() already gives the new list inside their
    // callbacks.
    m_latest = std::move(items);
    m_listeners.deliver(*m_latest);
}

void ExpiryRepository::LiveBatches::fail(const std::exception_ptr& error) {
    // The log is the fallback when the listeners did not take the error. The last good list stays
    // in m_latest.
    if (!m_listeners.fail(error))
        expiryLog().warning(QStringLiteral("The live expiry list failed"), error);
}

}  // namespace velora
