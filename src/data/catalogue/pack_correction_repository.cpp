/*
 * Carries out a pack correction through the backend and reads the local figures it starts from.
 * The two reads turn product, batch and stock rows into values for the caller. A correction then
 * runs in a fixed order: build the stock lines, flush, call the backend function, pull. Nothing
 * here writes to the local database, so the corrected figures show up in the reads after a pull
 * has brought them. Errors of the three awaited steps become log lines and a result value; only
 * the backend call's own error decides whether the correction failed.
 */
#include "data/catalogue/pack_correction_repository.h"

#include "core/backend/backend_client.h"
#include "core/backend/backend_error.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"
#include "domain/common/new_id.h"

namespace velora {

namespace {

using json = nlohmann::ordered_json;

// The logger is built on first use and then shared by every repository, so nothing depends on the
// order in which static objects start.
const Logger& correctionRepositoryLog() {
    static const Logger logger(QStringLiteral("pack-correction"));
    return logger;
}

// On hand per (warehouse, batch) that ever held the product: its latest
// snapshot plus the movements since.
const char* const kHoldingsSql = R"(
WITH b AS (
  SELECT id, batch_number, expiry_date, received_at, unit_cost_iqd
  FROM batches WHERE product_id = ?1),
pairs AS (
  SELECT warehouse_id, batch_id FROM stock_movements WHERE product_id = ?1
  UNION
  SELECT warehouse_id, batch_id FROM stock_snapshots WHERE product_id = ?1),
snap AS (
  SELECT p.warehouse_id, p.batch_id,
    (SELECT s.as_of FROM stock_snapshots s
      WHERE s.product_id = ?1 AND s.warehouse_id = p.warehouse_id AND s.batch_id = p.batch_id
      ORDER BY s.as_of DESC LIMIT 1) AS as_of,
    (SELECT s.qty_base_units FROM stock_snapshots s
      WHERE s.product_id = ?1 AND s.warehouse_id = p.warehouse_id AND s.batch_id = p.batch_id
      ORDER BY s.as_of DESC LIMIT 1) AS snap_qty
  FROM pairs p),
h AS (
  SELECT snap.warehouse_id, snap.batch_id,
    COALESCE(snap.snap_qty, 0) + COALESCE((SELECT SUM(m.qty_delta) FROM stock_movements m
      WHERE m.product_id = ?1 AND m.warehouse_id = snap.warehouse_id
        AND m.batch_id = snap.batch_id
        AND (snap.as_of IS NULL OR m.occurred_at >= snap.as_of)), 0) AS qty
  FROM snap)
SELECT h.warehouse_id, w.name AS warehouse_name, h.batch_id, b.batch_number, b.received_at,
  b.expiry_date, h.qty, b.unit_cost_iqd
FROM h JOIN b ON b.id = h.batch_id
LEFT JOIN warehouses w ON w.id = h.warehouse_id
WHERE qty <> 0
ORDER BY received_at, expiry_date, batch_id, warehouse_name
)";

// Prices and pack come from one row in one read, so they belong together. There is no filter on
// the active flag.
const char* const kProductSql =
    "SELECT dosage_form, units_per_pack, units_per_strip,   default_price_iqd, box_price_iqd, "
    "piece_price_iqd FROM products WHERE id = ?";

// Columns that may be null fall back to an empty text or 0. The warehouse name is one of them,
// because the warehouse is left joined: stock in a warehouse without a local row is still listed,
// with an empty name. An absent receipt time stays none and is not handed to the parser.
PackHolding holdingOf(const db::Row& row) {
    const QString received = row.get<std::optional<QString>>("received_at").value_or(QString());
    return PackHolding{
        .warehouseId = row.get<QString>("warehouse_id"),
        .warehouseName = row.get<std::optional<QString>>("warehouse_name").value_or(QString()),
        .batchId = row.get<QString>("batch_id"),
        .batchNumber = row.get<std::optional<QString>>("batch_number").value_or(QString()),
        .receivedAt = received.isEmpty() ? std::nullopt : parseInstant(received),
        .expiryDate = row.get<std::optional<QString>>("expiry_date").value_or(QString()),
        .oldQty = row.get<std::optional<std::int64_t>>("qty").value_or(0),
        .unitCostIqd = row.get<std::optional<std::int64_t>>("unit_cost_iqd").value_or(0),
    };
}

// Null pack columns count as 1, so a product without pack data reads as one strip of one piece. A
// null strip price reads as 0, while null box and piece prices stay none, which keeps "not set"
// apart from a number.
PackProduct productOf(const db::Row& row) {
    const DosageForm form = dosage_form::fromWire(row.get<std::optional<QString>>("dosage_form"));
    const std::int64_t perBox = row.get<std::optional<std::int64_t>>("units_per_pack").value_or(1);
    const std::int64_t perStrip =
        row.get<std::optional<std::int64_t>>("units_per_strip").value_or(1);
    // This starting value is what remains when the stored pair is rejected below, so it has to be
    // set before the try.
    PackConfig pack(form);
    try {
        // The columns hold pieces per box and pieces per strip: 30 and 10 mean 3 strips of 10.
        pack = PackConfig::fromPieces(form, perBox, perStrip);
    } catch (const PackArgumentError&) {
        // A stored pair that is not a whole number of strips reads as one
        // strip of one piece.
    }
    return PackProduct{
        .dosageForm = form,
        .pack = pack,
        .stripPriceIqd = row.get<std::optional<std::int64_t>>("default_price_iqd").value_or(0),
        .boxPriceIqd = row.get<std::optional<std::int64_t>>("box_price_iqd"),
        .piecePriceIqd = row.get<std::optional<std::int64_t>>("piece_price_iqd"),
    };
}

// An unset price travels as an explicit JSON null, so the parameter is present in each call and is
// never mistaken for a price of 0.
json optionalPrice(const std::optional<std::int64_t>& price) {
    return price ? json(*price) : json(nullptr);
}

// Strips per box, then pieces per strip, for the log: 3 strips of 10 read as 3×10.
QString packText(const PackConfig& pack) {
    return QString::number(pack.stripsPerBox()) + QStringLiteral("×") +
           QString::number(pack.piecesPerStrip());
}

// Backend errors carry their text as a QString; other exceptions are read from what() as UTF-8.
QString correctionRepositoryErrorText(const std::exception& error) {
    if (const auto* backend = dynamic_cast<const backend::BackendError*>(&error))
        return backend->message();
    return QString::fromUtf8(error.what());
}

}  // namespace

PackCorrectionRepository::PackCorrectionRepository(std::shared_ptr<db::ConnectionPool> database,
                                                   Call call, Step flush, Step pull)
    : m_database(std::move(database)),
      m_call(std::move(call)),
      m_flush(std::move(flush)),
      m_pull(std::move(pull)) {}

// The client is held as a bare pointer, so it must outlive the returned function and every copy of
// it. Whatever the backend function returns is dropped; only an exception tells the caller that
// the call went wrong.
PackCorrectionRepository::Call PackCorrectionRepository::supabaseRpc(
    backend::BackendClient* client) {
    return [client](QString name, json params) -> QCoro::Task<> {
        auto task = client->call(std::move(name), std::move(params));
        co_await std::move(task);
    };
}

// The product id is captured by value because the read may run after this method has returned.
QCoro::Task<QList<PackHolding>> PackCorrectionRepository::holdings(QString productId) const {
    return m_database->read([productId](db::Connection& c) {
        const auto rows = c.queryAll(kHoldingsSql, {productId}, &holdingOf);
        return QList<PackHolding>(rows.begin(), rows.end());
    });
}

QCoro::Task<std::optional<PackProduct>> PackCorrectionRepository::product(QString productId) const {
    return m_database->read([productId](db::Connection& c) {
        return c.queryOne(kProductSql, {productId}, &productOf);
    });
}

// The arguments are taken by value so they live in the coroutine across its suspensions. The
// repository itself is reached through its pointer after each of them and must stay alive until
// the task ends.
QCoro::Task<PackCorrectionResult> PackCorrectionRepository::correct(
    PostingContext context, PackConfig oldPack, QList<PackHolding> holdings,
    QHash<QString, std::int64_t> newCounts, ProposedPrices prices, QString productId,
    PackCorrectionReason reason, PackConfig newPack) const {
    // Stays an empty array for a repacked product: a piece is still a piece there, so no count
    // changes.
    json lines = json::array();
    if (reason == PackCorrectionReason::mistyped) {
        for (const PackHolding& holding : holdings) {
            const auto given = newCounts.constFind(holding.key());
            // Presence in the map decides, not the value: a given count of 0 is sent as 0, and
            // only a missing key leads to the restated count.
            const std::int64_t newQty = given != newCounts.constEnd()
                                            ? *given
                                            : restatePieces(holding.oldQty, oldPack, newPack);
            // The old count goes along with the new one, so the backend can tell when its own
            // figure is a different one.
            lines.push_back(json{{"warehouse_id", holding.warehouseId.toStdString()},
                                 {"batch_id", holding.batchId.toStdString()},
                                 {"old_qty", holding.oldQty},
                                 {"new_qty", newQty}});
        }
    }

    // Waiting local work goes up first, so the backend's count can include it. A failed flush is
    // only logged and the correction is still sent.
    try {
        auto flush = m_flush();
        co_await std::move(flush);
    } catch (const std::exception& error) {
        correctionRepositoryLog().warning(
            QStringLiteral("Flush before a pack correction failed: ") +
            correctionRepositoryErrorText(error));
    }

    // Counted before the lines are moved into the parameters, since the array must not be relied
    // on afterwards; the success log needs the number.
    const std::size_t lineCount = lines.size();
    // Each call gets a fresh correction id, so a second attempt is a new correction to the
    // backend. Packs are sent in pieces, the way the product columns store them: 3 strips of 10 go
    // out as 30 per pack and 10 per strip.
    json params = {
        {"p_correction", newId().toStdString()},
        {"p_product", productId.toStdString()},
        {"p_reason", pack_correction_reason::wire(reason).toStdString()},
        {"p_old_units_per_pack", oldPack.stripsPerBox() * oldPack.piecesPerStrip()},
        {"p_old_units_per_strip", oldPack.piecesPerStrip()},
        {"p_new_units_per_pack", newPack.stripsPerBox() * newPack.piecesPerStrip()},
        {"p_new_units_per_strip", newPack.piecesPerStrip()},
        {"p_default_price_iqd", prices.stripPriceIqd},
        {"p_box_price_iqd", optionalPrice(prices.boxPriceIqd)},
        {"p_piece_price_iqd", optionalPrice(prices.piecePriceIqd)},
        {"p_lines", std::move(lines)},
        {"p_actor", context.actorId.toStdString()},
        {"p_terminal", context.terminalId.toStdString()},
        {"p_business_date", context.businessDate.toStdString()},
    };

    // C++ does not allow co_await inside a catch handler, so a refusal is kept here and the pull
    // it may need is awaited after the try block.
    std::optional<PackCorrectionResult> refused;
    try {
        auto call = m_call(QStringLiteral("fn_correct_pack"), std::move(params));
        co_await std::move(call);
    } catch (const backend::RestError& error) {
        // Handled ahead of the general case, because only a refusal has a code and message to map
        // to a precise failure.
        correctionRepositoryLog().warning(QStringLiteral("Pack correction refused: ") +
                                          error.code() + QLatin1Char(' ') + error.message());
        refused =
            PackCorrectionResult{.failure = packCorrectionFailureOf(error.code(), error.message()),
                                 .detail = error.code() + QLatin1Char(' ') + error.message(),
                                 .pulled = false};
    } catch (const std::exception& error) {
        // Every error that is not a refusal answers offline, with its text kept as the detail.
        const QString text = correctionRepositoryErrorText(error);
        correctionRepositoryLog().warning(QStringLiteral("Pack correction failed: ") + text);
        co_return PackCorrectionResult{
            .failure = PackCorrectionFailure::offline, .detail = text, .pulled = false};
    }

    if (refused) {
        // Only a stale refusal starts a pull. The others return at once, and the result says not
        // pulled in either case.
        if (refused->failure == PackCorrectionFailure::stale) {
            // The backend's figures differ from ours: fetch them so the sheet
            // can show them; the pull's own outcome is not reported.
            try {
                auto pull = m_pull();
                co_await std::move(pull);
            } catch (const std::exception& error) {
                correctionRepositoryLog().warning(
                    QStringLiteral("Pull after a stale pack correction failed: ") +
                    correctionRepositoryErrorText(error));
            }
        }
        co_return *refused;
    }

    correctionRepositoryLog().info(QStringLiteral("Pack corrected: ") + productId +
                                   QLatin1Char(' ') + pack_correction_reason::wire(reason) +
                                   QLatin1Char(' ') + packText(oldPack) + QStringLiteral(" → ") +
                                   packText(newPack) + QStringLiteral(", ") +
                                   QString::number(lineCount) + QStringLiteral(" holding(s)"));
    // The correction already stands on the backend, so a failing pull changes only this flag,
    // never the success. The flag picks between the two success texts the user can read.
    bool pulled = true;
    try {
        auto pull = m_pull();
        co_await std::move(pull);
    } catch (const std::exception& error) {
        pulled = false;
        correctionRepositoryLog().warning(QStringLiteral("Pull after a pack correction failed: ") +
                                          correctionRepositoryErrorText(error));
    }
    co_return PackCorrectionResult{
        .failure = std::nullopt, .detail = std::nullopt, .pulled = pulled};
}

}  // namespace velora
