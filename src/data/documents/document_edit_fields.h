#pragma once

#include <QDate>
#include <QLatin1String>
#include <QString>

namespace velora::document_fields {

// The field keys of document_edits rows. Every writer (purchase edits,
// supplier return edits and voids, voucher edits and voids) names its field
// with one of these, so the history and the readers of a current value meet
// the same keys as the backend.
inline constexpr QLatin1String supplier{"supplier"};
inline constexpr QLatin1String supplierDocNo{"supplier_doc_no"};
inline constexpr QLatin1String batchNumber{"batch_number"};
inline constexpr QLatin1String expiryDate{"expiry_date"};
inline constexpr QLatin1String reason{"reason"};
inline constexpr QLatin1String note{"note"};
inline constexpr QLatin1String extNo{"ext_no"};
inline constexpr QLatin1String voidStamp{"void"};

// The Arabic label a history shows for a field key; the key itself when it is
// not one of the above (a row pulled from a newer version).
QString label(const QString& field);

// Value forms. A void row's old value is "نشط"; a supplier is logged by name,
// "—" when no supplier row has its id; an expiry as the first day of its month.
QString activeValue();
QString missingName();
QString monthValue(const QDate& date);  // "YYYY-MM-01"

}  // namespace velora::document_fields
