#pragma once

#include "core/database/connection_pool.h"
#include "domain/purchasing/purchase_draft.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace velora {

class Clock;

// What one posting did.
struct PostedPurchase {
    QString docNo;
    std::int64_t totalIqd = 0;
    std::int64_t receivedUnits = 0;  // pieces
    std::int64_t costVarianceIqd = 0;
    // The draft had been posted before and nothing was written now.
    bool alreadyPosted = false;
    bool opening = false;
    std::optional<QString> supplierDocNo;
    int supplierDocPart = 1;

    friend bool operator==(const PostedPurchase&, const PostedPurchase&) = default;
};

// The opening stock entered so far.
struct OpeningProgress {
    std::int64_t products = 0;
    std::int64_t pieces = 0;
    std::int64_t valueIqd = 0;
    std::optional<QDateTime> lastAt;

    friend bool operator==(const OpeningProgress&, const OpeningProgress&) = default;
};

// The only writer of supplier deliveries and of opening stock. A posting is
// one synchronised transaction: the invoice, its new batches, its lines with
// their stock movements, the drawer cash or supplier debt, the
// representatives' promises and settlements and the new selling prices are
// captured together or not at all. The draft id is the invoice id, so a
// retried posting finds the invoice and writes nothing. Refusals are
// SaleFailure; database errors pass through unchanged.
class PurchaseRepository {
public:
    PurchaseRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    QCoro::Task<PostedPurchase> postPurchase(PostingContext context, PurchaseDraft draft) const;

    // Goods already on the shelves: new batches and one 'opening' movement
    // per planned item, with ids derived from the draft id and the line
    // number, so posting the same draft again writes nothing. No invoice, no
    // money. Needs manageSettings, read inside the transaction.
    QCoro::Task<PostedPurchase> postOpening(PostingContext context, PurchaseDraft draft) const;

    // The posted invoices of one supplier that carry this paper document
    // number, in part order; empty for a blank number.
    QCoro::Task<QList<SupplierDocPart>> supplierDocParts(QString supplierId,
                                                         QString supplierDocNo) const;

    std::shared_ptr<db::WatchedQuery<OpeningProgress>> watchOpeningProgress() const;
    // Opening pieces summed by product id.
    std::shared_ptr<db::WatchedQuery<QHash<QString, std::int64_t>>> watchOpeningQtyByProduct()
        const;
    // Whether any purchase invoice exists (deliveries and bonus receipts).
    std::shared_ptr<db::WatchedQuery<bool>> watchHasReceivedDelivery() const;

    // The namespace of the opening movements' version-5 ids.
    static const char* const kOpeningNamespace;
    // The id of the opening movement of one planned line.
    static QString openingMovementId(const QString& draftId, int lineNo);

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
