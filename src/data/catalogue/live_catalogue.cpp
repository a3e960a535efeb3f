#include "data/catalogue/live_catalogue.h"

#include "core/database/row.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/catalogue/generic_aliases.h"

#include <sqlcipher/sqlite3.h>

#include <QMetaObject>
#include <QStringBuilder>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

namespace velora {

namespace {

// Above this many touched products a whole read is cheaper than the merge.
constexpr qsizetype kMostRowsMerged = 2000;

// The statements of a read. A partial read binds the rowids of its products
// as a JSON array to ?2; ?1 is the warehouse. One part of a split read binds
// the bounds of its range to ?3 (from, inclusive) and ?4 (to, exclusive):
// product rowids for the products, batch ids for the stock. The first part
// has no lower bound and the last no upper one, so that rows added after the
// bounds were taken are still read by some part.
//
// A batch holds its latest snapshot in the warehouse (ties on the snapshot
// time broken by id, so that two snapshots of one instant never count twice)
// plus its movements at or after that instant, or all its movements without
// a snapshot. Quarantined batches count for nothing; the nearest expiry is
// among the batches holding stock that are still dispensable this month.
//
// Batches, snapshots and movements all come in batch-id order (the order of
// their indexes) and are stepped side by side, so that no batch is looked up
// by its id; a batch finds its product through the ids the product scan read.
struct Statements {
    QString products;
    QString batches;
    QString snapshots;
    QString movements;
    QString aliases;
};

enum class Scope { Whole, Rows, Range };

// The bounds clauses of a ranged part over `column`.
QString rangeOf(const char* column, bool from, bool to) {
    QString out;
    if (from)
        out += QStringLiteral(" AND ") + QLatin1String(column) + QStringLiteral(" >= ?3");
    if (to)
        out += QStringLiteral(" AND ") + QLatin1String(column) + QStringLiteral(" < ?4");
    return out;
}

Statements statementsFor(Scope scope, bool from = false, bool to = false) {
    const bool partial = scope == Scope::Rows;
    const bool ranged = scope == Scope::Range;
    const QString rows = QStringLiteral("(SELECT value FROM json_each(?2))");
    const QString products =
        QStringLiteral("(SELECT id FROM products WHERE rowid IN ") + rows + QStringLiteral(")");
    const QString batches = QStringLiteral("(SELECT id FROM batches WHERE product_id IN ") +
                            products + QStringLiteral(")");
    Statements out;
    out.products = QStringLiteral(
                       "SELECT rowid AS row_id, id, name, name_ar, generic_name, strength, notes, "
                       "search_aliases, dosage_form, created_at, default_price_iqd, "
                       "low_stock_units, expiry_alert_days, units_per_pack, units_per_strip, "
                       "box_price_iqd, piece_price_iqd, requires_prescription, is_controlled, "
                       "storage FROM products WHERE is_active = 1") +
                   (partial ? QStringLiteral(" AND rowid IN ") + rows : QString()) +
                   (ranged ? rangeOf("rowid", from, to) : QString());
    out.batches =
        QStringLiteral("SELECT id, product_id, expiry_date FROM batches WHERE is_quarantined = 0") +
        (partial ? QStringLiteral(" AND product_id IN ") + products : QString()) +
        (ranged ? rangeOf("id", from, to) : QString()) + QStringLiteral(" ORDER BY id");
    out.snapshots = QStringLiteral(
                        "SELECT batch_id, as_of, id, qty_base_units FROM stock_snapshots "
                        "WHERE warehouse_id = ?1") +
                    (partial ? QStringLiteral(" AND batch_id IN ") + batches : QString()) +
                    (ranged ? rangeOf("batch_id", from, to) : QString()) +
                    QStringLiteral(" ORDER BY batch_id");
    out.movements = QStringLiteral(
                        "SELECT batch_id, occurred_at, qty_delta FROM stock_movements "
                        "WHERE warehouse_id = ?1") +
                    (partial ? QStringLiteral(" AND batch_id IN ") + batches : QString()) +
                    (ranged ? rangeOf("batch_id", from, to) : QString()) +
                    QStringLiteral(" ORDER BY batch_id");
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

const Statements& statements(bool partial) {
    static const Statements full = statementsFor(Scope::Whole);
    static const Statements some = statementsFor(Scope::Rows);
    return partial ? some : full;
}

db::Statement prepare(db::Connection& c, const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    return c.prepare(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// A text column's bytes, valid until the next step; not copied.
std::string_view viewText(const db::Statement& s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.handle(), column));
    const int size = sqlite3_column_bytes(s.handle(), column);
    return text ? std::string_view(text, static_cast<std::size_t>(size)) : std::string_view();
}

QString utf16(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Nothing but white space (what trimming would remove).
bool isBlank(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The enumeration of a stored code, each distinct code read once per scan.
template <class T>
class WireCodes {
public:
    using FromWire = T (*)(const std::optional<QString>&);
    explicit WireCodes(FromWire fromWire) : m_fromWire(fromWire) {}

    T of(const db::Statement& s, int column) {
        if (s.isNull(column))
            return m_fromWire(std::nullopt);
        const std::string_view code = viewText(s, column);
        for (const auto& [known, value] : m_seen) {
            if (known == code)
                return value;
        }
        const T value = m_fromWire(utf16(code));
        // The codes are a short fixed list; a column of stray texts is simply
        // not remembered past this many.
        if (m_seen.size() < 64)
            m_seen.emplace_back(std::string(code), value);
        return value;
    }

private:
    FromWire m_fromWire;
    std::vector<std::pair<std::string, T>> m_seen;
};

// The instants this program writes ("2026-01-31T09:15:00.000Z") without the
// general parser; anything else goes through it.
std::optional<QDateTime> instantOf(std::string_view text) {
    if (text.size() == 24 && text[4] == '-' && text[7] == '-' && text[10] == 'T' &&
        text[13] == ':' && text[16] == ':' && text[19] == '.' && text[23] == 'Z') {
        int fields[7] = {};
        const int at[7][2] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}, {20, 3}};
        bool digits = true;
        for (int f = 0; f < 7 && digits; ++f) {
            for (int i = at[f][0]; i < at[f][0] + at[f][1]; ++i) {
                const char ch = text[static_cast<std::size_t>(i)];
                if (ch < '0' || ch > '9') {
                    digits = false;
                    break;
                }
                fields[f] = fields[f] * 10 + (ch - '0');
            }
        }
        const QDate date(fields[0], fields[1], fields[2]);
        const QTime time(fields[3], fields[4], fields[5], fields[6]);
        if (digits && date.isValid() && time.isValid())
            return QDateTime(date, time, Qt::UTC);
    }
    return parseInstant(utf16(text));
}

// A stored date ("2026-09-01", or the date part of a longer text).
std::optional<QDate> liveCatalogueDateOf(std::string_view text) {
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
        int fields[3] = {};
        const int at[3][2] = {{0, 4}, {5, 2}, {8, 2}};
        bool digits = true;
        for (int f = 0; f < 3 && digits; ++f) {
            for (int i = at[f][0]; i < at[f][0] + at[f][1]; ++i) {
                const char ch = text[static_cast<std::size_t>(i)];
                if (ch < '0' || ch > '9') {
                    digits = false;
                    break;
                }
                fields[f] = fields[f] * 10 + (ch - '0');
            }
        }
        if (digits) {
            const QDate date(fields[0], fields[1], fields[2]);
            return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
        }
    }
    const QDate date = QDate::fromString(utf16(text.substr(0, 10)), Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The keys of a product's own aliases, then those of its generic name's
// aliases (already folded, in row order) that are not among them.
QStringList aliasKeysOf(const std::optional<QString>& own, const QStringList& generic) {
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
    return QStringLiteral("SELECT rowid AS row_id FROM products WHERE id IN (") + batches +
           QStringLiteral(")");
}

// Texts of a read that must stay put while the read's keys view them: bytes
// go into blocks that are never moved or grown past their size.
class ByteArena {
public:
    std::string_view keep(std::string_view text) {
        if (text.empty())
            return {};
        if (m_blocks.empty() || m_left < text.size()) {
            const std::size_t size = std::max(m_blocks.empty() ? kFirst : kBlock, text.size());
            m_blocks.push_back(std::make_unique<char[]>(size));
            m_next = m_blocks.back().get();
            m_left = size;
        }
        std::copy(text.begin(), text.end(), m_next);
        const std::string_view kept(m_next, text.size());
        m_next += text.size();
        m_left -= text.size();
        return kept;
    }

private:
    // Small first, for the reads of a few rows.
    static constexpr std::size_t kFirst = 1024;
    static constexpr std::size_t kBlock = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_next = nullptr;
    std::size_t m_left = 0;
};

// The items of one read with their keys. Items come in chunks that never
// move, so that every item pointer the read hands out shares this one
// storage (one allocation per chunk, not per item) and keeps it alive.
struct ReadStore {
    // `most` bounds the items expected: a read of a few rows sets up no more.
    explicit ReadStore(std::size_t most) : chunk(std::clamp<std::size_t>(most, 1, 1024)) {}

    const std::size_t chunk;
    std::vector<std::unique_ptr<CatalogueItem[]>> chunks;
    std::vector<LiveCatalogue::Key> keys;
    ByteArena bytes;

    std::size_t size() const { return keys.size(); }
    CatalogueItem& item(std::size_t i) { return chunks[i / chunk][i % chunk]; }
    CatalogueItem& add() {
        if (keys.size() % chunk == 0)
            chunks.push_back(std::make_unique<CatalogueItem[]>(chunk));
        keys.emplace_back();
        return item(keys.size() - 1);
    }
};

// The first eight bytes of a text as one number, in the order of the bytes.
std::uint64_t headOf(std::string_view text, std::size_t from = 0) {
    std::uint64_t head = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        head = (head << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return head;
}

// Stored product ids to their place in the read: an open-addressed table of
// views, filled once, then only looked up (one per batch).
class IdIndex {
public:
    explicit IdIndex(std::size_t count) {
        std::size_t capacity = 16;
        while (capacity < count * 2)
            capacity *= 2;
        m_mask = capacity - 1;
        m_slots.assign(capacity, Slot{});
    }
    // The first of two equal ids keeps its place.
    void add(std::string_view id, std::size_t place) {
        std::size_t at = std::hash<std::string_view>{}(id)&m_mask;
        while (m_slots[at].place != kNone && m_slots[at].id != id)
            at = (at + 1) & m_mask;
        if (m_slots[at].place == kNone)
            m_slots[at] = Slot{id, place};
    }
    std::optional<std::size_t> find(std::string_view id) const {
        for (std::size_t at = std::hash<std::string_view>{}(id)&m_mask;; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (slot.place == kNone)
                return std::nullopt;
            if (slot.id == id)
                return slot.place;
        }
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    struct Slot {
        std::string_view id;
        std::size_t place = kNone;
    };
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
};

struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

// One text per distinct stored value of a column that repeats (generic names,
// strengths), so that the items of a read share it instead of each holding a
// copy of its own.
template <class Extra = std::monostate>
class SharedTexts {
public:
    struct Entry {
        QString text;
        Extra extra{};
    };
    // The entry of a non-null column value; `fresh` is set when it is new.
    Entry& of(std::string_view bytes, bool& fresh) {
        auto found = m_seen.find(bytes);
        fresh = found == m_seen.end();
        if (fresh) {
            // Beyond this many distinct values the column does not repeat
            // much: the oldest are kept, the rest converted each time.
            if (m_seen.size() >= kMost) {
                m_spare =
                    Entry{QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))};
                return m_spare;
            }
            found = m_seen
                        .emplace(std::string(bytes),
                                 Entry{QString::fromUtf8(bytes.data(),
                                                         static_cast<qsizetype>(bytes.size()))})
                        .first;
        }
        return found->second;
    }

private:
    static constexpr std::size_t kMost = 8192;
    std::unordered_map<std::string, Entry, ViewHash, std::equal_to<>> m_seen;
    Entry m_spare;
};

// The search text of a merged list: the list before's own text when every
// item kept its place and its folded texts (a sale changes stock only, and
// then no text is copied), else the kept items' texts taken from the list
// before with the new items' texts around them.
std::shared_ptr<const CatalogueSearchText> mergedText(const CatalogueList& base,
                                                      const CatalogueList& merged,
                                                      const CatalogueList& fresh) {
    const CatalogueSearchText& baseText = base.searchText();
    const CatalogueSearchText& freshText = fresh.searchText();
    std::unordered_map<const CatalogueItem*, std::size_t> freshAt;
    fresh.forEachShared([&freshAt](std::size_t i, const CatalogueItemPtr& item) {
        freshAt.emplace(item.get(), i);
    });
    const auto slice = [](const QString& text, const std::vector<qsizetype>& starts,
                          std::size_t i) {
        return QStringView(text).sliced(starts[i], starts[i + 1] - starts[i]);
    };
    const auto& baseSegments = base.segments();
    const auto& segments = merged.segments();
    // Same places: the same segments in the same sizes, those not shared
    // holding items whose texts match the ones they stand in for.
    bool samePlaces = merged.size() == base.size() && segments.size() == baseSegments.size();
    std::size_t start = 0;
    for (std::size_t k = 0; samePlaces && k < segments.size(); ++k) {
        const auto& items = segments[k]->items;
        const auto& baseItems = baseSegments[k]->items;
        if (segments[k] != baseSegments[k]) {
            samePlaces = items.size() == baseItems.size();
            for (std::size_t i = 0; samePlaces && i < items.size(); ++i) {
                if (items[i] == baseItems[i])
                    continue;
                const auto found = freshAt.find(items[i].get());
                samePlaces = found != freshAt.end() &&
                             slice(freshText.index, freshText.indexStarts, found->second) ==
                                 slice(baseText.index, baseText.indexStarts, start + i) &&
                             slice(freshText.keys, freshText.keyStarts, found->second) ==
                                 slice(baseText.keys, baseText.keyStarts, start + i);
            }
        }
        start += items.size();
    }
    if (samePlaces && freshText.separable)
        return base.sharedSearchText();

    std::vector<const CatalogueItem*> baseItems;
    baseItems.reserve(static_cast<std::size_t>(base.size()));
    base.forEachShared([&baseItems](std::size_t, const CatalogueItemPtr& item) {
        baseItems.push_back(item.get());
    });
    auto shared = std::make_shared<CatalogueSearchText>();
    CatalogueSearchText& text = *shared;
    text.index.reserve(baseText.index.size() + freshText.index.size());
    text.keys.reserve(baseText.keys.size() + freshText.keys.size());
    text.indexStarts.reserve(static_cast<std::size_t>(merged.size()) + 1);
    text.keyStarts.reserve(static_cast<std::size_t>(merged.size()) + 1);
    // Kept items come in the order of the list before: runs of them are
    // copied at once.
    std::size_t runStart = 0;
    std::size_t runEnd = 0;
    std::size_t cursor = 0;
    merged.forEachShared([&](std::size_t, const CatalogueItemPtr& item) {
        const auto found = freshAt.find(item.get());
        if (found != freshAt.end()) {
            text.append(baseText, runStart, runEnd - runStart);
            runStart = runEnd;
            text.append(freshText, found->second);
            return;
        }
        while (cursor < baseItems.size() && baseItems[cursor] != item.get())
            ++cursor;
        if (cursor == baseItems.size()) {
            // Not an item of the list before after all: folded afresh.
            text.append(baseText, runStart, runEnd - runStart);
            runStart = runEnd = cursor = baseItems.size();
            text.append(*item);
            return;
        }
        if (cursor != runEnd) {
            text.append(baseText, runStart, runEnd - runStart);
            runStart = cursor;
        }
        runEnd = ++cursor;
    });
    text.append(baseText, runStart, runEnd - runStart);
    return shared;
}

// The list before with the items of the re-read rows replaced by what the
// partial read `fresh` found for them (in name order; a row it did not find
// has left the list). Only the segments that lose or gain an item are copied;
// every other segment, with its keys, is shared with the list before, and so
// is the folded search text when no text moved.
std::shared_ptr<const LiveCatalogue::Snapshot> mergeInto(
    const std::shared_ptr<const LiveCatalogue::Snapshot>& base,
    const LiveCatalogue::Snapshot& fresh, const QSet<std::int64_t>& rows) {
    using Key = LiveCatalogue::Key;
    using KeySegment = LiveCatalogue::KeySegment;
    const auto& segments = base->items.segments();
    const auto& keyed = base->keys;
    std::vector<std::int64_t> reread(rows.begin(), rows.end());
    std::sort(reread.begin(), reread.end());

    // Per segment of the list before: the places of the re-read rows, and the
    // fresh items that go before each place (a place one past the end of the
    // segment for the last one).
    struct Change {
        std::vector<std::size_t> dropped;
        std::vector<std::pair<std::size_t, std::size_t>> added;  // place, fresh item
    };
    std::map<std::size_t, Change> changes;
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        const auto& rowids = keyed[k]->rowids;
        for (std::size_t i = 0; i < rowids.size(); ++i) {
            if (std::binary_search(reread.begin(), reread.end(), rowids[i]))
                changes[k].dropped.push_back(i);
        }
    }
    std::vector<CatalogueItemPtr> freshItems;
    std::vector<const Key*> freshKeys;
    std::vector<std::int64_t> freshRows;
    for (std::size_t k = 0; k < fresh.keys.size(); ++k) {
        const auto& items = fresh.items.segments()[k]->items;
        freshItems.insert(freshItems.end(), items.begin(), items.end());
        freshKeys.insert(freshKeys.end(), fresh.keys[k]->keys.begin(), fresh.keys[k]->keys.end());
        freshRows.insert(freshRows.end(), fresh.keys[k]->rowids.begin(),
                         fresh.keys[k]->rowids.end());
    }

    // Nothing changes when the rows read back as they were.
    {
        std::vector<CatalogueItemPtr> was;
        for (const auto& [k, change] : changes) {
            for (std::size_t i : change.dropped)
                was.push_back(segments[k]->items[i]);
        }
        bool same = was.size() == freshItems.size();
        for (std::size_t i = 0; same && i < was.size(); ++i)
            same = was[i] == freshItems[i] || *was[i] == *freshItems[i];
        if (same)
            return base;
    }

    // A fresh row goes before the first row of the list before that sorts
    // after it: in the first segment whose last row does.
    const auto before = [](const Key* a, const Key* b) { return *a < *b; };
    for (std::size_t f = 0; f < freshKeys.size(); ++f) {
        const auto segment =
            std::upper_bound(keyed.begin(), keyed.end(), freshKeys[f],
                             [&before](const Key* key, const std::shared_ptr<const KeySegment>& s) {
                                 return before(key, s->keys.back());
                             });
        if (segment == keyed.end()) {
            if (keyed.empty())
                changes[0].added.emplace_back(0, f);
            else
                changes[keyed.size() - 1].added.emplace_back(keyed.back()->keys.size(), f);
            continue;
        }
        const auto& keys = (*segment)->keys;
        const auto place = std::upper_bound(keys.begin(), keys.end(), freshKeys[f], before);
        changes[static_cast<std::size_t>(segment - keyed.begin())].added.emplace_back(
            static_cast<std::size_t>(place - keys.begin()), f);
    }

    auto merged = std::make_shared<LiveCatalogue::Snapshot>();
    merged->aliases = base->aliases;
    std::vector<CatalogueList::SegmentPtr> out;
    out.reserve(segments.size() + 1);
    merged->keys.reserve(segments.size() + 1);
    // A segment grown past twice the usual size is cut in two.
    const auto addSegment = [&](CatalogueList::Segment segment, KeySegment keys) {
        if (segment.items.empty())
            return;
        const std::size_t size = segment.items.size();
        if (size <= 2 * CatalogueList::kSegmentSize) {
            out.push_back(std::make_shared<const CatalogueList::Segment>(std::move(segment)));
            merged->keys.push_back(std::make_shared<const KeySegment>(std::move(keys)));
            return;
        }
        const auto half = static_cast<std::ptrdiff_t>(size / 2);
        CatalogueList::Segment tail{{segment.items.begin() + half, segment.items.end()}};
        KeySegment tailKeys{{keys.keys.begin() + half, keys.keys.end()},
                            {keys.rowids.begin() + half, keys.rowids.end()}};
        segment.items.resize(static_cast<std::size_t>(half));
        keys.keys.resize(static_cast<std::size_t>(half));
        keys.rowids.resize(static_cast<std::size_t>(half));
        out.push_back(std::make_shared<const CatalogueList::Segment>(std::move(segment)));
        merged->keys.push_back(std::make_shared<const KeySegment>(std::move(keys)));
        out.push_back(std::make_shared<const CatalogueList::Segment>(std::move(tail)));
        merged->keys.push_back(std::make_shared<const KeySegment>(std::move(tailKeys)));
    };
    const std::size_t count = std::max<std::size_t>(segments.size(), changes.empty() ? 0 : 1);
    for (std::size_t k = 0; k < count; ++k) {
        const auto change = changes.find(k);
        if (change == changes.end()) {
            out.push_back(segments[k]);
            merged->keys.push_back(keyed[k]);
            continue;
        }
        static const std::vector<CatalogueItemPtr> noItems;
        static const KeySegment noKeys;
        const auto& items = k < segments.size() ? segments[k]->items : noItems;
        const KeySegment& keys = k < keyed.size() ? *keyed[k] : noKeys;
        CatalogueList::Segment segment;
        KeySegment segmentKeys;
        segment.items.reserve(items.size() + change->second.added.size());
        segmentKeys.keys.reserve(items.size() + change->second.added.size());
        segmentKeys.rowids.reserve(items.size() + change->second.added.size());
        auto dropped = change->second.dropped.begin();
        auto added = change->second.added.begin();
        for (std::size_t i = 0; i <= items.size(); ++i) {
            for (; added != change->second.added.end() && added->first == i; ++added) {
                segment.items.push_back(freshItems[added->second]);
                segmentKeys.keys.push_back(freshKeys[added->second]);
                segmentKeys.rowids.push_back(freshRows[added->second]);
            }
            if (i == items.size())
                break;
            if (dropped != change->second.dropped.end() && *dropped == i) {
                ++dropped;
                continue;
            }
            segment.items.push_back(items[i]);
            segmentKeys.keys.push_back(keys.keys[i]);
            segmentKeys.rowids.push_back(keys.rowids[i]);
        }
        addSegment(std::move(segment), std::move(segmentKeys));
    }
    CatalogueList list(std::move(out), nullptr);
    auto text = mergedText(base->items, list, fresh.items);
    merged->items = CatalogueList(list.segments(), std::move(text));
    return merged;
}

// The folded aliases of each generic name (by its key), in row order, one per
// key.
std::shared_ptr<const LiveCatalogue::GenericAliasKeys> readAliases(db::Connection& c,
                                                                   const QString& sql,
                                                                   const QString* rows) {
    auto read = std::make_shared<LiveCatalogue::GenericAliasKeys>();
    LiveCatalogue::GenericAliasKeys& aliases = *read;
    db::Statement s = prepare(c, sql);
    if (rows)
        s.bind(2, *rows);
    const int genericColumn = s.columnIndex("generic_name");
    const int aliasColumn = s.columnIndex("alias");
    while (s.step()) {
        const auto generic = s.columnTextOrNull(genericColumn);
        const auto alias = s.columnTextOrNull(aliasColumn);
        if (!generic || !alias)
            continue;
        const QString key = aliasKey(*alias);
        QStringList& keys = aliases[GenericAliases::keyOf(*generic)];
        if (!key.isEmpty() && !keys.contains(key))
            keys.append(key);
    }
    return read;
}

// What a read binds beyond the warehouse: the product rows of a partial read,
// or the bounds of one part of a split read.
struct Binding {
    const QString* rows = nullptr;
    std::optional<db::SqlValue> from;
    std::optional<db::SqlValue> to;

    void apply(db::Statement& s) const {
        if (rows)
            s.bind(2, *rows);
        if (from)
            s.bind(3, *from);
        if (to)
            s.bind(4, *to);
    }
};

// The products of one read, or of one part of a split read, with their
// search texts folded in the order they were made (so that folding walks
// memory in order). Their stock is still to be added.
struct ProductPart {
    std::shared_ptr<ReadStore> store;
    CatalogueSearchText scanned;
    // The generic aliases the part was read with.
    std::shared_ptr<const LiveCatalogue::GenericAliasKeys> aliases;
};

ProductPart readProducts(db::Connection& c, const QString& sql, const Binding& binding,
                         std::shared_ptr<const LiveCatalogue::GenericAliasKeys> shared,
                         std::size_t most) {
    const LiveCatalogue::GenericAliasKeys& aliases = *shared;
    using Key = LiveCatalogue::Key;
    auto store = std::make_shared<ReadStore>(most);
    // Generic names as stored, with the alias keys of their key.
    SharedTexts<QStringList> generics;
    SharedTexts<> strengths;
    WireCodes<DosageForm> forms(&dosage_form::fromWire);
    WireCodes<StorageCondition> storages(&storage_condition::fromWire);
    db::Statement s = prepare(c, sql);
    binding.apply(s);
    // Columns by name, looked up once for the whole scan.
    const int rowidColumn = s.columnIndex("row_id");
    const int idColumn = s.columnIndex("id");
    const int nameColumn = s.columnIndex("name");
    const int nameArColumn = s.columnIndex("name_ar");
    const int genericColumn = s.columnIndex("generic_name");
    const int strengthColumn = s.columnIndex("strength");
    const int notesColumn = s.columnIndex("notes");
    const int aliasesColumn = s.columnIndex("search_aliases");
    const int formColumn = s.columnIndex("dosage_form");
    const int createdColumn = s.columnIndex("created_at");
    const int priceColumn = s.columnIndex("default_price_iqd");
    const int lowStockColumn = s.columnIndex("low_stock_units");
    const int alertColumn = s.columnIndex("expiry_alert_days");
    const int perPackColumn = s.columnIndex("units_per_pack");
    const int perStripColumn = s.columnIndex("units_per_strip");
    const int boxPriceColumn = s.columnIndex("box_price_iqd");
    const int piecePriceColumn = s.columnIndex("piece_price_iqd");
    const int prescriptionColumn = s.columnIndex("requires_prescription");
    const int controlledColumn = s.columnIndex("is_controlled");
    const int storageColumn = s.columnIndex("storage");
    while (s.step()) {
        CatalogueItem& item = store->add();
        Key& key = store->keys.back();
        key.id = store->bytes.keep(viewText(s, idColumn));
        key.name = store->bytes.keep(viewText(s, nameColumn));
        key.head = headOf(key.name);
        key.rowid = s.columnInt(rowidColumn);
        item.id = utf16(key.id);
        item.nameAr = s.columnTextOrNull(nameArColumn);
        item.name = utf16(key.name);
        if (isBlank(item.name))
            item.name = item.nameAr.value_or(QString());
        QStringList generic;
        if (!s.isNull(genericColumn)) {
            bool fresh = false;
            auto& entry = generics.of(viewText(s, genericColumn), fresh);
            if (fresh && !aliases.isEmpty())
                entry.extra = aliases.value(GenericAliases::keyOf(entry.text));
            item.genericName = entry.text;
            generic = entry.extra;
        }
        if (!s.isNull(strengthColumn)) {
            bool fresh = false;
            item.strength = strengths.of(viewText(s, strengthColumn), fresh).text;
        }
        item.notes = s.columnTextOrNull(notesColumn);
        item.searchAliases = s.columnTextOrNull(aliasesColumn);
        item.aliasKeys = aliasKeysOf(item.searchAliases, generic);
        item.dosageForm = forms.of(s, formColumn);
        if (!s.isNull(createdColumn))
            item.createdAt = instantOf(viewText(s, createdColumn));
        item.defaultPriceIqd = s.columnIntOrNull(priceColumn).value_or(0);
        item.lowStockUnits = s.columnIntOrNull(lowStockColumn).value_or(0);
        item.expiryAlertDays = s.columnIntOrNull(alertColumn).value_or(90);
        item.unitsPerPack = s.columnIntOrNull(perPackColumn).value_or(1);
        item.unitsPerStrip = s.columnIntOrNull(perStripColumn).value_or(1);
        item.boxPriceIqd = s.columnIntOrNull(boxPriceColumn);
        item.piecePriceIqd = s.columnIntOrNull(piecePriceColumn);
        item.requiresPrescription = s.columnIntOrNull(prescriptionColumn).value_or(0) == 1;
        item.isControlled = s.columnIntOrNull(controlledColumn).value_or(0) == 1;
        item.storage = storages.of(s, storageColumn);
    }
    ProductPart part{std::move(store), {}, std::move(shared)};
    const std::size_t count = part.store->size();
    part.scanned.index.reserve(static_cast<qsizetype>(count) * 40);
    part.scanned.indexStarts.reserve(count + 1);
    part.scanned.keyStarts.reserve(count + 1);
    for (std::size_t i = 0; i < count; ++i)
        part.scanned.append(part.store->item(i));
    return part;
}

// What one batch adds to its product: its quantity and, when it holds stock
// and is still dispensable this month, its expiry (else empty).
struct BatchStock {
    std::string_view product;
    std::int64_t qty = 0;
    std::string_view expiry;
};

// The batches of one read (or of one part of a split read) that add
// anything to their product, with the texts they view.
struct StockPart {
    ByteArena bytes;
    std::vector<BatchStock> batches;
};

// Per batch: its latest snapshot's quantity plus the movements at or after
// it, or all its movements. The three scans advance together in batch-id
// order.
StockPart readStock(db::Connection& c, const Statements& sql, const Binding& binding,
                    const QString& warehouseId, std::string_view since) {
    StockPart part;
    db::Statement snaps = prepare(c, sql.snapshots);
    snaps.bind(1, warehouseId);
    binding.apply(snaps);
    db::Statement moves = prepare(c, sql.movements);
    moves.bind(1, warehouseId);
    binding.apply(moves);
    db::Statement batches = prepare(c, sql.batches);
    binding.apply(batches);
    // Columns by name, looked up once for the whole scan.
    const int snapBatch = snaps.columnIndex("batch_id");
    const int snapAsOf = snaps.columnIndex("as_of");
    const int snapId = snaps.columnIndex("id");
    const int snapQty = snaps.columnIndex("qty_base_units");
    const int moveBatch = moves.columnIndex("batch_id");
    const int moveAt = moves.columnIndex("occurred_at");
    const int moveDelta = moves.columnIndex("qty_delta");
    const int batchId = batches.columnIndex("id");
    const int batchProduct = batches.columnIndex("product_id");
    const int batchExpiry = batches.columnIndex("expiry_date");
    bool snapRow = snaps.step();
    bool moveRow = moves.step();
    std::string asOf;
    std::string latestSnapId;
    std::string_view product;
    while (batches.step()) {
        const std::string_view batch = viewText(batches, batchId);
        while (snapRow && viewText(snaps, snapBatch) < batch)
            snapRow = snaps.step();
        bool snapped = false;
        std::int64_t qty = 0;
        for (; snapRow && viewText(snaps, snapBatch) == batch; snapRow = snaps.step()) {
            const std::string_view at = viewText(snaps, snapAsOf);
            const std::string_view id = viewText(snaps, snapId);
            if (snapped && (at < asOf || (at == asOf && id < latestSnapId)))
                continue;
            snapped = true;
            asOf.assign(at);
            latestSnapId.assign(id);
            qty = snaps.columnInt(snapQty);
        }
        while (moveRow && viewText(moves, moveBatch) < batch)
            moveRow = moves.step();
        for (; moveRow && viewText(moves, moveBatch) == batch; moveRow = moves.step()) {
            if (!snapped || viewText(moves, moveAt) >= asOf)
                qty += moves.columnInt(moveDelta);
        }
        if (qty == 0)
            continue;
        // Batches of one product often come together: its id is kept once.
        const std::string_view owner = viewText(batches, batchProduct);
        if (owner != product)
            product = part.bytes.keep(owner);
        BatchStock stock{product, qty, {}};
        const std::string_view expiry = viewText(batches, batchExpiry);
        if (qty > 0 && expiry >= since)
            stock.expiry = part.bytes.keep(expiry);
        part.batches.push_back(stock);
    }
    return part;
}

// The list made of the products read, with the stock read added: per product
// the sum over its batches and the nearest expiry among them, in stored-name
// order. Products come in the order of the parts, each in the order read, so
// that the first of two equal ids (which takes the stock) is the one a whole
// scan meets first. The list keeps the first part's aliases: a change of
// them reads the list whole again anyway.
LiveCatalogue::Snapshot assemble(const std::vector<ProductPart>& products,
                                 const std::vector<StockPart>& stock) {
    using Key = LiveCatalogue::Key;
    using KeySegment = LiveCatalogue::KeySegment;
    // One index runs through the parts' items in order.
    std::vector<std::size_t> starts;
    std::size_t total = 0;
    for (const ProductPart& part : products) {
        starts.push_back(total);
        total += part.store->size();
    }
    const auto partOf = [&starts](std::size_t i) {
        std::size_t k = starts.size() - 1;
        while (starts[k] > i)
            --k;
        return k;
    };

    IdIndex byId(total);
    for (std::size_t k = 0, i = 0; k < products.size(); ++k) {
        for (const Key& key : products[k].store->keys)
            byId.add(key.id, i++);
    }
    std::vector<std::string_view> nearest(total);
    for (const StockPart& part : stock) {
        for (const BatchStock& batch : part.batches) {
            const auto product = byId.find(batch.product);
            if (!product)
                continue;
            const std::size_t k = partOf(*product);
            products[k].store->item(*product - starts[k]).qtyOnHand += batch.qty;
            std::string_view& kept = nearest[*product];
            if (!batch.expiry.empty() && (kept.empty() || batch.expiry < kept))
                kept = batch.expiry;
        }
    }

    // Stored trade name, then id, as SQLite's binary collation orders them;
    // the first sixteen bytes of the names settle most comparisons.
    struct Place {
        std::uint64_t head;
        std::uint64_t next;
        const Key* key;
        std::uint32_t part;
        std::uint32_t at;
    };
    std::vector<Place> order;
    order.reserve(total);
    for (std::size_t k = 0, i = 0; k < products.size(); ++k) {
        ReadStore& store = *products[k].store;
        for (std::size_t at = 0; at < store.size(); ++at, ++i) {
            CatalogueItem& item = store.item(at);
            if (!nearest[i].empty())
                item.nearestExpiry = liveCatalogueDateOf(nearest[i]);
            item.stockLevel = stock_level::of(item.qtyOnHand, item.lowStockUnits);
            const Key& key = store.keys[at];
            order.push_back(Place{key.head, headOf(key.name, 8), &key,
                                  static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(at)});
        }
    }
    std::sort(order.begin(), order.end(), [](const Place& a, const Place& b) {
        if (a.head != b.head)
            return a.head < b.head;
        if (a.next != b.next)
            return a.next < b.next;
        return *a.key < *b.key;
    });
    // The folded search texts, laid out in list order.
    std::size_t indexSize = 0;
    std::size_t keySize = 0;
    for (const ProductPart& part : products) {
        indexSize += static_cast<std::size_t>(part.scanned.index.size());
        keySize += static_cast<std::size_t>(part.scanned.keys.size());
    }
    CatalogueSearchText text;
    text.index.reserve(static_cast<qsizetype>(indexSize));
    text.keys.reserve(static_cast<qsizetype>(keySize));
    text.indexStarts.reserve(total + 1);
    text.keyStarts.reserve(total + 1);
    for (const Place& place : order)
        text.append(products[place.part].scanned, place.at);

    LiveCatalogue::Snapshot snapshot;
    std::vector<CatalogueList::SegmentPtr> segments;
    for (std::size_t from = 0; from < total; from += CatalogueList::kSegmentSize) {
        const std::size_t to = std::min(total, from + CatalogueList::kSegmentSize);
        CatalogueList::Segment segment;
        KeySegment keyed;
        segment.items.reserve(to - from);
        keyed.keys.reserve(to - from);
        keyed.rowids.reserve(to - from);
        for (std::size_t i = from; i < to; ++i) {
            const Place& place = order[i];
            const std::shared_ptr<ReadStore>& store = products[place.part].store;
            // Each pointer holds its part's whole storage.
            segment.items.emplace_back(store, &store->item(place.at));
            keyed.keys.push_back(place.key);
            keyed.rowids.push_back(place.key->rowid);
        }
        segments.push_back(std::make_shared<const CatalogueList::Segment>(std::move(segment)));
        snapshot.keys.push_back(std::make_shared<const KeySegment>(std::move(keyed)));
    }
    snapshot.aliases = products.front().aliases;
    snapshot.items = CatalogueList(std::move(segments),
                                   std::make_shared<const CatalogueSearchText>(std::move(text)));
    return snapshot;
}

QByteArray monthStartOf(const QDate& today) {
    return QDate(today.year(), today.month(), 1).toString(Qt::ISODate).toUtf8();
}

// How a split read cuts the tables: the product rowids where each later
// products part starts, and the batch ids where each later stock part starts.
struct SplitPlan {
    std::vector<std::int64_t> rowStarts;
    std::vector<QString> batchStarts;
};

// k / ways of `total`, without overflow.
std::uint64_t shareOf(std::uint64_t total, int k, int ways) {
    const auto n = static_cast<std::uint64_t>(ways);
    const auto m = static_cast<std::uint64_t>(k);
    return total / n * m + total % n * m / n;
}

// The batch ids of this many rows spread evenly over the rowids stand in for
// all of them when the stock is cut: their quantiles are within a few
// hundredths of the true ones, at the cost of as many point lookups.
constexpr int kBatchSample = 64;

constexpr const char* kLiveCatalogueProductRowsSql =
    "SELECT (SELECT min(rowid) FROM products) AS low, (SELECT max(rowid) FROM products) AS high";
constexpr const char* kLiveCatalogueBatchRowsSql =
    "SELECT (SELECT min(rowid) FROM batches) AS low, (SELECT max(rowid) FROM batches) AS high";

// The lowest and highest rowid of a table; none for an empty one.
struct LiveCatalogueRowSpan {
    std::optional<std::int64_t> low;
    std::optional<std::int64_t> high;
};

LiveCatalogueRowSpan liveCatalogueRowSpanOf(const db::Row& row) {
    return LiveCatalogueRowSpan{row.get<std::optional<std::int64_t>>("low"),
                                row.get<std::optional<std::int64_t>>("high")};
}

SplitPlan planSplit(db::Connection& c, int ways) {
    SplitPlan plan;
    if (const auto rows = c.queryOne(kLiveCatalogueProductRowsSql, {}, &liveCatalogueRowSpanOf);
        rows && rows->low && rows->high) {
        const std::int64_t low = *rows->low;
        const std::int64_t high = *rows->high;
        const std::uint64_t span =
            static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
        for (int k = 1; k < ways; ++k) {
            const auto start =
                static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + shareOf(span, k, ways));
            if (start > low && (plan.rowStarts.empty() || start > plan.rowStarts.back()))
                plan.rowStarts.push_back(start);
        }
    }
    if (ways < 2)
        return plan;
    // Stored ids are random, so that batches evenly cut are their snapshots
    // and movements evenly cut too.
    std::int64_t low = 0;
    std::int64_t high = -1;
    if (const auto rows = c.queryOne(kLiveCatalogueBatchRowsSql, {}, &liveCatalogueRowSpanOf);
        rows && rows->low && rows->high) {
        low = *rows->low;
        high = *rows->high;
    }
    if (high < low)
        return plan;
    QString rows = QStringLiteral("[");
    const std::uint64_t span =
        static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
    for (int k = 0; k < kBatchSample; ++k) {
        if (k > 0)
            rows += QLatin1Char(',');
        rows += QString::number(static_cast<std::int64_t>(static_cast<std::uint64_t>(low) +
                                                          shareOf(span, k, kBatchSample)));
    }
    rows += QLatin1Char(']');
    // In the order SQLite sorts them, which is the order of the ranges.
    std::vector<QString> sample;
    for (auto& id : c.queryAll(
             "SELECT id FROM batches WHERE rowid IN (SELECT value FROM json_each(?1)) ORDER BY id",
             {rows}, [](const db::Row& row) { return row.get<std::optional<QString>>("id"); })) {
        if (id)
            sample.push_back(std::move(*id));
    }
    for (int k = 1; k < ways && !sample.empty(); ++k) {
        const QString& start = sample[shareOf(sample.size(), k, ways)];
        // Only repeats are dropped: the sample is in order.
        if (plan.batchStarts.empty() || plan.batchStarts.back() != start)
            plan.batchStarts.push_back(start);
    }
    return plan;
}

// Part k of n cut at `starts` (n - 1 of them): from the start before it (none
// for the first) to the one after it (none for the last).
template <class T>
Binding rangeBinding(const std::vector<T>& starts, std::size_t k) {
    Binding binding;
    if (k > 0)
        binding.from = db::SqlValue(starts[k - 1]);
    if (k < starts.size())
        binding.to = db::SqlValue(starts[k]);
    return binding;
}

// Awaits every task in turn into `out`, also after one failed, so that none
// is left running unawaited; the first failure is kept in `error`.
template <class T>
QCoro::Task<> awaitEach(std::vector<QCoro::Task<T>>& tasks, std::vector<T>& out,
                        std::exception_ptr& error) {
    for (auto& task : tasks) {
        try {
            T value = co_await std::move(task);
            out.push_back(std::move(value));
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
}

}  // namespace

QStringList LiveCatalogue::fullStatements() {
    const Statements& sql = statements(false);
    return {sql.aliases, sql.products, sql.batches, sql.snapshots, sql.movements};
}

LiveCatalogue::Snapshot LiveCatalogue::read(db::Connection& c, const QString& warehouseId,
                                            const QDate& today,
                                            const QSet<std::int64_t>* productRows,
                                            std::shared_ptr<const GenericAliasKeys> known) {
    const bool partial = productRows != nullptr;
    const Statements& sql = statements(partial);
    const QString rows = partial ? jsonArray(*productRows) : QString();
    Binding binding;
    if (partial)
        binding.rows = &rows;
    std::shared_ptr<const GenericAliasKeys> aliases =
        known ? std::move(known) : readAliases(c, sql.aliases, binding.rows);
    std::vector<ProductPart> products;
    products.push_back(
        readProducts(c, sql.products, binding, std::move(aliases),
                     partial ? static_cast<std::size_t>(productRows->size()) : std::size_t{1024}));
    const QByteArray since = monthStartOf(today);
    std::vector<StockPart> stock;
    stock.push_back(
        readStock(c, sql, binding, warehouseId, std::string_view(since.constData(), since.size())));
    return assemble(products, stock);
}

int LiveCatalogue::splitWays(const db::ConnectionPool& pool) {
    // The cores this process may run on.
    const int cores = QThread::idealThreadCount();
    const int readers = pool.readerLimit();
    if (cores < 2 || readers < 2)
        return 0;
    return readers >= 5 ? 2 : 1;
}

QCoro::Task<std::shared_ptr<const LiveCatalogue::Snapshot>> LiveCatalogue::readSplit(
    std::shared_ptr<db::ConnectionPool> pool, QString warehouseId, QDate today, int ways,
    std::shared_ptr<const Snapshot> base) {
    ways = std::clamp(ways, 1, 8);
    auto planned = pool->read([ways](db::Connection& c) { return planSplit(c, ways); });
    SplitPlan planValue = co_await std::move(planned);
    const auto plan = std::make_shared<const SplitPlan>(std::move(planValue));

    // Every part is queued at once and each runs on whichever reader is free;
    // none waits for another, so fewer readers only take longer.
    std::vector<QCoro::Task<ProductPart>> productTasks;
    for (std::size_t k = 0; k <= plan->rowStarts.size(); ++k) {
        productTasks.push_back(pool->read([plan, k](db::Connection& c) {
            const Binding binding = rangeBinding(plan->rowStarts, k);
            const Statements sql =
                statementsFor(Scope::Range, binding.from.has_value(), binding.to.has_value());
            // Each reads the aliases itself rather than wait for one read of
            // them: they are few.
            return readProducts(c, sql.products, binding, readAliases(c, sql.aliases, nullptr),
                                1024);
        }));
    }
    const QByteArray since = monthStartOf(today);
    std::vector<QCoro::Task<StockPart>> stockTasks;
    for (std::size_t k = 0; k <= plan->batchStarts.size(); ++k) {
        stockTasks.push_back(pool->read([plan, k, warehouseId, since](db::Connection& c) {
            const Binding binding = rangeBinding(plan->batchStarts, k);
            const Statements sql =
                statementsFor(Scope::Range, binding.from.has_value(), binding.to.has_value());
            return readStock(c, sql, binding, warehouseId,
                             std::string_view(since.constData(), since.size()));
        }));
    }
    auto products = std::make_shared<std::vector<ProductPart>>();
    auto stock = std::make_shared<std::vector<StockPart>>();
    std::exception_ptr error;
    auto productsRead = awaitEach(productTasks, *products, error);
    co_await std::move(productsRead);
    auto stockRead = awaitEach(stockTasks, *stock, error);
    co_await std::move(stockRead);
    if (error)
        std::rethrow_exception(error);

    // Put together on a reader thread too, with the comparison against the
    // list before.
    auto assembled =
        pool->read([products, stock, base](db::Connection&) -> std::shared_ptr<const Snapshot> {
            auto fresh = std::make_shared<Snapshot>(assemble(*products, *stock));
            if (base && base->items == fresh->items)
                return base;
            return fresh;
        });
    co_return co_await std::move(assembled);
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
    return m_listeners.add(std::move(onValue), std::move(onError));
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
    runOnce(weak_from_this(), std::move(pool), m_warehouseId, m_today, m_snapshot, std::move(work));
}

QCoro::Task<> LiveCatalogue::runOnce(std::weak_ptr<LiveCatalogue> weak,
                                     std::shared_ptr<db::ConnectionPool> pool, QString warehouseId,
                                     QDate today, std::shared_ptr<const Snapshot> base, Work work) {
    std::shared_ptr<const Snapshot> result;
    std::exception_ptr error;
    bool full = work.full;
    try {
        // A whole read is split across the readers where there are cores to
        // run the parts side by side.
        const int ways = full ? splitWays(*pool) : 0;
        if (ways > 0) {
            auto task = readSplit(pool, warehouseId, today, ways, base);
            result = co_await std::move(task);
        } else {
            auto body = [warehouseId, today, base, work,
                         &full](db::Connection& c) -> std::shared_ptr<const Snapshot> {
                QSet<std::int64_t> rows = work.productRows;
                if (!full) {
                    for (const auto& [table, inserted] : work.stockRows) {
                        const QByteArray sql = productOfSql(table).toUtf8();
                        const auto found = c.queryAll(
                            std::string_view(sql.constData(), sql.size()), {jsonArray(inserted)},
                            [](const db::Row& row) { return row.get<std::int64_t>("row_id"); });
                        for (const std::int64_t row : found)
                            rows.insert(row);
                    }
                    if (rows.size() > kMostRowsMerged)
                        full = true;
                }
                if (full) {
                    auto fresh = std::make_shared<Snapshot>(read(c, warehouseId, today));
                    if (base && base->items == fresh->items)
                        return base;
                    // Folded here, so that no search on the UI thread pays for it.
                    fresh->items.searchText();
                    return fresh;
                }
                if (rows.isEmpty())
                    return base;
                Snapshot fresh = read(c, warehouseId, today, &rows, base->aliases);
                return mergeInto(base, fresh, rows);
            };
            auto task = pool->read(std::move(body));
            result = co_await std::move(task);
        }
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
        if (!m_listeners.fail(error))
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
        m_listeners.deliver(*m_latest);
    }
    if (!m_pending.empty())
        schedule();
}

}  // namespace velora
