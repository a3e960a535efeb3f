/*
 * Checks that one ZReport yields the right rows in three forms: the ZReportLayout sections, the
 * ZReportDoc print document and the ZReportText lines. Each test but the first starts from the
 * same balanced day, changes a few fields and compares labels, values and flags with figures
 * worked out by hand. Many checks go by row index, so a row that appears or disappears moves the
 * ones after it. The text tests also count columns, and the last test saves pictures through a
 * shared helper.
 */
#include <QTimeZone>

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include "data/documents/z_report_doc.h"
#include "data/documents/z_report_layout.h"
#include "data/documents/z_report_text.h"
#include "document_fixtures.h"

namespace velora {
namespace {

using testing::pairIndex;
using testing::pairOf;

// A quiet day: sales, cost and a counted drawer, nothing else.
ZReport quietDay() {
    ZReport r;
    r.pharmacyName = QStringLiteral("صيدلية النور");
    r.businessDate = QStringLiteral("2025-03-14");
    r.closedAt = QDateTime(QDate(2025, 3, 14), QTime(23, 10));
    r.closedByName = QStringLiteral("سارة");
    r.terminalCode = QStringLiteral("T1");
    r.shiftCount = 2;
    r.invoiceCount = 41;
    // These figures agree with each other. Cash sales equal gross sales, so nothing is left over
    // for card or credit, and 50,000 + 1,250,000 gives the expected 1,300,000, which is also the
    // count. A test that changes what passes through the drawer has to reset expectedCashIqd too,
    // or the gap appears as a hand deposit row and shifts the later indexes.
    r.grossSalesIqd = 1250000;
    r.cogsIqd = 900000;
    r.cashSalesIqd = 1250000;
    r.openingFloatIqd = 50000;
    r.expectedCashIqd = 1300000;
    r.countedCashIqd = 1300000;
    r.drawerCounted = true;
    r.unitsSold = 130;
    return r;
}

// Returns the first section with this title, or null, which is how a test asserts that a section
// is absent. The pointer leads into the list passed in. With a temporary list it lasts until the
// end of the full expression, long enough to copy the lines but not to keep a reference to them.
const ZSection* section(const QList<ZSection>& sections, const QString& title) {
    for (const auto& s : sections) {
        if (s.title == title)
            return &s;
    }
    return nullptr;
}

TEST(ZReportTest, MarginIsNoneWithoutNetSalesAndMayBeNegative) {
    ZReport r;
    EXPECT_EQ(r.marginPercent(), std::nullopt);
    // Sales fully returned leave a net of 0, which has no percentage. With 1,000 returned the net
    // is 4,000, so a cost of 6,000 gives -2,000, or -50% of net rather than -40% of gross.
    r.grossSalesIqd = 5000;
    r.returnsIqd = 5000;
    EXPECT_EQ(r.marginPercent(), std::nullopt);
    r.returnsIqd = 1000;
    r.cogsIqd = 6000;
    EXPECT_EQ(r.grossMarginIqd(), -2000);
    EXPECT_DOUBLE_EQ(*r.marginPercent(), -50.0);
}

TEST(ZReportLayoutTest, AQuietDayShowsOnlyTheStandingSections) {
    const auto sections = ZReportLayout::of(quietDay());
    // ASSERT rather than EXPECT, because the loop below indexes five sections and must not run on
    // a shorter list.
    ASSERT_EQ(sections.size(), 5);
    const std::pair<const char*, int> expected[] = {
        {"المبيعات", 3}, {"الربحية", 3}, {"التحصيل", 2}, {"الصندوق", 7}, {"المخزون", 1}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sections[i].title, QString::fromUtf8(expected[i].first));
        EXPECT_EQ(sections[i].lines.size(), expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(sections[0].lines[2], (ZLine{"صافي البيع", "1,250,000", true, false}));
    // 1,250,000 - 900,000 leaves 350,000, which is 28% of net sales. The third field of a ZLine
    // marks a row that stands out, such as the net; the fourth marks a warning.
    EXPECT_EQ(sections[1].lines[2], (ZLine{"نسبة الربح", "28.0%", false, false}));
    // Nothing went out of the drawer: the line reads 0, which has no sign, on
    // the card, on paper and in the text preview.
    EXPECT_EQ(sections[3].lines[3], (ZLine{"نقد خارج", "0", false, false}));
    EXPECT_EQ(pairOf(ZReportDoc::build(quietDay()), QStringLiteral("نقد خارج"))->value, "0");
    const QStringList text = ZReportText::render(quietDay(), 32);
    EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("نقد خارج")) && line.endsWith(QStringLiteral(" 0"));
    }));
    EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](const QString& line) {
        return line.endsWith(QStringLiteral(" -0"));
    }));
    // The card passes its own formatter, used for counts too.
    const auto plain =
        ZReportLayout::of(quietDay(), [](std::int64_t v) { return QString::number(v); });
    EXPECT_EQ(plain[0].lines[0].value, "41");
    EXPECT_EQ(plain[0].lines[2].value, "1250000");
}

TEST(ZReportLayoutTest, OptionalLinesAndSections) {
    ZReport r = quietDay();
    r.discountIqd = 12000;
    r.returnCount = 2;
    r.returnsIqd = 25000;
    r.cashRefundsIqd = 25000;
    r.customerPaymentsIqd = 40000;
    r.expensesIqd = 5000;
    r.supplierPaymentsIqd = 100000;
    // The drawer as these entries leave it: 50,000 + 1,290,000 − 130,000.
    r.expectedCashIqd = 1210000;
    r.countedCashIqd = 1210000;
    r.unitsReturned = 3;
    r.unitsReceived = 240;
    r.overrideCount = 2;
    r.selfApprovedCount = 1;
    const auto s = ZReportLayout::of(r);
    // A reference is enough here because the list s is a named variable that outlives it.
    const auto& sales = section(s, "المبيعات")->lines;
    // The sales are stored after their discount: the gross line is before
    // it, so that the lines add up to the net.
    EXPECT_EQ(sales[1], (ZLine{"إجمالي البيع", "1,262,000", false, false}));
    EXPECT_EQ(sales[2], (ZLine{"الخصومات", "-12,000", false, false}));
    EXPECT_EQ(sales[3], (ZLine{"المردودات (2)", "-25,000", false, false}));
    // 1,262,000 - 12,000 - 25,000 = 1,225,000. The discount is added to the stored gross and then
    // taken off again, so it does not change the net.
    EXPECT_EQ(sales[4].value, "1,225,000");
    EXPECT_EQ(section(s, "التحصيل")->lines[2].value, "40,000");
    const auto& drawer = section(s, "الصندوق")->lines;
    // Cash in is 1,250,000 of sales plus 40,000 paid by customers. Cash out is 25,000 refunded,
    // 5,000 of expenses and 100,000 to suppliers. The indented supplier row below repeats a part
    // of that 130,000 and is not a further deduction.
    EXPECT_EQ(drawer[2].value, "1,290,000");
    EXPECT_EQ(drawer[3].value, "-130,000");
    EXPECT_EQ(drawer[4], (ZLine{"  منه تسديد موردين", "-100,000", false, false}));
    EXPECT_EQ(section(s, "المخزون")->lines.size(), 3);
    EXPECT_EQ(section(s, "الموافقات الاستثنائية")->lines[1],
              (ZLine{"موافقة ذاتية", "1", false, true}));

    struct Purchases {
        std::int64_t total, cash;
        QStringList labels;
    };
    // The cash part and the part on account each get a row when they are not zero: 80,000 paid in
    // full has no account row, 80,000 with no cash has no cash row, and 30,000 of 80,000 shows
    // both.
    const Purchases cases[] = {
        {80000, 80000, {"فواتير الموردين", "مدفوع نقداً"}},
        {80000, 0, {"فواتير الموردين", "على الحساب"}},
        {80000, 30000, {"فواتير الموردين", "مدفوع نقداً", "على الحساب"}},
    };
    for (const auto& c : cases) {
        ZReport p = quietDay();
        p.purchasesIqd = c.total;
        p.purchaseCashIqd = c.cash;
        QStringList labels;
        // The list needs a name here: the loop below walks a member reached through a pointer, and
        // a temporary list made in the loop header could be gone before the first pass.
        const auto sections = ZReportLayout::of(p);
        for (const auto& line : section(sections, "المشتريات")->lines)
            labels.append(line.label);
        EXPECT_EQ(labels, c.labels);
    }
    EXPECT_EQ(section(ZReportLayout::of(quietDay()), "المشتريات"), nullptr);
}

TEST(ZReportLayoutTest, DrawerDifference) {
    struct Case {
        std::int64_t counted;
        bool drawerCounted;
        ZLine counting, difference;
    };
    // The difference is counted minus expected, shown without a sign because the label carries the
    // direction: 1,297,500 - 1,300,000 reads as a shortage of 2,500. An exact match is not a
    // warning, while a shortage or a surplus is.
    const Case cases[] = {
        {1300000, true, {"المعدود", "1,300,000", true, false}, {"مطابق", "0", true, false}},
        {1297500, true, {"المعدود", "1,297,500", true, false}, {"نقص", "2,500", true, true}},
        {1301000, true, {"المعدود", "1,301,000", true, false}, {"زيادة", "1,000", true, true}},
        // A day sealed without a count: the hand-over counts (or nothing) are
        // no count of the drawer, so no shortage is claimed.
        {0, false, {"المعدود", "دون عدّ", true, false}, {"الفرق", "—", true, false}},
        {600000, false, {"المعدود", "دون عدّ", true, false}, {"الفرق", "—", true, false}},
    };
    for (const auto& c : cases) {
        ZReport r = quietDay();
        r.countedCashIqd = c.counted;
        r.drawerCounted = c.drawerCounted;
        const auto drawer = section(ZReportLayout::of(r), "الصندوق")->lines;
        ASSERT_EQ(drawer.size(), 7);
        // The last two of the seven rows: shifts, opening float, cash in, cash out and expected
        // come first.
        EXPECT_EQ(drawer[5], c.counting) << c.counted;
        EXPECT_EQ(drawer[6], c.difference) << c.counted;
    }
}

TEST(ZReportLayoutTest, CashLinesAddUpWhateverTheDayHeld) {
    // 100,000 sold: 60,000 in cash, 25,000 by card, 15,000 on credit; the
    // drawer also saw a representative's cash, cash refunded, and cash moved
    // in and out by hand: each on its own line, with its own sign.
    ZReport r = quietDay();
    r.grossSalesIqd = 100000;
    r.cashSalesIqd = 60000;
    r.creditSalesIqd = 15000;
    r.customerPaymentsIqd = 5000;
    r.openingFloatIqd = 50000;
    r.cashRefundsIqd = 30000;
    r.repBonusCashIqd = 3000;
    r.cashMovedOutIqd = 4000;
    // 50,000 + 65,000 − 30,000 + 3,000 + 14,000 in − 4,000 out.
    r.expectedCashIqd = 98000;
    r.countedCashIqd = 98000;
    const auto sections = ZReportLayout::of(r);
    const auto takings = section(sections, "التحصيل")->lines;
    ASSERT_EQ(takings.size(), 4);
    EXPECT_EQ(takings[0], (ZLine{"بيع نقدي", "60,000", false, false}));
    // No field holds card sales. They are what remains of the gross: 100,000 - 60,000 cash -
    // 15,000 credit = 25,000.
    EXPECT_EQ(takings[1], (ZLine{"بطاقة وتحويل", "25,000", false, false}));
    EXPECT_EQ(takings[2].label, "بيع آجل");
    const auto drawer = section(sections, "الصندوق")->lines;
    QStringList lines;
    for (const ZLine& line : drawer)
        lines << line.label + QStringLiteral(" = ") + line.value;
    // The deposit of 14,000 is also derived, as the part of the expected cash that the other rows
    // leave unexplained: 50,000 + 65,000 - 30,000 + 3,000 - 4,000 = 84,000, and 98,000 - 84,000 =
    // 14,000.
    EXPECT_EQ(lines,
              (QStringList{"عدد الجلسات = 2", "الرصيد الافتتاحي = 50,000", "نقد داخل = 65,000",
                           "نقد خارج = -30,000", "بونص مندوب نقداً = 3,000",
                           "إيداع في الدرج = 14,000", "سحب من الدرج = -4,000", "المتوقع = 98,000",
                           "المعدود = 98,000", "مطابق = 0"}));
    // Less came in by hand than the rest accounts for: the line keeps its sign.
    r.expectedCashIqd = 80000;
    r.countedCashIqd = 80000;
    EXPECT_EQ(section(ZReportLayout::of(r), "الصندوق")->lines[5],
              (ZLine{"إيداع في الدرج", "-4,000", false, false}));
    // Paid wholly in cash and on credit: no card line.
    EXPECT_EQ(section(ZReportLayout::of(quietDay()), "التحصيل")->lines.size(), 2);
}

TEST(ZReportLayoutTest, AFigureOutOfRangeShowsADashNotAWrappedNumber) {
    ZReport r = quietDay();
    // Each extreme value pushes one sum past 64 bits: the largest gross minus a return of -1, the
    // largest cash sales plus 1, and the smallest count minus the expected cash.
    r.grossSalesIqd = std::numeric_limits<std::int64_t>::max();
    r.returnsIqd = -1;
    r.cashSalesIqd = std::numeric_limits<std::int64_t>::max();
    r.customerPaymentsIqd = 1;
    r.countedCashIqd = std::numeric_limits<std::int64_t>::min();
    EXPECT_FALSE(r.figuresFit());
    EXPECT_EQ(r.marginPercent(), std::nullopt);
    const auto sections = ZReportLayout::of(r);
    EXPECT_EQ(section(sections, "المبيعات")->lines.last().value, "—");
    const auto drawer = section(sections, "الصندوق")->lines;
    EXPECT_EQ(drawer[2].value, "—");
    // The deposit is worked out from cash in, so it is unknown as well. The row still appears with
    // a dash, since it cannot be shown to be zero.
    EXPECT_EQ(drawer[4], (ZLine{"إيداع في الدرج", "—", false, false}));
    // The dash is a warning here, unlike the one for an uncounted drawer: a count exists, but its
    // difference cannot be expressed.
    EXPECT_EQ(drawer.last(), (ZLine{"الفرق", "—", true, true}));
    EXPECT_TRUE(quietDay().figuresFit());
}

TEST(ZReportLayoutTest, ForcedClose) {
    ZReport r = quietDay();
    r.forced = true;
    auto lines = section(ZReportLayout::of(r), "إغلاق قسري")->lines;
    // With no open terminals listed, the section keeps its reason and its notice. Each terminal
    // adds a row between the two, so two terminals make four rows.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], (ZLine{"السبب", "—", false, true}));
    EXPECT_EQ(lines[1], (ZLine{"تنبيه", "حركات هذه الأجهزة ستُحوَّل للمراجعة", false, true}));
    r.forceReason = QStringLiteral("انقطاع الشبكة");
    r.openTerminals = {{"t2", "T2", "sh2", "SH-T2-000004", "علي", QDateTime()},
                       {"t3", "T3", "sh3", "SH-T3-000001", "—", QDateTime()}};
    lines = section(ZReportLayout::of(r), "إغلاق قسري")->lines;
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].value, "انقطاع الشبكة");
    EXPECT_EQ(lines[1], (ZLine{"T2 · SH-T2-000004", "علي", false, true}));
    EXPECT_EQ(lines[2].label, "T3 · SH-T3-000001");
}

TEST(ZReportDocTest, NameHeaderDocumentNumbersAndEmphasis) {
    ZReport r = quietDay();
    r.drawerCounted = false;
    PrintDoc doc = ZReportDoc::build(r);
    EXPECT_EQ(doc.name, "Z-2025-03-14");
    EXPECT_EQ(pairIndex(doc, QStringLiteral("من")), -1);
    EXPECT_EQ(pairIndex(doc, QStringLiteral("إلى")), -1);
    EXPECT_EQ(pairOf(doc, QStringLiteral("وقت الإغلاق"))->value, "2025-03-14 23:10");
    const auto counted = pairOf(doc, QStringLiteral("المعدود"));
    EXPECT_EQ(counted->value, "دون عدّ");
    EXPECT_EQ(counted->size, PrintSize::strong);
    EXPECT_EQ(pairIndex(doc, QStringLiteral("نقص")), -1);
    // std::get throws if the final block is not a text block, so this also pins down how the paper
    // ends.
    EXPECT_EQ(std::get<PrintText>(doc.blocks.back()).text, "لا يمكن تعديل هذا اليوم");

    r.firstDocNo = QStringLiteral("INV-T1-000101");
    r.drawerCounted = true;
    r.countedCashIqd = 1297500;
    doc = ZReportDoc::build(r);
    // The print document shows a first number by itself, whereas the text preview drops both rows
    // unless it has both numbers.
    EXPECT_EQ(pairOf(doc, QStringLiteral("من"))->value, "INV-T1-000101");
    EXPECT_EQ(pairIndex(doc, QStringLiteral("إلى")), -1);
    const auto shortage = pairOf(doc, QStringLiteral("نقص"));
    EXPECT_EQ(shortage->size, PrintSize::strong);
    EXPECT_TRUE(shortage->bold);
    r.selfApprovedCount = r.overrideCount = 1;
    const auto self = pairOf(ZReportDoc::build(r), QStringLiteral("موافقة ذاتية"));
    EXPECT_EQ(self->size, PrintSize::body);
    EXPECT_TRUE(self->bold);  // a warning prints bold
}

TEST(ZReportTextTest, RowsFitTheWidthOrBreakInTwo) {
    ZReport r = quietDay();
    r.pharmacyName = QStringLiteral("صيدلية النور للأدوية والمستلزمات الطبية في بغداد");
    r.firstDocNo = QStringLiteral("INV-T1-000101");
    r.closedByName = QStringLiteral("عبد الرحمن محمد الأمين");
    for (const int w : {32, 48}) {
        const QStringList lines = ZReportText::render(r, w);
        QStringList titles;
        for (const auto& s : ZReportLayout::of(r))
            titles.append(s.title);
        for (const QString& line : lines) {
            if (!titles.contains(line)) {
                EXPECT_LE(line.toUcs4().size(), w) << line.toStdString();
            }
        }
        // The long name is cut to the width when centred.
        EXPECT_EQ(lines[0], r.pharmacyName.left(w));
        EXPECT_EQ(lines[1], QString(w, QLatin1Char('=')));
        // With a first number but no last, neither shows.
        EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("INV-T1-000101")));
        // The closing line has 23 code points and the halved margin rounds down: 4 blanks at 32
        // columns, 12 at 48. No blanks are added on the right.
        EXPECT_EQ(lines.last(),
                  QString((w - 23) / 2, QLatin1Char(' ')) + "لا يمكن تعديل هذا اليوم");
    }
    // At 32 columns "وقت الإغلاق" (11) and the stamp (16) fit on one line with
    // five blanks; "أغلقها" and a 22-letter name leave 4.
    const QStringList narrow = ZReportText::render(r, 32);
    EXPECT_TRUE(narrow.contains(QStringLiteral("وقت الإغلاق     2025-03-14 23:10")));
    // A label and value that leave no blank go on two lines, the value right.
    r.closedByName = QStringLiteral("عبد الرحمن محمد الأمين الحسيني");  // 30 points
    const QStringList tight = ZReportText::render(r, 32);
    // indexOf matches a whole line, so it finds the label only when the label stands alone. The
    // check that follows matters because -1 would make the next lookup read the first line.
    const int at = tight.indexOf(QStringLiteral("أغلقها"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(tight[at + 1], QStringLiteral("  ") + r.closedByName);
}

TEST(ZReportTextTest, CodePointsNotUnitsAndNoCountRow) {
    ZReport r = quietDay();
    r.drawerCounted = false;
    r.firstDocNo = QStringLiteral("A-1");
    r.lastDocNo = QStringLiteral("A-9");
    r.address = QStringLiteral("\U0001F48A بغداد");  // a surrogate pair counts once
    const QStringList lines = ZReportText::render(r, 20);
    // The address has 7 code points, leaving 13 columns of 20, and half of that rounds down to 6
    // blanks.
    EXPECT_EQ(lines[1], QStringLiteral("      \U0001F48A بغداد"));
    EXPECT_TRUE(lines.contains(QStringLiteral("من               A-1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("إلى              A-9")));
    const auto pad = [](int n) { return QString(n, QLatin1Char(' ')); };
    // The shadda is a code point of its own, so the value counts as 7: 7 + 6 + 7 fills the 20
    // columns.
    EXPECT_TRUE(lines.contains(QStringLiteral("المعدود") + pad(6) + QStringLiteral("دون عدّ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("الفرق") + pad(14) + QStringLiteral("—")));
    const QString all = lines.join('\n');
    EXPECT_FALSE(all.contains(QStringLiteral("نقص")));
    // 7 + 16 points leave no blank at 20: the line goes under its caption.
    const int at = lines.indexOf(QStringLiteral("التوقيع"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines[at + 1], pad(4) + QString(16, QLatin1Char('_')));
}

TEST(ZReportDocTest, Pictures) {
    ZReport r = quietDay();
    r.address = QStringLiteral("بغداد — شارع فلسطين");
    r.phone = QStringLiteral("07701234567");
    r.licenseNo = QStringLiteral("5521");
    r.firstDocNo = QStringLiteral("INV-T1-000101");
    r.lastDocNo = QStringLiteral("INV-T1-000141");
    r.discountIqd = 12000;
    r.returnCount = 1;
    r.returnsIqd = 8000;
    r.purchasesIqd = 300000;
    r.purchaseCashIqd = 100000;
    // Leaves the drawer 2,500 short, so the first picture includes a shortage row.
    r.countedCashIqd = 1297500;
    r.overrideCount = 1;
    r.selfApprovedCount = 1;
    r.forced = true;
    r.forceReason = QStringLiteral("انقطاع الشبكة");
    r.openTerminals = {{"t2", "T2", "sh2", "SH-T2-000004", "علي حسن", QDateTime()}};
    testing::saveShot(ZReportDoc::build(r), QStringLiteral("z-report-80mm.png"));
    // Clears just the flag; the reason and the open terminal stay set for the second picture,
    // which is drawn on the narrower paper with no drawer count.
    r.forced = false;
    r.drawerCounted = false;
    testing::saveShot(ZReportDoc::build(r), QStringLiteral("z-report-uncounted-58mm.png"),
                      PaperProfile::mm58());
}

}  // namespace
}  // namespace velora
