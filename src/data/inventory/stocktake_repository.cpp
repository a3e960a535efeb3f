/*
 * Stores stock counts in the database and reads them back for the pages. A count moves through the
 * four writes in order: start inserts an open header, count adds or updates the line of a batch,
 * clearCount removes it, and post turns the remaining differences into stock movements and closes
 * the header. Each write passes its work as a body to the gate, which runs it on a connection, so
 * the checks on the count sit beside the change they protect. The reads go straight to the pool,
 * and their column aliases must match the names the row mappers ask for.
 */
#include "data/inventory/stocktake_repository.h"

#include "core/database/connection.h"
#include "core/database/doc_numbering.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/catalogue/catalogue_repository.h"
#include "data/gate/guarded_write.h"
#include "data/inventory/stock_movement_writer.h"
#include "data/inventory/stock_on_hand.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/common/new_id.h"
#include "domain/inventory/stocktake_failure.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"

#include <string>
#include <utility>

namespace velora {

namespace {

// The newest line of each batch of one count (greatest created_at, then id):
// two terminals that both entered a batch's first count before either line
// reached the other leave two lines, and only the newer one counts.
#define VELORA_STOCKTAKE_NEWEST_LINES(COUNT_PARAM)                                        \
    "SELECT id, batch_id, product_id, system_qty, counted_qty, variance_qty, note,"       \
    "       created_at FROM ("                                                            \
    " SELECT l.*, ROW_NUMBER() OVER (PARTITION BY l.batch_id"                             \
    "                                ORDER BY l.created_at DESC, l.id DESC) AS line_rank" \
    "   FROM stock_count_lines l WHERE l.count_id = " COUNT_PARAM                         \
    ")"                                                                                   \
    " WHERE line_rank = 1"

// The limit is applied first, in recent, so the ranking and the sums touch only lines of the
// listed counts. SQLite yields 0 or 1 for a comparison, so summing it counts the batches that
// differ. With variances 0, -2 and 1 at costs 300, 500 and 1000, variance_lines is 2 and net_value
// is -1000 + 1000 = 0: a zero value does not mean nothing differed. The outer joins keep counts
// without lines or a known starter.
constexpr const char* kStocktakeSessionsSql =
    "WITH recent AS MATERIALIZED ("
    " SELECT id, doc_no, warehouse_id, status, started_at, business_date, posted_at, created_by"
    "   FROM stock_counts ORDER BY started_at DESC, id DESC LIMIT ?1),"
    " ranked AS ("
    " SELECT l.count_id, l.batch_id, l.variance_qty,"
    "        ROW_NUMBER() OVER (PARTITION BY l.count_id, l.batch_id"
    "                           ORDER BY l.created_at DESC, l.id DESC) AS line_rank"
    "   FROM stock_count_lines l JOIN recent r ON r.id = l.count_id),"
    " figures AS ("
    " SELECT k.count_id, COUNT(*) AS line_count,"
    "        SUM(COALESCE(k.variance_qty, 0) <> 0) AS variance_lines,"
    "        COALESCE(SUM(COALESCE(k.variance_qty, 0) * COALESCE(b.unit_cost_iqd, 0)), 0)"
    "          AS net_value"
    "   FROM ranked k LEFT JOIN batches b ON b.id = k.batch_id"
    "  WHERE k.line_rank = 1 GROUP BY k.count_id)"
    " SELECT r.id, r.doc_no, r.warehouse_id, r.status, r.started_at, r.business_date,"
    "        r.posted_at, p.full_name, COALESCE(f.line_count, 0) AS line_count,"
    "        COALESCE(f.variance_lines, 0) AS variance_lines,"
    "        COALESCE(f.net_value, 0) AS net_value"
    "   FROM recent r"
    "   LEFT JOIN profiles p ON p.id = r.created_by"
    "   LEFT JOIN figures f ON f.count_id = r.id"
    "  ORDER BY r.started_at DESC, r.id DESC";

// The constant columns let stocktakeSessionOf map this row too. A session read here has no starter
// name and zero figures, however many lines the count holds.
constexpr const char* kStocktakeOpenSql =
    "SELECT id, doc_no, warehouse_id, status, started_at, business_date, posted_at,"
    "       NULL AS full_name, 0 AS line_count, 0 AS variance_lines, 0 AS net_value"
    "  FROM stock_counts WHERE status = 'open' AND warehouse_id = ?1"
    " ORDER BY started_at DESC, id DESC LIMIT 1";

// ?1 warehouse, ?2 count, ?3 category or NULL, ?4 the trimmed search text,
// ?5 its alias key, ?6 the text as a LIKE pattern (its "%", "_" and "\"
// escaped, "%" on both sides).
constexpr const char* kStocktakeLinesWith =
    "WITH " VELORA_WAREHOUSE_ON_HAND_CTE
    ", count_line AS MATERIALIZED (" VELORA_STOCKTAKE_NEWEST_LINES("?2") ")";
// The same list narrowed to the batch ?7: its on hand and its newest line
// alone.
constexpr const char* kStocktakeLineWith =
    "WITH on_hand AS MATERIALIZED ("
    " SELECT ?7 AS batch_id, (" VELORA_BATCH_ON_HAND_SELECT("?1", "?7") ") AS qty),"
    " count_line AS MATERIALIZED ("
    " SELECT id, batch_id, system_qty, counted_qty, note FROM stock_count_lines"
    "  WHERE count_id = ?2 AND batch_id = ?7 ORDER BY created_at DESC, id DESC LIMIT 1)";
// Shared by both line statements, which differ only in how on_hand and count_line are filled;
// either must supply qty, system_qty, counted_qty and note under these names. A batch whose stock
// has run out stays listed while it has a line, so its count can still be seen and changed. The
// text ends inside an open parenthesis after OR, so a condition and then the tail must follow.
constexpr const char* kStocktakeLinesHead =
    " SELECT b.id AS batch_id, b.batch_number, b.expiry_date, b.received_at,"
    "        pr.id AS product_id, b.unit_cost_iqd, pr.name AS product_name,"
    "        pr.name_ar AS product_name_ar, pr.dosage_form, pr.units_per_pack,"
    "        pr.units_per_strip, o.qty AS live_qty, cl.id AS line_id, cl.system_qty,"
    "        cl.counted_qty, cl.note"
    "   FROM batches b"
    "   JOIN products pr ON pr.id = b.product_id"
    "   JOIN on_hand o ON o.batch_id = b.id"
    "   LEFT JOIN count_line cl ON cl.batch_id = b.id"
    "  WHERE b.is_quarantined = 0"
    "    AND (?3 IS NULL OR pr.category_id = ?3)"
    "    AND (o.qty > 0 OR cl.id IS NOT NULL)"
    "    AND (?4 = ''"
    "         OR pr.name LIKE ?6 ESCAPE '\\'"
    "         OR pr.name_ar LIKE ?6 ESCAPE '\\'"
    "         OR b.batch_number LIKE ?6 ESCAPE '\\'"
    "         OR EXISTS (SELECT 1 FROM product_barcodes pb"
    "                     WHERE pb.product_id = pr.id AND pb.barcode LIKE ?6 ESCAPE '\\')"
    "         OR ";
// Closes the search parenthesis left open by the head. The batch id comes last so that batches
// with the same name and expiry keep a fixed order.
constexpr const char* kStocktakeLinesTail = ")  ORDER BY pr.name, b.expiry_date, b.id";

// Only the presence of a row matters to start, which refuses a second open count on the warehouse.
constexpr const char* kStocktakeOpenOnWarehouseSql =
    "SELECT 1 FROM stock_counts WHERE warehouse_id = ? AND status = 'open' LIMIT 1";
// ?5 fills both started_at and created_at, so the two hold the same instant.
constexpr const char* kStocktakeInsertCountSql =
    "INSERT INTO stock_counts (id, pharmacy_id, warehouse_id, doc_no, status, started_at, "
    "business_date, created_by, created_at) VALUES (?1, ?2, ?3, ?4, 'open', ?5, ?6, ?7, ?5)";
constexpr const char* kStocktakeHeaderSql =
    "SELECT warehouse_id, status, doc_no FROM stock_counts WHERE id = ?";
constexpr const char* kStocktakeBatchProductSql = "SELECT product_id FROM batches WHERE id = ?";
// Uses the same newest-first order as the list and the posting, so a recount changes the very line
// those two read.
constexpr const char* kStocktakeLineOfBatchSql =
    "SELECT id, system_qty FROM stock_count_lines WHERE count_id = ? AND batch_id = ?"
    " ORDER BY created_at DESC, id DESC LIMIT 1";
// The variance is found minus expected, worked out from the two bound quantities so that it cannot
// disagree with them. Expected 40 and found 37 stores -3.
constexpr const char* kStocktakeInsertLineSql =
    "INSERT INTO stock_count_lines (id, pharmacy_id, count_id, batch_id, product_id, "
    "system_qty, counted_qty, variance_qty, note, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7 - ?6, '', ?8)";
// Leaves system_qty and created_at alone: a recount is measured against the first expectation, and
// the line keeps its rank among duplicates. With 40 expected, a first count of 37 gives -3 and a
// recount of 41 gives 1.
constexpr const char* kStocktakeUpdateLineSql =
    "UPDATE stock_count_lines SET counted_qty = ?1, variance_qty = ?1 - COALESCE(system_qty, 0),"
    " note = '' WHERE id = ?2";
// Removes every line of the batch, not just the newest. If an older duplicate were left behind, it
// would become the newest and the cleared count would reappear.
constexpr const char* kStocktakeDeleteLinesSql =
    "DELETE FROM stock_count_lines WHERE count_id = ? AND batch_id = ?";
// Only batches that differ are returned, in the order they were counted. The cost is the one the
// batch has at posting time, since the line itself stores none.
constexpr const char* kStocktakeDifferencesSql =
    "SELECT l.batch_id, l.product_id, l.variance_qty, COALESCE(b.unit_cost_iqd, 0) AS unit_cost"
    "  FROM (" VELORA_STOCKTAKE_NEWEST_LINES("?1") ") l"
    "  JOIN batches b ON b.id = l.batch_id"
    " WHERE COALESCE(l.variance_qty, 0) <> 0"
    " ORDER BY l.created_at, l.id";
// The statement does not test the old status; post does that before it runs.
constexpr const char* kStocktakeMarkPostedSql =
    "UPDATE stock_counts SET status = 'posted', posted_at = ? WHERE id = ?";

#undef VELORA_STOCKTAKE_NEWEST_LINES

// Put together on first use and then kept. The 5 is the number of the parameter that carries the
// alias key, so it must change along with the argument order in lines and line.
const std::string& stocktakeLinesSql() {
    static const std::string sql = std::string(kStocktakeLinesWith) + kStocktakeLinesHead +
                                   CatalogueRepository::aliasSearchSql(5).toStdString() +
                                   kStocktakeLinesTail;
    return sql;
}

// Same head, alias condition and tail as the full list, so one batch is judged by the same
// filters. Only the opening differs, and it adds ?7 for the batch.
const std::string& stocktakeLineSql() {
    static const std::string sql = std::string(kStocktakeLineWith) + kStocktakeLinesHead +
                                   CatalogueRepository::aliasSearchSql(5).toStdString() +
                                   kStocktakeLinesTail;
    return sql;
}

// A stamp the context does not carry is stored as NULL, so that a required
// column refuses it rather than keep an empty text.
std::optional<QString> stocktakeStamp(const QString& value) {
    // Tests for null, not for empty: a text that is empty but not null is passed on unchanged.
    if (value.isNull())
        return std::nullopt;
    return value;
}

// The refusals of the gate, in the texts the posting areas use.
gate::Refuse stocktakeRefusals() {
    // Each case throws, so a refused write never returns normally from here. The sale texts are
    // wrapped again so that callers have one failure type to catch.
    return [](gate::Refusal refusal, Permission permission, const QString& businessDate) {
        switch (refusal) {
            case gate::Refusal::notPermitted:
                throw StocktakeFailure(
                    SaleFailure::notPermitted(permissions::label(permission)).message());
            case gate::Refusal::noOpenShift:
                throw StocktakeFailure(SaleFailure::noOpenShift().message());
            case gate::Refusal::dayClosed:
                throw StocktakeFailure(SaleFailure::dayClosed(businessDate).message());
        }
    };
}

// Entering a count needs no right, only a person who may still act.
gate::Refuse stocktakeCounterRefusal() {
    // The kind of refusal is ignored because the counter is told the same thing whatever it was.
    return [](gate::Refusal, Permission, const QString&) {
        throw StocktakeFailure(
            SaleFailure::notPermitted(permissions::label(Permission::countStock)).message());
    };
}

// Missing text and text that does not parse both give none, so callers choose their own fallback.
std::optional<QDateTime> stocktakeLocalInstant(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const auto instant = parseInstant(*text);
    if (!instant)
        return std::nullopt;
    return instant->toLocalTime();
}

// A stored date ("YYYY-MM-DD", or "YYYY-MM" for its first day) or instant.
std::optional<QDateTime> stocktakeDateOf(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    // Trimmed first because the length decides how the text is read: more than 10 characters may
    // be an instant, 10 is a full date, 7 a month.
    const QString trimmed = text->trimmed();
    if (trimmed.size() > 10) {
        // An instant is moved to local time, so its day can differ from the day written in the
        // text. If it does not parse, its first 10 characters are still tried as a plain date.
        if (const auto instant = stocktakeLocalInstant(trimmed))
            return instant;
    }
    // For "2026-03" the ISO reading fails, the length is 7, and the month format gives 2026-03-01.
    QDate date = QDate::fromString(trimmed.left(10), Qt::ISODate);
    if (!date.isValid() && trimmed.size() == 7)
        date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM"));
    if (!date.isValid())
        return std::nullopt;
    // A plain date becomes local midnight, with no shift between time zones.
    return QDateTime(date, QTime(0, 0));
}

// Serves both session statements. Apart from the id, columns are read as nullable with a fallback,
// so a partly filled row still shows up in the list.
StocktakeSession stocktakeSessionOf(const db::Row& row, const Clock& clock) {
    StocktakeSession s;
    s.id = row.get<QString>("id");
    s.docNo = row.get<std::optional<QString>>("doc_no").value_or(QString());
    s.warehouseId = row.get<std::optional<QString>>("warehouse_id").value_or(QString());
    s.status =
        stocktake_status::fromWire(row.get<std::optional<QString>>("status").value_or(QString()));
    // A start that is missing or unreadable is shown as the present moment, which is why the
    // mapper needs the clock.
    s.startedAt = stocktakeLocalInstant(row.get<std::optional<QString>>("started_at"))
                      .value_or(clock.now().toLocalTime());
    s.businessDate = row.get<std::optional<QString>>("business_date").value_or(QString());
    s.postedAt = stocktakeLocalInstant(row.get<std::optional<QString>>("posted_at"));
    s.starterName = row.get<std::optional<QString>>("full_name");
    s.lineCount = row.get<std::optional<std::int64_t>>("line_count").value_or(0);
    s.varianceLines = row.get<std::optional<std::int64_t>>("variance_lines").value_or(0);
    s.netVarianceIqd = row.get<std::optional<std::int64_t>>("net_value").value_or(0);
    return s;
}

// Turns one row of either line statement into a line; line_id decides whether the figures come
// from the count or from the live stock.
StocktakeLine stocktakeLineOf(const db::Row& row) {
    StocktakeLine l;
    l.batchId = row.get<QString>("batch_id");
    l.productId = row.get<QString>("product_id");
    const QString name = row.get<std::optional<QString>>("product_name").value_or(QString());
    // The Arabic name stands in when the main name is missing or only spaces.
    l.productName = !name.trimmed().isEmpty()
                        ? name.trimmed()
                        : row.get<std::optional<QString>>("product_name_ar").value_or(QString());
    l.dosageForm = dosage_form::fromWire(row.get<std::optional<QString>>("dosage_form"));
    l.batchNumber = row.get<std::optional<QString>>("batch_number").value_or(QString());
    l.receivedAt = stocktakeLocalInstant(row.get<std::optional<QString>>("received_at"));
    l.lineId = row.get<std::optional<QString>>("line_id");
    // A counted batch shows the quantity fixed at its first count, any other the stock of now. If
    // 40 were expected and 5 have been sold since, the line still says 40, so the difference shown
    // is the one that will be posted.
    if (l.lineId)
        l.expectedPieces = row.get<std::optional<std::int64_t>>("system_qty").value_or(0);
    else
        l.expectedPieces = row.get<std::optional<std::int64_t>>("live_qty").value_or(0);
    l.unitCostIqd = row.get<std::optional<std::int64_t>>("unit_cost_iqd").value_or(0);
    // Left unset without a line, which keeps "not counted yet" apart from a count of zero.
    if (l.lineId)
        l.countedPieces = row.get<std::optional<std::int64_t>>("counted_qty");
    l.note = row.get<std::optional<QString>>("note");
    l.expiryDate = stocktakeDateOf(row.get<std::optional<QString>>("expiry_date"));
    // Needs dosageForm, so that field must be set before this call. Missing pack sizes are read as
    // 1.
    l.pack = PackConfig::splitOrNull(
        l.dosageForm, row.get<std::optional<std::int64_t>>("units_per_pack").value_or(1),
        row.get<std::optional<std::int64_t>>("units_per_strip").value_or(1));
    return l;
}

// Makes the typed text match literally anywhere in a column: 5%_a becomes %5\%\_a%. The backslash
// is escaped as well because the statements name it as their ESCAPE character. Empty text gives
// %%, but the ?4 = '' test has already let every batch through by then.
QString stocktakeLikePattern(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(ch);
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// The header fields a write needs. A NULL status is read as empty text, so such a count is treated
// as not open.
struct StocktakeHeader {
    QString warehouseId;
    QString status;
    QString docNo;
};

// None means that no count has this id, which callers report differently from a count that is
// closed.
std::optional<StocktakeHeader> stocktakeHeader(db::Connection& c, const QString& countId) {
    return c.queryOne(kStocktakeHeaderSql, {countId}, [](const db::Row& row) {
        return StocktakeHeader{row.get<std::optional<QString>>("warehouse_id").value_or(QString()),
                               row.get<std::optional<QString>>("status").value_or(QString()),
                               row.get<std::optional<QString>>("doc_no").value_or(QString())};
    });
}

// The count of a write that changes lines: it must exist and still be open.
StocktakeHeader stocktakeOpenForLines(db::Connection& c, const QString& countId) {
    // Called from inside the write bodies on their own connection, so the status is tested as part
    // of the write and not from what a page read earlier.
    auto header = stocktakeHeader(c, countId);
    if (!header)
        throw StocktakeFailure::countGone();
    if (header->status != QLatin1String("open"))
        throw StocktakeFailure::countPosted();
    return *header;
}

}  // namespace

// The clock is kept by address and not owned. It must outlive the repository and also the watched
// queries, which carry the same pointer.
StocktakeRepository::StocktakeRepository(std::shared_ptr<db::ConnectionPool> database,
                                         const Clock& clock)
    : m_database(std::move(database)), m_clock(&clock) {}

// The pointer stays valid because the text lives in a static string that is never changed after it
// is built.
const char* StocktakeRepository::linesSql() {
    return stocktakeLinesSql().c_str();
}

const char* StocktakeRepository::lineSql() {
    return stocktakeLineSql().c_str();
}

std::shared_ptr<db::WatchedQuery<QList<StocktakeSession>>> StocktakeRepository::watchSessions()
    const {
    // The mapper captures the clock pointer rather than this, so it does not depend on the
    // repository still being there when rows are mapped again.
    const Clock* clock = m_clock;
    return m_database->watchAll<StocktakeSession>(
        kStocktakeSessionsSql, {std::int64_t{60}},
        [clock](const db::Row& row) { return stocktakeSessionOf(row, *clock); },
        [](std::vector<StocktakeSession> rows) {
            return QList<StocktakeSession>(std::make_move_iterator(rows.begin()),
                                           std::make_move_iterator(rows.end()));
        });
}

std::shared_ptr<db::WatchedQuery<std::optional<StocktakeSession>>>
StocktakeRepository::watchOpenSession(const QString& warehouseId) const {
    // Uses the same mapper as the session list, with the clock pointer copied for the same reason.
    const Clock* clock = m_clock;
    return m_database->watchOne<StocktakeSession>(
        kStocktakeOpenSql, {warehouseId},
        [clock](const db::Row& row) { return stocktakeSessionOf(row, *clock); });
}

QCoro::Task<QList<StocktakeLine>> StocktakeRepository::lines(std::optional<QString> categoryId,
                                                             QString countId, QString query,
                                                             QString warehouseId) const {
    const QString text = query.trimmed();
    // The order here is the numbering ?1 to ?6 in the statement. A missing category is bound as
    // NULL, which switches the category filter off. The alias key and the pattern both come from
    // the trimmed text, so a search of spaces alone lists everything.
    db::SqlArgs args{warehouseId, countId,        categoryId,
                     text,        aliasKey(text), stocktakeLikePattern(text)};
    return m_database->read([args = std::move(args)](db::Connection& c) {
        QList<StocktakeLine> out;
        for (StocktakeLine& line : c.queryAll(stocktakeLinesSql(), args, &stocktakeLineOf))
            out.append(std::move(line));
        return out;
    });
}

QCoro::Task<std::optional<StocktakeLine>> StocktakeRepository::line(
    QString batchId, std::optional<QString> categoryId, QString countId, QString query,
    QString warehouseId) const {
    const QString text = query.trimmed();
    // The arguments of lines in the same order, with the batch added as ?7.
    db::SqlArgs args{warehouseId, countId,        categoryId,
                     text,        aliasKey(text), stocktakeLikePattern(text),
                     batchId};
    return m_database->read([args = std::move(args)](db::Connection& c) {
        // No row comes back once the batch fails a filter. For instance, clearing the count of a
        // batch with nothing on hand removes its last reason to be listed, and the caller gets
        // none.
        return c.queryOne(stocktakeLineSql(), args, &stocktakeLineOf);
    });
}

QCoro::Task<QString> StocktakeRepository::start(PostingContext context) const {
    // The id and the instant are settled before the body runs; the document number is drawn inside
    // it, next to the insert that uses it.
    const QString id = newId();
    const QString now = canonicalInstantText(m_clock->now());
    const Clock* clock = m_clock;
    auto body = [id, now, clock, context](db::Connection& c) -> QString {
        // Checked within the write and before a number is drawn, so a refused start does not reach
        // the numbering at all.
        if (c.queryOne<bool>(kStocktakeOpenOnWarehouseSql, {context.warehouseId}))
            throw StocktakeFailure::openCountExists();
        const QString docNo =
            db::DocNumbering(context.terminalCode, *clock).next(c, db::DocSeries::stockCount);
        // A plain insert: a row the table refuses fails the whole start, so no
        // id is handed back without its count and no number is spent.
        c.exec(kStocktakeInsertCountSql,
               {id, stocktakeStamp(context.pharmacyId), context.warehouseId, docNo, now,
                stocktakeStamp(context.businessDate), stocktakeStamp(context.actorId)});
        return id;
    };
    auto guard = gate::WriteGuard::posting(context, Permission::countStock, stocktakeRefusals());
    return gate::guardedWrite(*m_database, std::move(guard), std::move(body));
}

QCoro::Task<> StocktakeRepository::count(QString batchId, QString countId, std::int64_t counted,
                                         PostingContext context) const {
    // Refused before any database work, as a failed task rather than a throw from the call. Zero
    // is accepted: it records that nothing was found.
    if (counted < 0)
        return failedTask<>(StocktakeFailure::negativeCount());
    // Stamps a new line only; a recount does not use it.
    const QString now = canonicalInstantText(m_clock->now());
    auto body = [batchId, countId, counted, now, context](db::Connection& c) {
        const StocktakeHeader header = stocktakeOpenForLines(c, countId);
        // The product is taken from the batch row, not from the caller, so a line cannot pair a
        // batch with another product.
        const auto productId = c.queryOne<QString>(kStocktakeBatchProductSql, {batchId});
        if (!productId)
            throw StocktakeFailure::batchGone();
        const auto lineId = c.queryOne<QString>(kStocktakeLineOfBatchSql, {countId, batchId});
        // A recount ends here, before the stock is read, which is what keeps the first expectation
        // in place.
        if (lineId) {
            c.exec(kStocktakeUpdateLineSql, {counted, *lineId});
            return;
        }
        // The first count of the batch fixes what was expected, from the
        // stock of the count's warehouse at this moment.
        const std::int64_t expected = stock::onHand(c, header.warehouseId, batchId);
        c.exec(kStocktakeInsertLineSql, {newId(), stocktakeStamp(context.pharmacyId), countId,
                                         batchId, *productId, expected, counted, now});
    };
    // Built from the actor alone, with no permission or shift asked for.
    auto guard = gate::WriteGuard::own(context.actorId, stocktakeCounterRefusal());
    return gate::guardedWrite(*m_database, std::move(guard), std::move(body));
}

QCoro::Task<> StocktakeRepository::clearCount(QString batchId, QString countId) const {
    auto body = [batchId, countId](db::Connection& c) {
        // Called for its checks only; the returned header is not needed. Clearing a batch that has
        // no line then deletes nothing and still succeeds.
        stocktakeOpenForLines(c, countId);
        c.exec(kStocktakeDeleteLinesSql, {countId, batchId});
    };
    // This guard carries a reason text instead of a person, as the method receives no posting
    // context.
    auto guard = gate::WriteGuard::system(QStringLiteral("stock count: a batch's count cleared"));
    return gate::guardedWrite(*m_database, std::move(guard), std::move(body));
}

QCoro::Task<int> StocktakeRepository::post(QString countId, PostingContext context) const {
    // One instant is taken for the whole posting and handed to the movement writer.
    const QDateTime at = m_clock->now();
    auto body = [countId, at, context](db::Connection& c) -> int {
        const auto header = stocktakeHeader(c, countId);
        if (!header)
            throw StocktakeFailure::countGone();
        // Stops a second posting from writing the same movements again.
        if (header->status != QLatin1String("open"))
            throw StocktakeFailure::alreadyPosted();
        struct Difference {
            QString batchId;
            QString productId;
            std::int64_t qty;
            std::int64_t unitCost;
        };
        // The full list is read before the first movement is written.
        const auto differences =
            c.queryAll(kStocktakeDifferencesSql, {countId}, [](const db::Row& row) {
                return Difference{row.get<QString>("batch_id"), row.get<QString>("product_id"),
                                  row.get<std::optional<std::int64_t>>("variance_qty").value_or(0),
                                  row.get<std::optional<std::int64_t>>("unit_cost").value_or(0)};
            });
        const StockMovementWriter writer(context, at);
        const QString note = QStringLiteral("جرد ") + header->docNo;
        // Counts movements, not lines. A count in which everything matched returns 0 and is closed
        // all the same.
        int written = 0;
        for (const Difference& d : differences) {
            StockMovement m;
            m.warehouseId = header->warehouseId;  // the count's, not the terminal's
            m.batchId = d.batchId;
            m.productId = d.productId;
            // The stored difference is posted, not the counted quantity, so sales made after the
            // count stay valid. With 40 expected, 37 found and 5 sold since, the stock of 35 goes
            // to 32.
            m.qtyDelta = d.qty;
            m.unitCostIqd = d.unitCost;
            // The quantity keeps its sign and the type follows it: -3 is an adjustment out, 4 an
            // adjustment in. Zero does not get this far, as the statement leaves such lines out.
            m.type = d.qty < 1 ? MovementType::adjustmentOut : MovementType::adjustmentIn;
            m.note = note;
            writer.write(c, m);
            ++written;
        }
        // Runs after all the movements, so a movement that throws leaves before the count is
        // marked. The writer's own instant is used as the posting time.
        c.exec(kStocktakeMarkPostedSql, {writer.instant(), countId});
        return written;
    };
    auto guard = gate::WriteGuard::posting(context, Permission::countStock, stocktakeRefusals());
    return gate::guardedWrite(*m_database, std::move(guard), std::move(body));
}

}  // namespace velora
