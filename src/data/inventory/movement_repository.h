#pragma once

#include "core/database/connection_pool.h"
#include "domain/inventory/movement_list_entry.h"
#include "domain/inventory/product_ledger.h"

#include <QMap>
#include <QString>

#include <memory>

namespace velora {

// The SQL test of a leg of a pack correction, on stock_movements aliased m.
// Such legs restate stock and move no goods: in and out totals leave them
// out, while row lists, running balances and net movements keep them.
inline constexpr const char* kIsPackCorrectionLegSql =
    "(m.movement_type IN ('adjustment_in', 'adjustment_out') AND COALESCE(m.note, '') = "
    "'تصحيح التعبئة')";

// The read side of a product's stock history: every movement the database
// holds, in every warehouse, with its document, party and running balance.
// A history, not a stock count: snapshots play no part and quarantined
// batches are listed like any other. Writes nothing; stateless.
class MovementRepository {
public:
    explicit MovementRepository(std::shared_ptr<db::ConnectionPool> database)
        : m_database(std::move(database)) {}

    // The product's ledger: the newest ProductLedger::kRowLimit movements by
    // occurred_at then id, with balances and totals over all of them. One
    // statement a refresh.
    std::shared_ptr<db::WatchedQuery<ProductLedger>> watchLedger(QString productId) const;
    // The net movement of every product that has one, keyed by product id.
    std::shared_ptr<db::WatchedQuery<QMap<QString, MovementListEntry>>> watchNetByProduct() const;

    // The statements as they run, for the benchmarks: the ledger takes ?1 the
    // product and ?2 the row limit.
    static const char* ledgerSql();

private:
    std::shared_ptr<db::ConnectionPool> m_database;
};

}  // namespace velora
