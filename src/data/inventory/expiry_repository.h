#pragma once

#include "core/database/connection_pool.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/inventory/expiry_band.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

class Clock;

// A batch of an active product with pieces on hand in one warehouse.
struct ExpiringBatch {
    QString batchId;
    QString displayName;  // `name` trimmed when not empty, else `name_ar`, else empty
    QString batchNumber;  // empty when none
    QDate expiryDate;
    // Whole days from today to the expiry date; below 0 once expired.
    std::int64_t daysLeft = 0;
    std::int64_t onHandUnits = 0;
    DosageForm dosageForm = DosageForm::tablet;
    std::int64_t unitCostIqd = 0;
    std::optional<QString> supplierName = std::nullopt;  // the batch's supplier
    // The pharmacy's expiry warning horizon in days when the list was read.
    std::int64_t horizonDays = 90;

    ExpiryBand band() const { return expiry_band::of(daysLeft, horizonDays); }
    friend bool operator==(const ExpiringBatch&, const ExpiringBatch&) = default;
};

// The batches on hand in a warehouse by their expiry. "Today" is the clock's
// local date.
class ExpiryRepository {
public:
    ExpiryRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // By expiry date, then batch number; one read, with the horizon read
    // just before it (90 without a pharmacy row or a value). A batch whose
    // expiry does not read as a date is left out.
    QCoro::Task<QList<ExpiringBatch>> batches(QString warehouseId) const;

    // The statement as it runs (?1 the warehouse), for the benchmarks.
    static const char* const kSql;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
