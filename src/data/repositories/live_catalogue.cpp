#include "data/repositories/live_catalogue.h"

#include "core/utils/instant_text.h"
#include "core/utils/logger.h"
#include "domain/catalogue/catalogue_search.h"

#include <QMetaObject>
#include <QStringBuilder>

#include <algorithm>

namespace velora {

namespace {

// Above this many touched products a whole read is cheaper than the merge.
constexpr qsizetype kMostRowsMerged = 2000;

const QChar kUnitSeparator(0x1F);

// The whole query with optional limits: each %n is replaced by nothing
// or by a condition on the products whose rowids ?3 lists.
//
// A batch holds its latest snapshot in the warehouse (ties on the snapshot
// time broken by id, so that two snapshots of one instant never count twice)
// plus its movements at or after that instant, or all its movements without
// a snapshot. Quarantined batches count for nothing; the nearest expiry is
// among the batches holding stock that are still dispensable this month.
QString catalogueSql(bool partial) {
    const QString products = partial ? QStringLiteral(
                                           "(SELECT id FROM products WHERE rowid IN "
                                           "(SELECT value FROM json_each(?3)))")
                                     : QString();
    const QString batches = partial
                                ? QStringLiteral("(SELECT id FROM batches WHERE product_id IN ") +
                                      products + QStringLiteral(")")
                                : QString();
    const QString onSnap = partial ? QStringLiteral(" AND s.batch_id IN ") + batches : QString();
    const QString onMove = partial ? QStringLiteral(" AND m.batch_id IN ") + batches : QString();
    const QString onBatch =
        partial ? QStringLiteral(" AND b.product_id IN ") + products : QString();
    const QString onProduct =
        partial ? QStringLiteral(" AND p.rowid IN (SELECT value FROM json_each(?3))") : QString();
    const QString onAlias = partial
                                ? QStringLiteral(
                                      " WHERE velora_key_of(generic_name) IN (SELECT "
                                      "velora_key_of(generic_name) FROM products WHERE rowid IN "
                                      "(SELECT value FROM json_each(?3)))")
                                : QString();
    return QStringLiteral(
               "WITH snap AS ("
               " SELECT batch_id, qty_base_units, as_of FROM ("
               "  SELECT s.batch_id, s.qty_base_units, s.as_of, ROW_NUMBER() OVER ("
               "   PARTITION BY s.batch_id ORDER BY s.as_of DESC, s.id DESC) AS rn"
               "  FROM stock_snapshots s WHERE s.warehouse_id = ?1") +
           onSnap +
           QStringLiteral(
               ") WHERE rn = 1),"
               " delta AS ("
               " SELECT m.batch_id, SUM(m.qty_delta) AS d FROM stock_movements m"
               " LEFT JOIN snap ON snap.batch_id = m.batch_id"
               " WHERE m.warehouse_id = ?1") +
           onMove +
           QStringLiteral(
               " AND (snap.as_of IS NULL OR m.occurred_at >= snap.as_of)"
               " GROUP BY m.batch_id),"
               " held AS ("
               " SELECT b.product_id, b.expiry_date,"
               "  COALESCE(snap.qty_base_units, 0) + COALESCE(delta.d, 0) AS q"
               " FROM batches b LEFT JOIN snap ON snap.batch_id = b.id"
               " LEFT JOIN delta ON delta.batch_id = b.id"
               " WHERE b.is_quarantined = 0") +
           onBatch +
           QStringLiteral(
               "),"
               " stock AS ("
               " SELECT product_id, SUM(q) AS qty,"
               "  MIN(CASE WHEN q > 0 AND expiry_date >= date(?2, 'start of month')"
               "   THEN expiry_date END) AS nearest_expiry"
               " FROM held GROUP BY product_id),"
               " galias AS ("
               " SELECT velora_key_of(generic_name) AS k,"
               "  group_concat(alias, char(31)) AS aliases"
               " FROM generic_aliases") +
           onAlias +
           QStringLiteral(
               " GROUP BY velora_key_of(generic_name))"
               " SELECT p.rowid AS product_rowid, p.id, p.name, p.name_ar, p.generic_name,"
               " p.strength, p.notes, p.search_aliases, galias.aliases AS generic_aliases,"
               " p.dosage_form, p.created_at, p.default_price_iqd, p.low_stock_units,"
               " p.expiry_alert_days, p.units_per_pack, p.units_per_strip, p.box_price_iqd,"
               " p.piece_price_iqd, p.requires_prescription, p.is_controlled, p.storage,"
               " COALESCE(stock.qty, 0) AS qty_on_hand, stock.nearest_expiry"
               " FROM products p"
               " LEFT JOIN stock ON stock.product_id = p.id"
               " LEFT JOIN galias ON galias.k = velora_key_of(p.generic_name)"
               " WHERE p.is_active = 1") +
           onProduct + QStringLiteral(" ORDER BY p.name, p.id");
}

QStringList aliasKeysOf(const std::optional<QString>& own, const std::optional<QString>& generic) {
    QStringList keys;
    for (const QString& alias : splitAliases(own)) {
        const QString key = aliasKey(alias);
        if (!keys.contains(key))
            keys.append(key);
    }
    if (generic) {
        for (const QString& piece : generic->split(kUnitSeparator)) {
            const QString key = aliasKey(piece);
            if (!key.isEmpty() && !keys.contains(key))
                keys.append(key);
        }
    }
    return keys;
}

QString jsonArray(const QSet<std::int64_t>& rows) {
    QString text = QStringLiteral("[");
    bool first = true;
    for (std::int64_t row : rows) {
        if (!first)
            text += QLatin1Char(',');
        first = false;
        text += QString::number(row);
    }
    return text + QLatin1Char(']');
}

QString jsonArray(const std::vector<std::int64_t>& rows) {
    QString text = QStringLiteral("[");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QString::number(rows[i]);
    }
    return text + QLatin1Char(']');
}

// The product rows that inserted stock rows belong to (through their batch).
// Nested IN lists keep the lookups going from the few new rows outwards.
QString productOfSql(const QString& table) {
    const QString rows = QStringLiteral("(SELECT value FROM json_each(?1))");
    const QString batches =
        table == QLatin1String("batches")
            ? QStringLiteral("SELECT product_id FROM batches WHERE rowid IN ") + rows
            : QStringLiteral("SELECT product_id FROM batches WHERE id IN (SELECT batch_id FROM ") +
                  table + QStringLiteral(" WHERE rowid IN ") + rows + QStringLiteral(")");
    return QStringLiteral("SELECT rowid FROM products WHERE id IN (") + batches +
           QStringLiteral(")");
}

}  // namespace

const QString& LiveCatalogue::fullSql() {
    static const QString sql = catalogueSql(false);
    return sql;
}

const QString& LiveCatalogue::partialSql() {
    static const QString sql = catalogueSql(true);
    return sql;
}

LiveCatalogue::Snapshot LiveCatalogue::readRows(db::Statement& s) {
    Snapshot snapshot;
    const int cRowid = s.columnIndex("product_rowid");
    const int cId = s.columnIndex("id");
    const int cName = s.columnIndex("name");
    const int cNameAr = s.columnIndex("name_ar");
    const int cGeneric = s.columnIndex("generic_name");
    const int cStrength = s.columnIndex("strength");
    const int cNotes = s.columnIndex("notes");
    const int cAliases = s.columnIndex("search_aliases");
    const int cGenericAliases = s.columnIndex("generic_aliases");
    const int cForm = s.columnIndex("dosage_form");
    const int cCreated = s.columnIndex("created_at");
    const int cPrice = s.columnIndex("default_price_iqd");
    const int cLow = s.columnIndex("low_stock_units");
    const int cAlert = s.columnIndex("expiry_alert_days");
    const int cPack = s.columnIndex("units_per_pack");
    const int cStrip = s.columnIndex("units_per_strip");
    const int cBox = s.columnIndex("box_price_iqd");
    const int cPiece = s.columnIndex("piece_price_iqd");
    const int cRx = s.columnIndex("requires_prescription");
    const int cControlled = s.columnIndex("is_controlled");
    const int cStorage = s.columnIndex("storage");
    const int cQty = s.columnIndex("qty_on_hand");
    const int cExpiry = s.columnIndex("nearest_expiry");
    while (s.step()) {
        CatalogueItem item;
        item.id = s.columnText(cId);
        const QString stored = s.columnText(cName);
        item.nameAr = s.columnTextOrNull(cNameAr);
        item.name = !stored.trimmed().isEmpty() ? stored : item.nameAr.value_or(QString());
        item.genericName = s.columnTextOrNull(cGeneric);
        item.strength = s.columnTextOrNull(cStrength);
        item.notes = s.columnTextOrNull(cNotes);
        item.searchAliases = s.columnTextOrNull(cAliases);
        item.aliasKeys = aliasKeysOf(item.searchAliases, s.columnTextOrNull(cGenericAliases));
        item.dosageForm = dosage_form::fromWire(s.columnTextOrNull(cForm));
        if (const auto created = s.columnTextOrNull(cCreated)) {
            if (auto instant = parseInstant(*created))
                item.createdAt = *instant;
        }
        item.defaultPriceIqd = s.columnIntOrNull(cPrice).value_or(0);
        item.lowStockUnits = s.columnIntOrNull(cLow).value_or(0);
        item.expiryAlertDays = s.columnIntOrNull(cAlert).value_or(90);
        item.unitsPerPack = s.columnIntOrNull(cPack).value_or(1);
        item.unitsPerStrip = s.columnIntOrNull(cStrip).value_or(1);
        item.boxPriceIqd = s.columnIntOrNull(cBox);
        item.piecePriceIqd = s.columnIntOrNull(cPiece);
        item.requiresPrescription = s.columnIntOrNull(cRx).value_or(0) == 1;
        item.isControlled = s.columnIntOrNull(cControlled).value_or(0) == 1;
        item.storage = storage_condition::fromWire(s.columnTextOrNull(cStorage));
        item.qtyOnHand = s.columnIntOrNull(cQty).value_or(0);
        item.stockLevel = stock_level::of(item.qtyOnHand, item.lowStockUnits);
        if (const auto expiry = s.columnTextOrNull(cExpiry)) {
            const QDate date = QDate::fromString(expiry->left(10), Qt::ISODate);
            if (date.isValid())
                item.nearestExpiry = date;
        }
        snapshot.keys.push_back(Key{stored.toUtf8(), item.id.toUtf8(), s.columnInt(cRowid)});
        snapshot.items.append(std::move(item));
    }
    return snapshot;
}

LiveCatalogue::LiveCatalogue(std::shared_ptr<db::ConnectionPool> pool, QString warehouseId,
                             Clock& clock)
    : m_pool(pool), m_warehouseId(std::move(warehouseId)), m_clock(clock) {
    m_today = m_clock.now().date();
    m_subscription = QObject::connect(pool.get(), &db::ConnectionPool::rowsChanged, this,
                                      &LiveCatalogue::onRowsChanged);
}

LiveCatalogue::~LiveCatalogue() {
    QObject::disconnect(m_subscription);
}

void LiveCatalogue::start() {
    armDayTimer();
    m_pending.full = true;
    launch();
}

int LiveCatalogue::listen(OnValue onValue, OnError onError) {
    const int token = ++m_lastToken;
    m_listeners.emplace(token, Listener{std::move(onValue), std::move(onError)});
    return token;
}

// The date moves at local midnight; the timer is set for the next one and
// checks the date again when it fires (a clock change may move midnight).
void LiveCatalogue::armDayTimer() {
    const QDateTime now = m_clock.now();
    QDateTime midnight = now;
    midnight.setDate(now.date().addDays(1));
    midnight.setTime(QTime(0, 0));
    const std::int64_t delay = std::max<std::int64_t>(1, now.msecsTo(midnight));
    m_dayTimer = m_clock.callAfter(delay, this, [this] { onDayTimer(); });
}

void LiveCatalogue::onDayTimer() {
    const QDate today = m_clock.now().date();
    if (today != m_today) {
        m_today = today;
        m_pending.full = true;
        schedule();
    }
    armDayTimer();
}

void LiveCatalogue::onRowsChanged(const db::RowChangesPtr& rows) {
    if (!rows)
        return;
    bool touched = false;
    for (auto it = rows->tables.constBegin(); it != rows->tables.constEnd(); ++it) {
        const QString& table = it.key();
        const db::RowChanges::Rows& changed = it.value();
        if (table == QLatin1String("generic_aliases")) {
            m_pending.full = true;
            touched = true;
        } else if (table == QLatin1String("products")) {
            touched = true;
            if (changed.overflow) {
                m_pending.full = true;
                continue;
            }
            // A deleted or rewritten product is found again by its row, or
            // is gone from the list.
            for (const auto* list : {&changed.inserted, &changed.updated, &changed.deleted}) {
                for (std::int64_t row : *list)
                    m_pending.productRows.insert(row);
            }
        } else if (table == QLatin1String("batches") || table == QLatin1String("stock_movements") ||
                   table == QLatin1String("stock_snapshots")) {
            touched = true;
            // Only an added row names its product once committed; a changed or
            // deleted one may have moved stock away from a product it no
            // longer names.
            if (changed.overflow || !changed.updated.empty() || !changed.deleted.empty()) {
                m_pending.full = true;
                continue;
            }
            auto& list = m_pending.stockRows[table];
            list.insert(list.end(), changed.inserted.begin(), changed.inserted.end());
        }
    }
    if (touched)
        schedule();
}

void LiveCatalogue::schedule() {
    if (m_scheduled || m_running)
        return;
    m_scheduled = true;
    std::weak_ptr<LiveCatalogue> weak = weak_from_this();
    QMetaObject::invokeMethod(
        this,
        [weak] {
            if (auto self = weak.lock()) {
                self->m_scheduled = false;
                if (!self->m_running)
                    self->launch();
            }
        },
        Qt::QueuedConnection);
}

void LiveCatalogue::launch() {
    auto pool = m_pool.lock();
    if (!pool || m_pending.empty())
        return;
    m_running = true;
    Work work = std::exchange(m_pending, Work{});
    if (!m_snapshot)
        work.full = true;
    const QString today = m_today.toString(Qt::ISODate);
    runOnce(weak_from_this(), std::move(pool), m_warehouseId, today, m_snapshot, std::move(work));
}

QCoro::Task<> LiveCatalogue::runOnce(std::weak_ptr<LiveCatalogue> weak,
                                     std::shared_ptr<db::ConnectionPool> pool, QString warehouseId,
                                     QString today, std::shared_ptr<const Snapshot> base,
                                     Work work) {
    std::shared_ptr<const Snapshot> result;
    std::exception_ptr error;
    bool full = work.full;
    try {
        auto body = [warehouseId, today, base, work,
                     &full](db::Connection& c) -> std::shared_ptr<const Snapshot> {
            QSet<std::int64_t> rows = work.productRows;
            if (!full) {
                for (const auto& [table, inserted] : work.stockRows) {
                    const QByteArray sql = productOfSql(table).toUtf8();
                    db::Statement s = c.prepare(std::string_view(sql.constData(), sql.size()));
                    s.bind(1, jsonArray(inserted));
                    while (s.step())
                        rows.insert(s.columnInt(0));
                }
                if (rows.size() > kMostRowsMerged)
                    full = true;
            }
            if (full) {
                const QByteArray sql = fullSql().toUtf8();
                db::Statement s = c.prepare(std::string_view(sql.constData(), sql.size()));
                s.bind(1, warehouseId).bind(2, today);
                auto fresh = std::make_shared<Snapshot>(readRows(s));
                if (base && base->items == fresh->items)
                    return base;
                return fresh;
            }
            if (rows.isEmpty())
                return base;
            const QByteArray sql = partialSql().toUtf8();
            db::Statement s = c.prepare(std::string_view(sql.constData(), sql.size()));
            s.bind(1, warehouseId).bind(2, today).bind(3, jsonArray(rows));
            Snapshot fresh = readRows(s);

            // The items of the touched rows as they were, to tell whether the
            // merge changes anything at all.
            Items before;
            for (std::size_t i = 0; i < base->keys.size(); ++i) {
                if (rows.contains(base->keys[i].rowid))
                    before.append(base->items[static_cast<qsizetype>(i)]);
            }
            if (before == fresh.items)
                return base;

            auto merged = std::make_shared<Snapshot>();
            merged->items.reserve(base->items.size() + fresh.items.size());
            merged->keys.reserve(base->keys.size() + fresh.keys.size());
            std::size_t next = 0;  // the next fresh row to place
            for (std::size_t i = 0; i < base->keys.size(); ++i) {
                const Key& key = base->keys[i];
                while (next < fresh.keys.size() && fresh.keys[next] < key) {
                    merged->keys.push_back(fresh.keys[next]);
                    merged->items.append(fresh.items[static_cast<qsizetype>(next)]);
                    ++next;
                }
                if (rows.contains(key.rowid))
                    continue;
                merged->keys.push_back(key);
                merged->items.append(base->items[static_cast<qsizetype>(i)]);
            }
            for (; next < fresh.keys.size(); ++next) {
                merged->keys.push_back(fresh.keys[next]);
                merged->items.append(fresh.items[static_cast<qsizetype>(next)]);
            }
            return merged;
        };
        auto task = pool->read(std::move(body));
        result = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    if (auto self = weak.lock())
        self->finished(std::move(result), full, error);
}

void LiveCatalogue::finished(std::shared_ptr<const Snapshot> snapshot, bool full,
                             std::exception_ptr error) {
    m_running = false;
    ++m_runs;
    if (full)
        ++m_fullRuns;
    if (error) {
        // The list may now lag behind the tables: the next change reads it
        // whole.
        m_pending.full = true;
        bool heard = false;
        std::vector<int> tokens;
        for (const auto& [token, listener] : m_listeners)
            tokens.push_back(token);
        for (int token : tokens) {
            auto it = m_listeners.find(token);
            if (it != m_listeners.end() && it->second.onError) {
                heard = true;
                auto onError = it->second.onError;
                onError(error);
            }
        }
        if (!heard)
            Logger(QStringLiteral("catalogue"))
                .warning(QStringLiteral("Catalogue read failed"), error);
        // Changes that came in meanwhile wait for the next commit.
        m_pending = Work{true, {}, {}};
        return;
    }
    const bool changed = snapshot != m_snapshot || !m_latest;
    m_snapshot = std::move(snapshot);
    if (changed) {
        m_latest = m_snapshot->items;
        std::vector<int> tokens;
        for (const auto& [token, listener] : m_listeners)
            tokens.push_back(token);
        for (int token : tokens) {
            auto it = m_listeners.find(token);
            if (it != m_listeners.end() && it->second.onValue) {
                auto onValue = it->second.onValue;
                onValue(*m_latest);
            }
        }
    }
    if (!m_pending.empty())
        schedule();
}

}  // namespace velora
