/*
 * Writes one pulled page of backend rows and deletions into the local database within a single
 * apply transaction. BundleApplier::apply loads the local table shapes first; the transaction body
 * then checks the pharmacy, settles older holds, upserts rows, runs tombstones, stores holds and
 * refusals, and moves the sync cursor last. A row or deletion whose table and id still have an
 * outbox entry is not written but kept as a hold, which settleHeldRows brings in once that entry
 * is gone, called from apply or from bringBackHeld. Names taken from a page reach SQL text only
 * after the allowed list or a local shape has matched them.
 */
#include "core/sync/bundle_applier.h"

#include "core/database/connection_pool.h"
#include "core/database/database_error.h"
#include "core/database/device_state.h"
#include "core/database/synced_transaction.h"
#include "core/sync/pull_holds.h"
#include "core/sync/pulled_instants.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <unordered_set>

namespace velora::sync {

using json = nlohmann::ordered_json;

namespace {
const Logger& bundleApplierLog() {
    static const Logger logger(QStringLiteral("sync.apply"));
    return logger;
}

// Formats a list for log text: two items give "[a, b]" and an empty list gives "[]".
QString joined(const std::vector<QString>& items) {
    QString out = QStringLiteral("[");
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += (i ? QStringLiteral(", ") : QString()) + items[i];
    }
    return out + QLatin1Char(']');
}

// A cheap test of length and four marker positions, not a full parse: it lets text already in the
// stored form skip both conversions in bindValue. The digits themselves are not looked at here.
bool isCanonicalInstant(const std::string& text) {
    // "2026-01-01T12:00:00.000Z"
    return text.size() == 24 && text[4] == '-' && text[10] == 'T' && text[19] == '.' &&
           text[23] == 'Z';
}

// Does no length check of its own, so the caller must know that from + count lies within the text.
// canonicalUtcInstant tests for at least 19 characters first and relies on short-circuit
// evaluation for that order.
bool digitsAt(const std::string& text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// Expects digitsAt to have accepted the same range; any other character would give a meaningless
// number. "2026" is built up as 2, 20, 202, 2026.
int numberAt(const std::string& text, std::size_t from, std::size_t count) {
    int n = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

// The backend's own UTC form ("2026-03-01T10:00:00.123456+00:00", "…Z",
// "…+00") read without a regular expression or a QDateTime: most pulled
// instants take this path, a page carries thousands of them. The result is
// what canonicalInstantFrom gives; every other form is left to it.
std::optional<std::string> canonicalUtcInstant(const std::string& text) {
    // The fixed part "YYYY-MM-DDTHH:MM:SS" takes exactly 19 characters, so the length test has to
    // come first: every index up to 18 read after it then exists.
    if (text.size() < 19 || !digitsAt(text, 0, 4) || text[4] != '-' || !digitsAt(text, 5, 2) ||
        text[7] != '-' || !digitsAt(text, 8, 2) || text[10] != 'T' || !digitsAt(text, 11, 2) ||
        text[13] != ':' || !digitsAt(text, 14, 2) || text[16] != ':' || !digitsAt(text, 17, 2)) {
        return std::nullopt;
    }
    std::size_t at = 19;
    // Starts as "000" and is overwritten from the left, which pads short fractions: ".5" becomes
    // "500", and ".123456" becomes "123". Digits past the third are cut off, not rounded.
    std::string millis = "000";
    if (at < text.size() && text[at] == '.') {
        const std::size_t start = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        // A dot with no digit after it is not taken as a fraction of zero; the text is left to
        // canonicalInstantFrom instead.
        if (at == start) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < 3 && start + i < at; ++i) {
            millis[i] = text[start + i];
        }
    }
    // What follows the seconds and the fraction must be exactly one of the UTC spellings, or
    // nothing at all, which is read as UTC too. An offset such as "+03:00" gives no result here,
    // since this path copies the clock digits unchanged and could not shift them.
    const std::string zone = text.substr(at);
    if (zone != "Z" && zone != "+00:00" && zone != "+00" && zone != "+0000" && !zone.empty()) {
        return std::nullopt;
    }
    // The digit checks let through values such as month 13 or 30 February; these calls turn them
    // away, so the copied digits always name a real date and time. The milliseconds are passed as
    // 0 because three digits cannot be out of range.
    if (!QDate::isValid(numberAt(text, 0, 4), numberAt(text, 5, 2), numberAt(text, 8, 2)) ||
        !QTime::isValid(numberAt(text, 11, 2), numberAt(text, 14, 2), numberAt(text, 17, 2), 0)) {
        return std::nullopt;
    }
    // The first 19 characters are reused as they stand: "2026-03-01T10:00:00.123456+00:00" gives
    // "2026-03-01T10:00:00.123Z", which is the 24-character form isCanonicalInstant recognises.
    return text.substr(0, 19) + '.' + millis + 'Z';
}

// Goes by the name's ending alone, so "created_at" counts and a column called just "_at" does not.
// Instant columns named otherwise are found through isPulledInstantColumn where a form is built.
bool isInstantColumn(const std::string& column) {
    return column.size() > 3 && column.compare(column.size() - 3, 3, "_at") == 0;
}

// One bundle value bound as SQLite stores it.
void bindValue(db::Statement& statement, int index, const json& value, bool instant) {
    switch (value.type()) {
        case json::value_t::null:
        case json::value_t::discarded:
            statement.bind(index, nullptr);
            break;
        case json::value_t::boolean:
            statement.bind(index, std::int64_t{value.get<bool>() ? 1 : 0});
            break;
        case json::value_t::number_integer:
            statement.bind(index, value.get<std::int64_t>());
            break;
        // The JSON parser gives non-negative whole numbers this type, so ordinary counts and ids
        // come this way. SQLite integers are signed 64-bit; a value above INT64_MAX cannot be
        // bound as one and goes in as a double, at the cost of its exact low digits.
        case json::value_t::number_unsigned: {
            const auto n = value.get<std::uint64_t>();
            if (n <= static_cast<std::uint64_t>(INT64_MAX)) {
                statement.bind(index, static_cast<std::int64_t>(n));
            } else {
                statement.bind(index, static_cast<double>(n));
            }
            break;
        }
        case json::value_t::number_float:
            statement.bind(index, value.get<double>());
            break;
        case json::value_t::string: {
            const std::string& text = value.get_ref<const std::string&>();
            // Three steps, cheapest first: text already in the stored form is bound as it is, then
            // the fast UTC reading is tried, then the general one. Text that neither can read
            // falls through and is bound unchanged, so an odd instant does not fail the row at
            // this point.
            if (instant && !isCanonicalInstant(text)) {
                if (const auto utc = canonicalUtcInstant(text)) {
                    statement.bind(index, utc->c_str());
                    break;
                }
                if (const auto canonical = canonicalInstantFrom(QString::fromStdString(text))) {
                    statement.bind(index, *canonical);
                    break;
                }
            }
            statement.bind(index, text.c_str());
            break;
        }
        // Arrays and objects have no SQLite type of their own and are stored as their JSON text.
        default:
            statement.bind(index, value.dump().c_str());
            break;
    }
}

// Shifting the second hash by one bit makes the order count: without it (a, b) and (b, a) would
// always share a hash, and a pair of equal strings would always hash to 0.
struct KeyHash {
    std::size_t operator()(const std::pair<std::string, std::string>& key) const {
        return std::hash<std::string>()(key.first) ^ (std::hash<std::string>()(key.second) << 1);
    }
};

// An empty result stands for both a missing key and a value that is not a string. Callers treat
// such a row as having no id: it cannot be matched with the outbox or held back.
std::string idOf(const json& row, const char* key) {
    const auto it = row.find(key);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The pharmacy a row names: "id" of a pharmacies row, "pharmacy_id" of any
// other. On a table whose local shape has that column the value must be a
// string: a row without it, or with a number or a list in its place, names no
// pharmacy this database could check and is refused like a foreign one. On a
// table without the column locally (or unknown here) a value that is there
// counts, and one that is not a string is refused too.
void guardTenant(db::Connection& c, const SyncBundle& bundle,
                 const std::map<QString, BundleApplier::LocalTable>& shapes, const QString& now) {
    // A set, so that a page with a thousand rows of one pharmacy still counts as naming one
    // pharmacy in the size test further down.
    std::set<QString> ids;
    for (const auto& [table, rows] : bundle.tables) {
        // Tombstones name no pharmacy in this check; they are handled by table and row id later in
        // the apply.
        if (table == QLatin1String("sync_tombstones")) {
            continue;
        }
        const char* key = table == QLatin1String("pharmacies") ? "id" : "pharmacy_id";
        const auto shape = shapes.find(table);
        const bool hasColumn = shape != shapes.end() && shape->second.columns.contains(key);
        for (const json& row : rows) {
            const auto it = row.find(key);
            if (it != row.end() && it->is_string()) {
                ids.insert(QString::fromStdString(it->get<std::string>()));
                continue;
            }
            // An explicit null is treated like a missing key: passed over when the local table has
            // no such column, refused when it has one. A value of any other type that is not a
            // string is refused in both cases.
            const bool absent = it == row.end() || it->is_null();
            if (absent && !hasColumn) {
                continue;
            }
            const QString id = QString::fromStdString(idOf(row, "id"));
            throw PullFailure(
                QStringLiteral("TENANT_MISMATCH"),
                table + QStringLiteral(" row ") + (id.isEmpty() ? QStringLiteral("?") : id) +
                    (it == row.end()
                         ? QStringLiteral(" carries no ") + QString::fromLatin1(key)
                         : QStringLiteral(" carries a ") + QString::fromLatin1(it->type_name()) +
                               QStringLiteral(" as ") + QString::fromLatin1(key) +
                               QStringLiteral(", not a pharmacy id")));
        }
    }
    // No row named a pharmacy, for example on a page of tombstones alone. There is nothing to
    // compare, and an unclaimed database stays unclaimed.
    if (ids.empty()) {
        return;
    }
    const auto stored = db::DeviceStateStore::get(c, QStringLiteral("pharmacy_id"));
    // The first page that names exactly one pharmacy claims the database, in the same transaction
    // as that page's rows. With two or more there is no way to choose, so the page is refused.
    if (!stored) {
        if (ids.size() == 1) {
            c.exec(
                "INSERT INTO device_state (id, value, updated_at) VALUES ('pharmacy_id', ?, ?) "
                "ON CONFLICT (id) DO UPDATE SET value = excluded.value, updated_at = "
                "excluded.updated_at",
                {*ids.begin(), now});
            bundleApplierLog().info(QStringLiteral("This database now belongs to pharmacy ") +
                                    *ids.begin());
            return;
        }
        throw PullFailure(QStringLiteral("TENANT_MISMATCH"),
                          QStringLiteral("a single bundle carried ") + QString::number(ids.size()) +
                              QStringLiteral(" pharmacies"));
    }
    // With "A" stored, a page naming only A passes, while one naming A and B fails and lists B in
    // the message. One foreign row is enough to refuse the whole page.
    std::vector<QString> others;
    for (const QString& id : ids) {
        if (id != *stored) {
            others.push_back(id);
        }
    }
    if (others.empty()) {
        return;
    }
    QString list;
    for (std::size_t i = 0; i < others.size(); ++i) {
        list += (i ? QStringLiteral(", ") : QString()) + others[i];
    }
    throw PullFailure(QStringLiteral("TENANT_MISMATCH"),
                      QStringLiteral("this database belongs to pharmacy ") + *stored +
                          QStringLiteral(" and the bundle carries ") + list);
}

// Upserts the rows of one table, each with its own columns: rows that carry
// the same keys in the same order share one statement, prepared once. A key
// the local table lacks is left out (and listed as unknown); a column a row
// does not carry keeps its local value, or its default on insert.
class BundleApplierRowWriter {
public:
    BundleApplierRowWriter(db::Connection& c, const QString& table,
                           const BundleApplier::LocalTable& shape)
        : m_c(c), m_table(table), m_shape(shape) {}

    // Writes one row; false when a local constraint refused it (`refusal`
    // says why). Throws PullFailure "BUNDLE_COLUMNS" for a row that cannot be
    // upserted here at all.
    bool write(const json& row, QString& refusal) {
        // The form matches this row's keys in number and order, so one running index serves the
        // row's items and all the per-key vectors. Unknown keys advance the index but bind
        // nothing.
        Form& form = formOf(row);
        std::size_t index = 0;
        for (const auto& item : row.items()) {
            if (form.known[index]) {
                bindValue(form.statement, form.parameter[index], item.value(), form.instant[index]);
            }
            ++index;
        }
        try {
            while (form.statement.step()) {
            }
        } catch (const db::DatabaseError& error) {
            // Only the row's own constraint: I/O, a full disk or a busy
            // file fail the whole page.
            if (error.code() != SQLITE_CONSTRAINT || !m_c.inTransaction()) {
                // A constraint can also end the transaction, as a ROLLBACK conflict action does.
                // Skipping the row would then let the rest of the page be written outside any
                // transaction, so the error is passed on unless the transaction is still open.
                throw;
            }
            // SQLite accepts new bindings only on a statement that has been reset, and this one is
            // shared by later rows of the same form. Old values cannot leak into them, because
            // every known key is bound again for each row.
            form.statement.reset();
            refusal = error.message();
            return false;
        }
        form.statement.reset();
        return true;
    }

    // The keys of any row that the local table lacks, in order of first sight.
    const std::vector<QString>& unknown() const { return m_unknown; }

private:
    // The four vectors run in parallel, one entry per key of the row, unknown keys included. Only
    // known keys have a place in the statement, so the parameter index can be lower than the key's
    // position.
    struct Form {
        std::vector<std::string> keys;  // the row's keys, in its order
        std::vector<bool> known;        // per key
        std::vector<bool> instant;      // per key
        std::vector<int> parameter;     // per key: its parameter index, when known
        db::Statement statement;
    };

    // Order matters as much as the names, since values are bound by position. The size test comes
    // first and keeps the index within form.keys during the loop.
    static bool sameKeys(const Form& form, const json& row) {
        if (form.keys.size() != row.size()) {
            return false;
        }
        std::size_t index = 0;
        for (const auto& item : row.items()) {
            if (item.key() != form.keys[index++]) {
                return false;
            }
        }
        return true;
    }

    Form& formOf(const json& row) {
        // Neighbouring rows mostly share a form, so the last one used is tried before the search.
        // The bounds test covers the first row, when no form exists yet and m_last is 0.
        if (m_last < m_forms.size() && sameKeys(*m_forms[m_last], row)) {
            return *m_forms[m_last];
        }
        for (std::size_t i = 0; i < m_forms.size(); ++i) {
            if (sameKeys(*m_forms[i], row)) {
                m_last = i;
                return *m_forms[i];
            }
        }
        std::vector<std::string> keys;
        std::vector<std::string> knownColumns;
        std::vector<bool> known;
        std::vector<bool> instant;
        std::vector<int> parameter;
        QStringList allKeys;
        for (const auto& item : row.items()) {
            keys.push_back(item.key());
            allKeys << QString::fromStdString(item.key());
            const bool isKnown = m_shape.columns.contains(item.key());
            known.push_back(isKnown);
            instant.push_back(isKnown && (isInstantColumn(item.key()) ||
                                          isPulledInstantColumn(m_table, item.key())));
            // SQLite parameters count from 1, which is why the size is taken after the push. Keys
            // id, extra, name with "extra" unknown locally get the parameters 1, 0, 2; the 0 is a
            // filler that write never uses.
            if (isKnown) {
                knownColumns.push_back(item.key());
                parameter.push_back(static_cast<int>(knownColumns.size()));
            } else {
                parameter.push_back(0);
                const QString name = QString::fromStdString(item.key());
                if (std::find(m_unknown.begin(), m_unknown.end(), name) == m_unknown.end()) {
                    m_unknown.push_back(name);
                }
            }
        }
        if (knownColumns.empty()) {
            throw PullFailure(QStringLiteral("BUNDLE_COLUMNS"),
                              QStringLiteral("no column of ") + m_table +
                                  QStringLiteral(" in the bundle exists locally (got ") +
                                  allKeys.join(QStringLiteral(", ")) + QLatin1Char(')'));
        }
        // The upsert finds its existing row through the primary key, so each key column must be in
        // the row. This throws and ends the page, unlike a constraint refusal, which costs one
        // row.
        for (const std::string& key : m_shape.primaryKey) {
            if (std::find(knownColumns.begin(), knownColumns.end(), key) == knownColumns.end()) {
                throw PullFailure(QStringLiteral("BUNDLE_COLUMNS"),
                                  m_table + QStringLiteral(" bundle rows have no ") +
                                      QString::fromStdString(key) +
                                      QStringLiteral(" to upsert on"));
            }
        }
        // For columns id and name with the key id, the text becomes "(id, name) VALUES (?, ?) ON
        // CONFLICT (id) DO UPDATE SET name = excluded.name". Key columns are left out of the
        // updates; when nothing else remains, the action is DO NOTHING.
        std::string columns, marks, updates, conflict;
        for (const std::string& column : knownColumns) {
            columns += (columns.empty() ? "" : ", ") + column;
            marks += marks.empty() ? "?" : ", ?";
            if (std::find(m_shape.primaryKey.begin(), m_shape.primaryKey.end(), column) ==
                m_shape.primaryKey.end()) {
                updates += (updates.empty() ? "" : ", ") + column + " = excluded." + column;
            }
        }
        for (const std::string& key : m_shape.primaryKey) {
            conflict += (conflict.empty() ? "" : ", ") + key;
        }
        // Identifiers come from the local shape only (PRAGMA table_info of
        // an allowed table): a key is used only once the shape has it.
        const std::string sql = "INSERT INTO " + m_table.toStdString() + " (" + columns +
                                ") VALUES (" + marks + ") ON CONFLICT (" + conflict + ") DO " +
                                (updates.empty() ? "NOTHING" : "UPDATE SET " + updates);
        // Each form sits behind its own pointer, so a reference handed out by formOf stays valid
        // when the vector grows.
        m_forms.push_back(
            std::make_unique<Form>(Form{std::move(keys), std::move(known), std::move(instant),
                                        std::move(parameter), m_c.prepare(sql)}));
        m_last = m_forms.size() - 1;
        return *m_forms.back();
    }

    db::Connection& m_c;
    QString m_table;
    // A reference, not a copy: the shape must outlive the writer. In apply it lives in the shared
    // map the transaction body holds, and in settleHeldRows in that method's local map.
    const BundleApplier::LocalTable& m_shape;
    std::vector<std::unique_ptr<Form>> m_forms;
    std::size_t m_last = 0;
    std::vector<QString> m_unknown;
};

// The local shape of an allowed table; no columns when it does not exist here.
BundleApplier::LocalTable readShape(db::Connection& c, const QString& name) {
    // The name is one of the fixed allowed tables, never input.
    auto info = c.prepare("PRAGMA table_info(" + name.toStdString() + ")");
    BundleApplier::LocalTable shape{name, {}, {}};
    std::vector<std::pair<std::int64_t, std::string>> keys;
    while (info.step()) {
        const std::string column = info.columnText("name").toStdString();
        shape.columns.insert(column);
        const std::int64_t pk = info.columnInt("pk");
        if (pk > 0) {
            keys.emplace_back(pk, column);
        }
    }
    std::sort(keys.begin(), keys.end());
    for (auto& key : keys) {
        shape.primaryKey.push_back(key.second);
    }
    return shape;
}

// None means no usable number, which callers keep apart from a sequence of 0. A number that
// arrived as a float is cut to its whole part.
std::optional<std::int64_t> sequenceOf(const json& object) {
    const auto it = object.find("sync_seq");
    if (it == object.end() || !it->is_number()) {
        return std::nullopt;
    }
    return it->is_number_float() ? static_cast<std::int64_t>(it->get<double>())
                                 : it->get<std::int64_t>();
}

std::int64_t countOfIds(db::Connection& c, const QString& table,
                        const std::vector<std::string>& ids) {
    // Works in blocks of 400 ids, because SQLite limits the number of parameters in a statement:
    // 1000 ids take three queries of 400, 400 and 200. An empty list runs no query and gives 0.
    std::int64_t total = 0;
    for (std::size_t start = 0; start < ids.size(); start += 400) {
        const std::size_t end = std::min(ids.size(), start + 400);
        std::string sql = "SELECT count(*) AS n FROM " + table.toStdString() + " WHERE id IN (";
        for (std::size_t i = start; i < end; ++i) {
            sql += i == start ? "?" : ", ?";
        }
        sql += ")";
        db::SqlArgs args;
        args.reserve(end - start);
        for (std::size_t i = start; i < end; ++i) {
            args.emplace_back(ids[i].c_str());
        }
        total += c.queryOne<std::int64_t>(sql, args).value_or(0);
    }
    return total;
}

struct Reject {
    QString table;
    QString id;
    QString error;
};

void recordRejects(db::Connection& c, const std::vector<Reject>& rejects, const QString& now) {
    if (rejects.empty()) {
        return;
    }
    const QString key = QStringLiteral("sync_pull_rejects");
    json list = json::array();
    if (const auto stored = db::DeviceStateStore::get(c, key)) {
        // Parsing without exceptions: stored text that is not valid JSON yields a discarded value,
        // which is not an array. The list then starts afresh, and the page is not failed over its
        // own log.
        json parsed = json::parse(stored->toStdString(), nullptr, false);
        if (parsed.is_array()) {
            list = std::move(parsed);
        }
    }
    for (const Reject& reject : rejects) {
        list.push_back({{"table", reject.table.toStdString()},
                        {"id", reject.id.toStdString()},
                        {"error", reject.error.toStdString()},
                        {"at", now.toStdString()}});
    }
    // New entries go to the end and old ones leave from the front, so the newest kRejectLimit
    // refusals are kept.
    while (list.size() > static_cast<std::size_t>(BundleApplier::kRejectLimit)) {
        list.erase(list.begin());
    }
    c.exec(
        "INSERT INTO device_state (id, value, updated_at) VALUES (?, ?, ?) ON CONFLICT (id) DO "
        "UPDATE SET value = excluded.value, updated_at = excluded.updated_at",
        {key, QString::fromStdString(list.dump()), now});
}

using PendingRows = std::unordered_set<std::pair<std::string, std::string>, KeyHash>;

// The (table, id) pairs among `ids` that still have rows in the outbox.
PendingRows pendingAmong(db::Connection& c, const json& ids) {
    PendingRows pending;
    // All the ids travel as one JSON array in a single parameter, so a large page needs no
    // splitting into blocks. The query matches by id alone and may return pairs of other tables
    // with the same id; callers narrow that down by looking up the full (table, id) pair.
    const std::string text = ids.dump();
    const auto rows = c.queryAll(
        "SELECT DISTINCT table_name, pk FROM outbox WHERE pk IN (SELECT value FROM "
        "json_each(?))",
        {text.c_str()}, [](const db::Row& row) {
            return std::pair(row.get<QString>("table_name").toStdString(),
                             row.get<QString>("pk").toStdString());
        });
    pending.insert(rows.begin(), rows.end());
    return pending;
}

// Settles every hold whose row has no change left in the outbox: the kept
// copy is written when it is newer than the local row (no local row, a local
// row not yet back from the backend, or a lower sync_seq), and the hold goes.
// An older or equal copy is dropped: the local row already is the backend's.
// Inside an apply transaction. Returns the rows written or deleted.
int settleHeldRows(db::Connection& c, const QString& now, std::vector<Reject>& rejects) {
    const auto held = PullHolds::all(c);
    if (held.empty()) {
        return 0;
    }
    json ids = json::array();
    for (const auto& entry : held) {
        ids.push_back(entry.key.id.toStdString());
    }
    const PendingRows pending = pendingAmong(c, ids);
    std::vector<PullHolds::Key> settled;
    std::map<QString, BundleApplier::LocalTable> shapes;
    int broughtBack = 0;
    for (const auto& entry : held) {
        const std::string table = entry.key.table.toStdString();
        const std::string id = entry.key.id.toStdString();
        // A local change is still waiting, so the hold stays for a later call. Every entry that
        // passes this line is settled, whatever the checks below decide about its copy.
        if (pending.contains({table, id})) {
            continue;
        }
        // Noted before the copy is looked at, so that a hold with an unknown table, no copy or an
        // outdated copy is removed as well and does not come up again on every page.
        settled.push_back(entry.key);
        // The table name comes from stored data and is joined into SQL text below, so it has to be
        // on the fixed list first.
        if (!BundleApplier::isAllowed(entry.key.table)) {
            continue;
        }
        auto shape = shapes.find(entry.key.table);
        if (shape == shapes.end()) {
            shape = shapes.emplace(entry.key.table, readShape(c, entry.key.table)).first;
        }
        if (shape->second.columns.empty() || !shape->second.columns.contains("sync_seq")) {
            continue;
        }
        const bool isRow = entry.copy.contains("row") && entry.copy["row"].is_object();
        const bool isStone =
            entry.copy.contains("tombstone") && entry.copy["tombstone"].is_object();
        if (!isRow && !isStone) {
            bundleApplierLog().info(QStringLiteral("Pulled row ") + entry.key.table +
                                    QLatin1Char(' ') + entry.key.id +
                                    QStringLiteral(" was held back without a copy; it comes "
                                                   "again when it next changes"));
            continue;
        }
        const json& copy = isRow ? entry.copy["row"] : entry.copy["tombstone"];
        const auto copySeq = sequenceOf(copy);
        const auto local = c.queryOne(
            "SELECT sync_seq FROM " + table + " WHERE id = ?", {id.c_str()},
            [](const db::Row& row) { return row.get<std::optional<std::int64_t>>("sync_seq"); });
        // Two levels of absence are kept apart: no local row at all, and a local row whose
        // sync_seq is NULL. The first has nothing to delete; the second counts as older than any
        // copy.
        const bool exists = local.has_value();
        const std::optional<std::int64_t> localSeq = local.value_or(std::nullopt);
        if (isStone) {
            // A deletion held at sequence 12 removes a local row at 9 or at NULL, and leaves one
            // at 12 or 15. A tombstone without a sequence removes whatever row is there, the same
            // rule as the DELETE in apply.
            if (!exists || (localSeq && copySeq && *localSeq >= *copySeq)) {
                continue;
            }
            c.exec("DELETE FROM " + table + " WHERE id = ?", {entry.key.id});
            ++broughtBack;
            bundleApplierLog().info(QStringLiteral("Pulled deletion of ") + entry.key.table +
                                    QLatin1Char(' ') + entry.key.id +
                                    QStringLiteral(", held back behind a local change, applied"));
            continue;
        }
        // A row copy must have a sequence, unlike a tombstone: without one nothing shows that it
        // is newer. A copy at 12 replaces a local row at 9 and is dropped against one at 12.
        if (!copySeq || (exists && localSeq && *localSeq >= *copySeq)) {
            continue;
        }
        BundleApplierRowWriter writer(c, entry.key.table, shape->second);
        QString refusal;
        if (!writer.write(copy, refusal)) {
            rejects.push_back({entry.key.table, entry.key.id, refusal});
            bundleApplierLog().severe(QStringLiteral("Pulled row ") + entry.key.table +
                                          QLatin1Char(' ') + entry.key.id +
                                          QStringLiteral(" refused by the local schema; skipped"),
                                      refusal);
            continue;
        }
        ++broughtBack;
        bundleApplierLog().info(QStringLiteral("Pulled row ") + entry.key.table + QLatin1Char(' ') +
                                entry.key.id +
                                QStringLiteral(", held back behind a local change, brought back "
                                               "at sync_seq ") +
                                QString::number(*copySeq));
    }
    PullHolds::forget(c, settled);
    recordRejects(c, rejects, now);
    // The caller's list is emptied once it has been stored; apply goes on to use the same vector
    // for its own refusals and records it again, which would otherwise enter these twice.
    rejects.clear();
    return broughtBack;
}
}  // namespace

QString ApplyReport::toString() const {
    QString text = QStringLiteral("ApplyReport(rows: ") + QString::number(rows) +
                   QStringLiteral(", tombstones: ") + QString::number(tombstones);
    // With 12 rows, 3 deletions and 2 unmatched the text is "ApplyReport(rows: 12, tombstones: 3
    // (2 unmatched))". Drift adds two bracketed lists, the unknown tables and then the tables with
    // unknown columns, without the column names.
    if (unmatched >= 1) {
        text += QStringLiteral(" (") + QString::number(unmatched) + QStringLiteral(" unmatched)");
    }
    if (sawDrift()) {
        std::vector<QString> columnTables;
        for (const auto& entry : unknownColumns) {
            columnTables.push_back(entry.first);
        }
        text += QStringLiteral(", drift: ") + joined(unknownTables) + joined(columnTables);
    }
    return text + QLatin1Char(')');
}

QCoro::Task<int> BundleApplier::bringBackHeld(db::ConnectionPool& pool, Clock& clock) {
    // A plain read comes first, so that a call with nothing held opens no write transaction. Pool
    // and clock are references used after this suspension, so the caller must keep both alive
    // until the task has finished.
    auto check = pool.read([](db::Connection& c) {
        return db::DeviceStateStore::get(c, QStringLiteral("sync_pull_held")).has_value();
    });
    if (!co_await std::move(check)) {
        co_return 0;
    }
    const QString now = canonicalInstantText(clock.now());
    auto write = db::applyTransaction(pool, [now](db::Connection& c) {
        std::vector<Reject> rejects;
        return settleHeldRows(c, now, rejects);
    });
    const int broughtBack = co_await std::move(write);
    co_return broughtBack;
}

// The gate for table names that come from a page or a stored hold. Rows of a table not listed here
// are reported as unknown and its tombstones as unmatched. sync_tombstones is absent on purpose of
// the code's flow: it is read as deletions, never written as a table.
const std::vector<QString>& BundleApplier::allowedTables() {
    static const std::vector<QString> tables = [] {
        std::vector<QString> out;
        for (const char* name : {"pharmacies",
                                 "profiles",
                                 "terminals",
                                 "warehouses",
                                 "role_permissions",
                                 "profile_permissions",
                                 "categories",
                                 "dosage_forms",
                                 "products",
                                 "product_barcodes",
                                 "generic_aliases",
                                 "kits",
                                 "kit_items",
                                 "suppliers",
                                 "customers",
                                 "expense_categories",
                                 "reps",
                                 "rep_bonus_commitments",
                                 "rep_bonus_entries",
                                 "batches",
                                 "stock_movements",
                                 "stock_snapshots",
                                 "invoices",
                                 "invoice_items",
                                 "invoice_tenders",
                                 "party_ledger",
                                 "waste_records",
                                 "stock_transfers",
                                 "stock_counts",
                                 "stock_count_lines",
                                 "document_overrides",
                                 "shifts",
                                 "cash_ledger",
                                 "day_closures",
                                 "price_changes",
                                 "document_edits",
                                 "login_events",
                                 "pack_corrections",
                                 "sync_quarantine"}) {
            out.push_back(QString::fromLatin1(name));
        }
        return out;
    }();
    return tables;
}

bool BundleApplier::isAllowed(const QString& table) {
    const auto& tables = allowedTables();
    return std::find(tables.begin(), tables.end(), table) != tables.end();
}

BundleApplier::BundleApplier(std::shared_ptr<db::ConnectionPool> pool, Clock& clock)
    : m_pool(std::move(pool)), m_clock(clock) {}

QCoro::Task<> BundleApplier::loadShapes(std::vector<QString> names) {
    std::vector<QString> wanted;
    for (const QString& name : names) {
        // A shape already cached is not read again, so later columns of that table are not noticed
        // through this call. A table missing locally is never cached and is looked up anew with
        // each page that names it.
        if (name != QLatin1String("sync_tombstones") && !m_shapes.contains(name) &&
            isAllowed(name)) {
            wanted.push_back(name);
        }
    }
    if (wanted.empty()) {
        co_return;
    }
    auto read = m_pool->read([wanted](db::Connection& c) {
        std::vector<LocalTable> shapes;
        for (const QString& name : wanted) {
            LocalTable shape = readShape(c, name);
            if (!shape.columns.empty()) {
                shapes.push_back(std::move(shape));
            }
        }
        return shapes;
    });
    for (LocalTable& shape : co_await std::move(read)) {
        m_shapes[shape.name] = std::move(shape);
    }
}

QCoro::Task<ApplyReport> BundleApplier::apply(SyncBundle bundle, bool complete) {
    std::vector<QString> names;
    for (const auto& entry : bundle.tables) {
        names.push_back(entry.first);
    }
    // Tombstones name tables too; a table missing locally leaves them unmatched.
    for (const json& stone : bundle.tombstones()) {
        const auto table = stone.find("table_name");
        if (table != stone.end() && table->is_string()) {
            const QString name = QString::fromStdString(table->get<std::string>());
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
            }
        }
    }
    auto loading = loadShapes(names);
    co_await std::move(loading);

    // The body runs on the writer's thread, so it gets its own unchanging copy of the shapes
    // instead of reaching into the member map.
    auto shapes = std::make_shared<const std::map<QString, LocalTable>>(m_shapes);
    // One time for the whole page: the pharmacy claim, the recorded refusals and pulled_at all
    // carry the same instant.
    const QString now = canonicalInstantText(m_clock.now());

    // The page goes with the body alone, so that it is freed with the body
    // on the writer's thread and not here.
    auto body = [shared = std::make_shared<const SyncBundle>(std::move(bundle)), shapes, complete,
                 now](db::Connection& c) {
        const SyncBundle& b = *shared;
        ApplyReport report;
        guardTenant(c, b, *shapes, now);
        // Holds whose local changes have all been taken since: brought in
        // step before this page's own rows.
        std::vector<Reject> rejects;
        settleHeldRows(c, now, rejects);

        // Rows with local changes still waiting: one query for the page.
        std::unordered_set<std::pair<std::string, std::string>, KeyHash> pending;
        {
            json ids = json::array();
            for (const auto& [table, rows] : b.tables) {
                const bool stones = table == QLatin1String("sync_tombstones");
                for (const json& row : rows) {
                    // A tombstone's own id is not the one that matters: the row it deletes is
                    // named by row_id, and that is what the outbox entry would refer to.
                    const std::string id = idOf(row, stones ? "row_id" : "id");
                    if (!id.empty()) {
                        ids.push_back(id);
                    }
                }
            }
            if (!ids.empty()) {
                pending = pendingAmong(c, ids);
            }
        }
        std::vector<PullHolds::Held> held;
        std::vector<PullHolds::Key> written;

        for (const auto& [table, rows] : b.tables) {
            if (table == QLatin1String("sync_tombstones")) {
                continue;
            }
            const auto found = shapes->find(table);
            if (found == shapes->end()) {
                report.unknownTables.push_back(table);
                continue;
            }
            // One writer per table, so that rows with the same keys share a prepared statement and
            // unknown columns are gathered for the table as a whole.
            BundleApplierRowWriter writer(c, table, found->second);
            const std::string tableName = table.toStdString();
            for (const json& row : rows) {
                const std::string id = idOf(row, "id");
                // Writing now would overwrite a local change that has not been sent yet. The whole
                // row is kept as the hold's copy, to be compared by sync_seq once the outbox entry
                // is gone.
                if (!id.empty() && pending.contains({tableName, id})) {
                    held.push_back({{table, QString::fromStdString(id)}, json{{"row", row}}});
                    ++report.heldBack;
                    continue;
                }
                QString refusal;
                if (writer.write(row, refusal)) {
                    if (!id.empty()) {
                        written.push_back({table, QString::fromStdString(id)});
                    }
                    continue;
                }
                rejects.push_back({table, QString::fromStdString(id), refusal});
                ++report.rejected;
                bundleApplierLog().severe(
                    QStringLiteral("Pulled row ") + table + QLatin1Char(' ') +
                        QString::fromStdString(id) +
                        QStringLiteral(" refused by the local schema; skipped"),
                    refusal);
            }
            // Counts what the page carried for this table, including rows held back or refused;
            // heldBack and rejected tell those apart.
            report.rows += static_cast<std::int64_t>(rows.size());
            if (!writer.unknown().empty()) {
                report.unknownColumns.emplace_back(table, writer.unknown());
            }
        }

        // Tombstones, grouped by table in order of first appearance.
        std::vector<
            std::pair<QString, std::vector<std::pair<std::string, std::optional<std::int64_t>>>>>
            groups;
        for (const json& stone : b.tombstones()) {
            const auto table = stone.find("table_name");
            const auto rowId = stone.find("row_id");
            if (table == stone.end() || !table->is_string() || rowId == stone.end() ||
                !rowId->is_string()) {
                bundleApplierLog().warning(QStringLiteral("Skipping malformed tombstone: ") +
                                           QString::fromStdString(stone.dump()));
                ++report.unmatched;
                continue;
            }
            const QString name = QString::fromStdString(table->get<std::string>());
            // Both tests are needed before the name goes into the SQL below: the list admits it,
            // and the shape shows that the table exists here.
            if (!isAllowed(name) || !shapes->contains(name)) {
                ++report.unmatched;
                continue;
            }
            std::optional<std::int64_t> seq;
            const auto seqValue = stone.find("sync_seq");
            if (seqValue != stone.end() && seqValue->is_number()) {
                seq = seqValue->is_number_float()
                          ? static_cast<std::int64_t>(seqValue->get<double>())
                          : seqValue->get<std::int64_t>();
            }
            const std::string id = rowId->get<std::string>();
            if (pending.contains({name.toStdString(), id})) {
                held.push_back({{name, QString::fromStdString(id)}, json{{"tombstone", stone}}});
                ++report.heldBack;
                continue;
            }
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const auto& g) { return g.first == name; });
            if (group == groups.end()) {
                groups.push_back({name, {}});
                group = groups.end() - 1;
            }
            group->second.emplace_back(id, seq);
        }
        for (const auto& [table, stones] : groups) {
            std::vector<std::string> ids;
            for (const auto& stone : stones) {
                ids.push_back(stone.first);
            }
            // Deletions are measured by counting the rows before and after. With 5 tombstones, 4
            // rows present before and 1 after, 3 count as applied and 2 as unmatched, whether the
            // row was absent or too new to delete.
            const std::int64_t before = countOfIds(c, table, ids);
            // Runs after the upserts and compares sequences, so a row at 7 goes for a tombstone at
            // 9 and stays for one at 5. A missing sequence on either side lets the deletion
            // through.
            auto statement = c.prepare("DELETE FROM " + table.toStdString() +
                                       " WHERE id = ? AND (sync_seq IS NULL OR ? IS NULL OR "
                                       "sync_seq < ?)");
            for (const auto& [id, seq] : stones) {
                statement.bind(1, id.c_str());
                if (seq) {
                    statement.bind(2, *seq);
                    statement.bind(3, *seq);
                } else {
                    statement.bind(2, nullptr);
                    statement.bind(3, nullptr);
                }
                while (statement.step()) {
                }
                statement.reset();
                // Noted even when the statement deleted nothing: the tombstone has been dealt
                // with, and an earlier hold for that row must not bring back an older copy.
                written.push_back({table, QString::fromStdString(id)});
            }
            const std::int64_t after = countOfIds(c, table, ids);
            report.tombstones += before - after;
            report.unmatched += static_cast<std::int64_t>(stones.size()) - (before - after);
        }

        // The two lists cannot share a key, because the pending set is fixed once for the page: a
        // pending row or tombstone is only held, any other is only written.
        PullHolds::forget(c, written);
        PullHolds::hold(c, held);
        recordRejects(c, rejects, now);

        // The position moves in the same transaction as the rows, so it cannot run ahead of them.
        // Every page stores its cursor, but watermark and pulled_at change only when complete is
        // set, and a page without a watermark keeps the old one. Only the existing row with id 1
        // is updated; none is created.
        c.exec(
            "UPDATE sync_cursor SET cursor_xid = ?, cursor_seq = ?, watermark = CASE WHEN ? THEN "
            "COALESCE(?, watermark) ELSE watermark END, pulled_at = CASE WHEN ? THEN ? ELSE "
            "pulled_at END WHERE id = 1",
            {b.cursor.xid, b.cursor.seq, std::int64_t{complete ? 1 : 0},
             b.watermark ? db::SqlValue(*b.watermark) : db::SqlValue(nullptr),
             std::int64_t{complete ? 1 : 0}, now});
        return report;
    };
    auto write = db::applyTransaction(*m_pool, std::move(body));
    ApplyReport report = co_await std::move(write);
    // Reached only after the write has succeeded. Unknown tables and columns are logged here,
    // while the rest of the page stays applied.
    if (report.sawDrift()) {
        bundleApplierLog().warning(QStringLiteral("Bundle carried unknown schema: ") +
                                   report.toString());
    }
    co_return report;
}

}  // namespace velora::sync
