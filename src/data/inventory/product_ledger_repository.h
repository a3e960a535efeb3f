#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "core/database/connection_pool.h"

namespace velora {

// The SQL test of a leg of a pack correction, on stock_movements aliased m.
// Such legs restate stock and move no goods: in and out totals leave them
// out, while row lists and running balances keep them.
inline constexpr const char* kIsPackCorrectionLegSql =
    "(m.movement_type IN ('adjustment_in', 'adjustment_out') AND COALESCE(m.note, '') = "
    "'تصحيح التعبئة')";

// One stock movement of a product, with what the product sheet shows of it.
struct ProductMovement {
    QString id;
    QString movementType;
    // Signed pieces (0 when NULL).
    std::int64_t qtyDelta = 0;
    QDateTime occurredAt;
    // The product's running balance over all warehouses up to this row.
    std::int64_t balanceAfter = 0;
    std::optional<QString> warehouseName;
    std::optional<QString> docNo;
    std::optional<QString> invoiceId;
    std::optional<QString> partyName;
    std::optional<QString> supplierDocNo;
    std::optional<std::int64_t> supplierDocPart;
    std::optional<std::int64_t> supplierDocParts;

    friend bool operator==(const ProductMovement&, const ProductMovement&) = default;
};

// The latest movements of one product and its totals over all of them.
struct ProductLedger {
    static constexpr int kRowLimit = 300;
    // Newest first, at most kRowLimit.
    QList<ProductMovement> rows;
    // Every movement of the product, not only the listed ones.
    std::int64_t totalRows = 0;
    // Pieces in and out, pack-correction legs left out.
    std::int64_t totalIn = 0;
    std::int64_t totalOut = 0;

    friend bool operator==(const ProductLedger&, const ProductLedger&) = default;
};

class ProductLedgerRepository {
public:
    explicit ProductLedgerRepository(std::shared_ptr<db::ConnectionPool> database)
        : m_database(std::move(database)) {}

    // Over all warehouses, newest first by occurred_at then id.
    std::shared_ptr<db::WatchedQuery<ProductLedger>> watchLedger(QString productId) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
};

}  // namespace velora
