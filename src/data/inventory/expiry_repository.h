#pragma once

#include "core/database/connection_pool.h"
#include "core/utils/listeners.h"
#include "domain/inventory/expiring_batch.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velora {

class Clock;

// The batches of active products with pieces on hand in one warehouse (in
// quarantine or not), soonest expiry first, each with its days to expiry and
// the pharmacy's warning horizon. "Today" is the clock's local calendar date,
// not the business date; it and the horizon are taken afresh for every list.
// A batch whose stored expiry does not read as a date is left out of every
// list and logged, so that one bad row does not cost the whole list.
class ExpiryRepository {
public:
    class LiveBatches;

    ExpiryRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // By stored expiry text, then batch number; one read.
    QCoro::Task<QList<ExpiringBatch>> batches(QString warehouseId) const;
    // The same list, read again after every commit to a table it reads
    // (`pharmacies` is not one of them: a new horizon shows with the next
    // run). Each run takes today and the horizon again.
    std::shared_ptr<LiveBatches> watchBatches(const QString& warehouseId) const;

    // The statements as they run (kSql: ?1 the warehouse), for the benchmarks.
    static const char* const kSql;
    static const char* const kHorizonSql;
    // The horizon without a pharmacies row or value.
    static constexpr std::int64_t kDefaultHorizon = 90;

private:
    // One row of the statement as stored.
    struct Stored {
        QString batchId;
        std::optional<QString> name;
        std::optional<QString> nameAr;
        std::optional<QString> dosageForm;
        std::optional<std::int64_t> unitsPerPack;
        std::optional<std::int64_t> unitsPerStrip;
        std::optional<QString> batchNumber;
        std::optional<QString> expiryDate;
        std::optional<std::int64_t> unitCostIqd;
        std::optional<QString> warehouseName;
        std::optional<QString> supplierName;
        std::optional<QString> barcodes;
        std::optional<std::int64_t> qty;
        // No equality on purpose: every run of the live statement is mapped
        // again, with the day and horizon of that run.
    };
    using StoredRows = std::vector<Stored>;
    // The statement's columns, found by name once per run.
    struct Columns;

    static Stored storedAt(const db::Statement& statement, const Columns& columns);

    // Every row of the statement as stored, its columns found by name once.
    static StoredRows storedRows(db::Statement& statement);
    // The horizon in days, on the caller's connection.
    static std::int64_t horizon(db::Connection& connection);
    // A stored row as listed with `today` and `horizon`; none, logged, when
    // its expiry does not read as a date.
    static std::optional<ExpiringBatch> read(Stored row, const QDate& today, std::int64_t horizon);
    static QList<ExpiringBatch> readAll(const StoredRows& rows, const QDate& today,
                                        std::int64_t horizon);
    // The list of a warehouse on the caller's connection.
    static QList<ExpiringBatch> list(db::Connection& connection, const QString& warehouseId,
                                     const QDate& today);
    QDate today() const;

    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

// The live form of ExpiryRepository::batches, with the latest / listen /
// unlisten of a watched query. Each run of the statement is mapped with the
// day and the horizon read after it, on a reader; a mapping overtaken by a
// later run is dropped. Listeners hear a list only when it differs from the
// last one. It stops with its last shared_ptr.
class ExpiryRepository::LiveBatches : public std::enable_shared_from_this<LiveBatches> {
public:
    using Items = QList<ExpiringBatch>;
    using OnValue = std::function<void(const Items&)>;
    using OnError = std::function<void(std::exception_ptr)>;

    LiveBatches(ExpiryRepository repository, QString warehouseId);
    LiveBatches(const LiveBatches&) = delete;
    LiveBatches& operator=(const LiveBatches&) = delete;

    const std::optional<Items>& latest() const { return m_latest; }
    int listen(OnValue onValue, OnError onError = {});
    void unlisten(int token) { m_listeners.remove(token); }
    // Lists mapped so far, delivered or not (for tests and measurements).
    int runCount() const { return m_runs; }

private:
    friend class ExpiryRepository;

    void start();
    void arrived(StoredRows rows);
    static QCoro::Task<> mapRun(std::weak_ptr<LiveBatches> weak,
                                std::shared_ptr<db::ConnectionPool> pool, std::uint64_t run,
                                std::shared_ptr<const StoredRows> rows, QDate today);
    void deliver(Items items);
    void fail(const std::exception_ptr& error);

    ExpiryRepository m_repository;
    QString m_warehouseId;
    std::shared_ptr<db::WatchedQuery<StoredRows>> m_query;
    int m_queryToken = 0;
    std::uint64_t m_lastRun = 0;
    std::optional<Items> m_latest;
    Listeners<Items> m_listeners;
    int m_runs = 0;
};

}  // namespace velora
