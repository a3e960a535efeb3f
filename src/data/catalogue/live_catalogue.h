#pragma once

#include "core/database/connection_pool.h"
#include "core/database/row_changes.h"
#include "core/utils/clock.h"
#include "core/utils/listeners.h"
#include "domain/catalogue/catalogue_item.h"
#include "domain/catalogue/catalogue_list.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velora {

// The live catalogue of one warehouse: every active product with its stock,
// nearest expiry and alias keys, ordered by stored trade name (then id).
//
// A read is a few index-ordered scans (generic aliases, products, then
// batches, snapshots and movements stepped side by side in batch order) whose
// stock is summed on the reader thread: no batch is looked up by its id, and
// the movements of a batch are read once, in index order, instead of being
// joined row by row with the batch's snapshot. The list's search texts are
// folded on the reader thread too.
//
// A whole read is cut into parts that run side by side on the pool's readers
// (ranges of product rows, ranges of batch ids) and are put together on a
// reader; see readSplit.
//
// It reads the whole list once, then follows the pool's row-level change feed:
// a commit that only adds stock rows (movements, snapshots, batches) or writes
// product rows re-reads just the products those rows belong to and merges
// them into the list, sharing every other item with the list before; anything it cannot place that
// way (a deleted or rewritten stock row, an alias change, an overflowing feed, the start of a new
// day) re-reads everything. Every read and merge runs on a reader thread; commits that arrive while
// a read runs are gathered into one next read.
//
// States: idle → scheduled (a read is queued for the next turn) → running →
// idle, or → scheduled again when changes came in meanwhile. It stops with its
// last shared_ptr; the pool's thread is the only one that touches it, apart
// from the read bodies.
class LiveCatalogue : public QObject, public std::enable_shared_from_this<LiveCatalogue> {
    Q_OBJECT

public:
    using Items = CatalogueList;
    using OnValue = std::function<void(const Items&)>;
    using OnError = std::function<void(std::exception_ptr)>;

    // The sort key and row of an item: its stored name and id as UTF-8 (the
    // order of SQLite's binary collation), viewed in the storage of the read
    // that made it, and the first bytes of the name, for a quick compare.
    struct Key {
        std::uint64_t head = 0;
        std::string_view name;
        std::string_view id;
        std::int64_t rowid = 0;
        friend bool operator<(const Key& a, const Key& b) {
            if (a.head != b.head)
                return a.head < b.head;
            const int byName = a.name.compare(b.name);
            return byName != 0 ? byName < 0 : a.id < b.id;
        }
    };
    // The folded alias keys of each generic name, by the name's key.
    using GenericAliasKeys = QHash<QString, QStringList>;
    // The keys and rows of one segment of the items, aligned with it.
    struct KeySegment {
        std::vector<const Key*> keys;
        std::vector<std::int64_t> rowids;
    };
    // The items and, aligned with them, their keys. An item's key lives in
    // the storage its item pointer keeps alive, so that a list made from
    // another's items copies plain key pointers.
    struct Snapshot {
        Items items;
        // Aligned with the segments of the items: a merge that keeps a
        // segment keeps its keys.
        std::vector<std::shared_ptr<const KeySegment>> keys;
        // The generic aliases the items were read with: every change of them
        // reads the list whole, so that a partial read takes them from here.
        std::shared_ptr<const GenericAliasKeys> aliases;
    };

    // Made by CatalogueRepository::watchCatalogue; call start() once owned.
    LiveCatalogue(std::shared_ptr<db::ConnectionPool> pool, QString warehouseId, Clock& clock);
    ~LiveCatalogue() override;
    void start();

    const std::optional<Items>& latest() const { return m_latest; }
    int listen(OnValue onValue, OnError onError = {});
    void unlisten(int token) { m_listeners.remove(token); }

    // The date bound as "today" for the current list.
    QDate today() const { return m_today; }
    // Reads ended so far, whole and partial (for tests and measurements).
    int runCount() const { return m_runs; }
    int fullRunCount() const { return m_fullRuns; }
    bool isPending() const { return m_running || m_scheduled; }

    // Reads the list of one warehouse as of `today`: every active product, or
    // only those whose rowids `productRows` lists, in stored-name order. The
    // generic aliases are read too unless `aliases` gives them.
    static Snapshot read(db::Connection& c, const QString& warehouseId, const QDate& today,
                         const QSet<std::int64_t>* productRows = nullptr,
                         std::shared_ptr<const GenericAliasKeys> aliases = nullptr);
    // The statements of a whole read, in the order read() steps them; ?1 is
    // the warehouse where a statement has it.
    static QStringList fullStatements();
    // The same whole read cut into ranges read side by side on the pool's
    // readers: `ways` ranges of product rows and `ways` ranges of batch ids,
    // put together on a reader. Gives `base` back when the list read equals
    // it. Each part sees the tables as they stand when it starts; a commit
    // between two parts' starts reaches the live catalogue through the change
    // feed after the read, and its rows are read again then.
    static QCoro::Task<std::shared_ptr<const Snapshot>> readSplit(
        std::shared_ptr<db::ConnectionPool> pool, QString warehouseId, QDate today, int ways,
        std::shared_ptr<const Snapshot> base = nullptr);
    // The ways a whole read is split on this machine with this pool: none (one
    // read on one reader) without two cores and two readers; two where the
    // pool has five readers, so that the four parts leave one to the counter's
    // lookups (four parts beat two on two cores as well: they keep both cores
    // busy to the end); else one (products beside stock).
    static int splitWays(const db::ConnectionPool& pool);

private:
    struct Work {
        bool full = false;
        QSet<std::int64_t> productRows;
        // Inserted rows whose products are still to be found, by table.
        std::map<QString, std::vector<std::int64_t>> stockRows;
        bool empty() const { return !full && productRows.isEmpty() && stockRows.empty(); }
    };

    void onRowsChanged(const db::RowChangesPtr& rows);
    void armDayTimer();
    void onDayTimer();
    void schedule();
    void launch();
    static QCoro::Task<> runOnce(std::weak_ptr<LiveCatalogue> weak,
                                 std::shared_ptr<db::ConnectionPool> pool, QString warehouseId,
                                 QDate today, std::shared_ptr<const Snapshot> base, Work work);
    void finished(std::shared_ptr<const Snapshot> snapshot, bool full, std::exception_ptr error);

    std::weak_ptr<db::ConnectionPool> m_pool;
    QString m_warehouseId;
    Clock& m_clock;
    QDate m_today;
    std::unique_ptr<ClockTimer> m_dayTimer;
    QMetaObject::Connection m_subscription;

    std::shared_ptr<const Snapshot> m_snapshot;
    std::optional<Items> m_latest;
    Work m_pending;
    bool m_running = false;
    bool m_scheduled = false;
    int m_runs = 0;
    int m_fullRuns = 0;

    Listeners<Items> m_listeners;
};

}  // namespace velora
