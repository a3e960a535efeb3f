#pragma once

#include "core/database/connection_pool.h"
#include "domain/inventory/stocktake_line.h"
#include "domain/inventory/stocktake_session.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

class Clock;

// The stock count: a count is opened on one warehouse, collects one line per
// batch counted (the quantity expected when the batch was first counted, the
// quantity found, the difference) while selling goes on, and is posted as
// one adjustment movement per batch that differs. A warehouse has one open
// count at a time; a posted count takes no further write.
//
// Refusals are StocktakeFailure. Starting and posting need `countStock` and
// an open shift on an unsealed business date, checked inside the write;
// entering a count needs an active person.
class StocktakeRepository {
public:
    StocktakeRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock);

    // The 60 counts started last, of every warehouse and both states, with
    // their line figures; the value uses each batch's current cost.
    std::shared_ptr<db::WatchedQuery<QList<StocktakeSession>>> watchSessions() const;
    // The open count of a warehouse, or none.
    std::shared_ptr<db::WatchedQuery<std::optional<StocktakeSession>>> watchOpenSession(
        const QString& warehouseId) const;

    // The batches of the count list: not quarantined, of the category when one
    // is given, with stock in the warehouse or already counted, matching the
    // search (name, Arabic name, batch number, any barcode, or an alias);
    // by name, then expiry. One read.
    QCoro::Task<QList<StocktakeLine>> lines(std::optional<QString> categoryId, QString countId,
                                            QString query, QString warehouseId) const;
    // One batch of that list as `lines` reads it now, none when the batch is
    // not in it: what a count or a clear changed, without reading the rest.
    QCoro::Task<std::optional<StocktakeLine>> line(QString batchId,
                                                   std::optional<QString> categoryId,
                                                   QString countId, QString query,
                                                   QString warehouseId) const;

    // Opens a count on the context's warehouse; the new count's id.
    QCoro::Task<QString> start(PostingContext context) const;
    // Records the pieces found of a batch. Its first count fixes the expected
    // quantity from the on hand of that moment; a recount keeps it.
    QCoro::Task<> count(QString batchId, QString countId, std::int64_t counted,
                        PostingContext context) const;
    // Forgets a batch's count; a later count takes a fresh expected quantity.
    QCoro::Task<> clearCount(QString batchId, QString countId) const;
    // Writes the differences into the count's warehouse and closes the count;
    // the number of movements written.
    QCoro::Task<int> post(QString countId, PostingContext context) const;

    // The statements as they run, for the benchmarks and the plan checks.
    static const char* linesSql();
    static const char* lineSql();

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
