#pragma once

#include "core/database/connection_pool.h"
#include "data/documents/document_edits.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

namespace velora {

class Clock;

// Corrections of the paper data of posted documents, and their history.
class PurchaseEditRepository {
public:
    PurchaseEditRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // The edit history of one document (a purchase, a supplier return or a
    // voucher), newest first: by occurred_at, then id, both descending. Each
    // editor is named by the profile on this device, "—" without one.
    std::shared_ptr<db::WatchedQuery<QList<DocumentEdit>>> watchEdits(const QString& docId) const;

    // The first day of the date's month, "YYYY-MM-01": the one form of an
    // expiry month, written by the corrections and shown by the dialog.
    static QString isoMonth(const QDate& date);

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
