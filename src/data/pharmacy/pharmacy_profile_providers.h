#pragma once

#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "domain/purchasing/unit_cost.h"
#include "domain/session/pharmacy_profile.h"

#include <QString>

#include <optional>

namespace velora {

// The pharmacy's own row, whole; none before the row is known.
extern const StreamProvider<std::optional<PharmacyProfile>> pharmacyProfileProvider;
// The margin piece prices are suggested with: the profile's, 25 without one.
extern const Provider<int> pieceMarginPctProvider;

// The latest known purchase cost of a product: the newest posted purchase line
// priced above 0 (for its unit factor in pieces), else the newest batch with a
// cost above 0 (for one piece), else the product's reference cost above 0 (for
// its pieces per box); none when nothing is known. Read once.
extern const FutureProviderFamily<std::optional<UnitCost>, QString> lastPurchaseCostProvider;

// The read behind lastPurchaseCostProvider, on any connection.
std::optional<UnitCost> readLastPurchaseCost(db::Connection& c, const QString& productId);
// The same read once on a reader of the pool, for callers that wait for it.
QCoro::Task<std::optional<UnitCost>> lastPurchaseCostOnce(
    const std::shared_ptr<db::ConnectionPool>& pool, QString productId);

}  // namespace velora
