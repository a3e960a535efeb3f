#include "data/inventory/expiry_repository.h"

#include "core/database/connection.h"
#include "core/utils/clock.h"
#include "data/inventory/stock_on_hand.h"

namespace velora {

namespace {

constexpr const char* kExpiringSql =
    "WITH " VELORA_WAREHOUSE_ON_HAND_CTE
    " SELECT o.batch_id,"
    "        CASE WHEN TRIM(COALESCE(p.name, '')) <> '' THEN TRIM(p.name)"
    "             ELSE COALESCE(p.name_ar, '') END AS display_name,"
    "        b.batch_number, b.expiry_date, o.qty, p.dosage_form, b.unit_cost_iqd,"
    "        s.name AS supplier_name"
    "   FROM on_hand o"
    "   JOIN batches b ON b.id = o.batch_id"
    "   JOIN products p ON p.id = o.product_id"
    "   LEFT JOIN suppliers s ON s.id = b.supplier_id"
    "  WHERE p.is_active = 1 AND o.is_quarantined = 0 AND o.qty > 0"
    "  ORDER BY b.expiry_date, b.batch_number, o.batch_id";

// "YYYY-MM-DD" (anything after the day ignored) or "YYYY-MM" (its first day).
QDate expiryRepositoryDateOf(const std::optional<QString>& text) {
    if (!text)
        return {};
    const QString trimmed = text->trimmed();
    QDate date = QDate::fromString(trimmed.left(10), Qt::ISODate);
    if (!date.isValid() && trimmed.size() == 7)
        date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM"));
    return date;
}

}  // namespace

const char* const ExpiryRepository::kSql = kExpiringSql;

QCoro::Task<QList<ExpiringBatch>> ExpiryRepository::batches(QString warehouseId) const {
    const QDate today = m_clock->now().toLocalTime().date();
    return m_database->read([warehouseId, today](db::Connection& c) {
        const std::int64_t horizon =
            c.queryOne<std::int64_t>("SELECT expiry_warning_days FROM pharmacies LIMIT 1")
                .value_or(90);
        QList<ExpiringBatch> rows;
        c.queryAll(kSql, {warehouseId}, [&rows, today, horizon](const db::Row& row) {
            const QDate expiry =
                expiryRepositoryDateOf(row.get<std::optional<QString>>("expiry_date"));
            if (expiry.isValid()) {
                rows.append(ExpiringBatch{
                    row.get<QString>("batch_id"),
                    row.get<std::optional<QString>>("display_name").value_or(QString()),
                    row.get<std::optional<QString>>("batch_number").value_or(QString()), expiry,
                    today.daysTo(expiry), row.get<std::optional<std::int64_t>>("qty").value_or(0),
                    dosage_form::fromWire(row.get<std::optional<QString>>("dosage_form")),
                    row.get<std::optional<std::int64_t>>("unit_cost_iqd").value_or(0),
                    row.get<std::optional<QString>>("supplier_name"), horizon});
            }
            return 0;
        });
        return rows;
    });
}

}  // namespace velora
