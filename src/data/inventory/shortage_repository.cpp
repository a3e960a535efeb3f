#include "data/inventory/shortage_repository.h"

#include "core/database/connection.h"
#include "data/inventory/stock_on_hand.h"

namespace velora {

namespace {

constexpr const char* kShortagesSql =
    "WITH " VELORA_WAREHOUSE_ON_HAND_CTE
    ", per_product AS (SELECT product_id, SUM(qty) AS qty FROM on_hand"
    " WHERE is_quarantined = 0 GROUP BY product_id),"
    // The latest posted purchase line per product, in any warehouse: by the
    // invoice's time, then its id (later-made first).
    " last_buy AS (SELECT product_id, unit_cost_iqd, supplier_id FROM ("
    "   SELECT it.product_id, it.unit_cost_iqd, i.supplier_id, ROW_NUMBER() OVER ("
    "     PARTITION BY it.product_id ORDER BY i.occurred_at DESC, i.id DESC) AS rn"
    "   FROM invoice_items it JOIN invoices i ON i.id = it.invoice_id"
    "   WHERE i.status = 'posted' AND i.doc_type = 'purchase') WHERE rn = 1)"
    " SELECT p.id AS product_id,"
    "        CASE WHEN TRIM(COALESCE(p.name, '')) <> '' THEN p.name"
    "             ELSE COALESCE(p.name_ar, '') END AS display_name,"
    "        p.dosage_form,"
    "        COALESCE(q.qty, 0) AS on_hand,"
    "        CASE WHEN COALESCE(p.reorder_point_units, 0) > 0 THEN p.reorder_point_units"
    "             ELSE COALESCE(ph.low_stock_floor_units, 0) END AS reorder_point,"
    "        COALESCE(lb.unit_cost_iqd, 0) AS last_cost_iqd, lb.supplier_id,"
    "        s.name AS supplier_name"
    "   FROM products p"
    "   LEFT JOIN per_product q ON q.product_id = p.id"
    "   LEFT JOIN pharmacies ph ON ph.id = p.pharmacy_id"
    "   LEFT JOIN last_buy lb ON lb.product_id = p.id"
    "   LEFT JOIN suppliers s ON s.id = lb.supplier_id"
    "  WHERE p.is_active = 1 AND reorder_point > 0 AND on_hand < reorder_point"
    "  ORDER BY on_hand, display_name, p.id";

ShortageRow shortageRowOf(const db::Row& row) {
    return ShortageRow{row.get<QString>("product_id"),
                       row.get<std::optional<QString>>("display_name").value_or(QString()),
                       row.get<std::optional<std::int64_t>>("on_hand").value_or(0),
                       row.get<std::optional<std::int64_t>>("reorder_point").value_or(0),
                       dosage_form::fromWire(row.get<std::optional<QString>>("dosage_form")),
                       row.get<std::optional<std::int64_t>>("last_cost_iqd").value_or(0),
                       row.get<std::optional<QString>>("supplier_id"),
                       row.get<std::optional<QString>>("supplier_name")};
}

QList<ShortageRow> shortageListOf(std::vector<ShortageRow> rows) {
    return QList<ShortageRow>(std::make_move_iterator(rows.begin()),
                              std::make_move_iterator(rows.end()));
}

}  // namespace

const char* const ShortageRepository::kSql = kShortagesSql;

QCoro::Task<QList<ShortageRow>> ShortageRepository::shortages(QString warehouseId) const {
    return m_database->read([warehouseId](db::Connection& c) {
        QList<ShortageRow> rows;
        for (ShortageRow& r : c.queryAll(kSql, {warehouseId}, &shortageRowOf))
            rows.append(std::move(r));
        return rows;
    });
}

std::shared_ptr<db::WatchedQuery<QList<ShortageRow>>> ShortageRepository::watchShortages(
    const QString& warehouseId) const {
    return m_database->watchAll<ShortageRow>(kShortagesSql, {warehouseId}, &shortageRowOf,
                                             &shortageListOf);
}

}  // namespace velora
