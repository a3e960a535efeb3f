/*
 * Moves stock between warehouses and reads the candidates, lines and history of transfers. A
 * transfer is a header plus stock movements that carry its id: send writes the header, then an
 * outgoing and an incoming movement per line, all in one guarded body. Its headers are stored as
 * posted, while receive accepts only headers marked sent and adds their incoming movements from
 * the outgoing ones. The reads rebuild lines and totals from the outgoing movements alone, so
 * goods with both movements are not counted twice.
 */
#include "data/inventory/transfer_repository.h"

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
#include "domain/common/checked_amount.h"
#include "domain/common/new_id.h"
#include "domain/inventory/transfer_failure.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"

#include <QHash>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace velora {

namespace {

// Gives no row both for an unknown warehouse and for an inactive one, so send treats the two
// alike.
constexpr const char* kTransferActiveWarehouseSql =
    "SELECT id FROM warehouses WHERE id = ? AND is_active = 1";
// A plain INSERT: a header the table refuses fails the whole transfer, so no
// leg is ever left pointing at a header that was never written.
constexpr const char* kTransferInsertHeaderSql =
    "INSERT INTO stock_transfers (id, pharmacy_id, doc_no, from_warehouse_id, to_warehouse_id, "
    "status, occurred_at, business_date, created_by, created_at, note) "
    "VALUES (?1, ?2, ?3, ?4, ?5, 'posted', ?6, ?7, ?8, ?6, ?9)";
constexpr const char* kTransferHeaderSql =
    "SELECT to_warehouse_id, status, doc_no FROM stock_transfers WHERE id = ?";
// The outgoing legs are the record of what was sent. Their quantities are negative, and rowid
// gives them back in the order they were inserted.
constexpr const char* kTransferOutLegsSql =
    "SELECT batch_id, product_id, qty_delta, unit_cost_iqd FROM stock_movements"
    " WHERE transfer_id = ? AND movement_type = 'transfer_out' ORDER BY rowid";
// Does not test the old status; receive has done so by the time this runs.
constexpr const char* kTransferMarkReceivedSql =
    "UPDATE stock_transfers SET status = 'received' WHERE id = ?";

// ?1 warehouse, ?2 the trimmed search text with its "%", "_" and "\" escaped,
// ?3 the limit, ?4 the text's alias key.
constexpr const char* kTransferAvailableHead =
    "WITH " VELORA_WAREHOUSE_ON_HAND_CTE
    " SELECT b.id AS batch_id, pr.id AS product_id, pr.name AS product_name,"
    "        pr.name_ar AS product_name_ar, pr.dosage_form, pr.units_per_pack,"
    "        pr.units_per_strip, b.batch_number, b.unit_cost_iqd, o.qty AS on_hand,"
    "        b.expiry_date, b.received_at"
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
constexpr const char* kTransferAvailableTail = ")  ORDER BY pr.name, b.expiry_date, b.id LIMIT ?3";

// Reads one side of the transfer only, since the incoming legs would repeat each line. The
// quantity and the cost come from the movement, so a later change to the batch's cost does not
// alter an old transfer.
constexpr const char* kTransferLinesSql =
    "SELECT m.batch_id, pr.id AS product_id, pr.name AS product_name,"
    "       pr.name_ar AS product_name_ar, pr.dosage_form, pr.units_per_pack,"
    "       pr.units_per_strip, b.batch_number, m.qty_delta, m.unit_cost_iqd,"
    "       b.expiry_date, b.received_at"
    "  FROM stock_movements m"
    "  JOIN batches b ON b.id = m.batch_id"
    "  JOIN products pr ON pr.id = b.product_id"
    " WHERE m.transfer_id = ?1 AND m.movement_type = 'transfer_out'"
    " ORDER BY pr.name, m.rowid";

// ?1 the number of transfers. The legs are summed for the listed transfers
// only; every warehouse, state and pharmacy is listed.
constexpr const char* kTransferHistorySql =
    "WITH recent AS MATERIALIZED ("
    " SELECT id, doc_no, from_warehouse_id, to_warehouse_id, status, business_date,"
    "        occurred_at, created_by"
    "   FROM stock_transfers ORDER BY occurred_at DESC, id DESC LIMIT ?1),"
    " legs AS MATERIALIZED ("
    " SELECT m.transfer_id, COUNT(DISTINCT m.batch_id) AS line_count,"
    "        -SUM(m.qty_delta) AS units"
    "   FROM stock_movements m"
    "  WHERE m.movement_type = 'transfer_out' AND m.transfer_id IN (SELECT id FROM recent)"
    "  GROUP BY m.transfer_id)"
    " SELECT r.id, r.doc_no, r.status, r.business_date, wf.name AS from_name,"
    "        wt.name AS to_name, p.full_name AS created_by_name,"
    "        COALESCE(l.line_count, 0) AS line_count, COALESCE(l.units, 0) AS units"
    "   FROM recent r"
    "   LEFT JOIN warehouses wf ON wf.id = r.from_warehouse_id"
    "   LEFT JOIN warehouses wt ON wt.id = r.to_warehouse_id"
    "   LEFT JOIN profiles p ON p.id = r.created_by"
    "   LEFT JOIN legs l ON l.transfer_id = r.id"
    "  ORDER BY r.occurred_at DESC, r.id DESC";

// Applied after sorting by product name, so a broad search shows the first 50 matches in that
// order and the user has to narrow it to reach the rest.
constexpr std::int64_t kTransferCandidateLimit = 50;
// Picks the newest transfers before their legs are summed, which bounds the work each time the
// history is read.
constexpr std::int64_t kTransferHistoryLimit = 120;

// The 4 is the number of the parameter holding the alias key and must agree with the argument
// order in available. The condition goes inside the parenthesis the head leaves open and the tail
// closes.
const std::string& transferAvailableSql() {
    static const std::string sql = std::string(kTransferAvailableHead) +
                                   CatalogueRepository::aliasSearchSql(4).toStdString() +
                                   kTransferAvailableTail;
    return sql;
}

// The columns every line query shares: the product, its pack, the batch.
TransferLine transferLineBase(const db::Row& row) {
    // Both line statements use the same column aliases, though unit_cost_iqd is the batch's cost
    // for a candidate and the movement's cost for a sent line. The quantities are left to the two
    // callers, as only one kind exists in each statement.
    TransferLine l;
    l.batchId = row.get<QString>("batch_id");
    l.productId = row.get<QString>("product_id");
    const QString name =
        row.get<std::optional<QString>>("product_name").value_or(QString()).trimmed();
    l.productName = !name.isEmpty()
                        ? name
                        : row.get<std::optional<QString>>("product_name_ar").value_or(QString());
    l.dosageForm = dosage_form::fromWire(row.get<std::optional<QString>>("dosage_form"));
    // Depends on the dosage form read just before. Missing pack sizes count as 1.
    l.pack = PackConfig::splitOrNull(
        l.dosageForm, row.get<std::optional<std::int64_t>>("units_per_pack").value_or(1),
        row.get<std::optional<std::int64_t>>("units_per_strip").value_or(1));
    l.batchNumber = row.get<std::optional<QString>>("batch_number").value_or(QString());
    l.unitCostIqd = row.get<std::optional<std::int64_t>>("unit_cost_iqd").value_or(0);
    l.expiryDate = stock_dates::dateTimeOf(row.get<std::optional<QString>>("expiry_date"));
    l.receivedAt = stock_dates::dateTimeOf(row.get<std::optional<QString>>("received_at"));
    return l;
}

TransferLine transferCandidateOf(const db::Row& row) {
    TransferLine l = transferLineBase(row);
    // A candidate carries what could be taken; the quantity to send is not set here.
    l.available = row.get<std::optional<std::int64_t>>("on_hand").value_or(0);
    return l;
}

TransferLine transferSentLineOf(const db::Row& row) {
    TransferLine l = transferLineBase(row);
    // The outgoing leg is stored as a negative number: -12 is shown as 12 sent.
    l.quantity = -row.get<std::optional<std::int64_t>>("qty_delta").value_or(0);
    return l;
}

TransferDoc transferDocOf(const db::Row& row) {
    // Stands in for a warehouse name the outer joins did not find, so the transfer still appears
    // in the history.
    const QString unknown = QStringLiteral("—");
    TransferDoc d;
    d.id = row.get<QString>("id");
    d.docNo = row.get<std::optional<QString>>("doc_no").value_or(QString());
    d.fromName = row.get<std::optional<QString>>("from_name").value_or(unknown);
    d.toName = row.get<std::optional<QString>>("to_name").value_or(unknown);
    d.status = transfer_status::fromWire(row.get<std::optional<QString>>("status"));
    d.businessDate = row.get<std::optional<QString>>("business_date").value_or(QString());
    d.lineCount = row.get<std::optional<std::int64_t>>("line_count").value_or(0);
    d.units = row.get<std::optional<std::int64_t>>("units").value_or(0);
    d.createdByName = row.get<std::optional<QString>>("created_by_name");
    return d;
}

// What one batch's lines take out of the source together, in the order the
// batches first appear. A sum past the range counts as the largest quantity,
// which no on hand covers.
struct TransferBatchTotal {
    QString batchId;
    QString productName;
    std::int64_t quantity = 0;
};

std::vector<TransferBatchTotal> transferTotalsByBatch(const QList<TransferLine>& lines) {
    std::vector<TransferBatchTotal> totals;
    // Maps a batch to its position in the vector. A position stays right when the vector grows,
    // where a pointer to an element would not, and the vector keeps the order of first appearance.
    // Lines A 3, B 2, A 4 give A 7, B 2.
    QHash<QString, std::size_t> indexOf;
    for (const TransferLine& line : lines) {
        auto found = indexOf.constFind(line.batchId);
        if (found == indexOf.constEnd()) {
            found = indexOf.insert(line.batchId, totals.size());
            totals.push_back(TransferBatchTotal{line.batchId, line.productName, 0});
        }
        // Taken after the possible push_back, which could move the elements and leave an earlier
        // reference dangling.
        std::int64_t& sum = totals[*found].quantity;
        // Once the sum sits at the maximum it stays there, because send has already made sure that
        // each further quantity is at least 1 and so overflows again.
        sum = checked::add(sum, line.quantity).value_or(std::numeric_limits<std::int64_t>::max());
    }
    return totals;
}

}  // namespace

// The id source may be left empty, in which case send makes its own ids. The clock is held by
// address and must outlive the repository.
TransferRepository::TransferRepository(std::shared_ptr<db::ConnectionPool> database,
                                       const Clock& clock, IdSource transferIds)
    : m_database(std::move(database)), m_clock(&clock), m_transferIds(std::move(transferIds)) {}

const char* TransferRepository::availableSql() {
    return transferAvailableSql().c_str();
}

std::int64_t TransferRepository::_onHand(db::Connection& c, const QString& warehouseId,
                                         const QString& batchId) {
    return stock::onHand(c, warehouseId, batchId);
}

QCoro::Task<QString> TransferRepository::send(PostingContext context, QString fromWarehouseId,
                                              QList<TransferLine> lines,
                                              std::optional<QString> note,
                                              QString toWarehouseId) const {
    // What can be judged from the arguments alone is refused before any write starts, and reaches
    // the caller through the returned task.
    if (fromWarehouseId == toWarehouseId)
        return failedTask<QString>(TransferFailure::sameWarehouse());
    if (lines.isEmpty())
        return failedTask<QString>(TransferFailure::noLines());
    for (const TransferLine& line : lines) {
        // A zero or negative quantity would turn the two legs around and pass the on hand check,
        // so it is stopped here.
        if (line.quantity < 1)
            return failedTask<QString>(TransferFailure::quantityBelowOne());
    }
    const QString id = m_transferIds ? m_transferIds() : newId();
    const QDateTime at = m_clock->now();
    const Clock* clock = m_clock;
    auto body = [id, at, clock, context, fromWarehouseId, toWarehouseId, lines,
                 storedNote = blankToNull(note)](db::Connection& c) -> QString {
        // Both ends must exist and be active at the time of the write, whatever the page showed
        // when they were chosen.
        for (const QString& warehouseId : {fromWarehouseId, toWarehouseId}) {
            if (!c.queryOne<QString>(kTransferActiveWarehouseSql, {warehouseId}))
                throw TransferFailure::warehouseUnavailable();
        }
        // Checked per batch, not per line: two lines of one batch together
        // may not take more than the source holds.
        for (const TransferBatchTotal& total : transferTotalsByBatch(lines)) {
            // Reads the source's stock inside the write. With 10 on hand, two lines of 6 add up to
            // 12 and the whole transfer is refused, although each line alone would fit.
            const std::int64_t onHand = _onHand(c, fromWarehouseId, total.batchId);
            if (total.quantity > onHand)
                throw TransferFailure::exceedsOnHand(total.productName, onHand);
        }
        // Drawn only after the warehouse and stock checks have passed, as both the header and the
        // leg notes need it.
        const QString docNo =
            db::DocNumbering(context.terminalCode, *clock).next(c, db::DocSeries::transfer);
        // Created before the header so that the header can take its time from the writer that also
        // writes the legs.
        const StockMovementWriter writer(context, at);
        c.exec(
            kTransferInsertHeaderSql,
            {id, inventory_writes::stampOrNull(context.pharmacyId), docNo, fromWarehouseId,
             toWarehouseId, writer.instant(), inventory_writes::stampOrNull(context.businessDate),
             inventory_writes::stampOrNull(context.actorId), storedNote});
        const QString legNote = QStringLiteral("نقل ") + docNo;
        // Each line becomes two movements that cancel out: 12 pieces give -12 at the source and 12
        // at the destination, at the same cost, so the total stock and its value do not change.
        // The same object is written twice, and only the warehouse, the type and the quantity are
        // replaced in between.
        for (const TransferLine& line : lines) {
            StockMovement m;
            m.batchId = line.batchId;
            m.productId = line.productId;
            m.unitCostIqd = line.unitCostIqd;  // the cost read with the candidate
            m.transferId = id;
            m.note = legNote;
            m.warehouseId = fromWarehouseId;
            m.type = MovementType::transferOut;
            m.qtyDelta = -line.quantity;
            writer.write(c, m);
            m.warehouseId = toWarehouseId;
            m.type = MovementType::transferIn;
            m.qtyDelta = line.quantity;
            writer.write(c, m);
        }
        return id;
    };
    // The gate is asked for the transfer right, and its refusals come back as TransferFailure like
    // the other failures of this class.
    auto guard = gate::WriteGuard::posting(context, Permission::transferStock,
                                           inventory_writes::postingRefusals<TransferFailure>());
    return gate::guardedWrite(*m_database, std::move(guard), std::move(body));
}

// Completes a transfer whose goods have left the source but not yet entered the destination. It
// writes the incoming half only, from the stored legs, so the caller gives no quantities.
QCoro::Task<> TransferRepository::receive(PostingContext context, QString transferId) const {
    const QDateTime at = m_clock->now();
    auto body = [transferId, at, context](db::Connection& c) {
        struct Header {
            QString toWarehouseId;
            QString status;
            QString docNo;
        };
        const auto header = c.queryOne(kTransferHeaderSql, {transferId}, [](const db::Row& row) {
            return Header{row.get<std::optional<QString>>("to_warehouse_id").value_or(QString()),
                          row.get<std::optional<QString>>("status").value_or(QString()),
                          row.get<std::optional<QString>>("doc_no").value_or(QString())};
        });
        if (!header)
            throw TransferFailure::transferGone();
        // A posted transfer took its goods into the destination when it was
        // sent: receiving it again would count them twice.
        if (header->status != QLatin1String("sent"))
            throw TransferFailure::alreadyReceived();
        // What an incoming movement copies from its outgoing one; qtyDelta is still negative here.
        struct OutLeg {
            QString batchId;
            QString productId;
            std::int64_t qtyDelta;
            std::int64_t unitCost;
        };
        const auto legs = c.queryAll(kTransferOutLegsSql, {transferId}, [](const db::Row& row) {
            return OutLeg{row.get<QString>("batch_id"), row.get<QString>("product_id"),
                          row.get<std::optional<std::int64_t>>("qty_delta").value_or(0),
                          row.get<std::optional<std::int64_t>>("unit_cost_iqd").value_or(0)};
        });
        // Without outgoing legs there is nothing to bring in, so the transfer is refused rather
        // than marked as received.
        if (legs.empty())
            throw TransferFailure::noMovements();
        const StockMovementWriter writer(context, at);
        const QString note = QStringLiteral("استلام ") + header->docNo;
        for (const OutLeg& leg : legs) {
            StockMovement m;
            m.warehouseId = header->toWarehouseId;  // the transfer's, not the terminal's
            m.batchId = leg.batchId;
            m.productId = leg.productId;
            // Reversing the sign brings in exactly what went out: -12 becomes 12. The cost is
            // copied too, so both sides carry the same value.
            m.qtyDelta = -leg.qtyDelta;
            m.unitCostIqd = leg.unitCost;
            m.type = MovementType::transferIn;
            m.transferId = transferId;
            m.note = note;
            writer.write(c, m);
        }
        // Set after the last movement. A second call then finds a status other than sent and is
        // refused, which keeps the goods from entering twice.
        c.exec(kTransferMarkReceivedSql, {transferId});
    };
    auto guard = gate::WriteGuard::posting(context, Permission::transferStock,
                                           inventory_writes::postingRefusals<TransferFailure>());
    return gate::guardedWrite(*m_database, std::move(guard), std::move(body));
}

QCoro::Task<QList<TransferLine>> TransferRepository::available(QString query,
                                                               QString warehouseId) const {
    const QString text = query.trimmed();
    // The order is the numbering ?1 to ?4. The text is escaped but has no percent signs around it,
    // as the statement adds those itself; the alias key is made from the plain trimmed text.
    db::SqlArgs args{warehouseId, inventory_writes::likeText(text), kTransferCandidateLimit,
                     aliasKey(text)};
    return m_database->read([args = std::move(args)](db::Connection& c) {
        QList<TransferLine> out;
        // The rows are moved out of the temporary result, which lives until the loop ends.
        for (TransferLine& line : c.queryAll(transferAvailableSql(), args, &transferCandidateOf))
            out.append(std::move(line));
        return out;
    });
}

// An unknown transfer gives an empty list, not a failure.
QCoro::Task<QList<TransferLine>> TransferRepository::linesOf(QString transferId) const {
    return m_database->read([transferId](db::Connection& c) {
        QList<TransferLine> out;
        for (TransferLine& line : c.queryAll(kTransferLinesSql, {transferId}, &transferSentLineOf))
            out.append(std::move(line));
        return out;
    });
}

std::shared_ptr<db::WatchedQuery<QList<TransferDoc>>> TransferRepository::watchTransfers() const {
    // The mapper needs nothing beyond the row, so a plain function is enough. The last step moves
    // the rows into the list type the pages use.
    return m_database->watchAll<TransferDoc>(kTransferHistorySql, {kTransferHistoryLimit},
                                             &transferDocOf, [](std::vector<TransferDoc> rows) {
                                                 return QList<TransferDoc>(
                                                     std::make_move_iterator(rows.begin()),
                                                     std::make_move_iterator(rows.end()));
                                             });
}

}  // namespace velora
