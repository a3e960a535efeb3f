#pragma once

#include "core/database/connection_pool.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/inventory/shortage_level.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

// An active product below its reorder point in one warehouse.
struct ShortageRow {
    QString productId;
    QString displayName;  // `name` when it has text, else `name_ar`, else empty
    std::int64_t onHandUnits = 0;
    // The product's reorder point, or the pharmacy's floor when it has none.
    std::int64_t reorderPointUnits = 0;
    DosageForm dosageForm = DosageForm::tablet;
    // The unit cost and supplier of the product's latest posted purchase, in
    // any warehouse; 0 and none when it was never bought.
    std::int64_t lastCostIqd = 0;
    std::optional<QString> supplierId = std::nullopt;
    std::optional<QString> supplierName = std::nullopt;

    ShortageLevel level() const { return shortage_level::of(onHandUnits, reorderPointUnits); }

    // What to order: three times the reorder point less what is on hand, at
    // least one piece.
    std::int64_t suggestedOrderUnits() const {
        const std::int64_t want = 3 * reorderPointUnits - onHandUnits;
        return want < 1 ? 1 : want;
    }
    friend bool operator==(const ShortageRow&, const ShortageRow&) = default;
};

// The products that run short in a warehouse. Pieces on hand count the
// batches not in quarantine: each batch's newest snapshot in the warehouse
// plus its movements there since.
class ShortageRepository {
public:
    explicit ShortageRepository(std::shared_ptr<db::ConnectionPool> database)
        : m_database(std::move(database)) {}

    // Fewest pieces first, then by name; one read.
    QCoro::Task<QList<ShortageRow>> shortages(QString warehouseId) const;
    // The same list, read again after every commit that changes it.
    std::shared_ptr<db::WatchedQuery<QList<ShortageRow>>> watchShortages(
        const QString& warehouseId) const;

    // The statement as it runs (?1 the warehouse), for the benchmarks.
    static const char* const kSql;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
};

}  // namespace velora
