#pragma once

#include "core/database/connection_pool.h"
#include "data/catalogue/product_writes.h"
#include "data/gate/guarded_write.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velora {

class Clock;

struct BarcodeItem {
    QStringList barcodes;
    QString productId;
};

struct PackCountInput {
    QString productId;
    std::int64_t stripsPerBox = 1;  // 1 or more; the caller checks it
};

enum class PackCountResult {
    updated,    // pack and prices rewritten
    unchanged,  // the product already has that pack
    locked,     // the product has stock history
    missing,    // no such product
    // The stored pack cannot be restated (fewer pieces per box than per
    // strip, or a box that is not a whole number of strips): nothing written.
    invalid,
};
QString toString(PackCountResult result);  // "PackCountResult.updated"

struct LabelFillItem {
    std::optional<DosageForm> form;
    QString productId;
    std::optional<QString> strength;
};

// Which labels a fill wrote.
struct LabelFillResult {
    bool form = false;
    bool strength = false;
    friend bool operator==(const LabelFillResult&, const LabelFillResult&) = default;
};

// Items of this operation handled so far.
using BulkProgress = std::function<void(int handled)>;
using BulkRefusal = std::optional<ProductEditorFailure>;

// The catalogue import's bulk writes. Each walks its input in chunks of 250,
// one synchronised transaction per chunk committed before the next begins,
// reports progress after each chunk, and keeps one result per input item in
// input order: a refusal of one item never stops the others. Any other error
// rolls its chunk back and propagates; the chunks before it stay written.
//
// Every chunk's transaction first asks whether the context's actor holds the
// right to manage products. Without it createMany refuses each draft of the
// chunk in its slot (with the editor's message); the other writes throw that
// ProductEditorFailure out of the call, with nothing of the chunk written.
// A barcode is taken when another product holds it under any matching form
// (product_writes::refuseIfTaken).
class CatalogueBulkWriter {
public:
    static constexpr int kChunk = 250;

    CatalogueBulkWriter(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    QCoro::Task<QList<BulkRefusal>> addBarcodes(QList<BarcodeItem> additions,
                                                PostingContext context,
                                                BulkProgress progress) const;
    // Costs of 1 or more, in one transaction; no price-change rows. Answers
    // the products it wrote: one that is gone, or a cost below 1, is not
    // among them.
    QCoro::Task<QSet<QString>> setReferenceCosts(PostingContext context,
                                                 QHash<QString, std::int64_t> costs) const;
    QCoro::Task<QList<PackCountResult>> setPackCounts(PostingContext context, BulkProgress progress,
                                                      QList<PackCountInput> counts) const;
    // None for a product that does not exist.
    QCoro::Task<QList<std::optional<LabelFillResult>>> fillLabels(PostingContext context,
                                                                  QList<LabelFillItem> fills,
                                                                  BulkProgress progress) const;

    // What creating products needs of the product editor: the trimmed trade
    // name of a draft, its checks (with a sale price of 0 allowed) and its
    // insert, which refuses with ProductEditorFailure before it writes.
    template <class Draft>
    struct DraftOps {
        std::function<QString(const Draft&)> trimmedName;
        std::function<BulkRefusal(const Draft&)> check;
        std::function<void(db::Connection&, const Draft&, const PostingContext&,
                           const QString& now)>
            insertNew;
    };
    // Names stay unique among active products across the whole call: the
    // first draft with a name wins, later ones of its chunk are refused by the
    // chunk's own set, those of later chunks by one query per chunk.
    template <class Draft>
    QCoro::Task<QList<BulkRefusal>> createMany(PostingContext context, QList<Draft> drafts,
                                               BulkProgress progress, DraftOps<Draft> ops) const;

    // The name check of one chunk: (index, folded name, taken) per passing
    // draft in index order, one query.
    struct IncomingName {
        int index;
        QString folded;
        bool taken;
    };
    static std::vector<IncomingName> foldedNames(db::Connection& c,
                                                 const std::vector<std::pair<int, QString>>& names);
    // The clock's time as the stored instant text.
    static QString nowText(const Clock& clock);

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

template <class Draft>
QCoro::Task<QList<BulkRefusal>> CatalogueBulkWriter::createMany(PostingContext context,
                                                                QList<Draft> drafts,
                                                                BulkProgress progress,
                                                                DraftOps<Draft> ops) const {
    const QString now = nowText(*m_clock);
    const int total = static_cast<int>(drafts.size());
    QList<BulkRefusal> results(total);
    for (int start = 0; start < total; start += kChunk) {
        const int end = std::min(total, start + kChunk);
        std::vector<std::pair<int, QString>> passing;
        for (int i = start; i < end; ++i) {
            if (BulkRefusal refusal = ops.check(drafts[i]))
                results[i] = std::move(refusal);
            else
                passing.emplace_back(i, ops.trimmedName(drafts[i]));
        }
        if (!passing.empty()) {
            auto body = [&drafts, &ops, &context, &now, passing](db::Connection& c) {
                std::vector<std::pair<int, BulkRefusal>> refused;
                QSet<QString> created;
                for (const IncomingName& name : foldedNames(c, passing)) {
                    if (name.taken || created.contains(name.folded)) {
                        refused.emplace_back(
                            name.index,
                            ProductEditorFailure(QStringLiteral("توجد مادة بهذا الاسم مسبقاً")));
                        continue;
                    }
                    try {
                        ops.insertNew(c, drafts[name.index], context, now);
                        created.insert(name.folded);
                    } catch (const ProductEditorFailure& failure) {
                        refused.emplace_back(name.index, failure);
                    }
                }
                return refused;
            };
            // Asked again in every chunk: a right withdrawn by a pull between
            // two chunks refuses the rest, each draft with the refusal.
            std::vector<std::pair<int, BulkRefusal>> refused;
            try {
                auto task = gate::guardedWrite(
                    *m_database, product_writes::manageProductsGuard(context), std::move(body));
                refused = co_await std::move(task);
            } catch (const ProductEditorFailure& failure) {
                refused.clear();
                for (const auto& draft : passing)
                    refused.emplace_back(draft.first, failure);
            }
            for (const auto& [index, refusal] : refused)
                results[index] = refusal;
        }
        if (progress)
            progress(end);
    }
    co_return results;
}

}  // namespace velora
