#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/inventory/stocktake_repository.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velora {

// What the count list is read for.
struct StocktakeLinesKey {
    std::optional<QString> categoryId;
    QString countId;
    QString query;

    friend bool operator==(const StocktakeLinesKey&, const StocktakeLinesKey&) = default;
};

inline std::size_t qHash(const StocktakeLinesKey& key, std::size_t seed = 0) {
    return qHashMulti(seed, key.categoryId.value_or(QString()), key.categoryId.has_value(),
                      key.countId, key.query);
}

// Kept with the container; rebuilt with the database.
extern const Provider<std::shared_ptr<StocktakeRepository>> stocktakeRepositoryProvider;
// The live list of recent counts (disposed with its last listener).
extern const StreamProvider<QList<StocktakeSession>> stocktakeSessionsProvider;
// The open count of the settled warehouse; none without a warehouse.
extern const StreamProvider<std::optional<StocktakeSession>> openStocktakeProvider;
// The count list of the settled warehouse, read once; empty without a
// warehouse. The page invalidates it after each count or clear.
extern const FutureProviderFamily<QList<StocktakeLine>, StocktakeLinesKey> stocktakeLinesProvider;

}  // namespace velora
