/*
 * Sums, per product, the pieces that entered and left one warehouse since a fixed moment. SQL does
 * the grouping, each result row becomes a pair, and the pairs are gathered into one hash.
 */
#include "data/catalogue/materials_repository.h"

#include <string>

#include "core/database/row.h"
#include "core/database/statement.h"
#include "core/utils/clock.h"
#include "data/inventory/movement_repository.h"

namespace velora {

namespace {

// Both sums come out non-negative: deltas of +10, -3 and -2 give in_units 10 and out_units 5. The
// text breaks off after NOT so that it negates the shared condition appended to it.
const std::string kRecentSql =
    std::string(
        "SELECT b.product_id AS product_id,"
        " COALESCE(SUM(CASE WHEN m.qty_delta > 0 THEN m.qty_delta ELSE 0 END), 0)"
        " AS in_units,"
        " COALESCE(SUM(CASE WHEN m.qty_delta < 0 THEN -m.qty_delta ELSE 0 END), 0)"
        " AS out_units"
        " FROM stock_movements m JOIN batches b ON b.id = m.batch_id"
        " WHERE m.warehouse_id = ?1 AND m.occurred_at >= ?2 AND NOT ") +
    kIsPackCorrectionLegSql + " GROUP BY b.product_id";

std::pair<QString, MovementTotals> movementTotalsOf(const db::Row& row) {
    return {row.get<QString>("product_id"),
            MovementTotals{row.get<std::optional<std::int64_t>>("in_units").value_or(0),
                           row.get<std::optional<std::int64_t>>("out_units").value_or(0)}};
}

RecentMovement recentMovementOf(std::vector<std::pair<QString, MovementTotals>> rows) {
    RecentMovement out;
    // GROUP BY yields one row per product, so no insert overwrites an earlier total.
    for (const auto& [productId, totals] : rows)
        out.insert(productId, totals);
    return out;
}

}  // namespace

std::shared_ptr<db::WatchedQuery<RecentMovement>> MaterialsRepository::watchRecentMovement(
    QString warehouseId) const {
    const QString since =
        m_clock->now().toUTC().addSecs(-kWindowSeconds).toString(Qt::ISODateWithMs);
    return m_database->watchAll<std::pair<QString, MovementTotals>>(
        kRecentSql, {std::move(warehouseId), since}, &movementTotalsOf, &recentMovementOf);
}

}  // namespace velora
