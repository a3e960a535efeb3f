/*
 * Answers the purchase screens' read queries with fixed SQL text, turning each database row into a
 * domain record through a small mapping function. The supplier list is a watched query, while the
 * others are single reads that hand back the pool's task without awaiting it. Their lambdas
 * therefore capture arguments by value, since the parameters may be gone when the read runs.
 * movesLastCosts goes with lastCostByProduct: it inspects a transaction's changed rows to tell
 * whether the cost map needs reading again, and says yes when it can't tell cheaply.
 */
#include "data/purchasing/purchase_lookup_repository.h"

#include "core/database/row.h"
#include "domain/catalogue/dosage_form.h"

#include <QStringList>

#include <string>
#include <vector>

namespace velora {

namespace {

// The balance is summed from party_ledger for each supplier. A supplier without ledger rows gets 0
// rather than null, so lookupSupplierOf can read it as a plain integer.
constexpr const char* kLookupSuppliersSql =
    "SELECT s.id, s.name, s.phone, s.rating, s.city, "
    "(SELECT COALESCE(SUM(l.amount_iqd), 0) FROM party_ledger l "
    " WHERE l.party_kind = 'supplier' AND l.party_id = s.id) AS balance_iqd "
    "FROM suppliers s WHERE s.is_active = 1 ORDER BY s.name";

// The newest priced purchase line of each product in one pass, then per
// product the first of: that line per box, the newest batch cost per box,
// the reference cost (already per box).
constexpr const char* kLookupLastCostsSql =
    "WITH lines AS (SELECT ii.product_id, ii.unit_price_iqd AS price, "
    " MAX(COALESCE(ii.unit_factor, 1), 1) AS factor, "
    " ROW_NUMBER() OVER (PARTITION BY ii.product_id ORDER BY i.occurred_at DESC) AS rn "
    " FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id "
    " WHERE i.doc_type = 'purchase' AND i.status = 'posted' AND ii.unit_price_iqd > 0) "
    "SELECT p.id, COALESCE("
    " (l.price * MAX(COALESCE(p.units_per_pack, 1), 1) + l.factor / 2) / l.factor, "
    " (SELECT b.unit_cost_iqd FROM batches b WHERE b.product_id = p.id AND b.unit_cost_iqd > 0 "
    "  ORDER BY b.received_at DESC LIMIT 1) * MAX(COALESCE(p.units_per_pack, 1), 1), "
    " CASE WHEN p.reference_cost_iqd > 0 THEN p.reference_cost_iqd END) AS cost "
    "FROM products p LEFT JOIN lines l ON l.product_id = p.id AND l.rn = 1 "
    "WHERE p.is_active = 1";

// The left join keeps a purchase whose supplier row is gone. The line count includes lines with no
// price, which kLookupCloneSql skips, so a purchase listed with 5 lines may clone only 4. The
// doc_no order settles purchases with the same occurred_at.
constexpr const char* kLookupPastSql =
    "SELECT i.id, i.doc_no, i.supplier_id, s.name AS supplier_name, i.business_date, "
    "i.total_iqd, (SELECT COUNT(*) FROM invoice_items ii WHERE ii.invoice_id = i.id) AS lines "
    "FROM invoices i LEFT JOIN suppliers s ON s.id = i.supplier_id "
    "WHERE i.doc_type = 'purchase' AND i.status = 'posted' AND i.rep_id IS NULL "
    "ORDER BY i.occurred_at DESC, i.doc_no DESC LIMIT ?";

// Filters by invoice id alone, not by type or status, so the id has to be that of a posted
// purchase, such as one from pastPurchases. The left join keeps lines whose product row is gone,
// which is why the snapshot name is selected too.
constexpr const char* kLookupCloneSql =
    "SELECT ii.product_id, p.name AS product_name, ii.product_name_snapshot, "
    "ii.qty_base_units, ii.unit_price_iqd, ii.unit_factor, p.default_price_iqd, "
    "p.box_price_iqd, p.dosage_form, p.units_per_pack, p.units_per_strip, "
    "(SELECT COALESCE(SUM(m.qty_delta), 0) FROM stock_movements m JOIN batches b "
    " ON b.id = m.batch_id WHERE b.product_id = ii.product_id) AS on_hand "
    "FROM invoice_items ii LEFT JOIN products p ON p.id = ii.product_id "
    "WHERE ii.invoice_id = ? AND ii.unit_price_iqd > 0 ORDER BY ii.line_no";

// Beyond this many changed rows the check is not worth its query.
constexpr std::size_t kLookupRowsChecked = 500;

// Folds null and blank text into one "none", so readers have a single missing case: "  A " gives
// "A", while "   " gives none.
std::optional<QString> lookupTrimmed(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

SupplierRow lookupSupplierOf(const db::Row& row) {
    SupplierRow s;
    s.id = row.get<QString>("id");
    s.name = row.get<std::optional<QString>>("name").value_or(QString());
    s.phone = row.get<std::optional<QString>>("phone");
    s.rating = lookupTrimmed(row.get<std::optional<QString>>("rating"));
    s.city = lookupTrimmed(row.get<std::optional<QString>>("city"));
    s.balanceIqd = row.get<std::int64_t>("balance_iqd");
    return s;
}

// Takes the vector by value so that its elements can be moved into the list instead of copied.
template <class T>
QList<T> lookupListOf(std::vector<T> rows) {
    return QList<T>(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

// Whether one of `rowids` of `table` (invoices, or invoice_items through
// their invoice) belongs to a purchase.
bool lookupTouchesPurchase(db::Connection& c, const std::string& table,
                           const std::vector<std::int64_t>& rowids) {
    if (rowids.empty())
        return false;
    std::string marks;
    db::SqlArgs args;
    for (std::int64_t id : rowids) {
        marks += marks.empty() ? "?" : ", ?";
        args.push_back(id);
    }
    // The table name only chooses between two fixed texts and is never put into the SQL; a name
    // other than "invoices" is taken as invoice_items. The ids are bound through the placeholders.
    const std::string sql =
        table == "invoices"
            ? "SELECT 1 FROM invoices WHERE rowid IN (" + marks +
                  ") AND doc_type = 'purchase' LIMIT 1"
            : "SELECT 1 FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id "
              "WHERE ii.rowid IN (" +
                  marks + ") AND i.doc_type = 'purchase' LIMIT 1";
    return c.queryOne<bool>(sql, args).value_or(false);
}

}  // namespace

std::shared_ptr<db::WatchedQuery<QList<SupplierRow>>> PurchaseLookupRepository::watchSuppliers()
    const {
    return m_database->watchAll<SupplierRow>(kLookupSuppliersSql, {}, &lookupSupplierOf,
                                             &lookupListOf<SupplierRow>);
}

QCoro::Task<QHash<QString, std::int64_t>> PurchaseLookupRepository::lastCostByProduct() const {
    return m_database->read([](db::Connection& c) {
        QHash<QString, std::int64_t> costs;
        c.queryAll(kLookupLastCostsSql, {}, [&costs](const db::Row& row) {
            // A product with no cost from any of the three sources is left out of the map, so a
            // missing key means "unknown", not 0. The line price is scaled to a box and rounded to
            // nearest: 500 for 3 units with 10 in a box gives (500 * 10 + 1) / 3 = 1667.
            if (const auto cost = row.get<std::optional<std::int64_t>>("cost"))
                costs.insert(row.get<QString>("id"), *cost);
            // queryAll collects what the callback returns, but the result here is the map, so this
            // value is discarded.
            return 0;
        });
        return costs;
    });
}

QCoro::Task<bool> PurchaseLookupRepository::movesLastCosts(db::RowChangesPtr changes) const {
    // Without a change set nothing can be ruled out, so the answer is yes.
    if (!changes)
        return m_database->read([](db::Connection&) { return true; });
    return m_database->read([changes](db::Connection& c) {
        if (changes->find(QStringLiteral("products")) || changes->find(QStringLiteral("batches")))
            return true;
        for (const char* table : {"invoices", "invoice_items"}) {
            const db::RowChanges::Rows* rows = changes->find(QString::fromLatin1(table));
            if (!rows)
                continue;
            // A deleted row can no longer be looked up by rowid to learn its invoice type, so any
            // deletion counts as a possible change, even one from another kind of document.
            if (rows->overflow || !rows->deleted.empty() || rows->size() > kLookupRowsChecked)
                return true;
            // Inserted and updated rows still exist, so one query can check both together.
            std::vector<std::int64_t> ids = rows->inserted;
            ids.insert(ids.end(), rows->updated.begin(), rows->updated.end());
            if (lookupTouchesPurchase(c, table, ids))
                return true;
        }
        return false;
    });
}

QCoro::Task<QList<PastPurchase>> PurchaseLookupRepository::pastPurchases(int limit) const {
    return m_database->read([limit](db::Connection& c) {
        return lookupListOf(
            c.queryAll(kLookupPastSql, {std::int64_t{limit}}, [](const db::Row& row) {
                PastPurchase p;
                p.id = row.get<QString>("id");
                p.docNo = row.get<std::optional<QString>>("doc_no").value_or(QString());
                p.supplierId = row.get<std::optional<QString>>("supplier_id");
                // Shown when the join finds no supplier name; the text says the supplier was
                // deleted.
                p.supplierName = row.get<std::optional<QString>>("supplier_name")
                                     .value_or(QStringLiteral("مذخر محذوف"));
                p.businessDate =
                    row.get<std::optional<QString>>("business_date").value_or(QString());
                p.lineCount = row.get<std::int64_t>("lines");
                p.totalIqd = row.get<std::optional<std::int64_t>>("total_iqd").value_or(0);
                return p;
            }));
    });
}

QCoro::Task<QList<PurchaseLineRecord>> PurchaseLookupRepository::linesToClone(
    QString invoiceId) const {
    return m_database->read([invoiceId](db::Connection& c) {
        return lookupListOf(c.queryAll(kLookupCloneSql, {invoiceId}, [](const db::Row& row) {
            PurchaseLineRecord r;
            r.productId = row.get<QString>("product_id");
            r.productName = row.get<std::optional<QString>>("product_name")
                                .value_or(row.get<std::optional<QString>>("product_name_snapshot")
                                              .value_or(QString()));
            r.qty = row.get<std::optional<std::int64_t>>("qty_base_units").value_or(0);
            const std::int64_t factor =
                row.get<std::optional<std::int64_t>>("unit_factor").value_or(1);
            // The price stays paired with its unit factor instead of being divided, so nothing is
            // lost to rounding. A null, zero or negative factor becomes 1, matching the clamp in
            // kLookupLastCostsSql.
            r.cost = UnitCost{row.get<std::int64_t>("unit_price_iqd"), factor < 1 ? 1 : factor};
            r.currentPriceIqd =
                row.get<std::optional<std::int64_t>>("default_price_iqd").value_or(0);
            r.currentBoxPriceIqd = row.get<std::optional<std::int64_t>>("box_price_iqd");
            if (const auto form = row.get<std::optional<QString>>("dosage_form")) {
                const std::int64_t perBox =
                    row.get<std::optional<std::int64_t>>("units_per_pack").value_or(1);
                const std::int64_t perStrip =
                    row.get<std::optional<std::int64_t>>("units_per_strip").value_or(1);
                // The pack is set only when whole strips fill the box: 30 pieces in strips of 10
                // pass, strips of 12 leave 6 over and the default pack stays. Testing perStrip
                // first also keeps the remainder from dividing by zero.
                if (perStrip >= 1 && perBox >= perStrip && perBox % perStrip == 0)
                    r.pack = PackConfig::fromPieces(dosage_form::fromWire(form), perBox, perStrip);
            }
            // Stock across every batch of the product, not just those this purchase brought in; no
            // movements gives 0.
            r.qtyOnHand = row.get<std::int64_t>("on_hand");
            return r;
        }));
    });
}

}  // namespace velora
