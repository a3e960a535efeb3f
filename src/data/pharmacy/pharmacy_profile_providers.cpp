#include "data/pharmacy/pharmacy_profile_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

namespace {

constexpr const char* kProfileSql =
    "SELECT id, name, legal_name, license_no, tax_no, phone, address, city, logo_url, "
    "currency_code, cash_rounding, timezone, day_start_time, allow_expired_override, "
    "credit_grace_iqd, allow_purchase_return_batch_substitution, low_stock_floor_units, "
    "expiry_warning_days, debt_overdue_days, default_payment_method, group_thousands, "
    "piece_margin_pct, created_at, updated_at FROM pharmacies LIMIT 1";

template <class T>
void readInto(const db::Row& row, const char* column, T& field) {
    if (auto value = row.get<std::optional<T>>(column))
        field = *value;
}

void readFlag(const db::Row& row, const char* column, bool& field) {
    if (auto value = row.get<std::optional<std::int64_t>>(column))
        field = *value == 1;
}

PharmacyProfile profileOf(const db::Row& row) {
    PharmacyProfile p;
    p.id = row.get<QString>("id");
    readInto(row, "name", p.name);
    p.legalName = row.get<std::optional<QString>>("legal_name");
    p.licenseNo = row.get<std::optional<QString>>("license_no");
    p.taxNo = row.get<std::optional<QString>>("tax_no");
    p.phone = row.get<std::optional<QString>>("phone");
    p.address = row.get<std::optional<QString>>("address");
    p.city = row.get<std::optional<QString>>("city");
    p.logoUrl = row.get<std::optional<QString>>("logo_url");
    readInto(row, "currency_code", p.currencyCode);
    readInto(row, "cash_rounding", p.cashRounding);
    readInto(row, "timezone", p.timezone);
    readInto(row, "day_start_time", p.dayStartTime);
    readFlag(row, "allow_expired_override", p.allowExpiredOverride);
    p.creditGraceIqd = row.get<std::optional<std::int64_t>>("credit_grace_iqd");
    readFlag(row, "allow_purchase_return_batch_substitution",
             p.allowPurchaseReturnBatchSubstitution);
    readInto(row, "low_stock_floor_units", p.lowStockFloorUnits);
    readInto(row, "expiry_warning_days", p.expiryWarningDays);
    readInto(row, "debt_overdue_days", p.debtOverdueDays);
    readInto(row, "default_payment_method", p.defaultPaymentMethod);
    readFlag(row, "group_thousands", p.groupThousands);
    readInto(row, "piece_margin_pct", p.pieceMarginPct);
    readInto(row, "created_at", p.createdAt);
    readInto(row, "updated_at", p.updatedAt);
    return p;
}

// Newest first: the delivery's own time, then the order of writing.
constexpr const char* kLastLineSql =
    "SELECT ii.unit_price_iqd AS amount, ii.unit_factor AS pieces FROM invoice_items ii "
    "JOIN invoices i ON i.id = ii.invoice_id "
    "WHERE ii.product_id = ? AND i.doc_type = 'purchase' AND i.status = 'posted' "
    "AND ii.unit_price_iqd > 0 "
    "ORDER BY i.occurred_at DESC, i.created_at DESC, ii.line_no DESC LIMIT 1";
constexpr const char* kLastBatchSql =
    "SELECT unit_cost_iqd FROM batches WHERE product_id = ? AND unit_cost_iqd > 0 "
    "ORDER BY received_at DESC, created_at DESC, id DESC LIMIT 1";
constexpr const char* kReferenceSql =
    "SELECT reference_cost_iqd AS amount, units_per_pack AS pieces FROM products "
    "WHERE id = ? AND reference_cost_iqd > 0";

std::optional<UnitCost> costOf(const std::optional<std::pair<std::int64_t, std::int64_t>>& row) {
    if (!row)
        return std::nullopt;
    return UnitCost{row->first, row->second < 1 ? 1 : row->second};
}

std::pair<std::int64_t, std::int64_t> amountAndPieces(const db::Row& row) {
    return {row.get<std::int64_t>("amount"),
            row.get<std::optional<std::int64_t>>("pieces").value_or(1)};
}

}  // namespace

std::optional<UnitCost> readLastPurchaseCost(db::Connection& c, const QString& productId) {
    if (auto line = costOf(c.queryOne(kLastLineSql, {productId}, &amountAndPieces)))
        return line;
    if (auto batch = c.queryOne<std::int64_t>(kLastBatchSql, {productId}))
        return UnitCost{*batch, 1};
    return costOf(c.queryOne(kReferenceSql, {productId}, &amountAndPieces));
}

const StreamProvider<std::optional<PharmacyProfile>> pharmacyProfileProvider{
    QStringLiteral("pharmacyProfileProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(databaseProvider)->watchOne<PharmacyProfile>(kProfileSql, {}, &profileOf);
    })};

const Provider<int> pieceMarginPctProvider{
    QStringLiteral("pieceMarginPctProvider"), [](Ref& ref) {
        const auto value = ref.watch(pharmacyProfileProvider);
        const auto* profile = value.valueOrNull();
        return PharmacyProfile::pieceMarginOf(profile ? *profile : std::nullopt);
    }};

QCoro::Task<std::optional<UnitCost>> lastPurchaseCostOnce(
    const std::shared_ptr<db::ConnectionPool>& pool, QString productId) {
    return pool->read(
        [productId](db::Connection& c) { return readLastPurchaseCost(c, productId); });
}

const FutureProviderFamily<std::optional<UnitCost>, QString> lastPurchaseCostProvider{
    QStringLiteral("lastPurchaseCostProvider"), [](Ref ref, const QString& productId) {
        auto database = ref.watch(databaseProvider);
        return database->read(
            [productId](db::Connection& c) { return readLastPurchaseCost(c, productId); });
    }};

}  // namespace velora
