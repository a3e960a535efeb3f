/*
 * Checks the notification entries made from stock shortages, late bonus commitments and the
 * closing of business days. Each factory turns plain facts into an id, a kind, a title, a detail
 * and a value, and the tests compare the whole entry with an expected one. The id is built from
 * the facts that make an entry new, so the cases also fix which changes yield a different id and
 * which keep it. Amounts follow the process-wide grouping flag, which the fixture sets before each
 * test and restores afterwards.
 */
#include "domain/inventory/app_notification.h"

#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/inventory/shortage_row.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// AppNotification and outside the unnamed one below; otherwise a failure would not print these
// fields.
void PrintTo(const AppNotification& n, std::ostream* os) {
    *os << "{" << n.id.toStdString() << ", kind " << static_cast<int>(n.kind) << ", «"
        << n.title.toStdString() << "», «" << n.detail.toStdString() << "», «"
        << n.value.toStdString() << "»}";
}

namespace {

// The texts below group thousands, as the pharmacy does by default.
class AppNotificationTest : public ::testing::Test {
protected:
    // exchange() sets the flag and returns its earlier value, so TearDown puts back whatever was
    // set before instead of assuming true.
    void SetUp() override { m_grouped = Iqd::groupThousands.exchange(true); }
    void TearDown() override { Iqd::groupThousands = m_grouped; }
    bool m_grouped = true;
};

ShortageRow notificationShortageRow(std::int64_t onHand, std::int64_t reorderPoint) {
    ShortageRow row;
    row.productId = QStringLiteral("p7");
    row.displayName = QStringLiteral("Panadol");
    row.onHand = onHand;
    row.effectiveReorderPoint = reorderPoint;
    return row;
}

// Out below one piece; low and critical rows are both "low", with the same
// id, so a row that slips from low to critical is not unread again.
TEST_F(AppNotificationTest, AShortageRowIsOutOrLowByTheShortageListsRule) {
    const auto out = AppNotificationKind::out;
    const auto low = AppNotificationKind::low;
    // Stock of -3 is shown as 0, not as a negative count. 2 and 8 of 10 give the same id and
    // differ only in the value. The row with 1,500 of 2,000 shows that grouping reaches both the
    // limit in the detail and the figure in the value.
    const struct {
        std::int64_t onHand;
        std::int64_t reorderPoint;
        AppNotification expected;
    } cases[] = {
        {-3, 10, {"out-p7", out, "Panadol", "نفدت الكمية", "0"}},
        {0, 10, {"out-p7", out, "Panadol", "نفدت الكمية", "0"}},
        {2, 10, {"low-p7", low, "Panadol", "أقل من حد النقص (10)", "2 وحدة"}},
        {8, 10, {"low-p7", low, "Panadol", "أقل من حد النقص (10)", "8 وحدة"}},
        {1500, 2000, {"low-p7", low, "Panadol", "أقل من حد النقص (2,000)", "1,500 وحدة"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.onHand << " of " << c.reorderPoint);
        EXPECT_EQ(AppNotification::fromShortage(notificationShortageRow(c.onHand, c.reorderPoint)),
                  c.expected);
    }
}

// The id follows the number of late commitments; the detail names the
// oldest one's representative when known.
TEST_F(AppNotificationTest, OverdueBonusesAreOneEntryCountedAndNamed) {
    const auto kind = AppNotificationKind::repBonusOverdue;
    // A single commitment has a title without a figure, and from two on the title states the
    // count. The last two cases share an id although one lacks the name, so the name plays no part
    // in the id; without it the detail also leaves out the days.
    const struct {
        std::int64_t count;
        std::int64_t days;
        std::optional<QString> name;
        AppNotification expected;
    } cases[] = {
        {1,
         3,
         QStringLiteral("سامر"),
         {"bonus-overdue-1", kind, "التزام متأخر على مندوب", "أقدمها على سامر، متأخر 3 يوم", "1"}},
        {2,
         5,
         QStringLiteral("سامر"),
         {"bonus-overdue-2", kind, "2 التزامات متأخرة على المندوبين",
          "أقدمها على سامر، متأخر 5 يوم", "2"}},
        {2,
         5,
         std::nullopt,
         {"bonus-overdue-2", kind, "2 التزامات متأخرة على المندوبين",
          "وعود لم تصل بعد موعدها — راجع صفحة بونص المندوبين", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.detail.toStdString());
        EXPECT_EQ(AppNotification::repBonusOverdue(c.count, c.days, c.name), c.expected);
    }
}

TEST_F(AppNotificationTest, ADayCloseEntryTellsWhatWasClosedBlockedOrRefused) {
    const auto kind = AppNotificationKind::dayClosed;
    // Ends the entries in which each day was closed; the retry text below is instead appended to a
    // refusal's reason and therefore brings its own leading dash.
    const QString review =
        QStringLiteral("راجع تقرير Z إن أردت — ويمكن لصاحب الصيدلية إعادة فتح اليوم");
    const QString retry =
        QStringLiteral(" — يبقى اليوم مفتوحاً، وتُعاد المحاولة بعد إقفال الدرج القادم");
    // The id is "eod-" followed by the closed dates joined with commas, the blocked date and the
    // failed date, with a hyphen between the three parts. An absent part stays empty but keeps its
    // hyphen: one closed day gives "eod-2025-03-01--", and a refusal without dates gives "eod---".
    // The value counts the closed days only when nothing was blocked or refused; otherwise it is a
    // dash, and days closed earlier appear in the id alone.
    const struct {
        QStringList closed;
        std::optional<QString> refusal;
        DayClosedFacts facts;
        AppNotification expected;
    } cases[] = {
        {{"2025-03-01"},
         {},
         {},
         {"eod-2025-03-01--", kind, "أُغلق يوم 2025-03-01 تلقائياً", review, "1"}},
        {{"2025-03-01", "2025-03-02"},
         {},
         {},
         {"eod-2025-03-01,2025-03-02--", kind, "أُغلقت 2 أيام تلقائياً", review, "2"}},
        // Blocked by two open drawers, after closing the day before.
        {{"2025-03-01"},
         {},
         {.blockedDate = QStringLiteral("2025-03-02"),
          .blockedTerminals = {"T1", "T2"},
          .failedDate = std::nullopt},
         {"eod-2025-03-01-2025-03-02-", kind, "يوم لم يُغلق: 2025-03-02",
          "الأدراج المفتوحة: " + joinIsolated({"T1", "T2"}), "—"}},
        {{},
         {},
         {.blockedDate = QStringLiteral("2025-03-02"), .blockedTerminals = {}, .failedDate = {}},
         {"eod--2025-03-02-", kind, "يوم لم يُغلق: 2025-03-02",
          "ما زال هناك درج مفتوح — أغلقه ثم يُغلق اليوم تلقائياً", "—"}},
        // A refusal outranks the dates closed before it and a blocked date.
        {{"2025-03-01"},
         QStringLiteral("لا صلاحية"),
         {.blockedDate = QStringLiteral("2025-03-03"),
          .blockedTerminals = {},
          .failedDate = QStringLiteral("2025-03-02")},
         {"eod-2025-03-01-2025-03-03-2025-03-02", kind, "تعذّر إغلاق يوم 2025-03-02 تلقائياً",
          "لا صلاحية" + retry, "—"}},
        {{},
         QStringLiteral("تعذّر تشغيل الإغلاق التلقائي"),
         {},
         {"eod---", kind, "تعذّر إغلاق اليوم تلقائياً", "تعذّر تشغيل الإغلاق التلقائي" + retry, "—"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.id.toStdString());
        EXPECT_EQ(AppNotification::dayClosed(c.closed, c.refusal, c.facts), c.expected);
    }
}

TEST_F(AppNotificationTest, DaysHeldOrNotSweptAreCountedAndSayWhoSealsThem) {
    // Both factories below use the same kind as a closed day, so the id prefixes "eod-await-" and
    // "eod-unswept-" are what keeps the entries for one date apart.
    const auto kind = AppNotificationKind::dayClosed;
    const QString held = QStringLiteral(
        "يُختم تلقائياً بعد أن يتصل الجهاز بالإنترنت ويستلم آخر البيانات — البيع مستمر كالمعتاد");
    // The id lists each waiting date, so another day joining the list makes a new entry, while the
    // detail stays the same for one day or several.
    EXPECT_EQ(AppNotification::daysAwaitingSync({"2025-03-01"}),
              (AppNotification{"eod-await-2025-03-01", kind, "يوم 2025-03-01 بانتظار الاتصال ليُختم",
                               held, "1"}));
    EXPECT_EQ(AppNotification::daysAwaitingSync({"2025-03-01", "2025-03-02"}),
              (AppNotification{"eod-await-2025-03-01,2025-03-02", kind,
                               "2 أيام بانتظار الاتصال لتُختم", held, "2"}));

    // When automatic closing is off, the detail points to this device's setting. When it is on, a
    // single code is named as the device that will seal the day, and several codes are listed
    // together. The id ends in "off" or "on", so switching the setting gives a different entry,
    // but the codes are not in it: the last two cases share one id. Codes are isolated because
    // Latin text stands inside an Arabic sentence.
    const struct {
        QStringList dates;
        QStringList codes;
        bool off;
        AppNotification expected;
    } cases[] = {
        {{"2025-03-01"},
         {},
         true,
         {"eod-unswept-2025-03-01-off", kind, "يوم 2025-03-01 جاهز للختم ولم يُختم بعد",
          "الإغلاق التلقائي متوقف على هذا الجهاز — فعّل «يغلق اليوم تلقائياً» من الإعدادات، أو "
          "اختم اليوم يدوياً",
          "1"}},
        {{"2025-03-01", "2025-03-02"},
         {"T2"},
         false,
         {"eod-unswept-2025-03-01,2025-03-02-on", kind, "2 أيام جاهزة للختم ولم تُختم بعد",
          "سيختمه الجهاز " + isolate("T2") +
              " تلقائياً عند تشغيله واتصاله بالإنترنت — أو اختمه الآن يدوياً",
          "2"}},
        {{"2025-03-01", "2025-03-02"},
         {"T2", "T3"},
         false,
         {"eod-unswept-2025-03-01,2025-03-02-on", kind, "2 أيام جاهزة للختم ولم تُختم بعد",
          "يختم كل يومٍ الجهازُ الذي أُغلق عليه آخر درج فيه، عند تشغيله واتصاله (" +
              joinIsolated({"T2", "T3"}) + ") — أو اختمها يدوياً",
          "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.detail.toStdString());
        EXPECT_EQ(AppNotification::daysNotSwept(c.dates, c.codes, c.off), c.expected);
    }
}

TEST_F(AppNotificationTest, AMismatchNamesBothNetFigures) {
    // The first figure is the net of the accepted closure and the second that of the other copy,
    // so swapping the arguments would misname both. The id holds the date alone, without the
    // figures.
    EXPECT_EQ(AppNotification::closureMismatch("2025-03-01", 1500000, 1490000),
              (AppNotification{"eod-mismatch-2025-03-01", AppNotificationKind::dayClosed,
                               "أُغلق يوم 2025-03-01 مرتين بأرقام مختلفة",
                               "المعتمد: صافي 1,500,000 — النسخة الأخرى: 1,490,000. راجع تقرير Z "
                               "لهذا اليوم",
                               "—"}));
}

}  // namespace
}  // namespace velora
