/*
 * Supplies the pharmacy's profile, the piece margin drawn from it, and the latest known purchase
 * cost of a product. The profile is a live stream and the margin follows it. The cost comes from
 * up to three queries tried in turn on one connection, and both the provider and the plain
 * function run that same lookup through a pool read.
 */
#include "data/pharmacy/pharmacy_profile_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"
#include "data/pharmacy/pharmacy_settings_providers.h"

namespace velora {

namespace {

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

// Pieces below 1 are read as 1: (12000, 0) becomes 12000 for one piece, while (12000, 24) stays
// 12000 for 24.
std::optional<UnitCost> costOf(const std::optional<std::pair<std::int64_t, std::int64_t>>& row) {
    if (!row)
        return std::nullopt;
    return UnitCost{row->first, row->second < 1 ? 1 : row->second};
}

// Serves both the purchase line and the reference query, so each must keep the aliases `amount`
// and `pieces`. A NULL piece count is read as 1.
std::pair<std::int64_t, std::int64_t> amountAndPieces(const db::Row& row) {
    return {row.get<std::int64_t>("amount"),
            row.get<std::optional<std::int64_t>>("pieces").value_or(1)};
}

}  // namespace

// The first source with a row wins, even if a later source holds a newer cost. Each query filters
// out amounts of 0, so an unpriced line falls through to the next source instead of ending the
// search.
std::optional<UnitCost> readLastPurchaseCost(db::Connection& c, const QString& productId) {
    if (auto line = costOf(c.queryOne(kLastLineSql, {productId}, &amountAndPieces)))
        return line;
    if (auto batch = c.queryOne<std::int64_t>(kLastBatchSql, {productId}))
        return UnitCost{*batch, 1};
    return costOf(c.queryOne(kReferenceSql, {productId}, &amountAndPieces));
}

const StreamProvider<std::optional<PharmacyProfile>> pharmacyProfileProvider{
    QStringLiteral("pharmacyProfileProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(pharmacySettingsRepositoryProvider)->watch();
    })};

const Provider<int> pieceMarginPctProvider{
    QStringLiteral("pieceMarginPctProvider"), [](Ref& ref) {
        // Two kinds of absence meet here: a null pointer while the stream has no value, and an
        // empty optional when pharmacies has no row. Both reach pieceMarginOf as none.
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
