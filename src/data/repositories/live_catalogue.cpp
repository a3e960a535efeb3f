/*
 * Keeps a sorted in-memory list of a warehouse's active products, with stock, nearest expiry and
 * alias keys, in step with the database. Committed row changes gather in m_pending; schedule
 * queues a launch, and runOnce reads either the whole catalogue or just the touched products,
 * which it merges into the previous snapshot. finished then stores the result, tells the listeners
 * if it differs and queues another run for changes that came in meanwhile. m_running keeps
 * scheduled runs from overlapping.
 */
#include "data/repositories/live_catalogue.h"

#include "core/utils/instant_text.h"
#include "core/utils/logger.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/catalogue/generic_aliases.h"

#include <sqlcipher/sqlite3.h>

#include <QMetaObject>
#include <QStringBuilder>

#include <algorithm>

namespace velora {

namespace {

// Above this many touched products a whole read is cheaper than the merge.
constexpr qsizetype kMostRowsMerged = 2000;

// The statements of a read. A partial read binds the rowids of its products
// as a JSON array to ?2; ?1 is the warehouse.
//
// A batch holds its latest snapshot in the warehouse (ties on the snapshot
// time broken by id, so that two snapshots of one instant never count twice)
// plus its movements at or after that instant, or all its movements without
// a snapshot. Quarantined batches count for nothing; the nearest expiry is
// among the batches holding stock that are still dispensable this month.
struct Statements {
    QString products;
    QString batches;
    QString snapshots;
    QString movements;
    QString aliases;
};

// A full read leaves the filters off; a partial one narrows each statement to the bound product
// rows, going from products to batches and on to their snapshots and movements. The parameter
// numbers are fixed, so a statement that has no ?1 still takes the rows at ?2.
Statements statementsFor(bool partial) {
    const QString rows = QStringLiteral("(SELECT value FROM json_each(?2))");
    const QString products =
        QStringLiteral("(SELECT id FROM products WHERE rowid IN ") + rows + QStringLiteral(")");
    const QString batches = QStringLiteral("(SELECT id FROM batches WHERE product_id IN ") +
                            products + QStringLiteral(")");
    Statements out;
    out.products = QStringLiteral(
                       "SELECT rowid, id, name, name_ar, generic_name, strength, notes, "
                       "search_aliases, dosage_form, created_at, default_price_iqd, "
                       "low_stock_units, expiry_alert_days, units_per_pack, units_per_strip, "
                       "box_price_iqd, piece_price_iqd, requires_prescription, is_controlled, "
                       "storage FROM products WHERE is_active = 1") +
                   (partial ? QStringLiteral(" AND rowid IN ") + rows : QString());
    out.batches =
        QStringLiteral("SELECT id, product_id, expiry_date FROM batches WHERE is_quarantined = 0") +
        (partial ? QStringLiteral(" AND product_id IN ") + products : QString());
    out.snapshots = QStringLiteral(
                        "SELECT batch_id, as_of, id, qty_base_units FROM stock_snapshots "
                        "WHERE warehouse_id = ?1") +
                    (partial ? QStringLiteral(" AND batch_id IN ") + batches : QString()) +
                    QStringLiteral(" ORDER BY batch_id");
    // Both in batch order (the order of their indexes), merged as they come.
    out.movements = QStringLiteral(
                        "SELECT batch_id, occurred_at, qty_delta FROM stock_movements "
                        "WHERE warehouse_id = ?1") +
                    (partial ? QStringLiteral(" AND batch_id IN ") + batches : QString()) +
                    QStringLiteral(" ORDER BY batch_id");
    // The partial filter compares folded keys, so aliases stored under another spelling of the
    // same generic name come along. velora_key_of is not built into SQLite, so the connection must
    // have it registered. Row order lets partial and full reads build the same key lists, without
    // which equal products would compare as changed.
    out.aliases =
        QStringLiteral("SELECT generic_name, alias FROM generic_aliases") +
        (partial ? QStringLiteral(
                       " WHERE velora_key_of(generic_name) IN (SELECT velora_key_of(generic_name) "
                       "FROM products WHERE rowid IN ") +
                       rows + QStringLiteral(")")
                 : QString()) +
        QStringLiteral(" ORDER BY rowid");
    return out;
}

// Each set of texts is put together once, on first use; C++ lets a single thread initialise a
// local static, so concurrent reads can share them.
const Statements& statements(bool partial) {
    static const Statements full = statementsFor(false);
    static const Statements some = statementsFor(true);
    return partial ? some : full;
}

db::Statement prepare(db::Connection& c, const QString& sql) {
    // The UTF-8 bytes need a named owner, because the string view passed on does not keep them
    // alive.
    const QByteArray utf8 = sql.toUtf8();
    return c.prepare(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// A text column's bytes, valid until the next step; not copied.
QByteArray rawText(db::Statement& s, int column) {
    // The text is fetched before its size because sqlite3_column_text may convert the value, and
    // the size has to be that of the converted form. A null column gives a null array, which
    // compares like an empty one.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.handle(), column));
    const int size = sqlite3_column_bytes(s.handle(), column);
    return text ? QByteArray::fromRawData(text, size) : QByteArray();
}

// The instants this program writes ("2026-01-31T09:15:00.000Z") without the
// general parser; anything else goes through it.
std::optional<QDateTime> instantOf(const QString& text) {
    if (text.size() == 24 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-') &&
        text[10] == QLatin1Char('T') && text[13] == QLatin1Char(':') &&
        text[16] == QLatin1Char(':') && text[19] == QLatin1Char('.') &&
        text[23] == QLatin1Char('Z')) {
        // Each pair in `at` is a start and a length: in the example above, {5, 2} yields month 1
        // and {20, 3} yields 0 milliseconds. The loops stop at the first non-digit and leave the
        // fields incomplete, so `digits` is tested before the date is used.
        int fields[7] = {};
        const int at[7][2] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}, {20, 3}};
        bool digits = true;
        for (int f = 0; f < 7 && digits; ++f) {
            for (int i = at[f][0]; i < at[f][0] + at[f][1]; ++i) {
                const char16_t ch = text[i].unicode();
                if (ch < u'0' || ch > u'9') {
                    digits = false;
                    break;
                }
                fields[f] = fields[f] * 10 + (ch - u'0');
            }
        }
        const QDate date(fields[0], fields[1], fields[2]);
        const QTime time(fields[3], fields[4], fields[5], fields[6]);
        // A text of the right shape with an impossible date, such as 30 February, is not turned
        // down here but left to the general parser.
        if (digits && date.isValid() && time.isValid())
            return QDateTime(date, time, Qt::UTC);
    }
    return parseInstant(text);
}

// A stored date ("2026-09-01", or the date part of a longer text).
std::optional<QDate> dateOf(const QByteArray& text) {
    // Text after the tenth byte is ignored. Digits that form no real date, as in "2026-02-30",
    // give none at once, whereas a non-digit among them falls through to QDate::fromString.
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
        int fields[3] = {};
        const int at[3][2] = {{0, 4}, {5, 2}, {8, 2}};
        bool digits = true;
        for (int f = 0; f < 3 && digits; ++f) {
            for (int i = at[f][0]; i < at[f][0] + at[f][1]; ++i) {
                if (text[i] < '0' || text[i] > '9') {
                    digits = false;
                    break;
                }
                fields[f] = fields[f] * 10 + (text[i] - '0');
            }
        }
        if (digits) {
            const QDate date(fields[0], fields[1], fields[2]);
            return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
        }
    }
    const QDate date = QDate::fromString(QString::fromUtf8(text.left(10)), Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The keys of a product's own aliases, then those of its generic name's
// aliases (already folded, in row order) that are not among them.
QStringList aliasKeysOf(const std::optional<QString>& own, const QStringList& generic) {
    // The generic keys can go out as they are, since read has already folded them and dropped
    // empty and repeated ones.
    if (!own)
        return generic;
    QStringList keys;
    for (const QString& alias : splitAliases(own)) {
        const QString key = aliasKey(alias);
        if (!keys.contains(key))
            keys.append(key);
    }
    for (const QString& key : generic) {
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

// The order of a set is arbitrary, which is fine for the IN lists this feeds. Rows 3 and 17 may
// become [3,17] or [17,3]; an empty set gives [], for which json_each yields no rows.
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
    // The table name becomes part of the SQL text, so it has to be one of the names onRowsChanged
    // files under stockRows. An added batch names its product itself; a movement or snapshot is
    // first followed to its batch.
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

// Listed in the order in which read runs them.
QStringList LiveCatalogue::fullStatements() {
    const Statements& sql = statements(false);
    return {sql.snapshots, sql.movements, sql.batches, sql.aliases, sql.products};
}

LiveCatalogue::Snapshot LiveCatalogue::read(db::Connection& c, const QString& warehouseId,
                                            const QDate& today,
                                            const QSet<std::int64_t>* productRows) {
    // A null set asks for the whole catalogue, while an empty one would be a partial read that
    // finds nothing. The steps below build on each other: snapshots start the batch sums, these
    // add up to product totals, and the products come last to pick up totals and aliases.
    const bool partial = productRows != nullptr;
    const Statements& sql = statements(partial);
    const QString rows = partial ? jsonArray(*productRows) : QString();

    // The latest snapshot of each batch in the warehouse, in batch order.
    struct Snap {
        QByteArray batch;
        QByteArray asOf;
        QByteArray id;
        std::int64_t qty = 0;
    };
    std::vector<Snap> snaps;
    {
        db::Statement s = prepare(c, sql.snapshots);
        s.bind(1, warehouseId);
        if (partial)
            s.bind(2, rows);
        while (s.step()) {
            // These bytes belong to SQLite and are gone after the next step. What is kept is
            // therefore copied with the pointer-and-size constructor; plain assignment would go on
            // sharing the borrowed buffer.
            const QByteArray batch = rawText(s, 0);
            const QByteArray asOf = rawText(s, 1);
            const QByteArray id = rawText(s, 2);
            // Rows of one batch are adjacent, so the last entry is the one to beat. With 35 pieces
            // at 12:00 under id b and then 36 at the same time under id c, c replaces b; if c
            // comes first, b is skipped.
            if (snaps.empty() || snaps.back().batch != batch) {
                snaps.push_back(Snap{QByteArray(batch.constData(), batch.size()), {}, {}, 0});
            } else if (asOf < snaps.back().asOf ||
                       (asOf == snaps.back().asOf && id < snaps.back().id)) {
                continue;
            }
            Snap& snap = snaps.back();
            snap.asOf = QByteArray(asOf.constData(), asOf.size());
            snap.id = QByteArray(id.constData(), id.size());
            snap.qty = s.columnInt(3);
        }
    }

    // Per batch: its snapshot's quantity plus the movements at or after it,
    // or all its movements. Both lists come in batch order and are merged.
    QHash<QByteArray, std::int64_t> held;
    held.reserve(static_cast<qsizetype>(snaps.size()) * 2);
    {
        db::Statement s = prepare(c, sql.movements);
        s.bind(1, warehouseId);
        if (partial)
            s.bind(2, rows);
        // nextSnap moves forward only, so the merge needs both lists in ascending order of the
        // same byte comparison.
        std::size_t nextSnap = 0;
        QByteArray current;
        std::int64_t* sum = nullptr;
        const QByteArray* since = nullptr;
        while (s.step()) {
            const QByteArray batch = rawText(s, 0);
            // `sum` is null until the first row has been taken. Testing it lets that row open a
            // batch even if its id is empty and thus equal to the initial `current`.
            if (!sum || batch != current) {
                current = QByteArray(batch.constData(), batch.size());
                // The snapshots passed over here belong to batches without movements and stand for
                // the whole quantity.
                while (nextSnap < snaps.size() && snaps[nextSnap].batch < current) {
                    held.insert(snaps[nextSnap].batch, snaps[nextSnap].qty);
                    ++nextSnap;
                }
                const bool snapped = nextSnap < snaps.size() && snaps[nextSnap].batch == current;
                // The pointer into the hash holds because nothing is inserted before the next
                // batch, where it is taken anew. An insert in between could rehash and leave it
                // dangling, which is why the passed-over snapshots go in first.
                sum = &held[current];
                since = snapped ? &snaps[nextSnap].asOf : nullptr;
                if (snapped)
                    *sum = snaps[nextSnap++].qty;
            }
            // A snapshot of 40 at 09:00 with movements of -3 at 08:00, -2 at 09:00 and +10 at
            // 11:00 gives 40 - 2 + 10 = 48. Instants are compared as bytes, which follows time as
            // long as they are written in one layout.
            if (!since || rawText(s, 1) >= *since)
                *sum += s.columnInt(2);
        }
        // Batches that sort after the last one with movements still need their snapshot quantity;
        // without any movements, this loop enters all the snapshots.
        for (; nextSnap < snaps.size(); ++nextSnap)
            held.insert(snaps[nextSnap].batch, snaps[nextSnap].qty);
    }

    // Per product: the sum over its batches, and the nearest expiry among
    // those holding stock and still dispensable this month.
    struct Stock {
        std::int64_t qty = 0;
        QByteArray nearestExpiry;
    };
    // ISO dates sort correctly as text, so they are compared unparsed. On 2026-03-17 the bound is
    // 2026-03-01: an expiry of 2026-03-05 passes, 2026-02-28 does not, and a missing one is empty
    // and sorts below the bound.
    const QByteArray monthStart =
        QDate(today.year(), today.month(), 1).toString(Qt::ISODate).toUtf8();
    QHash<QByteArray, Stock> stock;
    {
        db::Statement s = prepare(c, sql.batches);
        if (partial)
            s.bind(2, rows);
        while (s.step()) {
            const auto it = held.constFind(rawText(s, 0));
            // A batch with neither snapshot nor movement has no entry and adds nothing. A
            // quarantined batch can have an entry, but this statement does not return it, so its
            // pieces stay out of the totals.
            if (it == held.cend())
                continue;
            const std::int64_t q = *it;
            const QByteArray product = rawText(s, 1);
            auto found = stock.find(product);
            if (found == stock.end())
                found = stock.insert(QByteArray(product.constData(), product.size()), Stock{});
            // A negative batch lowers the total too, but just a batch above 0 may set the expiry:
            // 10 and -4 pieces give 6, with the date taken from the first.
            found->qty += q;
            if (q > 0) {
                const QByteArray expiry = rawText(s, 2);
                if (expiry >= monthStart &&
                    (found->nearestExpiry.isNull() || expiry < found->nearestExpiry))
                    found->nearestExpiry = QByteArray(expiry.constData(), expiry.size());
            }
        }
    }

    // The folded aliases of each generic name (by its key), in row order,
    // one per key.
    QHash<QString, QStringList> aliases;
    {
        db::Statement s = prepare(c, sql.aliases);
        if (partial)
            s.bind(2, rows);
        while (s.step()) {
            const auto generic = s.columnTextOrNull(0);
            const auto alias = s.columnTextOrNull(1);
            if (!generic || !alias)
                continue;
            const QString key = aliasKey(*alias);
            QStringList& keys = aliases[GenericAliases::keyOf(*generic)];
            if (!key.isEmpty() && !keys.contains(key))
                keys.append(key);
        }
    }
    // Generic names as stored, to the aliases of their key.
    QHash<QString, QStringList> aliasesByName;

    std::vector<CatalogueItemPtr> items;
    std::vector<Key> keys;
    {
        db::Statement s = prepare(c, sql.products);
        if (partial)
            s.bind(2, rows);
        while (s.step()) {
            auto item = std::make_shared<CatalogueItem>();
            const QByteArray id = rawText(s, 1);
            const QByteArray name = rawText(s, 2);
            item->id = QString::fromUtf8(id);
            const QString stored = QString::fromUtf8(name);
            item->nameAr = s.columnTextOrNull(3);
            // A blank trade name is replaced by nameAr, or by an empty text without one. The sort
            // key below keeps the stored name, so the replacement does not move the product in the
            // list.
            item->name = !stored.trimmed().isEmpty() ? stored : item->nameAr.value_or(QString());
            item->genericName = s.columnTextOrNull(4);
            item->strength = s.columnTextOrNull(5);
            item->notes = s.columnTextOrNull(6);
            item->searchAliases = s.columnTextOrNull(7);
            QStringList generic;
            if (item->genericName && !aliases.isEmpty()) {
                // Products share generic names, so each stored spelling is folded once and its
                // result kept; a name without aliases is remembered as an empty list.
                auto known = aliasesByName.constFind(*item->genericName);
                if (known == aliasesByName.cend())
                    known = aliasesByName.insert(
                        *item->genericName,
                        aliases.value(GenericAliases::keyOf(*item->genericName)));
                generic = *known;
            }
            item->aliasKeys = aliasKeysOf(item->searchAliases, generic);
            item->dosageForm = dosage_form::fromWire(s.columnTextOrNull(8));
            if (const auto created = s.columnTextOrNull(9))
                item->createdAt = instantOf(*created);
            // Null and 0 read alike for the default price and the low-stock limit, and a missing
            // pack or strip size counts as 1. The box and piece prices stay optional, which keeps
            // an unset price distinct from 0.
            item->defaultPriceIqd = s.columnIntOrNull(10).value_or(0);
            item->lowStockUnits = s.columnIntOrNull(11).value_or(0);
            item->expiryAlertDays = s.columnIntOrNull(12).value_or(90);
            item->unitsPerPack = s.columnIntOrNull(13).value_or(1);
            item->unitsPerStrip = s.columnIntOrNull(14).value_or(1);
            item->boxPriceIqd = s.columnIntOrNull(15);
            item->piecePriceIqd = s.columnIntOrNull(16);
            item->requiresPrescription = s.columnIntOrNull(17).value_or(0) == 1;
            item->isControlled = s.columnIntOrNull(18).value_or(0) == 1;
            item->storage = storage_condition::fromWire(s.columnTextOrNull(19));
            const auto found = stock.constFind(id);
            if (found != stock.cend()) {
                item->qtyOnHand = found->qty;
                if (!found->nearestExpiry.isNull())
                    item->nearestExpiry = dateOf(found->nearestExpiry);
            }
            // Derived from the quantity and the limit, so both must be set by now.
            item->stockLevel = stock_level::of(item->qtyOnHand, item->lowStockUnits);
            // `name` and `id` still borrow the row's bytes, so the key takes copies that outlast
            // the statement.
            keys.push_back(Key{QByteArray(name.constData(), name.size()),
                               QByteArray(id.constData(), id.size()), s.columnInt(0)});
            items.push_back(std::move(item));
        }
    }

    // Stored trade name, then id, as SQLite's binary collation orders them.
    std::vector<std::size_t> order(items.size());
    // Sorting indices lets one order be applied to two lists. Position i of the keys must describe
    // position i of the items, since the merge in runOnce walks them together.
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    Snapshot snapshot;
    std::vector<CatalogueItemPtr> sorted;
    sorted.reserve(items.size());
    snapshot.keys.reserve(items.size());
    for (std::size_t i : order) {
        sorted.push_back(std::move(items[i]));
        snapshot.keys.push_back(std::move(keys[i]));
    }
    snapshot.items = CatalogueList(std::move(sorted));
    return snapshot;
}

// No read begins here: weak_from_this is still empty during construction, and a run could not
// report back.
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

// Call it once, when a shared_ptr already owns the object. Without an owner the run cannot lock
// its weak pointer, finished is not reached and m_running stays set. launch itself does not check
// m_running.
void LiveCatalogue::start() {
    armDayTimer();
    m_pending.full = true;
    launch();
}

// Tokens count up and are not reused. Registering does not deliver the current list; onValue is
// first called with the next list that differs.
int LiveCatalogue::listen(OnValue onValue, OnError onError) {
    const int token = ++m_lastToken;
    m_listeners.emplace(token, Listener{std::move(onValue), std::move(onError)});
    return token;
}

// The date moves at local midnight; the timer is set for the next one and
// checks the date again when it fires (a clock change may move midnight).
void LiveCatalogue::armDayTimer() {
    // At 23:59:30.000 the delay comes to 30,000 ms. The lower bound of 1 keeps a zero or negative
    // difference from reaching the timer.
    const QDateTime now = m_clock.now();
    QDateTime midnight = now;
    midnight.setDate(now.date().addDays(1));
    midnight.setTime(QTime(0, 0));
    const std::int64_t delay = std::max<std::int64_t>(1, now.msecsTo(midnight));
    m_dayTimer = m_clock.callAfter(delay, this, [this] { onDayTimer(); });
}

void LiveCatalogue::onDayTimer() {
    const QDate today = m_clock.now().date();
    // A new month shifts the expiry bound in read without changing a row, so no commit would bring
    // it in. Within a month the bound stays the same, and the read tells the listeners nothing
    // unless the data differs.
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
        // One alias can affect many products, and the change names none of them, so the whole list
        // is read.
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
            // The rowids are kept unresolved until the read looks up their products. A movement
            // added as row 812, whose batch belongs to product row 7, makes the read load product
            // 7 alone.
            auto& list = m_pending.stockRows[table];
            list.insert(list.end(), changed.inserted.begin(), changed.inserted.end());
        }
    }
    if (touched)
        schedule();
}

void LiveCatalogue::schedule() {
    // A queued launch takes whatever is pending when it runs, and finished schedules again after a
    // run, so several commits can share one read.
    if (m_scheduled || m_running)
        return;
    m_scheduled = true;
    std::weak_ptr<LiveCatalogue> weak = weak_from_this();
    QMetaObject::invokeMethod(
        this,
        [weak] {
            if (auto self = weak.lock()) {
                self->m_scheduled = false;
                // start may have launched a run since this call was queued; finished then picks up
                // what is pending.
                if (!self->m_running)
                    self->launch();
            }
        },
        Qt::QueuedConnection);
}

void LiveCatalogue::launch() {
    // The pool is held weakly, so the catalogue does not keep the database open. Once the pool is
    // gone, nothing is launched and the pending work stays where it is.
    auto pool = m_pool.lock();
    if (!pool || m_pending.empty())
        return;
    m_running = true;
    // Emptying m_pending lets changes that arrive during the run gather for the next one. Without
    // a first snapshot there is nothing to merge into, so that run has to be full.
    Work work = std::exchange(m_pending, Work{});
    if (!m_snapshot)
        work.full = true;
    runOnce(weak_from_this(), std::move(pool), m_warehouseId, m_today, m_snapshot, std::move(work));
}

// Arguments are taken by value because the coroutine outlives the launch that called it. It holds
// the catalogue weakly, so a slow read does not keep it alive. launch discards the task, so an
// exception has to be caught here and handed to finished.
QCoro::Task<> LiveCatalogue::runOnce(std::weak_ptr<LiveCatalogue> weak,
                                     std::shared_ptr<db::ConnectionPool> pool, QString warehouseId,
                                     QDate today, std::shared_ptr<const Snapshot> base, Work work) {
    std::shared_ptr<const Snapshot> result;
    std::exception_ptr error;
    bool full = work.full;
    try {
        // `full` is captured by reference so that a switch to a full read inside the body reaches
        // finished. The coroutine's frame keeps the variable alive while the read is awaited.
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
                // 2000 rows are still merged; 2001 turn the run into a full one.
                if (rows.size() > kMostRowsMerged)
                    full = true;
            }
            if (full) {
                auto fresh = std::make_shared<Snapshot>(read(c, warehouseId, today));
                // Returning `base` itself, and not an equal copy, is how a run reports that
                // nothing changed: finished compares the pointers.
                if (base && base->items == fresh->items)
                    return base;
                return fresh;
            }
            // Added rows may lead to no product, and then nothing needs reading. `base` is not
            // null here, as launch makes a run without a snapshot full.
            if (rows.isEmpty())
                return base;
            // A touched product that was deleted or is no longer active is missing from `fresh`;
            // it leaves the list because the merge skips its old entry.
            Snapshot fresh = read(c, warehouseId, today, &rows);

            // The items of the touched rows as they were, to tell whether the
            // merge changes anything at all.
            std::vector<CatalogueItemPtr> before;
            for (std::size_t i = 0; i < base->keys.size(); ++i) {
                if (rows.contains(base->keys[i].rowid))
                    before.push_back(base->items.shared(static_cast<qsizetype>(i)));
            }
            if (CatalogueList(std::move(before)) == fresh.items)
                return base;

            // Every untouched item is shared with the list before.
            auto merged = std::make_shared<Snapshot>();
            std::vector<CatalogueItemPtr> items;
            items.reserve(base->keys.size() + fresh.keys.size());
            merged->keys.reserve(base->keys.size() + fresh.keys.size());
            const auto& baseItems = base->items.pointers();
            const auto& freshItems = fresh.items.pointers();
            std::size_t next = 0;  // the next fresh row to place
            for (std::size_t i = 0; i < base->keys.size(); ++i) {
                const Key& key = base->keys[i];
                // Take A, B, C with B renamed to D: `rows` holds B's row and `fresh` holds D. A is
                // kept, B skipped and C kept, and the closing loop appends D.
                while (next < fresh.keys.size() && fresh.keys[next] < key) {
                    merged->keys.push_back(fresh.keys[next]);
                    items.push_back(freshItems[next]);
                    ++next;
                }
                if (rows.contains(key.rowid))
                    continue;
                merged->keys.push_back(key);
                items.push_back(baseItems[i]);
            }
            for (; next < fresh.keys.size(); ++next) {
                merged->keys.push_back(fresh.keys[next]);
                items.push_back(freshItems[next]);
            }
            merged->items = CatalogueList(std::move(items));
            return merged;
        };
        auto task = pool->read(std::move(body));
        result = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    // The locked pointer also keeps the catalogue alive while finished calls the listeners. If it
    // is already gone, the result is dropped.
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
        // The tokens are copied and each is looked up again, because a callback may add or remove
        // listeners while this loop runs.
        std::vector<int> tokens;
        for (const auto& [token, listener] : m_listeners)
            tokens.push_back(token);
        for (int token : tokens) {
            auto it = m_listeners.find(token);
            if (it != m_listeners.end() && it->second.onError) {
                heard = true;
                // The copy keeps the function alive if the callback removes its own listener.
                auto onError = it->second.onError;
                onError(error);
            }
        }
        if (!heard)
            Logger(QStringLiteral("catalogue"))
                .warning(QStringLiteral("Catalogue read failed"), error);
        // Changes that came in meanwhile wait for the next commit.
        m_pending = Work{true, {}, {}};
        // Nothing is scheduled here, so a lasting failure does not become a loop of reads; a later
        // table change or a new day queues the next try.
        return;
    }
    // The first result is delivered in any case, since m_latest is still empty then.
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
    // schedule turned these changes away while m_running was set, so without this call they would
    // wait for another commit.
    if (!m_pending.empty())
        schedule();
}

}  // namespace velora
