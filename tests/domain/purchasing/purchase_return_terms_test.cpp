// The vocabularies of supplier returns and the expiry of a returnable batch.

#include "domain/purchasing/purchase_return_terms.h"
#include "domain/purchasing/returnable_batch.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Pins the fixed texts of supplier returns and the rule that decides when a batch counts as
// expired. Reasons and settlements are converted to and from their labels or stored values, and a
// missing settlement reads as credit. Expiry starts from stored text, which is parsed, compared
// with a given time and written back as a snapshot.
TEST(PurchaseReturnTerms, LabelsAndWireValues) {
    QStringList labels;
    for (const PurchaseReturnReason r : purchase_return_reason::all())
        labels.append(purchase_return_reason::label(r));
    // The order is checked as well as the wording, so reordering the reasons fails here.
    EXPECT_EQ(labels, (QStringList{"منتهية الصلاحية", "تلف أثناء النقل", "سحب من الشركة",
                                   "توريد زائد عن الطلب", "خطأ في الصنف"}));
    EXPECT_EQ(purchase_return_reason::fromLabel(QStringLiteral("سحب من الشركة")),
              PurchaseReturnReason::recall);
    EXPECT_FALSE(purchase_return_reason::fromLabel(QStringLiteral("—")));
    EXPECT_EQ(purchase_return_settlement::wire(PurchaseReturnSettlement::cash), "cash");
    EXPECT_EQ(purchase_return_settlement::wire(PurchaseReturnSettlement::credit), "credit");
    EXPECT_EQ(purchase_return_settlement::label(PurchaseReturnSettlement::credit),
              "قيد على الحساب");
    EXPECT_EQ(purchase_return_settlement::label(PurchaseReturnSettlement::cash), "استرداد نقدي");
    EXPECT_EQ(purchase_return_settlement::fromWire(QStringLiteral("cash")),
              PurchaseReturnSettlement::cash);
    EXPECT_EQ(purchase_return_settlement::fromWire(std::nullopt), PurchaseReturnSettlement::credit);
}

TEST(ReturnableBatchExpiry, ExpiredFromTheLastDayOfTheMonth) {
    struct Case {
        const char* stored;
        QDateTime now;
        bool expired;
        const char* snapshot;
    };
    // A batch stays usable through its expiry month, whatever day is stored, until the last day
    // begins. The comparison is strict: midnight on 28 February 2026 is not yet expired, while one
    // second past midnight on 31 March is. Text that is no date gives no expiry, so it does not
    // expire even in 2030, and its snapshot is empty.
    const std::vector<Case> cases = {
        {"2026-03-01", QDateTime(QDate(2026, 3, 30), QTime(23, 59)), false,
         "2026-03-01T00:00:00.000"},
        {"2026-03-01", QDateTime(QDate(2026, 3, 31), QTime(0, 0, 1)), true,
         "2026-03-01T00:00:00.000"},
        {"2026-02-15", QDateTime(QDate(2026, 2, 28), QTime(0, 0)), false,
         "2026-02-15T00:00:00.000"},
        {"2026-12-01", QDateTime(QDate(2026, 12, 31), QTime(8, 0)), true,
         "2026-12-01T00:00:00.000"},
        {"not a date", QDateTime(QDate(2030, 1, 1), QTime(0, 0)), false, ""},
        {"", QDateTime(QDate(2030, 1, 1), QTime(0, 0)), false, ""},
    };
    for (const Case& c : cases) {
        ReturnableBatch b;
        b.expiry = returnable_batch::expiryOf(QString::fromUtf8(c.stored));
        EXPECT_EQ(b.isExpired(c.now), c.expired) << c.stored;
        EXPECT_EQ(returnable_batch::expirySnapshot(b.expiry), QString::fromUtf8(c.snapshot))
            << c.stored;
    }
    // A missing stored value is treated like an unreadable one and gives no expiry.
    EXPECT_FALSE(returnable_batch::expiryOf(std::nullopt));
}

}  // namespace
}  // namespace velora
