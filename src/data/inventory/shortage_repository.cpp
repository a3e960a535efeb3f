/*
 * Finds the products short in one warehouse and maps each to a ShortageRow. The statement sums the
 * stock per product, chooses the reorder point, keeps the active products below it, and only then
 * joins the newest posted purchase line and its supplier. The single read and the live one share
 * the statement and both mappers, so they agree on rows and order.
 */
#include "data/inventory/shortage_repository.h"

#include "core/database/connection.h"
#include "data/inventory/stock_on_hand.h"

namespace velora {

namespace {

// The last purchase is looked for only among the products found short, so
// the window sorts their purchase lines, not every line ever bought.
constexpr const char* kShortagesSql =
    "WITH " VELORA_WAREHOUSE_ON_HAND_CTE
    ", sh_stock AS MATERIALIZED (SELECT product_id, SUM(qty) AS qty FROM on_hand"
    "   WHERE is_quarantined = 0 GROUP BY product_id),"
    " sh_floor AS (SELECT COALESCE((SELECT low_stock_floor_units FROM pharmacies LIMIT 1), 0)"
    "   AS floor_units),"
    " sh_listed AS MATERIALIZED ("
    " SELECT p.id, p.name, p.name_ar, p.dosage_form, p.units_per_pack, p.units_per_strip,"
    "        p.default_price_iqd, p.box_price_iqd, COALESCE(s.qty, 0) AS qty_on_hand,"
    "        CASE WHEN COALESCE(p.reorder_point_units, 0) <> 0 THEN p.reorder_point_units"
    "             ELSE f.floor_units END AS effective_reorder"
    "   FROM products p CROSS JOIN sh_floor f"
    "   LEFT JOIN sh_stock s ON s.product_id = p.id"
    "  WHERE p.is_active = 1 AND effective_reorder > 0 AND qty_on_hand < effective_reorder),"
    " sh_last AS MATERIALIZED ("
    " SELECT ii.product_id, ii.unit_cost_iqd, i.supplier_id,"
    "        ROW_NUMBER() OVER (PARTITION BY ii.product_id"
    "                           ORDER BY i.occurred_at DESC, i.id DESC, ii.id DESC) AS rn"
    "   FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id"
    "  WHERE i.status = 'posted' AND i.doc_type = 'purchase'"
    "    AND ii.product_id IN (SELECT id FROM sh_listed))"
    " SELECT l.id AS product_id, l.name, l.name_ar, l.dosage_form, l.units_per_pack,"
    "        l.units_per_strip, l.default_price_iqd, l.box_price_iqd, l.qty_on_hand,"
    "        l.effective_reorder, p.unit_cost_iqd AS last_cost_iqd, p.supplier_id,"
    "        su.name AS supplier_name"
    "   FROM sh_listed l"
    "   LEFT JOIN sh_last p ON p.product_id = l.id AND p.rn = 1"
    "   LEFT JOIN suppliers su ON su.id = p.supplier_id"
    "  ORDER BY l.qty_on_hand, l.name, l.id";

// Only NULL takes the fallback; a stored 0 stays 0.
std::int64_t shortageInt(const db::Row& row, const char* column, std::int64_t fallback) {
    return row.get<std::optional<std::int64_t>>(column).value_or(fallback);
}

ShortageRow shortageRowOf(const db::Row& row) {
    ShortageRow r;
    r.piecesPerBox = shortageInt(row, "units_per_pack", 1);
    r.piecesPerStrip = shortageInt(row, "units_per_strip", 1);
    r.productId = row.get<QString>("product_id");
    const auto name = row.get<std::optional<QString>>("name");
    // A NULL or blank name gives way to name_ar, or to an empty text when that is NULL too. The
    // SQL sorts by the stored name, so among equal quantities such a row is placed by its blank
    // name and not by the text shown.
    r.displayName = name && !name->trimmed().isEmpty()
                        ? *name
                        : row.get<std::optional<QString>>("name_ar").value_or(QString());
    r.dosageForm = dosage_form::fromWire(row.get<std::optional<QString>>("dosage_form"));
    r.onHand = shortageInt(row, "qty_on_hand", 0);
    // The SQL takes the product's own point unless it is NULL or 0, and the floor otherwise. With
    // a floor of 20 and 12 pieces in stock, a product with point 0 is listed against 20, while one
    // with point 10 is not listed.
    r.effectiveReorderPoint = shortageInt(row, "effective_reorder", 0);
    // Computed from the two fields set just above, so it must come after them.
    r.suggestedQty = ShortageRow::suggestedQtyFor(r.effectiveReorderPoint, r.onHand);
    // From the posted purchase with the latest occurred_at, ties going to the greatest invoice id
    // and then line id. The SQL joins only the line ranked first, so a product bought many times
    // is still listed once. Without such a purchase the cost is 0 and the supplier fields stay
    // empty.
    r.lastCostIqd = shortageInt(row, "last_cost_iqd", 0);
    r.defaultPriceIqd = shortageInt(row, "default_price_iqd", 0);
    // Kept optional, unlike the default price, so that having no box price differs from a price of
    // 0.
    r.boxPriceIqd = row.get<std::optional<std::int64_t>>("box_price_iqd");
    r.supplierId = row.get<std::optional<QString>>("supplier_id");
    r.supplierName = row.get<std::optional<QString>>("supplier_name");
    return r;
}

QList<ShortageRow> shortageListOf(std::vector<ShortageRow> rows) {
    return QList<ShortageRow>(std::make_move_iterator(rows.begin()),
                              std::make_move_iterator(rows.end()));
}

}  // namespace

const char* const ShortageRepository::kSql = kShortagesSql;

QCoro::Task<QList<ShortageRow>> ShortageRepository::shortages(QString warehouseId) const {
    // The callback keeps its own copy of the id, since this function's parameter is gone once the
    // task has been returned.
    return m_database->read([warehouseId](db::Connection& c) {
        return shortageListOf(c.queryAll(kShortagesSql, {warehouseId}, &shortageRowOf));
    });
}

std::shared_ptr<db::WatchedQuery<QList<ShortageRow>>> ShortageRepository::watchShortages(
    const QString& warehouseId) const {
    return m_database->watchAll<ShortageRow>(kShortagesSql, {warehouseId}, &shortageRowOf,
                                             &shortageListOf);
}

}  // namespace velora
