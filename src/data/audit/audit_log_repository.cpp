/*
 * Turns rows of several tables into one newest-first list of audit events. `events` converts its
 * bounds to canonical text and passes the same two arguments to six read functions in turn; each
 * runs its own statement, skips rows it cannot place and appends the rest to a shared vector,
 * which is sorted once at the end. Column helpers decide what a null, a text or malformed JSON
 * becomes, so that one odd value does not stop the read. The lists for people, tills and recently
 * heard terminals use separate statements, and the queries run inside lambdas given to the pool's
 * `read`.
 */
#include "data/audit/audit_log_repository.h"

#include "core/database/connection.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace velora {

namespace {

// An absent upper bound: the first instant of the year 9999.
constexpr const char* kAuditOpenEnd = "9999-01-01T00:00:00.000Z";

// The subquery picks the first closing of the same business date after the reopening: reopened at
// 21:00 and closed at 22:00 and again at 23:00, the row shows 22:00. `LIMIT 1` keeps one row per
// reopened closure, with the id settling equal times. A day not closed again stays in the result
// with null `reclosed_*` columns, thanks to the left join.
constexpr const char* kReopenSql =
    "SELECT dc.id AS id, dc.business_date AS business_date, dc.reopened_at AS reopened_at,"
    "       dc.reopened_by AS reopened_by, COALESCE(who.full_name, '—') AS who,"
    "       COALESCE(dc.reopen_reason, '') AS reason, dc.total_sales_iqd AS total_sales_iqd,"
    "       dc.invoice_count AS invoice_count, dc.closing_cash_iqd AS closing_cash_iqd,"
    "       nc.closed_by AS reclosed_by, nc.closed_at AS reclosed_at,"
    "       rc.full_name AS reclosed_name"
    "  FROM day_closures dc"
    "  LEFT JOIN profiles who ON who.id = dc.reopened_by"
    "  LEFT JOIN day_closures nc ON nc.id = ("
    "       SELECT n.id FROM day_closures n"
    "        WHERE n.business_date = dc.business_date AND n.closed_at > dc.reopened_at"
    "        ORDER BY n.closed_at, n.id LIMIT 1)"
    "  LEFT JOIN profiles rc ON rc.id = nc.closed_by"
    " WHERE dc.reopened_at IS NOT NULL AND dc.reopened_at >= ?1 AND dc.reopened_at < ?2";

// Left joins keep a price change whose person, till, product or purchase invoice has no row.
// Person and product then read "—", while till and purchase number stay null so that the event can
// tell "none" apart.
constexpr const char* kPriceSql =
    "SELECT pc.id AS id, pc.occurred_at AS occurred_at, pc.changed_by AS changed_by,"
    "       COALESCE(who.full_name, '—') AS who, pc.terminal_id AS terminal_id, t.name AS till,"
    "       pc.product_id AS product_id, COALESCE(p.name, '—') AS product, pc.field AS field,"
    "       pc.old_price_iqd AS old_price_iqd, pc.new_price_iqd AS new_price_iqd,"
    "       inv.doc_no AS purchase_doc_no"
    "  FROM price_changes pc"
    "  LEFT JOIN profiles who ON who.id = pc.changed_by"
    "  LEFT JOIN terminals t ON t.id = pc.terminal_id"
    "  LEFT JOIN products p ON p.id = pc.product_id"
    "  LEFT JOIN invoices inv ON inv.id = pc.purchase_invoice_id"
    " WHERE pc.occurred_at >= ?1 AND pc.occurred_at < ?2";

// `ABS` makes the amounts positive whichever sign is stored, so a return total of -15000 reads as
// 15000. The sale is inner-joined because the event needs its number, cashier and time; a posted
// return without a parent invoice yields no row.
constexpr const char* kRefundSql =
    "SELECT r.id AS id, r.occurred_at AS occurred_at, r.created_by AS created_by,"
    "       COALESCE(who.full_name, '—') AS who, r.terminal_id AS terminal_id, t.name AS till,"
    "       r.doc_no AS return_doc_no, ABS(r.total_iqd) AS amount_iqd, r.note AS note,"
    "       s.id AS invoice_id, s.doc_no AS invoice_doc_no,"
    "       ABS(s.total_iqd) AS invoice_total_iqd, s.created_by AS cashier_id,"
    "       COALESCE(c.full_name, '—') AS cashier, s.occurred_at AS sold_at"
    "  FROM invoices r"
    "  JOIN invoices s ON s.id = r.parent_invoice_id"
    "  LEFT JOIN profiles who ON who.id = r.created_by"
    "  LEFT JOIN profiles c ON c.id = s.created_by"
    "  LEFT JOIN terminals t ON t.id = r.terminal_id"
    " WHERE r.doc_type = 'sale_return' AND r.status = 'posted'"
    "   AND r.occurred_at >= ?1 AND r.occurred_at < ?2";

constexpr const char* kLoginSql =
    "SELECT le.id AS id, le.occurred_at AS occurred_at, le.profile_id AS profile_id,"
    "       COALESCE(who.full_name, '—') AS who, le.terminal_id AS terminal_id, t.name AS till,"
    "       le.kind AS kind, le.attempt AS attempt, le.locked_until AS locked_until,"
    "       le.for_approval AS for_approval"
    "  FROM login_events le"
    "  LEFT JOIN profiles who ON who.id = le.profile_id"
    "  LEFT JOIN terminals t ON t.id = le.terminal_id"
    " WHERE le.occurred_at >= ?1 AND le.occurred_at < ?2";

// The inner join drops an override whose invoice has no row, unlike kOverrideSql. The invoice's
// own subtotal and discount are selected as the fallback for figures absent from `detail`.
constexpr const char* kDiscountSql =
    "SELECT o.id AS id, o.occurred_at AS occurred_at, o.requested_by AS requested_by,"
    "       o.approved_by AS approved_by, o.detail AS detail,"
    "       COALESCE(rq.full_name, '—') AS who, COALESCE(ap.full_name, '—') AS approver,"
    "       i.id AS invoice_id, i.doc_no AS doc_no, i.subtotal_iqd AS subtotal_iqd,"
    "       i.discount_iqd AS discount_iqd, i.terminal_id AS terminal_id, t.name AS till"
    "  FROM document_overrides o"
    "  JOIN invoices i ON i.id = o.invoice_id"
    "  LEFT JOIN profiles rq ON rq.id = o.requested_by"
    "  LEFT JOIN profiles ap ON ap.id = o.approved_by"
    "  LEFT JOIN terminals t ON t.id = i.terminal_id"
    " WHERE o.kind = 'discount_over_ceiling' AND o.occurred_at >= ?1 AND o.occurred_at < ?2";

// The order matters here, as readOverrides keeps the first row of each group of repeats; the id
// makes the choice repeatable when times are equal. The invoice is left-joined, so an override
// without one still appears, with no document number or till.
constexpr const char* kOverrideSql =
    "SELECT o.id AS id, o.kind AS kind, o.occurred_at AS occurred_at,"
    "       o.requested_by AS requested_by, o.approved_by AS approved_by, o.detail AS detail,"
    "       o.invoice_id AS invoice_id, COALESCE(rq.full_name, '—') AS who,"
    "       COALESCE(ap.full_name, '—') AS approver, i.doc_no AS doc_no,"
    "       i.terminal_id AS terminal_id, t.name AS till"
    "  FROM document_overrides o"
    "  LEFT JOIN invoices i ON i.id = o.invoice_id"
    "  LEFT JOIN profiles rq ON rq.id = o.requested_by"
    "  LEFT JOIN profiles ap ON ap.id = o.approved_by"
    "  LEFT JOIN terminals t ON t.id = i.terminal_id"
    " WHERE o.kind IN ('below_cost', 'credit_limit', 'negative_stock', 'expired_dispense')"
    "   AND o.occurred_at >= ?1 AND o.occurred_at < ?2"
    " ORDER BY o.occurred_at, o.id";

constexpr const char* kPeopleSql = "SELECT id, full_name FROM profiles ORDER BY full_name";
constexpr const char* kTillsSql = "SELECT id, name FROM terminals ORDER BY name";
// `MAX` works on the texts because canonical UTC instants sort in time order. `COALESCE` is needed
// for an absent id: `t.id <> NULL` is never true and would drop every terminal. The inner join
// leaves out terminals with neither a sign-in event nor a shift.
constexpr const char* kTillsHeardSql =
    "SELECT t.id AS id, t.name AS name, MAX(x.at) AS last_at"
    "  FROM terminals t"
    "  JOIN (SELECT terminal_id, occurred_at AS at FROM login_events"
    "        UNION ALL SELECT terminal_id, opened_at AS at FROM shifts) x"
    "    ON x.terminal_id = t.id"
    " WHERE t.is_active = 1 AND t.id <> COALESCE(?1, '')"
    " GROUP BY t.id, t.name";

// Seven days: 7 × 86400 seconds.
constexpr qint64 kHeardWindowSeconds = 604800;

// A function-local static is built on first use, so it does not depend on the initialization order
// of other files' globals.
const Logger& auditLog() {
    static const Logger log(QStringLiteral("audit"));
    return log;
}

const QString& auditNoName() {
    static const QString dash = QStringLiteral("—");
    return dash;
}

// An instant from a column: a text that reads as an ISO-8601 date-time, in
// UTC; none for anything else.
std::optional<QDateTime> auditTime(const db::Row& row, const char* column) {
    const auto text = row.get<std::optional<QString>>(column);
    if (!text)
        return std::nullopt;
    return parseInstant(*text);
}

// A number column rounded to a whole number; 0 for none or a text.
std::int64_t auditInt(const db::Row& row, const char* column) {
    // Reads the raw variant because the column may hold an integer or a real. A real of 1250.5
    // becomes 1251, as `llround` rounds halves away from zero; infinity and NaN are refused first,
    // since they have no integer result.
    const db::SqlValue value = row.get<db::SqlValue>(column);
    if (const auto* whole = std::get_if<std::int64_t>(&value))
        return *whole;
    if (const auto* real = std::get_if<double>(&value); real && std::isfinite(*real))
        return std::llround(*real);
    return 0;
}

// The stored detail: an object, or an empty one for no text, malformed JSON
// or a value of another shape.
QJsonObject auditDetail(const std::optional<QString>& text) {
    // Callers can look up keys without checking first: a stored `[1]` or a broken text gives an
    // object in which every key is absent.
    if (!text || text->isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object();
}

// Only a JSON number counts. The string "5000" gives none, which sends the caller to its fallback,
// while a stored 0 is a real value and is returned.
std::optional<std::int64_t> auditDetailNumber(const QJsonObject& detail, const char* key) {
    const QJsonValue value = detail.value(QLatin1String(key));
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return std::llround(value.toDouble());
}

// Null, empty and all-blank texts become the same "none", so later code has one case to test.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// The row's own time, or none after a warning naming the table and the row.
std::optional<QDateTime> eventTime(const db::Row& row, const char* column, const char* table) {
    // This is for times an event cannot do without; the caller skips the row on none. Times that
    // may be missing, such as `locked_until`, go through auditTime directly and cause no warning.
    if (auto at = auditTime(row, column))
        return at;
    // Both columns are read as optional, so a null id or time still produces a warning line.
    const QString id = row.get<std::optional<QString>>("id").value_or(QString());
    const QString text = row.get<std::optional<QString>>(column).value_or(QStringLiteral("(null)"));
    // All four texts go into one `arg` call, which substitutes them in a single pass; chained
    // calls would also replace a "%2" that happened to occur in the damaged text.
    auditLog().warning(
        QStringLiteral("Audit: left out %1 row %2, whose %3 \"%4\" is not an instant")
            .arg(QString::fromLatin1(table), id, QString::fromLatin1(column), text));
    return std::nullopt;
}

// Fills the part shared by five of the six event kinds. The statement must therefore alias its
// columns as `id`, `who`, `terminal_id` and `till`; only the actor's column differs, and is passed
// in. A null actor becomes an empty id, whereas a null terminal stays none.
void fillBase(AuditEventBase& e, const db::Row& row, QDateTime at, const char* actorColumn) {
    e.id = row.get<QString>("id");
    e.at = std::move(at);
    e.actorId = row.get<std::optional<QString>>(actorColumn).value_or(QString());
    e.who = row.get<std::optional<QString>>("who").value_or(auditNoName());
    e.terminalId = row.get<std::optional<QString>>("terminal_id");
    e.till = row.get<std::optional<QString>>("till");
}

// Sets the base fields by hand instead of calling fillBase, because kReopenSql selects no
// `terminal_id` or `till`.
void readReopens(db::Connection& c, const db::SqlArgs& window, std::vector<AuditEvent>& out) {
    auto statement = c.prepare(kReopenSql);
    statement.bindAll(window);
    while (statement.step()) {
        const db::Row row(statement);
        auto at = eventTime(row, "reopened_at", "day_closures");
        if (!at)
            continue;
        ReopenEvent e;
        e.id = row.get<QString>("id");
        e.at = std::move(*at);
        e.actorId = row.get<std::optional<QString>>("reopened_by").value_or(QString());
        e.who = row.get<std::optional<QString>>("who").value_or(auditNoName());
        e.businessDate = row.get<std::optional<QString>>("business_date").value_or(QString());
        e.reason = row.get<std::optional<QString>>("reason").value_or(QString());
        e.totalSalesIqd = auditInt(row, "total_sales_iqd");
        e.invoiceCount = auditInt(row, "invoice_count");
        e.closingCashIqd = auditInt(row, "closing_cash_iqd");
        e.reclosedBy = row.get<std::optional<QString>>("reclosed_by");
        e.reclosedName = row.get<std::optional<QString>>("reclosed_name");
        // An absent or unreadable closing time leaves this field empty and keeps the event; only
        // the reopening's own time decides whether the row is shown.
        e.reclosedAt = auditTime(row, "reclosed_at");
        out.emplace_back(std::move(e));
    }
}

void readPrices(db::Connection& c, const db::SqlArgs& window, std::vector<AuditEvent>& out) {
    auto statement = c.prepare(kPriceSql);
    statement.bindAll(window);
    while (statement.step()) {
        const db::Row row(statement);
        // The kind is tested before the time, so a row of an unknown kind is dropped without a
        // warning even if its time is damaged too.
        const auto field = price_kind::fromWire(row.get<QString>("field"));
        if (!field)
            continue;
        auto at = eventTime(row, "occurred_at", "price_changes");
        if (!at)
            continue;
        PriceEvent e;
        fillBase(e, row, std::move(*at), "changed_by");
        e.product = row.get<std::optional<QString>>("product").value_or(auditNoName());
        e.field = *field;
        // Prices stay optional rather than going through auditInt, which would turn "no price"
        // into a price of 0.
        e.oldPriceIqd = row.get<std::optional<std::int64_t>>("old_price_iqd");
        e.newPriceIqd = row.get<std::optional<std::int64_t>>("new_price_iqd");
        e.purchaseDocNo = row.get<std::optional<QString>>("purchase_doc_no");
        out.emplace_back(std::move(e));
    }
}

void readRefunds(db::Connection& c, const db::SqlArgs& window, std::vector<AuditEvent>& out) {
    auto statement = c.prepare(kRefundSql);
    statement.bindAll(window);
    while (statement.step()) {
        const db::Row row(statement);
        auto at = eventTime(row, "occurred_at", "invoices");
        if (!at)
            continue;
        // The sale's time is required as well, so a return with a good time of its own is still
        // left out when this one is unreadable. The warning then carries the return's id, because
        // `id` in this statement is the return's.
        auto soldAt = eventTime(row, "sold_at", "invoices");
        if (!soldAt)
            continue;
        RefundEvent e;
        fillBase(e, row, std::move(*at), "created_by");
        e.returnDocNo = row.get<std::optional<QString>>("return_doc_no").value_or(QString());
        e.invoiceDocNo = row.get<std::optional<QString>>("invoice_doc_no").value_or(QString());
        e.invoiceTotalIqd = auditInt(row, "invoice_total_iqd");
        e.amountIqd = auditInt(row, "amount_iqd");
        e.cashierId = row.get<std::optional<QString>>("cashier_id").value_or(QString());
        e.cashier = row.get<std::optional<QString>>("cashier").value_or(auditNoName());
        e.soldAt = std::move(*soldAt);
        e.note = trimmedOrNone(row.get<std::optional<QString>>("note"));
        out.emplace_back(std::move(e));
    }
}

void readLogins(db::Connection& c, const db::SqlArgs& window, std::vector<AuditEvent>& out) {
    auto statement = c.prepare(kLoginSql);
    statement.bindAll(window);
    while (statement.step()) {
        const db::Row row(statement);
        const auto kind = login_kind::fromWire(row.get<QString>("kind"));
        if (!kind)
            continue;
        auto at = eventTime(row, "occurred_at", "login_events");
        if (!at)
            continue;
        LoginEvent e;
        fillBase(e, row, std::move(*at), "profile_id");
        e.kind = *kind;
        e.attempt = row.get<std::optional<std::int64_t>>("attempt");
        e.lockedUntil = auditTime(row, "locked_until");
        // An empty optional never equals 1, so null counts as false, as does any number other than
        // 1.
        e.forApproval = row.get<std::optional<std::int64_t>>("for_approval") == 1;
        out.emplace_back(std::move(e));
    }
}

void readDiscounts(db::Connection& c, const db::SqlArgs& window, std::vector<AuditEvent>& out) {
    auto statement = c.prepare(kDiscountSql);
    statement.bindAll(window);
    while (statement.step()) {
        const db::Row row(statement);
        auto at = eventTime(row, "occurred_at", "document_overrides");
        if (!at)
            continue;
        // The detail holds figures recorded with the override itself, and they win over the
        // invoice's columns. With `subtotal_iqd` 100000 in the detail and 90000 on the invoice,
        // the event shows 100000; without a numeric entry it shows 90000. Each figure falls back
        // separately.
        const QJsonObject detail = auditDetail(row.get<std::optional<QString>>("detail"));
        DiscountEvent e;
        fillBase(e, row, std::move(*at), "requested_by");
        e.docNo = row.get<std::optional<QString>>("doc_no").value_or(QString());
        e.subtotalIqd =
            auditDetailNumber(detail, "subtotal_iqd").value_or(auditInt(row, "subtotal_iqd"));
        e.discountIqd =
            auditDetailNumber(detail, "discount_iqd").value_or(auditInt(row, "discount_iqd"));
        e.approvedBy = row.get<std::optional<QString>>("approved_by").value_or(QString());
        e.approver = row.get<std::optional<QString>>("approver").value_or(auditNoName());
        out.emplace_back(std::move(e));
    }
}

// Oldest first, so that of the repeats of one override (one per batch line
// of a product) the earliest is the one kept.
void readOverrides(db::Connection& c, const db::SqlArgs& window, std::vector<AuditEvent>& out) {
    auto statement = c.prepare(kOverrideSql);
    statement.bindAll(window);
    // Lives for one call, so repeats are recognized only within the window: if the earliest of
    // them lies before the lower bound, the first one inside it is kept.
    QSet<QString> seen;
    while (statement.step()) {
        const db::Row row(statement);
        const QString wire = row.get<QString>("kind");
        const auto kind = sale_override_kind::fromWire(wire);
        if (!kind)
            continue;
        // Must come before the key is recorded. Otherwise a row with an unreadable time would
        // claim the key and hide a good repeat that follows.
        auto at = eventTime(row, "occurred_at", "document_overrides");
        if (!at)
            continue;
        OverrideEvent e;
        e.detail = auditDetail(row.get<std::optional<QString>>("detail"));
        const QJsonValue name = e.detail.value(QStringLiteral("product_name"));
        e.productName =
            trimmedOrNone(name.isString() ? std::optional(name.toString()) : std::nullopt);
        // Invoice, kind and product together identify an override. Two rows for invoice i1, kind
        // `below_cost` and product X both give "i1|below_cost|X", and the second is skipped;
        // another product on that invoice has its own key. The name is trimmed beforehand, so "X"
        // and "X " match. Rows without a product name collapse to one per invoice and kind.
        const QString key = row.get<std::optional<QString>>("invoice_id").value_or(QString()) +
                            QLatin1Char('|') + wire + QLatin1Char('|') +
                            e.productName.value_or(QString());
        if (seen.contains(key))
            continue;
        seen.insert(key);
        fillBase(e, row, std::move(*at), "requested_by");
        e.kind = *kind;
        e.docNo = row.get<std::optional<QString>>("doc_no");
        e.approvedBy = row.get<std::optional<QString>>("approved_by").value_or(QString());
        e.approver = row.get<std::optional<QString>>("approver").value_or(auditNoName());
        out.emplace_back(std::move(e));
    }
}

// The statement must return an `id` column and the column named by `nameColumn`. The rows keep the
// statement's order, so sorting is left to the SQL.
std::vector<AuditNamed> namedRows(db::Connection& c, const char* sql, const char* nameColumn) {
    return c.queryAll(sql, {}, [nameColumn](const db::Row& row) {
        return AuditNamed{row.get<QString>("id"),
                          row.get<std::optional<QString>>(nameColumn).value_or(auditNoName())};
    });
}

}  // namespace

// Keep this list in step with the read calls in `events`. The pointers refer to string constants
// and stay valid for the whole run.
const std::vector<const char*>& AuditLogRepository::sourceStatements() {
    static const std::vector<const char*> statements{kReopenSql, kPriceSql,    kRefundSql,
                                                     kLoginSql,  kDiscountSql, kOverrideSql};
    return statements;
}

QCoro::Task<std::vector<AuditEvent>> AuditLogRepository::events(QDateTime from,
                                                                std::optional<QDateTime> to) const {
    // The bounds are compared with the columns as text, so they must have the same canonical form
    // as the stored instants. Without an upper bound the year 9999 stands in, which sorts after
    // any earlier four-digit year and lets the statements keep a fixed pair of arguments.
    db::SqlArgs window{canonicalInstantText(from),
                       to ? canonicalInstantText(*to) : QString::fromLatin1(kAuditOpenEnd)};
    // This function is not a coroutine; it hands back the task from `read`, and its locals end on
    // return. The lambda therefore owns a copy of the window and does not capture `this`.
    return m_database->read([window](db::Connection& c) {
        std::vector<AuditEvent> events;
        readReopens(c, window, events);
        readPrices(c, window, events);
        readRefunds(c, window, events);
        readLogins(c, window, events);
        readDiscounts(c, window, events);
        readOverrides(c, window, events);
        // Each reader appends its own block, so order across sources exists only after this sort.
        // Two events at the same instant with ids "a1" and "b2" come out as b2, a1. Should time
        // and id both match across tables, the stable sort keeps the order in which the sources
        // were read.
        std::stable_sort(events.begin(), events.end(),
                         [](const AuditEvent& left, const AuditEvent& right) {
                             const AuditEventBase& a = audit_event::base(left);
                             const AuditEventBase& b = audit_event::base(right);
                             if (a.at != b.at)
                                 return a.at > b.at;
                             return a.id > b.id;
                         });
        return events;
    });
}

QCoro::Task<std::vector<AuditNamed>> AuditLogRepository::people() const {
    return m_database->read(
        [](db::Connection& c) { return namedRows(c, kPeopleSql, "full_name"); });
}

QCoro::Task<std::vector<AuditNamed>> AuditLogRepository::tills() const {
    return m_database->read([](db::Connection& c) { return namedRows(c, kTillsSql, "name"); });
}

QCoro::Task<std::vector<AuditTillHeard>> AuditLogRepository::tillsHeard(
    QDateTime now, std::optional<QString> thisTerminalId) const {
    // With `now` at 12:00:00 on the 8th, the cut-off is 12:00:00 on the 1st. A terminal last heard
    // at exactly that instant is left out, and one heard a second later is kept.
    const QDateTime cutOff = now.toUTC().addSecs(-kHeardWindowSeconds);
    return m_database->read([cutOff, thisTerminalId](db::Connection& c) {
        std::vector<AuditTillHeard> heard;
        auto statement = c.prepare(kTillsHeardSql);
        statement.bindAll({thisTerminalId});
        while (statement.step()) {
            const db::Row row(statement);
            // The age test runs on the parsed instant, not in the SQL. A terminal whose latest
            // text does not parse is skipped here without a warning.
            const auto lastAt = auditTime(row, "last_at");
            if (!lastAt || *lastAt <= cutOff)
                continue;
            heard.push_back(
                AuditTillHeard{row.get<QString>("id"), *lastAt,
                               row.get<std::optional<QString>>("name").value_or(auditNoName())});
        }
        // The statement has no order of its own, so the latest-first order comes from here.
        std::stable_sort(
            heard.begin(), heard.end(),
            [](const AuditTillHeard& a, const AuditTillHeard& b) { return a.lastAt > b.lastAt; });
        return heard;
    });
}

}  // namespace velora
