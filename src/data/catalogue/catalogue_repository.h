#pragma once

#include "core/database/connection_pool.h"
#include "core/utils/clock.h"
#include "data/catalogue/live_catalogue.h"
#include "domain/catalogue/catalogue_item.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>

namespace velora {

// One product that carries a scanned code.
struct BarcodeMatch {
    QString productId;
    std::int64_t unitsPerScan = 1;
    friend bool operator==(const BarcodeMatch&, const BarcodeMatch&) = default;
};

// Outcomes of linking a code to a product.
struct BarcodeLinkOk {
    friend bool operator==(const BarcodeLinkOk&, const BarcodeLinkOk&) = default;
};
struct BarcodeLinkAlready {
    friend bool operator==(const BarcodeLinkAlready&, const BarcodeLinkAlready&) = default;
};
struct BarcodeLinkTaken {
    QString productId;
    QString name;
    friend bool operator==(const BarcodeLinkTaken&, const BarcodeLinkTaken&) = default;
};
struct BarcodeLinkInvalid {
    QString message;
    friend bool operator==(const BarcodeLinkInvalid&, const BarcodeLinkInvalid&) = default;
};
// The person holds neither the right to receive stock nor to manage
// products; the message is the product editor's refusal.
struct BarcodeLinkNotPermitted {
    QString message;
    friend bool operator==(const BarcodeLinkNotPermitted&,
                           const BarcodeLinkNotPermitted&) = default;
};
using BarcodeLinkOutcome = std::variant<BarcodeLinkOk, BarcodeLinkAlready, BarcodeLinkTaken,
                                        BarcodeLinkInvalid, BarcodeLinkNotPermitted>;

// The read side of the catalogue: the live list of a warehouse, scanned codes
// to products, and linking a code to a product. Holds the open database and
// the clock that decides "today".
class CatalogueRepository {
public:
    CatalogueRepository(std::shared_ptr<db::ConnectionPool> database, Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // Every active product by stored trade name with its stock in the
    // warehouse; follows every change of the products, the stock and the
    // aliases, and the start of each new day. Failures arrive as its errors.
    std::shared_ptr<LiveCatalogue> watchCatalogue(const QString& warehouseId) const;

    // The products carrying the code under any GTIN spelling, by product id.
    QCoro::Task<QList<BarcodeMatch>> resolveBarcode(QString code) const;

    // Attaches the (trimmed) code to the product unless it is refused, or
    // some spelling of it is on this product already or on another one.
    // `actorId` must hold receiveStock (a receiver links a delivered product)
    // or manageProducts, checked inside the write.
    QCoro::Task<BarcodeLinkOutcome> linkBarcode(QString code, QString pharmacyId, QString productId,
                                                QString actorId) const;

    // An SQL condition on a products table named "pr": one of its own aliases
    // or of its generic name's aliases, folded, begins with the alias key
    // bound to parameter n (false for an empty key).
    static QString aliasSearchSql(int n);

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    Clock* m_clock;
};

}  // namespace velora
