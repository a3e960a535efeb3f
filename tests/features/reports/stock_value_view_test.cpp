// The stock value view from positions and flow: the capital, summary and
// flow figures (also for an empty warehouse and prices below cost), the idle
// list by threshold, search and each order, and the idle rows' cells.

#include "features/reports/application/stock_value_view.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// An empty since means never sold and an empty expiry means none is known. The name also serves as
// the product id, so names must differ within a test.
StockPosition idlePosition(const char* name, std::int64_t atCost, std::optional<std::int64_t> since,
                           std::optional<std::int64_t> expiry = std::nullopt) {
    StockPosition p;
    p.productId = QString::fromUtf8(name);
    p.name = QString::fromUtf8(name);
    p.qty = 10;
    p.atCost = atCost;
    // The integer division drops the remainder: 15,001 at cost gives 15,001 + 3,750 = 18,751 at
    // sale.
    p.atSale = atCost + atCost / 4;
    p.daysSinceSale = since;
    p.daysToExpiry = expiry;
    p.daysHeld = 40;
    return p;
}

// Gives the names in display order, so one comparison checks both which rows are idle and how they
// are sorted.
QStringList idleNames(const StockValueView& v) {
    QStringList names;
    for (const IdleRowView& r : v.idle)
        names.append(r.name);
    return names;
}

TEST(StockValueViewTest, AnEmptyWarehouse) {
    // An empty list means the warehouse was read and holds nothing, whereas nullopt, used further
    // down, means it was not read yet. The two lead to different stages.
    const StockValueView v = stock_value_view::of(QList<StockPosition>{}, {}, 0, {});
    EXPECT_EQ(v.atCost, 0);
    EXPECT_EQ(v.units, QStringLiteral("0 وحدة"));
    ASSERT_EQ(v.summary.size(), 5);
    EXPECT_EQ(v.summary[0].value, QStringLiteral("0"));
    EXPECT_EQ(v.summary[0].note, QStringLiteral("من أصل 0 مادة مسجّلة"));
    EXPECT_EQ(v.summary[1].value, QStringLiteral("0"));
    // The total is 0 here, so the share has to be written as 0.0% without dividing by it.
    EXPECT_EQ(v.summary[2].valueNote, QStringLiteral("0.0% من المخزون"));
    EXPECT_EQ(v.summary[3].label, QStringLiteral("سحوبات لا توجد بيانات"));
    EXPECT_EQ(v.idleStage, StockValueView::IdleStage::empty);
    EXPECT_EQ(v.emptyTitle, QStringLiteral("لا يوجد مخزون بعد"));
    EXPECT_EQ(v.emptyText, QStringLiteral("ستظهر القيمة هنا بعد أول قائمة شراء"));

    // Before the first read: the loading pane, and no registered count.
    const StockValueView loading = stock_value_view::of(std::nullopt, {}, std::nullopt, {});
    EXPECT_EQ(loading.idleStage, StockValueView::IdleStage::loading);
    // A count that is not known leaves the note empty, while a known 0 is written out as above.
    EXPECT_TRUE(loading.summary[0].note.isEmpty());
}

TEST(StockValueViewTest, CapitalSummaryAndFlow) {
    StockPosition below = idlePosition("Below", 30000, 2);
    below.atSale = 20000;  // priced below cost
    // Only A, last sold 70 days back, passes the default threshold of 60 days. Its 80,000 of
    // 125,001 make the 64.0% expected below.
    const QList<StockPosition> positions{idlePosition("A", 80000, 70), idlePosition("B", 15001, 5),
                                         below};
    // Each month holds its number, then what was bought, what was sold at cost and what the sales
    // brought in. The columns add up to 65,000, 55,001 and 74,002.
    const QList<StockFlowMonth> flow{{10, 0, 0, 0},
                                     {11, 50000, 20000, 26000},
                                     {12, 10000, 30000, 41000},
                                     {1, 5000, 5000, 7000},
                                     {2, 0, 0, 0},
                                     {3, 0, 1, 2}};
    const StockValueView v = stock_value_view::of(positions, flow, 42, {});
    EXPECT_EQ(v.atCost, 125001);
    EXPECT_EQ(v.atSale, 100000 + 18751 + 20000);
    // The gain may be negative for a single product: 20,000 for A, 3,750 for B and -10,000 for the
    // one priced below cost leave 13,750.
    EXPECT_EQ(v.latent, v.atSale - v.atCost);
    EXPECT_EQ(v.latentText, QStringLiteral("13,750"));
    EXPECT_EQ(v.summary[1].value, QStringLiteral("41,667"));  // 125,001 / 3 rounded
    EXPECT_EQ(v.summary[2].value, QStringLiteral("80,000"));
    EXPECT_EQ(v.summary[2].note, QStringLiteral("بلا حركة منذ 60 يوماً أو أكثر"));
    EXPECT_EQ(v.summary[2].valueNote, QStringLiteral("64.0% من المخزون"));
    EXPECT_EQ(v.summary[3].label, QStringLiteral("سحوبات آخر 6 أشهر"));
    EXPECT_EQ(v.summary[3].value, QStringLiteral("65,000"));
    EXPECT_EQ(v.summary[4].value, QStringLiteral("55,001"));
    EXPECT_EQ(v.summary[4].note, QStringLiteral("بالكلفة · إيرادها 74,002"));
    EXPECT_EQ(v.summary[4].valueTone, Tone::ok);

    ASSERT_EQ(v.flow.size(), 6);
    // The label comes from the month's number and the given order is kept, so the list can run
    // from month 12 on to month 1.
    EXPECT_EQ(v.flow[0].label, QStringLiteral("تشرين١"));
    EXPECT_EQ(v.flow[3].label, QStringLiteral("كانون٢"));
    // A month with nothing bought or sold must be caught before the two sides are compared, or its
    // equal zeros would read as selling, like the equal 5,000 of month 1.
    EXPECT_EQ(v.flow[0].tag, QStringLiteral("لا حركة"));
    EXPECT_EQ(v.flow[1].tag, QStringLiteral("شراء أكثر"));
    EXPECT_EQ(v.flow[2].tag, QStringLiteral("بيع أكثر"));
    EXPECT_EQ(v.flow[3].tag, QStringLiteral("بيع أكثر"));  // equal counts as selling

    // The Arabic wording changes with the number: one and two have their own forms, 10 still takes
    // the plural أشهر and 11 takes شهراً.
    EXPECT_EQ(stock_value_view::monthsLabel(1), QStringLiteral("الشهر الماضي"));
    EXPECT_EQ(stock_value_view::monthsLabel(2), QStringLiteral("آخر شهرين"));
    EXPECT_EQ(stock_value_view::monthsLabel(10), QStringLiteral("آخر 10 أشهر"));
    EXPECT_EQ(stock_value_view::monthsLabel(11), QStringLiteral("آخر 11 شهراً"));
}

TEST(StockValueViewTest, ThresholdSearchAndCount) {
    const QList<StockPosition> positions{
        idlePosition("Panadol Extra", 5000, 45), idlePosition("Brufen", 9000, 61),
        idlePosition("Zyrtec", 7000, std::nullopt), idlePosition("Nexium", 3000, 29)};
    StockValueInput input;
    const StockValueView sixty = stock_value_view::of(positions, {}, {}, input);
    // At 60 days, 61 is in, 45 and 29 are out, and a product never sold is always in. The rows
    // fall by capital, 9,000 before 7,000.
    EXPECT_EQ(idleNames(sixty), (QStringList{"Brufen", "Zyrtec"}));
    EXPECT_EQ(sixty.idleCapital, 16000);

    input.threshold = 30;  // adds the one last sold 45 days back, not 29
    const StockValueView thirty = stock_value_view::of(positions, {}, {}, input);
    EXPECT_EQ(idleNames(thirty), (QStringList{"Brufen", "Zyrtec", "Panadol Extra"}));
    EXPECT_EQ(thirty.idleCapital, 21000);
    // The summary card follows the chosen threshold too, so it grows from 16,000 to 21,000 along
    // with the list.
    EXPECT_EQ(thirty.summary[2].value, QStringLiteral("21,000"));

    input.search = QStringLiteral("  PANADOL ");
    const StockValueView found = stock_value_view::of(positions, {}, {}, input);
    EXPECT_EQ(idleNames(found), (QStringList{"Panadol Extra"}));
    // The search narrows the rows and their number but not the capital: 21,000 is still the sum of
    // all three idle products, not Panadol's 5,000.
    EXPECT_EQ(found.idleCount, QStringLiteral("1 مادة · 21,000 د.ع مجمّدة"));

    input.search = QStringLiteral("xyz");
    const StockValueView none = stock_value_view::of(positions, {}, {}, input);
    // The stage goes by the rows left after the search, so one without a match ends in the empty
    // pane, whose text carries the threshold in use.
    EXPECT_EQ(none.idleStage, StockValueView::IdleStage::empty);
    EXPECT_EQ(none.emptyTitle, QStringLiteral("لا توجد مواد راكدة"));
    EXPECT_EQ(none.emptyText, QStringLiteral("كل ما في المخزون تحرّك خلال 30 يوماً"));
}

TEST(StockValueViewTest, EachOrder) {
    // Expiry 200 days, never sold, held 40: display. Expiry 30: return. None: watch.
    const QList<StockPosition> positions{
        idlePosition("b", 5000, 100, 200), idlePosition("a", 9000, std::nullopt, 250),
        idlePosition("c", 7000, 400, 30), idlePosition("d", 3000, 65)};
    // All four are idle at the default 60 days, so every order lists the same rows. By reason, the
    // days since the last sale fall from 400 over 100 to 65 behind the one never sold.
    const struct {
        StockValueSort sort;
        QStringList names;
    } cases[] = {
        {StockValueSort::capital, {"a", "c", "b", "d"}},
        {StockValueSort::reason, {"a", "c", "b", "d"}},  // never sold first
        {StockValueSort::expiry, {"c", "b", "a", "d"}},  // no expiry last
        {StockValueSort::action, {"c", "a", "b", "d"}},  // return, display, watch, watch
        {StockValueSort::name, {"a", "b", "c", "d"}},
    };
    for (const auto& c : cases) {
        // A fresh input for each case keeps threshold and search at their defaults, so only the
        // order differs.
        StockValueInput input;
        input.sort = c.sort;
        EXPECT_EQ(idleNames(stock_value_view::of(positions, {}, {}, input)), c.names)
            << stock_value_view::sortLabel(c.sort).toStdString();
    }
}

TEST(StockValueViewTest, IdleRowCells) {
    // Last sold 70 days back, 9 sold in 90 days: 10 pieces clear in 100 days,
    // before the expiry 150 days away.
    StockPosition sold = idlePosition("sold", 150000, 70, 150);
    sold.soldWindow = 9;
    sold.supplierName = QStringLiteral("مذخر النور");
    sold.pack = PackConfig(DosageForm::tablet, 2, 5);
    StockPosition never = idlePosition("never", 2000, std::nullopt, 400);
    // Without the days held the row cannot say when the stock came in, and its reason line reads
    // لا تاريخ استلام.
    never.daysHeld.reset();
    // A negative number of days puts the expiry in the past: -3 is shown as three days ago.
    const StockPosition expired = idlePosition("expired", 2000, 120, -3);
    const StockPosition early =
        idlePosition("early", 2000, 95, 80);  // no sales, inside the horizon
    const StockPosition clearless = idlePosition("clearless", 2000, 95, 120);

    // Sorting by name fixes the places the checks below rely on: clearless, early, expired, never,
    // sold. A new position would shift them.
    const StockValueView v =
        stock_value_view::of(QList<StockPosition>{sold, never, expired, early, clearless}, {}, {},
                             {.threshold = 60, .sort = StockValueSort::name, .search = {}});
    ASSERT_EQ(v.idle.size(), 5);
    const IdleRowView& c = v.idle[0];  // clearless
    EXPECT_EQ(c.expiry, QStringLiteral("120 يوم"));
    // With nothing sold in the window there is no daily rate to divide the stock by, and the line
    // then reads 0 days.
    EXPECT_EQ(c.expiryLine, QStringLiteral("تنفد خلال 0 يوم"));
    EXPECT_EQ(c.reasonChip, QStringLiteral("توقفت منذ 95 يوم"));
    // 95 days without a sale give the warning tone, while the 70 days of the last row stay muted.
    EXPECT_EQ(c.reasonTone, Tone::warn);
    // No supplier is set, so a dash takes its place.
    EXPECT_EQ(c.stock, QStringLiteral("10 وحدة · —"));

    const IdleRowView& e = v.idle[1];  // early
    // Also without sales, but 80 days from expiry and not 120, so this row turns to danger and
    // asks for an urgent discount.
    EXPECT_EQ(e.expiryTone, Tone::danger);
    EXPECT_EQ(e.expiryLine, QStringLiteral("تنتهي قبل البيع"));
    EXPECT_EQ(e.action, QStringLiteral("تخفيض عاجل"));

    const IdleRowView& x = v.idle[2];  // expired
    EXPECT_EQ(x.expiry, QStringLiteral("منتهية"));
    EXPECT_EQ(x.expiryLine, QStringLiteral("منذ 3 يوم"));
    EXPECT_EQ(x.action, QStringLiteral("إلى التالف"));
    EXPECT_EQ(x.actionTone, Tone::danger);

    const IdleRowView& n = v.idle[3];  // never
    EXPECT_EQ(n.reasonChip, QStringLiteral("لم تُبع أبداً"));
    EXPECT_EQ(n.reasonLine, QStringLiteral("لا تاريخ استلام"));
    EXPECT_EQ(n.action, QStringLiteral("عرض أمام الزبون"));
    EXPECT_EQ(n.actionTone, Tone::accent);

    const IdleRowView& s = v.idle[4];  // sold
    EXPECT_EQ(s.reasonChip, QStringLiteral("توقفت منذ 70 يوم"));
    EXPECT_EQ(s.reasonTone, Tone::muted);
    EXPECT_EQ(s.reasonLine, QStringLiteral("مبيع 90 يوم: 9"));
    EXPECT_EQ(s.expiryTone, Tone::plain);
    // Selling out in 100 days comes before the expiry in 150, so the tone stays plain even though
    // the stock is idle.
    EXPECT_EQ(s.expiryLine, QStringLiteral("تنفد خلال 100 يوم"));
    // The expected text is built with PackConfig itself, so this checks that the row uses the
    // product's own pack, not how that format looks.
    EXPECT_EQ(s.stock, PackConfig(DosageForm::tablet, 2, 5).formatStock(10) +
                           QStringLiteral(" · مذخر النور"));
    EXPECT_EQ(s.value, QStringLiteral("150,000"));
    EXPECT_EQ(s.action, QStringLiteral("تخفيض"));
    EXPECT_EQ(s.actionTone, Tone::warn);
}

}  // namespace
}  // namespace velora
