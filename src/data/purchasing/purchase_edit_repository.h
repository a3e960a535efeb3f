#pragma once

#include "core/database/connection_pool.h"
#include "data/documents/document_edits.h"
#include "domain/purchasing/purchase_batch_edit.h"
#include "domain/purchasing/purchase_edit_doc.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace velora {

class Clock;

// Corrections of the paper data of posted purchases, and the history of
// every corrected document.
//
// A supplier's one paper invoice may have been posted as several purchases,
// its parts (same supplier, same supplier number, numbered by
// supplier_doc_part): the paper. The supplier and the supplier number are
// corrected on every part of the paper, a batch's number and expiry only
// through the purchase being edited (a batch is one row, so it changes on
// every purchase that carried it). A supplier change moves the paper's open
// debt to the new supplier with a pair of ledger rows per part. Quantities,
// costs and totals never change. Every changed value is one document_edits
// row; a refusal is a PurchaseEditFailure and keeps nothing of the save.
class PurchaseEditRepository {
public:
    PurchaseEditRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // The purchase with this id opened for correcting, or none when no
    // invoice of type 'purchase' has it. Reads only.
    QCoro::Task<std::optional<PurchaseEditDoc>> load(QString invoiceId) const;

    // Applies one correction in one synchronised transaction and answers the
    // number of document_edits rows written (0 when nothing changed). A number
    // or supplier given as none stays as it is. The acting person needs the
    // right to receive stock; a supplier change that moves money also needs
    // the context's shift still open and its day not sealed.
    QCoro::Task<int> save(PostingContext context, QString invoiceId, PurchaseBatchEdits batchEdits,
                          std::optional<QString> supplierDocNo,
                          std::optional<QString> supplierId) const;

    // The edit history of one document (a purchase, a supplier return or a
    // voucher), newest first: by occurred_at, then id, both descending. Each
    // editor is named by the profile on this device, "—" without one.
    std::shared_ptr<db::WatchedQuery<QList<DocumentEdit>>> watchEdits(const QString& docId) const;

    // The first day of the date's month, "YYYY-MM-01": the one form of an
    // expiry month, written by the corrections and shown by the dialog.
    static QString isoMonth(const QDate& date);

private:
    // One posted purchase of a paper.
    struct PaperPart {
        QString docNo;
        QString id;
    };
    // Whether the paper's supplier may change, and what the paper still owes.
    struct MoneyGuard {
        std::optional<QString> lock;
        std::int64_t unpaid = 0;
    };

    // The parts of the invoice's paper in part order: every posted purchase of
    // its supplier with its supplier number, or the invoice alone when it has
    // no number or no supplier.
    static QList<PaperPart> _paperOf(db::Connection& connection, const QString& docNo,
                                     const QString& id, const QString& supplierDocNo,
                                     const std::optional<QString>& supplierId);
    // The paper's open balance with the supplier, and the first reason, if
    // any, why its supplier must stay: goods returned to it, a
    // representative's bonus promise, or part of the paper paid.
    static MoneyGuard _moneyOf(db::Connection& connection, const QList<PaperPart>& parts,
                               const QString& supplierId, const QString& supplierName);

    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
