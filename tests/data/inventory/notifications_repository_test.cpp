#include "data/inventory/notifications_repository.h"

#include "core/utils/logger.h"
#include "domain/common/iqd.h"
#include "inventory_fixture.h"
#include "support/print_to.h"
#include "support/rows.h"

#include <gtest/gtest.h>

#include <mutex>

namespace velora {

void PrintTo(const AppNotification& n, std::ostream* os) {
    *os << "{" << n.id.toStdString() << ", kind " << static_cast<int>(n.kind) << ", «"
        << n.title.toStdString() << "», «" << n.detail.toStdString() << "», «"
        << n.value.toStdString() << "»}";
}

// Reaches the classification of rows the schema cannot hold (a product
// without an alert period of its own).
struct NotificationsRepositoryProbe {
    static QList<AppNotification> classify(const NotificationsRepository::ExpiryRows& rows,
                                           const QDateTime& today) {
        return NotificationsRepository::classify(rows, today);
    }
};

namespace testing {
namespace {

// The warnings of the "notifications" logger; records may come from a reader.
class NotificationsLogCapture {
public:
    NotificationsLogCapture() {
        logging::setListener([this](const LogRecord& r) {
            if (r.logger == QLatin1String("notifications") && r.level == LogLevel::Warning) {
                std::lock_guard lock(m_mutex);
                m_lines.push_back(r.message);
            }
        });
    }
    ~NotificationsLogCapture() { logging::setListener({}); }
    QStringList lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    QStringList m_lines;
};

class NotificationsRepositoryTest : public InventoryDbTest {
protected:
    void SetUp() override {
        InventoryDbTest::SetUp();
        m_grouped = Iqd::groupThousands.exchange(true);
        sql(insertRow("warehouses", {{"id", "w1"}, {"name", "المخزن"}}));
        sql(insertRow("warehouses", {{"id", "w2"}, {"name", "الفرع"}}));
    }
    void TearDown() override {
        Iqd::groupThousands = m_grouped;
        InventoryDbTest::TearDown();
    }

    // A product with its own alert period.
    void alerted(const QString& id, std::int64_t alertDays, const QString& name = {}) {
        product(id, name.isEmpty() ? QStringLiteral("دواء ") + id : name);
        sql("UPDATE products SET expiry_alert_days = ? WHERE id = ?", {alertDays, id});
    }
    // A batch of `productId` with `qty` in `warehouse`, expiring `days` after today.
    void expiring(const QString& id, const QString& productId, int days, std::int64_t qty = 10,
                  bool quarantined = false, const QString& warehouse = QStringLiteral("w1")) {
        batch(id, productId, 250, quarantined, kToday.addDays(days).toString(Qt::ISODate));
        if (qty != 0)
            movement(warehouse, id, qty, afterT());
    }
    NotificationsRepository repository() { return NotificationsRepository(m_pool, m_localClock); }
    // The first list of a live stream.
    QList<AppNotification> alerts() {
        auto live = repository().watchExpiryAlerts(QStringLiteral("w1"));
        EXPECT_TRUE(waitUntil([&] { return live->latest().has_value(); }));
        return live->latest().value_or(QList<AppNotification>{});
    }
    static QString month(int days) {
        return QDate(2026, 3, 10).addDays(days).toString(QStringLiteral("MM/yyyy"));
    }

    const QDate kToday{2026, 3, 10};
    TestClock m_localClock{QDateTime(kToday, QTime(12, 0))};
    bool m_grouped = true;
};

// One entry per product by its nearest counted expiry, judged against the
// product's own alert period; nearest first.
TEST_F(NotificationsRepositoryTest, EachProductIsJudgedByItsNearestExpiryAndItsOwnPeriod) {
    const auto expired = AppNotificationKind::expired;
    const auto expiring = AppNotificationKind::expiring;
    alerted("today", 90);
    this->expiring("b-today", "today", 0);
    alerted("yesterday", 30);
    this->expiring("b-yesterday", "yesterday", -1, 7);
    alerted("at60", 60);
    this->expiring("b-at60", "at60", 60);
    alerted("at61", 60);
    this->expiring("b-at61", "at61", 61);
    // Only the nearest counts, and the quantity is of both batches.
    alerted("mixed", 30);
    this->expiring("b-old", "mixed", -5, 4);
    this->expiring("b-fresh", "mixed", 200, 1500);
    EXPECT_EQ(
        alerts(),
        (QList<AppNotification>{
            {"exp-mixed", expired, "دواء mixed", "انتهت منذ 5 يوم · 1,504 وحدة بالمخزن", month(-5)},
            {"exp-yesterday", expired, "دواء yesterday", "انتهت منذ 1 يوم · 7 وحدة بالمخزن",
             month(-1)},
            {"soon-today", expiring, "دواء today", "تنتهي خلال 0 يوم · تنبيه قبل 90 يوم", month(0)},
            {"soon-at60", expiring, "دواء at60", "تنتهي خلال 60 يوم · تنبيه قبل 60 يوم", month(60)},
        }));
}

// Batches in quarantine, empty here or stocked only elsewhere, and inactive
// products raise nothing; a quarantined near batch does not hide a far one.
TEST_F(NotificationsRepositoryTest, OnlyStockForSaleHereOfActiveProductsCounts) {
    alerted("quarantined", 90);
    expiring("b-q", "quarantined", 10, 10, true);
    alerted("behind", 90);
    expiring("b-q-near", "behind", -2, 10, true);
    expiring("b-far", "behind", 80, 3);
    alerted("empty", 90);
    expiring("b-e", "empty", 5, 5);
    movement(QStringLiteral("w1"), QStringLiteral("b-e"), -5, afterT(2));
    alerted("oversold", 90);
    expiring("b-o", "oversold", 5, -2);
    alerted("elsewhere", 90);
    expiring("b-w2", "elsewhere", 5, 10, false, QStringLiteral("w2"));
    alerted("inactive", 90);
    expiring("b-i", "inactive", 5);
    sql("UPDATE products SET is_active = 0 WHERE id = 'inactive'");
    const QList<AppNotification> listed = alerts();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.front().id, QStringLiteral("soon-behind"));
    EXPECT_EQ(listed.front().detail, QStringLiteral("تنتهي خلال 80 يوم · تنبيه قبل 90 يوم"));
}

TEST_F(NotificationsRepositoryTest, TheTitleIsTheTrimmedNameOrElseTheArabicName) {
    product(QStringLiteral("p1"), QStringLiteral("  Augmentin "));
    product(QStringLiteral("p2"), QStringLiteral("  "), QStringLiteral("شراب السعال"));
    expiring("b1", "p1", 3);
    expiring("b2", "p2", 4);
    QStringList titles;
    for (const AppNotification& n : alerts())
        titles << n.title;
    EXPECT_EQ(titles, (QStringList{"Augmentin", "شراب السعال"}));
}

// The schema gives every product a period, but one arriving without it is
// judged against 90 days.
TEST_F(NotificationsRepositoryTest, APeriodLeftOpenMeansNinetyDays) {
    const QDateTime noon(kToday, QTime(12, 0));
    const struct {
        int days;
        bool listed;
    } cases[] = {{90, true}, {91, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        NotificationsRepository::ExpiryRow row;
        row.productId = QStringLiteral("p1");
        row.name = QStringLiteral("Amox");
        row.nearestExpiry = kToday.addDays(c.days).toString(Qt::ISODate);
        row.onHand = 4;
        const auto listed = NotificationsRepositoryProbe::classify({row}, noon);
        ASSERT_EQ(listed.size(), c.listed ? 1 : 0);
        if (c.listed) {
            EXPECT_EQ(listed.front().detail,
                      QStringLiteral("تنتهي خلال 90 يوم · تنبيه قبل 90 يوم"));
        }
    }
}

// A date that does not read costs its own product's entry, with a warning
// naming it, and no other: the stream goes on.
TEST_F(NotificationsRepositoryTest, AnUnreadableNearestExpiryLeavesOnlyItsProductOut) {
    alerted("bad", 90);
    expiring("b-bad", "bad", 10);
    sql("UPDATE batches SET expiry_date = '2026-13-45' WHERE id = 'b-bad'");
    alerted("sound", 90);
    expiring("b-sound", "sound", 20);
    NotificationsLogCapture log;
    const QList<AppNotification> listed = alerts();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.front().id, QStringLiteral("soon-sound"));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().contains(QStringLiteral("bad")))
        << log.lines().front().toStdString();
}

// Today is taken at every run: a stream left open across local midnight
// counts from the new date at its next run.
TEST_F(NotificationsRepositoryTest, TheLiveAlertsCountFromTheDayOfEachRun) {
    m_localClock.setNow(QDateTime(kToday, QTime(23, 59)));
    alerted("p1", 90);
    expiring("b1", "p1", 1);
    auto live = repository().watchExpiryAlerts(QStringLiteral("w1"));
    ASSERT_TRUE(waitUntil([&] { return live->latest() && live->latest()->size() == 1; }));
    EXPECT_TRUE(live->latest()->front().detail.startsWith(QStringLiteral("تنتهي خلال 1 يوم")));

    m_localClock.advance(2 * 60 * 1000);
    movement(QStringLiteral("w1"), QStringLiteral("b1"), -1, afterT(3));
    ASSERT_TRUE(waitUntil([&] {
        return live->latest() && live->latest()->size() == 1 &&
               live->latest()->front().detail.startsWith(QStringLiteral("تنتهي خلال 0 يوم"));
    }));
}

}  // namespace
}  // namespace testing
}  // namespace velora
