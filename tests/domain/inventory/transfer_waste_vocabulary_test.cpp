/*
 * Checks the stored texts and labels of waste reasons, waste statuses and transfer statuses, and
 * the moment a waste candidate counts as expired. Texts are matched exactly, and a missing or
 * unknown one falls back to a default of its own vocabulary instead of failing. Expiry works by
 * month: the day within the expiry date has no effect, and the given instant is judged in local
 * time.
 */
#include "domain/inventory/transfer_status.h"
#include "domain/inventory/waste_candidate.h"
#include "domain/inventory/waste_reason.h"
#include "domain/inventory/waste_status.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

TEST(TransferWasteVocabularyTest, StoredTextsReadBackAndUnknownOnesTakeTheDefault) {
    // The size is asserted first because the loop indexes values() by position in the lists below.
    ASSERT_EQ(waste_reason::values().size(), 5);
    const QStringList reasonWires = {"expired", "storage_damage", "breakage", "recall",
                                     "cold_chain"};
    const QStringList reasonLabels = {"منتهية الصلاحية", "تلف تخزين", "كسر", "سحب من السوق",
                                      "انقطاع التبريد"};
    for (qsizetype i = 0; i < reasonWires.size(); ++i) {
        const WasteReason r = waste_reason::values()[i];
        EXPECT_EQ(waste_reason::wire(r), reasonWires[i]);
        EXPECT_EQ(waste_reason::label(r), reasonLabels[i]);
        EXPECT_EQ(waste_reason::fromWire(reasonWires[i]), r);
    }
    const QStringList statusWires = {"pending", "approved", "rejected"};
    const QStringList statusLabels = {"بانتظار الموافقة", "معتمد", "مرفوض"};
    ASSERT_EQ(waste_status::values().size(), 3);
    for (qsizetype i = 0; i < statusWires.size(); ++i) {
        const WasteStatus s = waste_status::values()[i];
        EXPECT_EQ(waste_status::wire(s), statusWires[i]);
        EXPECT_EQ(waste_status::label(s), statusLabels[i]);
        EXPECT_EQ(waste_status::fromWire(statusWires[i]), s);
    }
    // No value, a null string, a wrong case and a word from another vocabulary. "posted" is
    // unknown to both waste vocabularies, so they take their defaults, while for a transfer it
    // gives the same status as the fallback.
    for (const std::optional<QString>& odd :
         {std::optional<QString>(), std::optional<QString>(QString()),
          std::optional<QString>(QStringLiteral("Expired")),
          std::optional<QString>(QStringLiteral("posted"))}) {
        EXPECT_EQ(waste_reason::fromWire(odd), WasteReason::storageDamage);
        EXPECT_EQ(waste_status::fromWire(odd), WasteStatus::pending);
        EXPECT_EQ(transfer_status::fromWire(odd), TransferStatus::posted);
    }
    EXPECT_EQ(transfer_status::fromWire(QStringLiteral("sent")), TransferStatus::sent);
    EXPECT_EQ(transfer_status::fromWire(QStringLiteral("received")), TransferStatus::received);
    EXPECT_EQ(transfer_status::wire(TransferStatus::received), QStringLiteral("received"));
}

// Local midnight at the start of the month's last day; the clock's instant
// may come in any time zone.
TEST(TransferWasteVocabularyTest, ABatchCountsAsExpiredFromTheStartOfItsMonthsLastDay) {
    WasteCandidate c;
    const QDateTime lastDay(QDate(2026, 5, 31), QTime(0, 0));
    EXPECT_FALSE(c.isExpired(lastDay.addYears(5)));  // no expiry date

    struct Case {
        QDate expiry;
        QDateTime now;
        bool expired;
    };
    // The third row passes the same instant as UTC. East of Greenwich its UTC date is still 30
    // May, so reading the date without converting to local time would miss the expiry. The 2028
    // rows show that February's last day follows the leap year.
    const std::vector<Case> cases = {
        {QDate(2026, 5, 10), lastDay.addMSecs(-1), false},
        {QDate(2026, 5, 10), lastDay, true},
        {QDate(2026, 5, 31), lastDay.toUTC(), true},
        {QDate(2026, 5, 1), lastDay.addDays(1), true},
        {QDate(2026, 5, 20), QDateTime(QDate(2026, 4, 30), QTime(23, 0)), false},
        {QDate(2028, 2, 3), QDateTime(QDate(2028, 2, 28), QTime(23, 59)), false},
        {QDate(2028, 2, 3), QDateTime(QDate(2028, 2, 29), QTime(0, 0)), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.now.toString(Qt::ISODateWithMs).toStdString());
        // The candidate is shared by the cases, so the check without an expiry date has to run
        // before this first assignment.
        c.expiryDate = k.expiry;
        EXPECT_EQ(c.isExpired(k.now), k.expired);
    }
}

}  // namespace
}  // namespace velora
