#pragma once

#include "core/database/connection_pool.h"
#include "domain/catalogue/form_catalogue.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <memory>

namespace velora {

class Clock;

// The pharmacy's dosage-form list in dosage_forms.
class DosageFormRepository {
public:
    DosageFormRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // Every form once: the stored rows in (sort_order, code) order, then the
    // forms they do not name in built-in order; the built-in list without rows.
    std::shared_ptr<db::WatchedQuery<QList<FormEntry>>> watchCatalogue() const;
    // Writes every entry with its position as sort_order, in one transaction.
    // The acting profile must hold manageProducts (refused as
    // CategoryFailure::notAllowed).
    QCoro::Task<> saveAll(QString actorId, QList<FormEntry> entries, QString pharmacyId) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
