#pragma once

#include "core/database/connection_pool.h"

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

// The catalogue row of one active product in one warehouse. The session
// providers pass these lists on unchanged; the selling and stock screens read
// them.
struct CatalogueItem {
    QString productId;
    QString name;
    // Pieces on hand in the warehouse (quarantined batches excluded).
    std::int64_t onHandUnits = 0;
    // The nearest expiry date (YYYY-MM-DD) among the batches that still hold
    // stock and do not expire before the first day of the current month.
    std::optional<QString> nearestExpiry;

    friend bool operator==(const CatalogueItem&, const CatalogueItem&) = default;
};

// The live catalogue behind every selling and stock screen. Holds only the
// open database.
class CatalogueRepository {
public:
    explicit CatalogueRepository(std::shared_ptr<db::ConnectionPool> database)
        : m_database(std::move(database)) {}

    // Every active product by name, with what one warehouse holds of it. A
    // batch holds its latest stock snapshot in that warehouse plus the
    // movements since (all its movements when it has no snapshot). `today`
    // fixes the current month when the call is made; failures of the query
    // arrive through the watched query.
    std::shared_ptr<db::WatchedQuery<QList<CatalogueItem>>> watchCatalogue(
        const QString& warehouseId, QDate today = QDate::currentDate()) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
};

}  // namespace velora
