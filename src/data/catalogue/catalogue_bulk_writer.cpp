/*
 * Applies bulk changes to stored products: extra barcodes, reference costs, pack counts and blank
 * labels. Three of the writes hand a per-item step to one chunk runner, which opens a guarded
 * transaction per chunk and copies the answers into the result list once that transaction is
 * through. Those steps read the product again inside the transaction, so they decide on what is
 * stored now and not on what the caller saw earlier. Reference costs bypass the runner and go in a
 * single transaction. The name folding and the time text also serve createMany in the header.
 */
#include "data/catalogue/catalogue_bulk_writer.h"

#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/catalogue/price_change_log.h"
#include "domain/catalogue/pack_restate.h"
#include "domain/common/new_id.h"

namespace velora {

namespace {

using Price = std::optional<std::int64_t>;

// The numbered parameter ?1 appears twice, so the id is bound once. EXISTS yields a row either
// way; the fallback only covers an empty answer.
bool hasStockHistory(db::Connection& c, const QString& productId) {
    return c
        .queryOne<bool>(
            "SELECT EXISTS (SELECT 1 FROM stock_movements WHERE product_id = ?1)"
            " OR EXISTS (SELECT 1 FROM stock_snapshots WHERE product_id = ?1) AS moved",
            {productId})
        .value_or(false);
}

// Runs step on the items in order and keeps each answer at its item's index. With 600 items the
// transactions cover 0 to 249, 250 to 499 and 500 to 599, and progress gets 250, 500 and 600. A
// step must return a refusal of its item as a value: an exception ends the call, and the caller
// then gets no results, not even for chunks already committed. The parameters are by value so that
// the coroutine frame owns them across its suspensions.
template <class Result, class Item, class Step>
QCoro::Task<QList<Result>> inChunks(std::shared_ptr<db::ConnectionPool> database,
                                    PostingContext context, QList<Item> items, Result initial,
                                    BulkProgress progress, Step step) {
    const int total = static_cast<int>(items.size());
    QList<Result> results(total, initial);
    for (int start = 0; start < total; start += CatalogueBulkWriter::kChunk) {
        const int end = std::min(total, start + CatalogueBulkWriter::kChunk);
        // Items and step may be captured by reference because they live in the coroutine frame,
        // which is kept while the task is awaited.
        auto body = [&items, &step, start, end, initial](db::Connection& c) {
            // The answers gather here and reach results only after the await, so a chunk that
            // throws fills no slots. Item 260, in the chunk that starts at 250, sits at index 10.
            std::vector<Result> chunk(end - start, initial);
            for (int i = start; i < end; ++i)
                chunk[i - start] = step(c, items[i]);
            return chunk;
        };
        // Asked again in every chunk: a right withdrawn by a pull between two
        // chunks stops the rest.
        auto task = gate::guardedWrite(*database, product_writes::manageProductsGuard(context),
                                       std::move(body));
        const std::vector<Result> chunk = co_await std::move(task);
        for (int i = start; i < end; ++i)
            results[i] = chunk[i - start];
        // Calling an empty std::function throws, so this test is what makes progress optional.
        if (progress)
            progress(end);
    }
    co_return results;
}

}  // namespace

QString toString(PackCountResult result) {
    switch (result) {
        case PackCountResult::updated:
            return QStringLiteral("PackCountResult.updated");
        case PackCountResult::unchanged:
            return QStringLiteral("PackCountResult.unchanged");
        case PackCountResult::locked:
            return QStringLiteral("PackCountResult.locked");
        case PackCountResult::missing:
            return QStringLiteral("PackCountResult.missing");
        // Leaves the switch for the return below, which also answers a value outside the
        // enumeration.
        case PackCountResult::invalid:
            break;
    }
    return QStringLiteral("PackCountResult.invalid");
}

// The bulk writes call this once, before their first chunk, so the rows of one call carry the same
// time even when they span several transactions.
QString CatalogueBulkWriter::nowText(const Clock& clock) {
    return canonicalInstantText(clock.now());
}

// Sends the names as a VALUES table and lets SQL fold both sides alike. The list must not be
// empty, since VALUES without a row is no valid SQL; createMany asks only when a draft passed its
// checks. The order by index matters to createMany, where the first draft of a name wins.
std::vector<CatalogueBulkWriter::IncomingName> CatalogueBulkWriter::foldedNames(
    db::Connection& c, const std::vector<std::pair<int, QString>>& names) {
    std::string sql = "WITH incoming(i, name) AS (VALUES ";
    db::SqlArgs args;
    // Two parameters per name, the index and the text: a full chunk of 250 binds 500.
    args.reserve(names.size() * 2);
    for (std::size_t k = 0; k < names.size(); ++k) {
        sql += k == 0 ? "(?, ?)" : ", (?, ?)";
        args.emplace_back(static_cast<std::int64_t>(names[k].first));
        args.emplace_back(names[k].second);
    }
    sql +=
        ") SELECT i, lower(trim(name)) AS folded,"
        // Not correlated: the active names are folded once per chunk, not once
        // per incoming draft.
        " lower(trim(name)) IN (SELECT lower(trim(name)) FROM products WHERE is_active = 1)"
        " AS taken FROM incoming ORDER BY i";
    return c.queryAll(sql, args, [](const db::Row& row) {
        return IncomingName{static_cast<int>(row.get<std::int64_t>("i")),
                            row.get<QString>("folded"), row.get<bool>("taken")};
    });
}

QCoro::Task<QList<BulkRefusal>> CatalogueBulkWriter::addBarcodes(QList<BarcodeItem> additions,
                                                                 PostingContext context,
                                                                 BulkProgress progress) const {
    const QString now = nowText(*m_clock);
    // The failure is caught inside the step, so the chunk's transaction carries on with the next
    // item. That is why a refusal must come before the item's first insert: nothing would roll
    // back the barcodes already written for it.
    auto step = [context, now](db::Connection& c, const BarcodeItem& addition) -> BulkRefusal {
        try {
            if (!c.queryOne<QString>("SELECT id FROM products WHERE id = ?", {addition.productId}))
                throw ProductEditorFailure(QStringLiteral("لم تعد هذه المادة موجودة"));
            const auto present = c.queryAll(
                "SELECT barcode FROM product_barcodes WHERE product_id = ?", {addition.productId},
                [](const db::Row& row) { return row.get<QString>("barcode"); });
            // Codes the product already holds are dropped. An item with nothing left inserts no
            // row and still counts as done.
            QStringList fresh;
            for (const QString& code : product_writes::cleanBarcodes(addition.barcodes)) {
                if (std::find(present.begin(), present.end(), code) == present.end())
                    fresh.append(code);
            }
            // All codes are checked before any is inserted. With one loop for both, a taken second
            // code would leave the first one stored for a refused item.
            for (const QString& code : fresh)
                product_writes::refuseIfTaken(c, code, addition.productId);
            for (const QString& code : fresh) {
                c.exec(
                    "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, "
                    "units_per_scan, is_primary, created_at) VALUES (?,?,?,?,1,0,?)",
                    {newId(), context.pharmacyId, addition.productId, code, now});
            }
            return std::nullopt;
        } catch (const ProductEditorFailure& failure) {
            return failure;
        }
    };
    return inChunks<BulkRefusal>(m_database, std::move(context), std::move(additions),
                                 BulkRefusal{}, std::move(progress), std::move(step));
}

QCoro::Task<QSet<QString>> CatalogueBulkWriter::setReferenceCosts(
    PostingContext context, QHash<QString, std::int64_t> costs) const {
    // Nothing to write: the answer comes without a transaction, and so without the check of the
    // right.
    if (costs.isEmpty())
        return readyTask(QSet<QString>{});
    const QString now = nowText(*m_clock);
    // This function is no coroutine and returns before its task has to be finished, so the body
    // owns copies of the costs and the time.
    auto body = [costs, now](db::Connection& c) {
        QSet<QString> written;
        for (auto it = costs.constBegin(); it != costs.constEnd(); ++it) {
            if (it.value() < 1)
                continue;
            c.exec("UPDATE products SET reference_cost_iqd = ?, updated_at = ? WHERE id = ?",
                   {it.value(), now, it.key()});
            // The count belongs to the UPDATE just run; 0 means that no product has this id.
            if (c.changes() > 0)
                written.insert(it.key());
        }
        return written;
    };
    return gate::guardedWrite(*m_database, product_writes::manageProductsGuard(context),
                              std::move(body));
}

QCoro::Task<QList<PackCountResult>> CatalogueBulkWriter::setPackCounts(
    PostingContext context, BulkProgress progress, QList<PackCountInput> counts) const {
    const QString now = nowText(*m_clock);
    auto step = [context, now](db::Connection& c, const PackCountInput& input) {
        struct Stored {
            std::optional<QString> form;
            std::int64_t perBox, pieces, strip;
            Price box, piece;
        };
        const auto stored = c.queryOne(
            "SELECT dosage_form, units_per_pack, units_per_strip, default_price_iqd, "
            "box_price_iqd, piece_price_iqd FROM products WHERE id = ?",
            {input.productId}, [](const db::Row& row) {
                return Stored{row.get<std::optional<QString>>("dosage_form"),
                              row.get<std::optional<std::int64_t>>("units_per_pack").value_or(1),
                              row.get<std::optional<std::int64_t>>("units_per_strip").value_or(1),
                              row.get<std::optional<std::int64_t>>("default_price_iqd").value_or(0),
                              row.get<Price>("box_price_iqd"),
                              row.get<Price>("piece_price_iqd")};
            });
        if (!stored)
            return PackCountResult::missing;
        const std::int64_t n = input.stripsPerBox;
        // Compared before the stock check, so a product with history that already has the wanted
        // pack answers unchanged and not locked. With 10 pieces per strip and 20 per box, n = 2
        // gives 20 and changes nothing, while n = 3 goes on towards a box of 30.
        if (stored->perBox == stored->pieces * n)
            return PackCountResult::unchanged;
        if (hasStockHistory(c, input.productId))
            return PackCountResult::locked;
        // A stored pack that is no whole number of strips would be priced from
        // a rounded strip count: that product alone is refused.
        if (stored->pieces < 1 || n < 1 || stored->perBox < stored->pieces ||
            stored->perBox % stored->pieces != 0)
            return PackCountResult::invalid;

        const DosageForm form = dosage_form::fromWire(stored->form);
        // Starts from the stored prices, which stay as they are when there is neither a strip
        // price nor a box price to restate.
        ProposedPrices next{.boxPriceIqd = std::nullopt,
                            .piecePriceIqd = stored->piece,
                            .stripPriceIqd = stored->strip};
        if (stored->strip > 0 || stored->box) {
            // The division is exact after the checks above: 20 per box and 10 per strip are 2
            // strips. Pieces per strip are the same in both packs; only the strip count differs.
            const PackConfig oldPack(form, stored->perBox / stored->pieces, stored->pieces);
            const PackConfig newPack(form, n, stored->pieces);
            next = pricesAfterPack(stored->box, oldPack, stored->piece, stored->strip, newPack);
        } else {
            next.boxPriceIqd = stored->box;
        }
        c.exec(
            "UPDATE products SET units_per_pack = ?, default_price_iqd = ?, box_price_iqd = ?, "
            "piece_price_iqd = ?, updated_at = ? WHERE id = ?",
            {stored->pieces * n, next.stripPriceIqd, next.boxPriceIqd, next.piecePriceIqd, now,
             input.productId});
        // Each pair is the old price, then the new one. The log uses the connection of the UPDATE,
        // so both commit or roll back together.
        PriceChangeLog::record(c, context, now,
                               {{PriceField::strip, {stored->strip, next.stripPriceIqd}},
                                {PriceField::box, {stored->box, next.boxPriceIqd}},
                                {PriceField::piece, {stored->piece, next.piecePriceIqd}}},
                               input.productId, PriceChangeSource::productForm);
        return PackCountResult::updated;
    };
    return inChunks<PackCountResult>(m_database, std::move(context), std::move(counts),
                                     PackCountResult::missing, std::move(progress),
                                     std::move(step));
}

QCoro::Task<QList<std::optional<LabelFillResult>>> CatalogueBulkWriter::fillLabels(
    PostingContext context, QList<LabelFillItem> fills, BulkProgress progress) const {
    const QString now = nowText(*m_clock);
    auto step = [now](db::Connection& c,
                      const LabelFillItem& fill) -> std::optional<LabelFillResult> {
        struct Stored {
            std::optional<QString> strength;
            std::optional<QString> form;
        };
        const auto stored =
            c.queryOne("SELECT strength, dosage_form FROM products WHERE id = ?", {fill.productId},
                       [](const db::Row& row) {
                           return Stored{row.get<std::optional<QString>>("strength"),
                                         row.get<std::optional<QString>>("dosage_form")};
                       });
        if (!stored)
            return std::nullopt;
        std::optional<QString> incoming;
        // A blank text counts as no strength at all, and the surrounding blanks are never stored.
        if (fill.strength && !fill.strength->trimmed().isEmpty())
            incoming = fill.strength->trimmed();
        LabelFillResult result;
        // A fill never replaces a strength that has text. For the form, only a stored tablet gives
        // way, and only to a form other than tablet.
        result.strength = incoming && (!stored->strength || stored->strength->trimmed().isEmpty());
        result.form = fill.form && *fill.form != DosageForm::tablet &&
                      stored->form == QStringLiteral("tablet");
        // Both columns are in the one UPDATE, so the label that is not filled gets its stored
        // value back. With nothing to fill, the row and its updated_at stay untouched.
        if (result.strength || result.form) {
            const std::optional<QString> strength = result.strength ? incoming : stored->strength;
            const std::optional<QString> form =
                result.form ? std::optional(dosage_form::wire(*fill.form)) : stored->form;
            c.exec("UPDATE products SET strength = ?, dosage_form = ?, updated_at = ? WHERE id = ?",
                   {strength, form, now, fill.productId});
        }
        return result;
    };
    return inChunks<std::optional<LabelFillResult>>(m_database, std::move(context),
                                                    std::move(fills), std::nullopt,
                                                    std::move(progress), std::move(step));
}

}  // namespace velora
