// The day summary's view without widgets: its labels, the cards of a worked
// day, the keys and the print offer.

#include "features/shifts/application/day_summary_view.h"

#include "support/print_to.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velora {
namespace {

namespace v = day_summary_view;

TEST(DaySummaryLabels, ClockHourDayAndWeekday) {
    struct ClockCase {
        QTime at;
        const char* expected;
    };
    // The cases sit where a 12-hour clock goes wrong: 0:05 is 12:05 in the morning, not 0:05, and
    // 12:00 already belongs to the afternoon. Minutes keep their leading zero, as in 9:07, while
    // hours have none.
    for (const ClockCase& c :
         {ClockCase{QTime(13, 40), "1:40 م"}, ClockCase{QTime(0, 5), "12:05 ص"},
          ClockCase{QTime(12, 0), "12:00 م"}, ClockCase{QTime(9, 7), "9:07 ص"}}) {
        EXPECT_EQ(v::clock(QDateTime(QDate(2025, 6, 5), c.at)), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(v::hour(0), QStringLiteral("12 ص"));
    EXPECT_EQ(v::hour(12), QStringLiteral("12 م"));
    EXPECT_EQ(v::hour(23), QStringLiteral("11 م"));
    EXPECT_EQ(v::dayLabel(QDate(2025, 6, 5)), QStringLiteral("الخميس 5 حزيران 2025"));
    EXPECT_EQ(v::weekday(QDate(2025, 6, 2)), QStringLiteral("الإثنين"));
    // A negative figure gets the true minus sign U+2212, not a hyphen, and thousands are grouped.
    // A prefix such as the plus goes in front of the figure.
    EXPECT_EQ(v::bigText(-12500, {}), QStringLiteral("\u221212,500"));
    EXPECT_EQ(v::bigText(3000, QStringLiteral("+")), QStringLiteral("+3,000"));
}

TEST(DaySummaryLayoutAndKeys, WidthsAndKeysOfEachLayout) {
    // Both limits are tested from either side: 900 is still wide and 600 still narrow, with framed
    // for 601 to 899.
    EXPECT_EQ(v::layoutFor(900), DaySummaryLayout::wide);
    EXPECT_EQ(v::layoutFor(899), DaySummaryLayout::framed);
    EXPECT_EQ(v::layoutFor(601), DaySummaryLayout::framed);
    EXPECT_EQ(v::layoutFor(600), DaySummaryLayout::narrow);
    struct KeyCase {
        int key, current;
        bool wide;
        // Empty means the key is not a paging key in this layout. That differs from returning the
        // current card, as Space does on card 7, where the key is understood but there is nowhere
        // to go.
        std::optional<int> to;
    };
    const KeyCase cases[] = {
        {Qt::Key_Down, 0, false, 1},
        {Qt::Key_Space, 7, true, 7},
        {Qt::Key_Up, 0, true, 0},
        {Qt::Key_PageUp, 3, false, 2},
        {Qt::Key_PageDown, 3, false, 4},
        {Qt::Key_Left, 2, true, 3},
        {Qt::Key_Right, 2, true, 1},
        {Qt::Key_Left, 2, false, std::nullopt},
        {Qt::Key_Right, 2, false, std::nullopt},
        {Qt::Key_A, 2, true, std::nullopt},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(v::cardForKey(c.key, c.current, c.wide), c.to) << c.key << " on " << c.current;
}

// A day whose inputs are small enough to check by hand. Net sales are 10,001 - 1 = 10,000 and
// profit is 10,000 - 6,000 = 4,000, a margin of 40%. The tests below depend on these numbers, so
// change them together.
DaySummary daySummaryViewWorkedDay() {
    DaySummary s;
    s.report.businessDate = QStringLiteral("2025-06-05");
    s.report.closedAt = QDateTime(QDate(2025, 6, 5), QTime(22, 10));
    s.report.closedByName = QStringLiteral("سارة");
    s.report.grossSalesIqd = 10001;
    s.report.returnsIqd = 1;
    s.report.cogsIqd = 6000;
    s.report.invoiceCount = 2;
    s.report.returnCount = 1;
    s.report.countedCashIqd = 48000;
    s.report.expectedCashIqd = 50000;
    s.drawerCounted = true;
    s.closingFloatIqd = 0;
    // The index is the hour of the day. The sale at 6 pulls the chart's start forward from its
    // usual 8, and the equal sums at 10 and 23 set up a tie for the peak.
    s.hourlySalesIqd[6] = 1000;
    s.hourlySalesIqd[10] = 5000;
    s.hourlySalesIqd[23] = 5000;
    s.topReturned = {{QStringLiteral("بروفين"), 1, QStringLiteral("1 وحدة")}};
    // Seven days, oldest first, ending on the day itself. Each starts with no net sales and a
    // profit of 1,000; the last is then replaced by the day's own figures, which makes 4,000 the
    // best profit of the week.
    for (int i = 6; i >= 0; --i)
        s.week.append(DayFigures{QDate(2025, 6, 5).addDays(-i).toString(Qt::ISODate), 0, 1000});
    s.week.last() = DayFigures{s.report.businessDate, 10000, 4000};
    // The same weekday one week before: equal net sales, but a profit of 5,000 against 4,000, so
    // one comparison comes out even and the other 20% lower.
    s.lastWeek = DayFigures{QStringLiteral("2025-05-29"), 10000, 5000};
    s.shortages = {{QStringLiteral("أسبرين"), 0, QStringLiteral("حد الطلب 5")}};
    return s;
}

TEST(DaySummaryCards, EachCardOfAWorkedDay) {
    const DaySummary s = daySummaryViewWorkedDay();
    const QList<DaySummaryCard> cards = v::cardsOf(s, true);
    // Stops the test on a wrong count, because the cards are indexed directly from here on.
    ASSERT_EQ(cards.size(), 8);
    // The opening card: net sales equal to last Thursday's.
    EXPECT_EQ(cards[0].big, 10000);
    EXPECT_EQ(cards[0].chip, (DaySummaryChip{"مثل الخميس الماضي", Tone::ok, false}));
    EXPECT_EQ(cards[0].lead,
              QStringLiteral("خُتم اليوم الساعة 10:10 م. انتقل بالأسهم لترى تفاصيل يومك."));
    EXPECT_EQ(v::cardsOf(s, false)[0].lead,
              QStringLiteral("خُتم اليوم الساعة 10:10 م. اسحب للأعلى لترى تفاصيل يومك."));
    // Sales: the earlier of two equal hours is the peak; the chart starts at 6.
    EXPECT_EQ(cards[1].lead, QStringLiteral("أكثر ساعة ازدحاماً كانت بين 10 ص و 11 ص."));
    ASSERT_TRUE(cards[1].bars);
    // Hours 6 to 23 inclusive, which makes 18 bars.
    EXPECT_EQ(cards[1].bars->values.size(), 18);
    // A position among the bars, not an hour: 10 - 6 = 4.
    EXPECT_EQ(cards[1].bars->highlighted, 4);
    EXPECT_EQ(cards[1].bars->labels, (QStringList{"6 ص", "2 م", "11 م"}));
    EXPECT_EQ(cards[1].bars->labelAt, (QList<int>{0, 8, 17})) << "under the bars of 6, 14 and 23";
    // 10,000 net over 2 invoices.
    EXPECT_EQ(cards[1].tiles.first().second, QStringLiteral("5,000")) << "net sales over invoices";
    // Returns: one receipt, the share with one decimal.
    EXPECT_EQ(cards[2].unit, QStringLiteral("دينار في 1 وصل"));
    // 1 in 10,001 is about 0.01%, which rounds to 0.0 and is still shown.
    EXPECT_EQ(cards[2].chip->text, QStringLiteral("0.0% من المبيعات"));
    EXPECT_EQ(cards[2].rows.first().value, QStringLiteral("\u22121"));
    // Profit: 4,000 on 10,000 net, 20 % below last week, best of the week.
    EXPECT_EQ(cards[3].unit, QStringLiteral("دينار · هامش 40%"));
    // (5,000 - 4,000) / 5,000 = 20%. The direction is put in words and the tone, so the percentage
    // itself has no sign.
    EXPECT_EQ(cards[3].chip, (DaySummaryChip{"20% أقل من الخميس الماضي", Tone::danger, false}));
    EXPECT_EQ(cards[3].lead, QStringLiteral("أعلى ربح خلال آخر 7 أيام."));
    EXPECT_EQ(cards[3].bars->labels.last(), QStringLiteral("اليوم"));
    EXPECT_EQ(cards[4].lead, QStringLiteral("لم تُبَع أي مادة اليوم."));
    // The drawer: a shortfall of 2,000 and no float left.
    EXPECT_EQ(v::bigText(*cards[5].big, cards[5].bigPrefix), QStringLiteral("\u22122,000"));
    EXPECT_EQ(cards[5].bigTone, Tone::danger);
    EXPECT_EQ(cards[5].unit, QStringLiteral("عجز في الصندوق"));
    EXPECT_EQ(cards[5].lead, QStringLiteral("عدّه سارة عند الإغلاق."));
    // Before tomorrow: one item, a shortage of none left.
    EXPECT_EQ(cards[6].headline, QStringLiteral("أمر واحد يحتاج انتباهك"));
    ASSERT_EQ(cards[6].todos.size(), 1);
    // A stock of 0 is worded as sold out instead of being shown as a number.
    EXPECT_EQ(cards[6].todos[0].sheet[0].value, QStringLiteral("نفدت"));
    EXPECT_EQ(cards[6].todos[0].sheet[0].valueTone, Tone::danger);
    // The figures are wrapped in U+2066 and U+2069, a left-to-right isolate, so that digits and
    // sign keep their order inside the Arabic sentence.
    EXPECT_EQ(v::closingSentence(s),
              QStringLiteral("صافي \u206610,000\u2069 دينار، وربح \u20664,000\u2069 دينار."));
}

TEST(DaySummaryCards, EmptyDayAndNegativeProfit) {
    DaySummary s;
    s.report.businessDate = QStringLiteral("2025-06-05");
    // A cost with no sales gives a profit of -500 and a net of zero, the case in which a margin
    // would divide by zero; the card shows 0% instead.
    s.report.cogsIqd = 500;
    const QList<DaySummaryCard> cards = v::cardsOf(s, true);
    EXPECT_TRUE(cards[1].lead.isEmpty()) << "no busiest hour without a sale";
    // Without sales the chart keeps its default span, 16 bars, and none is highlighted.
    EXPECT_EQ(cards[1].bars->values.size(), 16);
    EXPECT_EQ(cards[1].bars->highlighted, std::nullopt);
    EXPECT_EQ(cards[3].unit, QStringLiteral("دينار · هامش 0%"));
    EXPECT_EQ(cards[3].bigTone, Tone::danger);
    // There are no figures for the week before, so neither net sales nor profit gets a comparison
    // chip.
    EXPECT_FALSE(cards[0].chip);
    EXPECT_FALSE(cards[3].chip);
    EXPECT_EQ(cards[2].unit, QStringLiteral("دينار في 0 وصولات"));
    EXPECT_EQ(cards[6].headline, QStringLiteral("لا شيء يحتاج انتباهك"));
    EXPECT_EQ(v::closingSentence(s),
              QStringLiteral("صافي \u20660\u2069 دينار، وربح \u2066-500\u2069 دينار."));
    DaySummary undrawn = s;
    // A float is set but the drawer is not marked as counted, so card 5 shows the amount carried
    // over instead of a shortfall.
    undrawn.closingFloatIqd = 25000;
    EXPECT_EQ(v::cardsOf(undrawn, true)[5].unit, QStringLiteral("دينار مرحَّلة في الدرج"));
}

TEST(DaySummaryViewStages, StagesAndThePrintOffer) {
    using Stage = DaySummaryView::Stage;
    const auto loading = AsyncValue<std::optional<DaySummary>>::loading();
    EXPECT_EQ(v::of(loading, true, 0, true).stage, Stage::loading);
    const auto none = AsyncValue<std::optional<DaySummary>>::data(std::nullopt);
    EXPECT_EQ(v::of(none, true, 0, true).message, QStringLiteral("لم يُختم هذا اليوم بعد"));
    const auto failed = AsyncValue<std::optional<DaySummary>>::failure(
        std::make_exception_ptr(std::runtime_error("x")));
    // The message is a fixed sentence; the exception's own text, here x, does not reach the user.
    EXPECT_EQ(v::of(failed, true, 0, true).message, QStringLiteral("تعذّر تحميل ملخص اليوم"));
    const auto day = AsyncValue<std::optional<DaySummary>>::data(daySummaryViewWorkedDay());
    // Index 9 lies past the end and is brought back to 7, the last card.
    const DaySummaryView may = v::of(day, true, 9, true);
    EXPECT_EQ(may.stage, Stage::cards);
    EXPECT_EQ(may.index, 7);
    EXPECT_TRUE(may.printOffered);
    EXPECT_TRUE(may.printRefusal.isEmpty());
    // The second argument is the right to print. Without it the cards still load, and the offer
    // gives way to a sentence naming the right that is lacking.
    const DaySummaryView mayNot = v::of(day, false, 7, true);
    EXPECT_FALSE(mayNot.printOffered);
    EXPECT_EQ(mayNot.printRefusal,
              QStringLiteral(
                  "حسابك لا يملك صلاحية «طباعة تقرير Z» — يفعّلها صاحب الصيدلية من الصلاحيات."));
}

}  // namespace
}  // namespace velora
