/*
 * Records stock losses and carries them through a second person's review. A report checks the
 * batch and its on hand, draws a document number and inserts a pending record; the review then
 * loads that record through one shared check and either writes an outgoing stock movement and
 * marks it approved, or only marks it rejected. Each of these writes is a body lambda handed to
 * the write gate with a guard, and a body refuses by throwing. The candidate search and the
 * watched record list only read, and share the row helpers for names and packs.
 */
#include "data/inventory/waste_repository.h"

#include "core/database/connection.h"
#include "core/database/doc_numbering.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/catalogue/catalogue_repository.h"
#include "data/gate/guarded_write.h"
#include "data/inventory/inventory_writes_p.h"
#include "data/inventory/stock_dates.h"
#include "data/inventory/stock_movement_writer.h"
#include "data/inventory/stock_on_hand.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/common/blank_to_null.h"
#include "domain/common/new_id.h"
#include "domain/inventory/waste_failure.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"

#include <string>
#include <utility>
#include <vector>

namespace velora {

namespace {

constexpr const char* kWasteBatchSql = "SELECT product_id, unit_cost_iqd FROM batches WHERE id = ?";
// The status is fixed in the text, so a record inserted here starts out pending. ?12 is bound once
// and fills reported_at, created_at and updated_at, which makes the three equal on a new record.
constexpr const char* kWasteInsertSql =
    "INSERT INTO waste_records (id, pharmacy_id, warehouse_id, batch_id, product_id, doc_no, "
    "qty_base_units, reason, status, unit_cost_iqd, note, reported_by, reported_at, "
    "business_date, shift_id, terminal_id, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'pending', ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?12, "
    "?12)";
constexpr const char* kWasteRecordSql =
    "SELECT warehouse_id, batch_id, product_id, qty_base_units, unit_cost_iqd, status, doc_no,"
    "       reported_by"
    "  FROM waste_records WHERE id = ?";
// Used for both outcomes, with ?1 telling them apart and ?3 setting the review time and updated_at
// together. The WHERE clause tests the id alone, so wastePendingForReview has to run first in the
// same write; without it a second review would overwrite the first.
constexpr const char* kWasteReviewSql =
    "UPDATE waste_records SET status = ?1, reviewed_by = ?2, reviewed_at = ?3, updated_at = ?3,"
    " review_note = ?4 WHERE id = ?5";

// ?1 warehouse, ?2 the trimmed search text with its "%", "_" and "\" escaped,
// ?3 the limit, ?4 the text's alias key.
constexpr const char* kWasteCandidatesHead =
    "WITH " VELORA_WAREHOUSE_ON_HAND_CTE
    " SELECT b.id AS batch_id, pr.name AS product_name, pr.name_ar AS product_name_ar,"
    "        pr.dosage_form, pr.units_per_pack, pr.units_per_strip, b.batch_number,"
    "        b.received_at, o.qty AS on_hand, b.unit_cost_iqd, b.expiry_date"
    "   FROM on_hand o"
    "   JOIN batches b ON b.id = o.batch_id"
    "   JOIN products pr ON pr.id = b.product_id"
    "  WHERE b.is_quarantined = 0 AND o.qty > 0"
    "    AND (?2 = ''"
    "         OR pr.name LIKE '%' || ?2 || '%' ESCAPE '\\'"
    "         OR pr.name_ar LIKE '%' || ?2 || '%' ESCAPE '\\'"
    "         OR b.batch_number LIKE '%' || ?2 || '%' ESCAPE '\\'"
    "         OR EXISTS (SELECT 1 FROM product_barcodes pb WHERE pb.product_id = pr.id"
    "                       AND pb.barcode LIKE '%' || ?2 || '%' ESCAPE '\\')"
    "         OR ";
// Batches without an expiry date first, then the nearest expiry.
constexpr const char* kWasteCandidatesTail =
    ")  ORDER BY COALESCE(b.expiry_date, '') <> '', b.expiry_date, pr.name, b.id LIMIT ?3";

// ?1 the number of records. A record whose batch or product is not here is
// not listed.
constexpr const char* kWasteRecordsSql =
    "SELECT w.id, w.doc_no, w.qty_base_units, w.unit_cost_iqd, w.reason, w.status, w.note,"
    "       w.reported_by,"
    "       pr.name AS product_name, pr.name_ar AS product_name_ar, pr.dosage_form,"
    "       pr.units_per_pack, pr.units_per_strip, b.batch_number, b.expiry_date,"
    "       rp.full_name AS reporter_name, vp.full_name AS reviewer_name,"
    "       (COALESCE(w.reviewed_by, '') <> '' AND w.reviewed_by = w.reported_by)"
    "         AS self_reviewed"
    "  FROM waste_records w"
    "  JOIN batches b ON b.id = w.batch_id"
    "  JOIN products pr ON pr.id = w.product_id"
    "  LEFT JOIN profiles rp ON rp.id = w.reported_by"
    "  LEFT JOIN profiles vp ON vp.id = w.reviewed_by"
    " ORDER BY w.reported_at DESC, w.id DESC LIMIT ?1";

// Bound as ?3 and ?1 of their statements, not written into the text.
constexpr std::int64_t kWasteCandidateLimit = 40;
constexpr std::int64_t kWasteRecordLimit = 300;

// The alias condition comes from the catalogue at run time, so this statement can't be a plain
// constant like the others. The 4 makes that condition read the alias key from ?4, and it closes
// the OR group that the head leaves open.
const std::string& wasteCandidatesSql() {
    // Joined on the first call and kept until the program ends, which is what keeps the pointer
    // handed out by candidatesSql valid.
    static const std::string sql = std::string(kWasteCandidatesHead) +
                                   CatalogueRepository::aliasSearchSql(4).toStdString() +
                                   kWasteCandidatesTail;
    return sql;
}

// The part of a stored record that a review works from. Warehouse, quantity and cost are those of
// the report, so the approval posts what was reported even if the batch's cost has changed since.
struct WasteUnderReview {
    QString warehouseId;
    QString batchId;
    QString productId;
    std::int64_t quantity = 0;
    std::int64_t unitCost = 0;
    QString docNo;
    QString reportedBy;
};

// The record a review acts on: it must exist, still be pending, and the one
// who reviews it must not be the one who reported it. The second person's
// right is the guard's.
WasteUnderReview wastePendingForReview(db::Connection& c, const QString& recordId,
                                       const QString& approverId) {
    // The status is needed only for the check below, so it stays out of the struct that is
    // returned.
    struct Read {
        WasteUnderReview record;
        QString status;
    };
    // Null columns become empty text or 0. A null status therefore does not count as pending and
    // is refused below like a finished review.
    const auto read = c.queryOne(kWasteRecordSql, {recordId}, [](const db::Row& row) {
        Read r;
        r.record.warehouseId = row.get<std::optional<QString>>("warehouse_id").value_or(QString());
        r.record.batchId = row.get<std::optional<QString>>("batch_id").value_or(QString());
        r.record.productId = row.get<std::optional<QString>>("product_id").value_or(QString());
        r.record.quantity = row.get<std::optional<std::int64_t>>("qty_base_units").value_or(0);
        r.record.unitCost = row.get<std::optional<std::int64_t>>("unit_cost_iqd").value_or(0);
        r.record.docNo = row.get<std::optional<QString>>("doc_no").value_or(QString());
        r.record.reportedBy = row.get<std::optional<QString>>("reported_by").value_or(QString());
        r.status = row.get<std::optional<QString>>("status").value_or(QString());
        return r;
    });
    if (!read)
        throw WasteFailure::recordGone();
    // The order of the checks decides which refusal is seen: a reporter who opens their own,
    // already reviewed record gets alreadyReviewed, not selfReview.
    if (read->status != QLatin1String("pending"))
        throw WasteFailure::alreadyReviewed();
    if (approverId == read->record.reportedBy)
        throw WasteFailure::selfReview();
    return read->record;
}

}  // namespace

WasteRepository::WasteRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
    : m_database(std::move(database)), m_clock(&clock) {}

const char* WasteRepository::candidatesSql() {
    return wasteCandidatesSql().c_str();
}

std::int64_t WasteRepository::_onHand(db::Connection& c, const QString& warehouseId,
                                      const QString& batchId) {
    return stock::onHand(c, warehouseId, batchId);
}

QString WasteRepository::_name(const db::Row& row) {
    const QString name =
        row.get<std::optional<QString>>("product_name").value_or(QString()).trimmed();
    if (!name.isEmpty())
        return name;
    return row.get<std::optional<QString>>("product_name_ar").value_or(QString());
}

// A missing unit count is read as 1, so splitOrNull gets a number for both levels and decides by
// itself whether the product has a pack.
std::optional<PackConfig> WasteRepository::_packOf(const db::Row& row) {
    return PackConfig::splitOrNull(
        dosage_form::fromWire(row.get<std::optional<QString>>("dosage_form")),
        row.get<std::optional<std::int64_t>>("units_per_pack").value_or(1),
        row.get<std::optional<std::int64_t>>("units_per_strip").value_or(1));
}

WasteRecord WasteRepository::_readRecord(const db::Row& row) {
    WasteRecord r;
    r.id = row.get<QString>("id");
    r.docNo = row.get<std::optional<QString>>("doc_no").value_or(QString());
    r.productName = _name(row);
    r.batchNumber = row.get<std::optional<QString>>("batch_number").value_or(QString());
    r.expiryDate = stock_dates::dateOf(row.get<std::optional<QString>>("expiry_date"));
    r.quantity = row.get<std::optional<std::int64_t>>("qty_base_units").value_or(0);
    r.unitCostIqd = row.get<std::optional<std::int64_t>>("unit_cost_iqd").value_or(0);
    r.reason = waste_reason::fromWire(row.get<std::optional<QString>>("reason"));
    r.status = waste_status::fromWire(row.get<std::optional<QString>>("status"));
    r.note = row.get<std::optional<QString>>("note");
    r.reporterId = row.get<std::optional<QString>>("reported_by").value_or(QString());
    // The profiles are LEFT JOINed, so a person without a profile row leaves the name null while
    // the record stays in the list; reporterId still tells who reported it.
    r.reporterName = row.get<std::optional<QString>>("reporter_name");
    r.reviewerName = row.get<std::optional<QString>>("reviewer_name");
    // The statement compares reviewer and reporter. For a reviewed record without a stored
    // reporter that comparison is NULL, which is read as false here.
    r.selfReviewed = row.get<std::optional<bool>>("self_reviewed").value_or(false);
    r.pack = _packOf(row);
    return r;
}

WasteCandidate WasteRepository::_readCandidate(const db::Row& row) {
    WasteCandidate w;
    w.pack = _packOf(row);
    w.batchId = row.get<QString>("batch_id");
    w.productName = _name(row);
    w.batchNumber = row.get<std::optional<QString>>("batch_number").value_or(QString());
    w.receivedAt = stock_dates::dateTimeOf(row.get<std::optional<QString>>("received_at"));
    w.onHand = row.get<std::optional<std::int64_t>>("on_hand").value_or(0);
    w.unitCostIqd = row.get<std::optional<std::int64_t>>("unit_cost_iqd").value_or(0);
    w.expiryDate = stock_dates::dateOf(row.get<std::optional<QString>>("expiry_date"));
    return w;
}

// A plain function that returns a task, not a coroutine. A quantity of 0 or less comes back as a
// failed task before an id is made or the database is touched; the other checks need stored data
// and so wait for the body.
QCoro::Task<QString> WasteRepository::report(QString batchId, PostingContext context, QString note,
                                             std::int64_t quantity, WasteReason reason) const {
    if (quantity < 1)
        return failedTask<QString>(WasteFailure::quantityBelowOne());
    const QString id = newId();
    const QString now = canonicalInstantText(m_clock->now());
    // The body captures the clock pointer instead of `this`, so it does not need the repository to
    // be alive when it runs. The clock itself must outlive the write.
    const Clock* clock = m_clock;
    auto body = [id, now, clock, batchId, context, quantity, reason,
                 storedNote = blankToNull(note)](db::Connection& c) -> QString {
        struct Batch {
            QString productId;
            std::int64_t unitCost;
        };
        // Product and unit cost are read from the batch, not taken from the caller. The cost is
        // copied into the record, and a null cost is stored as 0.
        const auto batch = c.queryOne(kWasteBatchSql, {batchId}, [](const db::Row& row) {
            return Batch{row.get<QString>("product_id"),
                         row.get<std::optional<std::int64_t>>("unit_cost_iqd").value_or(0)};
        });
        if (!batch)
            throw WasteFailure::batchGone();
        const std::int64_t onHand = _onHand(c, context.warehouseId, batchId);
        // The whole on hand may be written off: with 10 pieces, a report of 10 passes and one of
        // 11 is refused with 10 in the failure. Since the report moves nothing, stock may drop
        // before the review, and approve checks it again.
        if (quantity > onHand)
            throw WasteFailure::exceedsOnHand(onHand);
        // Drawn only after both checks, so a refused report never asks for a number, and on the
        // write's own connection, alongside the insert that uses it.
        const QString docNo =
            db::DocNumbering(context.terminalCode, *clock).next(c, db::DocSeries::waste);
        // The values follow ?1 to ?15 in order. The status has no entry, so a new column must be
        // added at the matching place in both lists.
        c.exec(kWasteInsertSql,
               {id, inventory_writes::stampOrNull(context.pharmacyId), context.warehouseId, batchId,
                batch->productId, docNo, quantity, waste_reason::wire(reason), batch->unitCost,
                storedNote, inventory_writes::stampOrNull(context.actorId), now,
                inventory_writes::stampOrNull(context.businessDate),
                inventory_writes::stampOrNull(context.shiftId),
                inventory_writes::stampOrNull(context.terminalId)});
        return id;
    };
    auto guard = gate::WriteGuard::posting(context, Permission::reportWaste,
                                           inventory_writes::postingRefusals<WasteFailure>());
    return gate::guardedWrite(*m_database, std::move(guard), std::move(body));
}

// Moves the stock and closes the record in one guarded write, so the movement and the status
// change belong together. The review note is optional here, unlike in reject, and a blank one is
// stored as null.
QCoro::Task<> WasteRepository::approve(PostingContext context, std::optional<QString> reviewNote,
                                       QString recordId, QString approverId) const {
    const QDateTime at = m_clock->now();
    auto body = [at, context, recordId, approverId,
                 storedNote = blankToNull(reviewNote)](db::Connection& c) {
        const WasteUnderReview record = wastePendingForReview(c, recordId, approverId);
        // The record's own warehouse, not the approving terminal's.
        const std::int64_t onHand = _onHand(c, record.warehouseId, record.batchId);
        // For a record of 6 pieces with 4 left, this throws with 4 before the movement or the
        // update is reached, so the record stays pending.
        if (record.quantity > onHand)
            throw WasteFailure::onHandShort(onHand);
        const StockMovementWriter writer(context, at);
        StockMovement m;
        m.warehouseId = record.warehouseId;
        m.batchId = record.batchId;
        m.productId = record.productId;
        // Stock going out is negative: a record of 3 pieces gives a delta of -3.
        m.qtyDelta = -record.quantity;
        m.unitCostIqd = record.unitCost;  // the loss at the cost of the report
        m.type = MovementType::damageOut;
        // Ties the movement to its waste record; the note below carries the document number for
        // people to read.
        m.wasteId = recordId;
        m.note = QStringLiteral("تالف ") + record.docNo;
        writer.write(c, m);
        // The review time is taken from the writer, so the record and its movement carry the same
        // instant.
        c.exec(kWasteReviewSql,
               {QStringLiteral("approved"), approverId, writer.instant(), storedNote, recordId});
    };
    // The right asked for is the second person's, on this terminal's shift
    // and day; the person at the terminal stamps the movement.
    PostingContext reviewing = context;
    // The body captured its own copy of the context above, so changing the actor here reaches the
    // guard only. Doing it before the capture would stamp the movement with the approver.
    reviewing.actorId = approverId;
    auto guard = gate::WriteGuard::posting(std::move(reviewing), Permission::approveWaste,
                                           inventory_writes::postingRefusals<WasteFailure>());
    return gate::guardedWrite(*m_database, std::move(guard), std::move(body));
}

// A note of nothing but blanks becomes null and is refused before the write starts. No stock
// moves, so the guard asks only for the second person's right and takes no posting context.
QCoro::Task<> WasteRepository::reject(QString reviewNote, QString recordId,
                                      QString approverId) const {
    const std::optional<QString> note = blankToNull(reviewNote);
    if (!note)
        return failedTask<>(WasteFailure::rejectionNeedsNote());
    const QString now = canonicalInstantText(m_clock->now());
    auto body = [now, recordId, approverId, note](db::Connection& c) {
        // Called for its refusals; the record it returns isn't needed, as only the status changes.
        wastePendingForReview(c, recordId, approverId);
        c.exec(kWasteReviewSql, {QStringLiteral("rejected"), approverId, now, note, recordId});
    };
    auto guard = gate::WriteGuard::right(approverId, Permission::approveWaste,
                                         inventory_writes::postingRefusals<WasteFailure>());
    return gate::guardedWrite(*m_database, std::move(guard), std::move(body));
}

QCoro::Task<QList<WasteCandidate>> WasteRepository::candidates(QString query,
                                                               QString warehouseId) const {
    // The alias key is made from the trimmed text itself, not from the LIKE text, whose added
    // backslashes would become part of the key. A search for 5% is bound as 5\% in ?2 and so finds
    // a literal percent sign.
    const QString text = query.trimmed();
    db::SqlArgs args{warehouseId, inventory_writes::likeText(text), kWasteCandidateLimit,
                     aliasKey(text)};
    // The arguments are moved into the lambda, so they live as long as the read does and not just
    // until this function returns.
    return m_database->read([args = std::move(args)](db::Connection& c) {
        QList<WasteCandidate> out;
        for (WasteCandidate& w : c.queryAll(wasteCandidatesSql(), args, &_readCandidate))
            out.append(std::move(w));
        return out;
    });
}

std::shared_ptr<db::WatchedQuery<QList<WasteRecord>>> WasteRepository::watchRecords() const {
    // Each row goes through _readRecord, and the closing lambda moves the finished records into
    // the QList that listeners receive.
    return m_database->watchAll<WasteRecord>(
        kWasteRecordsSql, {kWasteRecordLimit}, &_readRecord, [](std::vector<WasteRecord> rows) {
            return QList<WasteRecord>(std::make_move_iterator(rows.begin()),
                                      std::make_move_iterator(rows.end()));
        });
}

}  // namespace velora
