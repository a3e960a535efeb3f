#pragma once

#include "core/database/connection_pool.h"
#include "domain/purchasing/purchase_records.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>

namespace velora {

// What the purchase screens read besides the form: suppliers with their
// balances, the last cost of every product, past purchases and their lines
// to clone. Read-only.
class PurchaseLookupRepository {
public:
    explicit PurchaseLookupRepository(std::shared_ptr<db::ConnectionPool> database)
        : m_database(std::move(database)) {}

    // Active suppliers by name, each with its ledger balance.
    std::shared_ptr<db::WatchedQuery<QList<SupplierRow>>> watchSuppliers() const;
    // The last cost of one box of every active product that has one: the
    // newest priced purchase line, else the newest batch cost, else the
    // reference cost.
    QCoro::Task<QHash<QString, std::int64_t>> lastCostByProduct() const;
    // Whether a committed transaction can have moved a last cost: it wrote
    // products, batches or purchase lines. A sale writes none of these.
    QCoro::Task<bool> movesLastCosts(db::RowChangesPtr changes) const;
    // Posted deliveries newest first; bonus receipts (a representative and no
    // supplier) are left out.
    QCoro::Task<QList<PastPurchase>> pastPurchases(int limit) const;
    // The paid lines of a posted purchase, in line order.
    QCoro::Task<QList<PurchaseLineRecord>> linesToClone(QString invoiceId) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
};

}  // namespace velora
