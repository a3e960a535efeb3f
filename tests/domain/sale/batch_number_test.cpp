// How a stored batch number reads: an unknown number shows as unknown, with
// its local received date when that is known.

#include "domain/sale/batch_number.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

TEST(BatchNumber, UnknownNumbersShowTheirReceivedDateWhenKnown) {
    const QString unknown = kUnknownBatchPrefix + QStringLiteral("b-17");
    // Noon UTC: the same local day in every zone of the region. No leading
    // zeros in month and day.
    const QDateTime late = QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);
    const struct {
        QString number;
        std::optional<QDateTime> receivedAt;
        QString shown;
    } cases[] = {
        {unknown, late, QStringLiteral("غير معروف · وارد 2026/3/5")},
        {unknown, std::nullopt, QStringLiteral("غير معروف")},
        {unknown, QDateTime(), QStringLiteral("غير معروف")},
        {QStringLiteral("L-2207"), late, QStringLiteral("L-2207")},
        {QString(), late, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        EXPECT_EQ(displayBatchNumber(c.number, c.receivedAt), c.shown);
    }
    EXPECT_EQ(displayBatchNumber(unknown), QStringLiteral("غير معروف"));
}

}  // namespace
}  // namespace velora
