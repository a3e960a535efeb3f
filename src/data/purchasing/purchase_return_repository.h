#pragma once

#include "core/database/connection_pool.h"
#include "domain/purchasing/purchase_return_doc.h"
#include "domain/purchasing/purchase_return_terms.h"
#include "domain/purchasing/returnable_batch.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace velora {

class Clock;

namespace db {
class Row;
}

// Returns of goods to the supplier they came from. A posting writes one
// 'purchase_return' document per arrival purchase (the supplier books the
// credit note against that invoice, at its prices), all in one synchronised
// transaction: the document, its lines at the delivery's cost, one stock
// movement out per line and one money row (cash back into the drawer, or less
// owed on the supplier's account). A posted return may have its paper data
// corrected or be voided; every change is logged field by field in
// document_edits. Refusals are PurchaseReturnFailure; database errors pass
// through unchanged.
class PurchaseReturnRepository {
public:
    PurchaseReturnRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // The batches of the warehouse that may go back, at most 60, by expiry
    // then name: on hand above 0, not quarantined, bought on a posted purchase
    // of a known supplier. `query` matches the names, the batch number, the
    // supplier, any barcode or an alias; `expiringOnly` keeps what expires
    // within 90 days (expired batches included).
    QCoro::Task<QList<ReturnableBatch>> returnableBatches(bool expiringOnly, QString query,
                                                          QString warehouseId) const;

    // Posts the lines, one document per arrival invoice in the order those
    // first occur; the new documents' ids in that order.
    QCoro::Task<QStringList> post(PostingContext context, QList<PurchaseReturnLine> lines,
                                  QString note, PurchaseReturnReason reason,
                                  PurchaseReturnSettlement settlement) const;

    // The latest 200 returns, posted and void, newest first; live.
    std::shared_ptr<db::WatchedQuery<QList<PurchaseReturnDoc>>> watchReturns() const;

    // Corrects the supplier return number, the reason and the note; the
    // number of fields changed (0 writes nothing). A blank or "—" reason keeps
    // the current one; a blank number or note clears it.
    QCoro::Task<int> edit(PostingContext context, QString note, QString reason, QString docId,
                          QString supplierReturnNo) const;

    // Voids a posted return: the goods go back into the return's own
    // warehouse and its value back onto the supplier's account. The pieces
    // put back.
    QCoro::Task<std::int64_t> voidReturn(PostingContext context, QString docId,
                                         QString reason) const;

    // The product name of a row: `product_name` trimmed, else `product_name_ar`.
    static QString _name(const db::Row& row);
    // A list row (the columns of the list query) as a document.
    static PurchaseReturnDoc _readDoc(const db::Row& row);
    // The statement of returnableBatches (?1 warehouse, ?2 the escaped search,
    // ?3 the expiring flag, ?4 the cut-off, ?5 the limit, ?6 the alias key).
    static const std::string& _returnableSql();
    // The text trimmed; none when that is empty.
    static std::optional<QString> _blankToNull(const QString& text);

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
