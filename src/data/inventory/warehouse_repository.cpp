/*
 * Reads warehouses and their stock as live or one-off queries, and creates, edits and retires
 * warehouses behind a permission check. A live query joins three parts: the SQL text, a reader
 * that turns one row into a value, and a function that gathers the values into the list or page
 * the listener gets. A write stamps its time first, then hands a guard and a body to guardedWrite;
 * the body runs the statement and throws when no row was hit. Stock figures count positive on hand
 * only, so a batch below zero never lowers a total.
 */
#include "data/inventory/warehouse_repository.h"

#include "core/database/connection.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/gate/guarded_write.h"
#include "data/inventory/stock_on_hand.h"
#include "domain/common/new_id.h"
#include "domain/inventory/warehouse_failure.h"
#include "domain/staff/permission.h"

#include <utility>
#include <vector>

namespace velora {

namespace {

// Thirty days, 2,592,000 seconds, subtracted from the clock's time to find where the movement
// count starts.
constexpr std::int64_t kWarehouseMoveWindowSeconds = 30 * 24 * 60 * 60;

// Pieces held per pair of every warehouse, the pairs holding nothing or less
// left out, priced per batch at the strip's default price over the pieces in
// a strip (integer arithmetic, truncated per batch). ?1 the cut-off of the
// movement count.
constexpr const char* kWarehouseSummariesSql =
    "WITH " VELORA_ALL_WAREHOUSES_ON_HAND_CTE
    ", wh_held AS MATERIALIZED ("
    " SELECT o.warehouse_id, b.product_id, o.qty,"
    "        o.qty * COALESCE(pr.default_price_iqd, 0)"
    "          / MAX(COALESCE(pr.units_per_strip, 1), 1) AS value_iqd"
    "   FROM pair_on_hand o JOIN batches b ON b.id = o.batch_id"
    "   LEFT JOIN products pr ON pr.id = b.product_id"
    "  WHERE o.qty > 0),"
    " wh_figures AS MATERIALIZED ("
    " SELECT warehouse_id, SUM(qty) AS units, COUNT(DISTINCT product_id) AS products,"
    "        SUM(value_iqd) AS value_iqd"
    "   FROM wh_held GROUP BY warehouse_id)"
    " SELECT w.id, w.name, w.kind, w.is_cooled, w.location, w.manager_id,"
    "        p.full_name AS manager_name, w.capacity_units, f.units, f.products, f.value_iqd,"
    "        (SELECT COUNT(*) FROM stock_movements m"
    "          WHERE m.warehouse_id = w.id AND m.occurred_at >= ?1) AS moves"
    "   FROM warehouses w"
    "   LEFT JOIN wh_figures f ON f.warehouse_id = w.id"
    "   LEFT JOIN profiles p ON p.id = w.manager_id"
    "  WHERE w.is_active = 1"
    "  ORDER BY CASE w.kind WHEN 'main' THEN 0 WHEN 'cold' THEN 1 ELSE 2 END, w.name, w.id";

// ?1 the warehouse, ?2 the row limit.
constexpr const char* kWarehouseLargestBatchesSql =
    "WITH " VELORA_WAREHOUSE_ON_HAND_CTE
    " SELECT o.batch_id, o.qty, b.batch_number, b.expiry_date, pr.name, pr.name_ar,"
    "        pr.dosage_form, pr.units_per_pack, pr.units_per_strip,"
    "        COUNT(*) OVER () AS total_rows"
    "   FROM on_hand o"
    "   JOIN batches b ON b.id = o.batch_id"
    "   JOIN products pr ON pr.id = b.product_id"
    "  WHERE o.qty > 0 AND pr.is_active = 1"
    "  ORDER BY o.qty DESC, b.expiry_date, b.id"
    "  LIMIT ?2";

// ?1 the warehouse, ?2 the row limit.
constexpr const char* kWarehouseLatestMovementsSql =
    "SELECT m.id, m.qty_delta, m.movement_type, pr.name, pr.name_ar"
    "  FROM stock_movements m"
    "  JOIN batches b ON b.id = m.batch_id"
    "  JOIN products pr ON pr.id = b.product_id"
    " WHERE m.warehouse_id = ?1"
    " ORDER BY m.occurred_at DESC, m.id DESC"
    " LIMIT ?2";

// A batch below zero is left out rather than netted: on hands of 10 and -3 give 10. Batches of
// inactive products count here, though the largest batches query skips them, so the two totals can
// differ. COALESCE turns the NULL sum of an empty warehouse into 0.
constexpr const char* kWarehouseHeldUnitsSql =
    "WITH " VELORA_WAREHOUSE_ON_HAND_CTE
    " SELECT COALESCE(SUM(qty), 0) AS units FROM on_hand WHERE qty > 0";
constexpr const char* kWarehouseTerminalsSql =
    "SELECT name, code FROM terminals WHERE default_warehouse_id = ?";

// Inactive warehouses match too, so a retired warehouse still holds its name within its pharmacy.
constexpr const char* kWarehouseNameTakenSql =
    "SELECT id FROM warehouses  WHERE pharmacy_id = ? AND name = ? AND id <> ? LIMIT 1";
// Eleven columns but ten binds: is_active is the literal 1, so a new warehouse starts active. The
// arguments in save must follow this column order.
constexpr const char* kWarehouseInsertSql =
    "INSERT INTO warehouses (id, pharmacy_id, name, kind, location,  manager_id, "
    "capacity_units, is_cooled, is_active, created_at,  updated_at) "
    "VALUES (?,?,?,?,?,?,?,?,1,?,?)";
// Leaves pharmacy_id, is_active and created_at alone, so an edit neither moves a warehouse to
// another pharmacy nor brings a retired one back. The id is bound last.
constexpr const char* kWarehouseUpdateSql =
    "UPDATE warehouses SET name = ?, kind = ?, location = ?,  manager_id = ?, "
    "capacity_units = ?, is_cooled = ?, updated_at = ?  WHERE id = ?";
constexpr const char* kWarehouseDeactivateSql =
    "UPDATE warehouses SET is_active = ?, updated_at = ? WHERE id = ?";

// The product's name trimmed when it is not blank, else its Arabic name as
// stored, else "".
QString warehouseProductName(const db::Row& row) {
    const QString name = row.get<std::optional<QString>>("name").value_or(QString()).trimmed();
    if (!name.isEmpty())
        return name;
    return row.get<std::optional<QString>>("name_ar").value_or(QString());
}

// A stored date ("YYYY-MM-DD") or instant, as a date-time.
std::optional<QDateTime> warehouseDateOf(const std::optional<QString>& text) {
    // NULL gives no date, as does text that neither parse below accepts.
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // Longer than "YYYY-MM-DD" means a time may follow. An instant is shown in local time, which
    // can change the day: 2025-03-31T22:30Z is 01:30 on 1 April at UTC+3.
    if (trimmed.size() > 10) {
        if (const auto instant = parseInstant(trimmed))
            return instant->toLocalTime();
    }
    // Also the way out for long text that is not a readable instant: its first ten characters are
    // tried as a plain date, which becomes local midnight with no shift of day.
    const QDate date = QDate::fromString(trimmed.left(10), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

WarehouseSummary warehouseSummaryOf(const db::Row& row) {
    WarehouseSummary s;
    s.id = row.get<QString>("id");
    s.name = row.get<std::optional<QString>>("name").value_or(QString());
    s.kind = warehouse_kind::fromWire(row.get<std::optional<QString>>("kind").value_or(QString()));
    // A NULL flag compares unequal to 1 and so reads as not cooled.
    s.isCooled = row.get<std::optional<std::int64_t>>("is_cooled") == 1;
    // The figures come through a LEFT JOIN, so a warehouse with no positive stock has NULL in all
    // three and shows zeros instead of dropping out of the list.
    s.units = row.get<std::optional<std::int64_t>>("units").value_or(0);
    s.products = row.get<std::optional<std::int64_t>>("products").value_or(0);
    // The sum of values already truncated per batch: two batches of 5 pieces, at 250 a strip of 3
    // pieces, give 416 + 416 = 832, where 10 pieces together would give 833.
    s.valueIqd = row.get<std::optional<std::int64_t>>("value_iqd").value_or(0);
    s.moves = row.get<std::optional<std::int64_t>>("moves").value_or(0);
    // Location, manager and capacity stay optional, so the caller can tell an unset capacity from
    // a capacity of 0.
    s.location = row.get<std::optional<QString>>("location");
    s.managerId = row.get<std::optional<QString>>("manager_id");
    s.managerName = row.get<std::optional<QString>>("manager_name");
    s.capacityUnits = row.get<std::optional<std::int64_t>>("capacity_units");
    return s;
}

// Carries the window count beside the batch, because the row reader sees one row at a time and the
// total belongs to the page.
struct WarehouseBatchRow {
    std::optional<std::int64_t> totalRows;
    WarehouseBatch batch;
};

WarehouseBatchRow warehouseBatchRowOf(const db::Row& row) {
    WarehouseBatch b;
    b.id = row.get<QString>("batch_id");
    b.name = warehouseProductName(row);
    b.dosageForm = dosage_form::fromWire(row.get<std::optional<QString>>("dosage_form"));
    // Uses the dosage form set just above, so that assignment has to come first. A missing pack or
    // strip size is passed as 1.
    b.pack = PackConfig::splitOrNull(
        b.dosageForm, row.get<std::optional<std::int64_t>>("units_per_pack").value_or(1),
        row.get<std::optional<std::int64_t>>("units_per_strip").value_or(1));
    b.batchNumber = row.get<std::optional<QString>>("batch_number").value_or(QString());
    b.expiryDate = warehouseDateOf(row.get<std::optional<QString>>("expiry_date"));
    b.qty = row.get<std::optional<std::int64_t>>("qty").value_or(0);
    return WarehouseBatchRow{row.get<std::optional<std::int64_t>>("total_rows"), std::move(b)};
}

WarehouseBatchPage warehouseBatchPageOf(std::vector<WarehouseBatchRow> rows) {
    WarehouseBatchPage page;
    if (rows.empty())
        return page;
    // COUNT(*) OVER () is worked out before LIMIT and repeated on each row, so the first row is
    // enough: with 5 matches and a limit of 2, both rows carry 5. With no rows there is nothing to
    // read it from, hence the early return.
    page.totalRows = rows.front().totalRows.value_or(static_cast<std::int64_t>(rows.size()));
    for (WarehouseBatchRow& row : rows)
        page.batches.append(std::move(row.batch));
    return page;
}

WarehouseMovement warehouseMovementOf(const db::Row& row) {
    // Filled by position, so the order here must match the members of WarehouseMovement. The
    // movement type is passed on as the stored text.
    return WarehouseMovement{row.get<QString>("id"), warehouseProductName(row),
                             row.get<std::optional<std::int64_t>>("qty_delta").value_or(0),
                             row.get<std::optional<QString>>("movement_type").value_or(QString())};
}

// Takes the vector by value and moves its elements out, so the rows are not copied a second time.
template <class T>
QList<T> warehouseListOf(std::vector<T> rows) {
    return QList<T>(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

// A terminal by its name when the name has a non-blank character, else by
// its code, else "—".
QString warehouseTerminalLabel(const db::Row& row) {
    // Trimming serves only the blank test; the label itself keeps its stored spaces, unlike the
    // product name above.
    const QString name = row.get<std::optional<QString>>("name").value_or(QString());
    if (!name.trimmed().isEmpty())
        return name;
    const QString code = row.get<std::optional<QString>>("code").value_or(QString());
    if (!code.trimmed().isEmpty())
        return code;
    return QStringLiteral("—");
}

// The callback ignores the reason and the permission it is given, so each refusal it receives
// reaches the caller as the same notPermitted failure.
gate::WriteGuard warehouseManagerGuard(QString actorId) {
    return gate::WriteGuard::right(
        std::move(actorId), Permission::manageWarehouses,
        [](gate::Refusal, Permission, const QString&) { throw WarehouseFailure::notPermitted(); });
}

}  // namespace

// Shares ownership of the pool but holds only the address of the clock, which must live as long as
// the repository.
WarehouseRepository::WarehouseRepository(std::shared_ptr<db::ConnectionPool> database,
                                         const Clock& clock)
    : m_database(std::move(database)), m_clock(&clock) {}

// The very text watchSummaries runs, so a plan measured on it is the plan of the live query. The
// cut-off must be bound as ?1.
const char* WarehouseRepository::summariesSql() {
    return kWarehouseSummariesSql;
}

std::shared_ptr<db::WatchedQuery<QList<WarehouseSummary>>> WarehouseRepository::watchSummaries()
    const {
    // Fixed when the query is made: a refresh does not move the window.
    const QString cutOff =
        canonicalInstantText(m_clock->now().toUTC().addSecs(-kWarehouseMoveWindowSeconds));
    // The cut-off is bound as text and the bound is inclusive: a query made at noon UTC on 31
    // March counts movements from noon UTC on 1 March onwards.
    return m_database->watchAll<WarehouseSummary>(
        kWarehouseSummariesSql, {cutOff}, &warehouseSummaryOf, &warehouseListOf<WarehouseSummary>);
}

std::shared_ptr<db::WatchedQuery<WarehouseBatchPage>> WarehouseRepository::watchLargestBatches(
    const QString& warehouseId) const {
    // The rows pass through WarehouseBatchRow so that warehouseBatchPageOf can lift the total out
    // of them. Batches of inactive products are missing from the list and from that total alike.
    return m_database->watchAll<WarehouseBatchRow>(
        kWarehouseLargestBatchesSql, {warehouseId, std::int64_t{WarehouseBatchPage::kRowLimit}},
        &warehouseBatchRowOf, &warehouseBatchPageOf);
}

std::shared_ptr<db::WatchedQuery<QList<WarehouseMovement>>>
WarehouseRepository::watchLatestMovements(const QString& warehouseId) const {
    return m_database->watchAll<WarehouseMovement>(
        kWarehouseLatestMovementsSql, {warehouseId, std::int64_t{WarehouseMovement::kRowLimit}},
        &warehouseMovementOf, &warehouseListOf<WarehouseMovement>);
}

QCoro::Task<bool> WarehouseRepository::nameTaken(std::optional<QString> ownId, QString name,
                                                 QString pharmacyId) const {
    // A new warehouse compares against "", never NULL, which would match no row.
    db::SqlArgs args{std::move(pharmacyId), std::move(name), ownId.value_or(QStringLiteral(""))};
    return m_database->read([args = std::move(args)](db::Connection& c) {
        // Only the presence of a row matters. Excluding the warehouse's own id lets an edit keep
        // its current name without counting as a clash.
        return c.queryOne<QString>(kWarehouseNameTakenSql, args).has_value();
    });
}

QCoro::Task<QString> WarehouseRepository::save(WarehouseDraft draft, QString actorId) const {
    // Checked before the draft is moved into the body, and before any write is started: a cold
    // room not marked as cooled comes back as a failed task.
    if (draft.kind == WarehouseKind::cold && !draft.isCooled)
        return failedTask<QString>(WarehouseArgumentError::coldRoomNotCooled());
    const QString now = canonicalInstantText(m_clock->now());
    // Owns the draft and the time stamp, since the body may run after this call has returned. The
    // draft is moved from here on.
    auto body = [draft = std::move(draft), now](db::Connection& c) -> QString {
        const QString kind = warehouse_kind::wire(draft.kind);
        const std::int64_t cooled = draft.isCooled ? 1 : 0;
        // No id means a new warehouse, which gets its id here and the same instant as its created
        // and updated times.
        if (!draft.id) {
            const QString id = newId();
            c.exec(kWarehouseInsertSql, {id, draft.pharmacyId, draft.name, kind, draft.location,
                                         draft.managerId, draft.capacityUnits, cooled, now, now});
            return id;
        }
        c.exec(kWarehouseUpdateSql, {draft.name, kind, draft.location, draft.managerId,
                                     draft.capacityUnits, cooled, now, *draft.id});
        // Must directly follow the UPDATE, as changes() reports the latest statement. Zero means
        // no warehouse has this id, so the edit fails instead of seeming saved.
        if (c.changes() == 0)
            throw WarehouseFailure::warehouseGone();
        return *draft.id;
    };
    return gate::guardedWrite(*m_database, warehouseManagerGuard(std::move(actorId)),
                              std::move(body));
}

QCoro::Task<WarehouseUsage> WarehouseRepository::usage(QString warehouseId) const {
    // Both queries run in one read on the same connection: the pieces still held, then the labels
    // of the terminals that have this warehouse as their default.
    return m_database->read([warehouseId](db::Connection& c) {
        WarehouseUsage u;
        u.units = c.queryOne<std::int64_t>(kWarehouseHeldUnitsSql, {warehouseId}).value_or(0);
        for (const QString& label :
             c.queryAll(kWarehouseTerminalsSql, {warehouseId}, &warehouseTerminalLabel))
            u.terminals.append(label);
        return u;
    });
}

QCoro::Task<> WarehouseRepository::setActive(QString warehouseId, QString actorId) const {
    const QString now = canonicalInstantText(m_clock->now());
    auto body = [warehouseId, now](db::Connection& c) {
        // Binds 0, so this call only retires: the row and its history stay, and the warehouse
        // leaves the summaries, which list active ones. Retiring it again still matches the row,
        // so it succeeds and renews updated_at.
        c.exec(kWarehouseDeactivateSql, {std::int64_t{0}, now, warehouseId});
        if (c.changes() == 0)
            throw WarehouseFailure::warehouseGone();
    };
    return gate::guardedWrite(*m_database, warehouseManagerGuard(std::move(actorId)),
                              std::move(body));
}

}  // namespace velora
