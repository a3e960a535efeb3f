#pragma once

#include "core/database/connection_pool.h"
#include "domain/inventory/shortage_row.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <memory>

namespace velora {

// The products that run short in one warehouse: active products whose stock
// there (each batch's newest snapshot plus its movements since, batches in
// quarantine left out, a product without a batch at 0) lies below their
// reorder point, or below the pharmacy's floor for those without one; with
// the cost and supplier of each one's latest posted purchase. One statement
// serves both forms; the floor is read inside it, so the live form follows
// the pharmacy's setting too. It writes nothing.
class ShortageRepository {
public:
    explicit ShortageRepository(std::shared_ptr<db::ConnectionPool> database)
        : m_database(std::move(database)) {}

    // Fewest pieces first, then by stored name (binary order); one read.
    QCoro::Task<QList<ShortageRow>> shortages(QString warehouseId) const;
    // The same list, read again after every commit to a table it reads.
    std::shared_ptr<db::WatchedQuery<QList<ShortageRow>>> watchShortages(
        const QString& warehouseId) const;

    // The statement as it runs (?1 the warehouse), for the benchmarks.
    static const char* const kSql;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
};

}  // namespace velora
