// The closed-day view and the past-days card made from their sources: no
// widgets.

#include "features/shifts/application/closed_day_view.h"
#include "data/documents/z_report_text.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "kit/text/figure_text.h"

#include <gtest/gtest.h>

#include <functional>

namespace velora {
namespace {

// Feeds reports and past-day plans to the closed_day_view functions as plain values and compares
// the texts, flags and rows that come back. The report tests start from one worked day and change
// only the fields they need. The past-days cases start from one blocked plan, let each case alter
// it, and hand the result of pastDaysOf to that case's own checks. Expected Arabic texts carry
// their direction marks, so a missing or misplaced mark fails as a wrong word would. One test
// switches the shared grouping setting of Iqd and has to put it back.
ZReport closedDayViewWorkedDay() {
    ZReport r;
    r.pharmacyName = QStringLiteral("صيدلية النور");
    r.businessDate = QStringLiteral("2026-03-07");
    r.closedAt = QDateTime(QDate(2026, 3, 7), QTime(22, 15), Qt::UTC);
    r.closedByName = QStringLiteral("سارة");
    r.terminalCode = QStringLiteral("T1");
    r.shiftCount = 2;
    r.invoiceCount = 41;
    r.returnCount = 1;
    // Cash sales of 1,100,000 and credit sales of 150,000 add up to this figure; keep the three in
    // step when changing one.
    r.grossSalesIqd = 1250000;
    r.returnsIqd = 15000;
    r.cogsIqd = 800000;
    r.cashSalesIqd = 1100000;
    r.creditSalesIqd = 150000;
    r.openingFloatIqd = 50000;
    r.countedCashIqd = 1130000;
    r.drawerCounted = true;
    r.closingFloatIqd = 50000;
    // Opening float 50,000 plus cash sales 1,100,000 less returns 15,000 gives 1,135,000, so the
    // counted 1,130,000 is 5,000 short.
    r.expectedCashIqd = 1135000;
    return r;
}

// One row of the title table: two flags in, one title out. The title is raw UTF-8 bytes, which is
// why the test reads it with fromUtf8.
struct ClosedDayHeadCase {
    const char* name;
    bool forced;
    bool past;
    const char* title;
};

TEST(ClosedDayViewTest, TitleBadgeAndForcedNoteFollowTheReportAndTheDay) {
    // Two flags give four combinations, and each has its own title, so neither flag may hide the
    // other.
    const ClosedDayHeadCase cases[] = {
        {"today", false, false, "أُغلق يوم العمل"},
        {"today forced", true, false, "أُغلق اليوم قسرياً"},
        {"past", false, true, "تقرير يوم مختوم"},
        {"past forced", true, true, "تقرير يوم مُغلق قسرياً"},
    };
    for (const auto& c : cases) {
        ZReport r = closedDayViewWorkedDay();
        r.forced = c.forced;
        // The last two arguments stay true in all four cases, so only the forced and past flags
        // can explain a difference.
        const ClosedDayView v = closed_day_view::of(r, c.past, true, true);
        EXPECT_EQ(v.title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(v.forced, c.forced) << c.name;
        // The note is optional and has to be absent, not merely blank, when the day was not
        // forced.
        EXPECT_EQ(v.forcedNote.has_value(), c.forced) << c.name;
        // Built from the letter Z, the business date and the terminal code, joined by hyphens;
        // neither flag changes it.
        EXPECT_EQ(v.chip, QStringLiteral("Z-2026-03-07-T1")) << c.name;
        // The past days card belongs to today's view only.
        EXPECT_EQ(v.pastDaysShown, !c.past) << c.name;
        EXPECT_EQ(v.past, c.past) << c.name;
    }
}

TEST(ClosedDayViewTest, TheCardWritesMoneyAsScreensDo) {
    const ZReport r = closedDayViewWorkedDay();
    // The setting is shared by the whole process, so its value is kept here and written back;
    // otherwise later tests would depend on the order they run in.
    const bool grouped = Iqd::groupThousands.load();
    for (const bool group : {true, false}) {
        Iqd::groupThousands = group;
        // The amounts become text while the sections are built, so they are built afresh after
        // each change of the setting.
        const auto sections = closed_day_view::sectionsOf(r);
        QStringList values;
        for (const auto& s : sections) {
            for (const auto& line : s.lines) {
                values << line.value;
            }
        }
        // U+2066 and U+2069 open and close a left-to-right isolate around the amount. The list is
        // searched for a whole entry, so marks, digits and commas all have to match.
        EXPECT_TRUE(values.contains(group ? QStringLiteral("\u20661,250,000\u2069")
                                          : QStringLiteral("\u20661250000\u2069")))
            << values.join(QLatin1Char('|')).toStdString();
    }
    // Restored before the drawer checks, not only at the end: the 6,000 expected below has a
    // comma, so it relies on the saved setting being the grouped one.
    Iqd::groupThousands = grouped;
    // Money out of the drawer reads with the minus sign before its digits;
    // nothing out reads 0, without a sign.
    const auto drawerLine = [](const ZReport& report, const QString& label) {
        // Returns the first line with this label in any section. A label that is not found gives
        // an empty string, which fails the comparisons below instead of passing unnoticed.
        for (const auto& s : closed_day_view::sectionsOf(report)) {
            for (const auto& line : s.lines) {
                if (line.label == label)
                    return line.value;
            }
        }
        return QString();
    };
    ZReport quiet = r;
    // All five outgoing amounts are cleared, so the line starts from a true zero and the next step
    // can raise just one of them.
    quiet.cashRefundsIqd = quiet.expensesIqd = quiet.supplierPaymentsIqd = 0;
    quiet.purchaseCashIqd = quiet.cashMovedOutIqd = 0;
    EXPECT_EQ(drawerLine(quiet, QStringLiteral("نقد خارج")), figureText(0));
    // With the other four at zero, the line shows exactly this 6,000. The expected sign is U+2212,
    // not the ASCII hyphen, and it stands inside the isolate together with the digits.
    quiet.cashRefundsIqd = 6000;
    EXPECT_EQ(drawerLine(quiet, QStringLiteral("نقد خارج")),
              QStringLiteral("\u2066\u22126,000\u2069"));
    // The printed text keeps its own grouping whatever the setting.
    Iqd::groupThousands = false;
    // The preview is one string, so this looks for the figure anywhere in it. With the setting off
    // the card would write 1250000, yet the preview still has its commas.
    EXPECT_TRUE(closed_day_view::previewText(r, 48).contains(QStringLiteral("1,250,000")));
    Iqd::groupThousands = grouped;
}

TEST(ClosedDayViewTest, ThePreviewShowsTheLinesOfEachWidth) {
    const ZReport r = closedDayViewWorkedDay();
    for (const int columns : {32, 48}) {
        const QStringList shown = closed_day_view::previewText(r, columns).split(QLatin1Char('\n'));
        // Splitting at the newlines has to give back exactly what render returns, so the preview
        // may neither add, drop nor rewrap a line.
        EXPECT_EQ(shown, ZReportText::render(r, columns)) << columns;
        // Whole lines are compared, so the rule must be exactly 32 or 48 signs long; a 48-sign
        // rule on the narrow paper would fail.
        EXPECT_TRUE(shown.contains(QString(columns, QLatin1Char('='))));
        EXPECT_TRUE(shown.contains(QString(columns, QLatin1Char('=')))) << columns;
    }
    // Guards against a preview that ignores the width and shows the same text for both.
    EXPECT_NE(closed_day_view::previewText(r, 32), closed_day_view::previewText(r, 48));
}

TEST(ClosedDayViewTest, ThePreviewKeepsEachFigureInItsOwnOrder) {
    // Beside an Arabic label a date would otherwise read backwards on screen.
    const QString lrm(QChar(0x200E));
    // The mark U+200E takes no room, so the columns stay aligned. Each run of figures gets its
    // own: a date followed by a time gets two, and an amount gets it before its minus sign so that
    // the sign stays with the digits. Lines without figures come back unchanged, including one
    // that holds a line break.
    const struct {
        QString line;
        QString shown;
    } cases[] = {
        {QStringLiteral("تاريخ العمل      2026-03-10"),
         QStringLiteral("تاريخ العمل      ") + lrm + QStringLiteral("2026-03-10")},
        {QStringLiteral("وقت الإغلاق 2026-03-10 21:40"), QStringLiteral("وقت الإغلاق ") + lrm +
                                                             QStringLiteral("2026-03-10 ") + lrm +
                                                             QStringLiteral("21:40")},
        {QStringLiteral("نقد خارج   -15,000"),
         QStringLiteral("نقد خارج   ") + lrm + QStringLiteral("-15,000")},
        {QStringLiteral("تقرير إغلاق اليوم"), QStringLiteral("تقرير إغلاق اليوم")},
        {QStringLiteral("=====\n Z REPORT"), QStringLiteral("=====\n Z REPORT")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(closed_day_view::previewShown(c.line), c.shown) << c.line.toStdString();
    }
}

TEST(ClosedDayViewTest, ReopenMessages) {
    const QString date = QStringLiteral("2026-03-07");
    // On success the message names the day, isolated left to right inside the Arabic sentence, and
    // says that the printed report no longer counts.
    EXPECT_EQ(closed_day_view::reopenMessage(date, true, std::nullopt),
              QStringLiteral("أُعيد فتح يوم ") +
                  isolate(date, {.leftToRight = true, .unbroken = true}) +
                  QStringLiteral(" — تقرير Z المطبوع لاغٍ"));
    // A refusal that brings its own text is shown word for word, without the date.
    EXPECT_EQ(closed_day_view::reopenMessage(date, false, QStringLiteral("مرفوض")),
              QStringLiteral("مرفوض"));
    // A failure without a text still needs something to show, so a general sentence takes its
    // place.
    EXPECT_EQ(closed_day_view::reopenMessage(date, false, std::nullopt),
              QStringLiteral("تعذّرت إعادة الفتح"));
}

// Only the code is filled in, since the card's texts name a drawer by it. The code is read as
// Latin-1, so keep it to plain ASCII.
OpenTerminal closedDayViewDrawer(const char* code) {
    OpenTerminal t;
    t.code = QString::fromLatin1(code);
    return t;
}

// Two sealable days and a later day kept open by T2's drawer; the owner at T1.
PastDaysSources closedDayViewPlan() {
    PastDaysSources s;
    s.plan.sealable = {QStringLiteral("2026-03-03"), QStringLiteral("2026-03-04")};
    s.plan.blockedDate = QStringLiteral("2026-03-05");
    s.plan.blockedBy = {closedDayViewDrawer("T2")};
    // The run begins at the blocked date and its last entry, the 6th, is the date the force texts
    // name.
    s.plan.blockedRun = {QStringLiteral("2026-03-05"), QStringLiteral("2026-03-06")};
    s.owner = true;
    s.terminalCode = QStringLiteral("T1");
    return s;
}

// One case: `given` alters the common plan and the input in place, and `expect` checks the
// finished view.
struct PastDaysCase {
    const char* name;
    std::function<void(PastDaysSources&, PastDaysInput&)> given;
    std::function<void(const PastDaysCardView&)> expect;
};

class PastDaysCardViewTest : public ::testing::TestWithParam<PastDaysCase> {};

TEST_P(PastDaysCardViewTest, Case) {
    PastDaysSources s = closedDayViewPlan();
    // Stays at its defaults unless the case ticks the box or types a reason.
    PastDaysInput input;
    // Has to run before pastDaysOf, which works from the sources and input as they are at that
    // moment.
    GetParam().given(s, input);
    GetParam().expect(closed_day_view::pastDaysOf(s, input));
}

// Dates inside Arabic lines are isolated left to right.
QString closedDayViewIso(const char* date) {
    // Expected dates go through the same isolate helper with fixed options, so the tests state the
    // direction wanted without spelling out the marks.
    return isolate(QString::fromLatin1(date), {.leftToRight = true, .unbroken = true});
}

// Stands at namespace scope so that the case lambdas can use it without a capture. It names T2
// alone, so it fits only cases that leave the blocking drawers as the common plan has them.
const QString kBlocked = QStringLiteral("يوم ") + closedDayViewIso("2026-03-05") +
                         QStringLiteral(": ما زال درج مفتوحاً على ") +
                         joinIsolated({QStringLiteral("T2")}) +
                         QStringLiteral(" — يُغلق أولاً، ولا يُختم ما بعده قبله.");

INSTANTIATE_TEST_SUITE_P(
    Cases, PastDaysCardViewTest,
    ::testing::Values(
        PastDaysCase{"idle_owner", [](auto&, auto&) {},
                     [](const PastDaysCardView& v) {
                         // An assertion that stops the case, because the next lines index into the
                         // rows.
                         ASSERT_EQ(v.rows.size(), 2);
                         EXPECT_TRUE(v.rows[0].enabled);
                         EXPECT_EQ(v.rows[0].label, QStringLiteral("اختم"));
                         EXPECT_EQ(v.blockedNote, kBlocked);
                         EXPECT_FALSE(v.plainNote);
                         EXPECT_TRUE(v.forcePanel);
                         // The tick names the 6th, the end of the blocked run, and not the 5th,
                         // where the block begins.
                         EXPECT_EQ(v.tickLabel, QStringLiteral("إغلاق قسري للأيام حتى ") +
                                                    closedDayViewIso("2026-03-06") +
                                                    QStringLiteral(" (مالك)"));
                         EXPECT_FALSE(v.forceExplanation);
                         EXPECT_EQ(v.forceLabel, QStringLiteral("إغلاق قسري حتى ") +
                                                     closedDayViewIso("2026-03-06"));
                         // Being the owner is not enough: without a tick and a reason the button
                         // stays off.
                         EXPECT_FALSE(v.forceReady);
                     }},
        PastDaysCase{"one_date_sealing",
                     [](PastDaysSources& s, auto&) { s.seal.date = QStringLiteral("2026-03-03"); },
                     [](const PastDaysCardView& v) {
                         // Only the row being sealed changes its label, but both rows and the tick
                         // are switched off, so a second seal cannot be started from the card
                         // meanwhile.
                         EXPECT_EQ(v.rows[0].label, QStringLiteral("جارٍ الختم…"));
                         EXPECT_EQ(v.rows[1].label, QStringLiteral("اختم"));
                         EXPECT_FALSE(v.rows[0].enabled);
                         EXPECT_FALSE(v.rows[1].enabled);
                         EXPECT_FALSE(v.tickEnabled);
                     }},
        PastDaysCase{"refusal_disables_and_replaces_the_panel",
                     [](PastDaysSources& s, auto&) {
                         s.refusal = DayClosureFailure(QStringLiteral("not_permitted"),
                                                       QStringLiteral("لا تملك إقفال اليوم"));
                     },
                     [](const PastDaysCardView& v) {
                         EXPECT_FALSE(v.rows[0].enabled);
                         // The refusal's own text takes the place of the force panel, while the
                         // note about the blocking drawer stays.
                         EXPECT_EQ(v.plainNote, QStringLiteral("لا تملك إقفال اليوم"));
                         EXPECT_FALSE(v.forcePanel);
                         EXPECT_EQ(v.blockedNote, kBlocked);
                     }},
        PastDaysCase{
            "own_drawer_open_owner_too",
            [](PastDaysSources& s, auto&) { s.plan.blockedBy.append(closedDayViewDrawer("T1")); },
            [](const PastDaysCardView& v) {
                // T1 is the terminal the plan belongs to. Its own open drawer rules out forcing
                // even for the owner, since it can be counted and closed right here.
                EXPECT_FALSE(v.forcePanel);
                EXPECT_EQ(v.plainNote, QStringLiteral("الدرج مفتوح على هذا الجهاز — أنهِه من «إنهاء "
                                                      "الجلسة» بعدّه، فتُختم الأيام بعدها دون إغلاق "
                                                      "قسري."));
            }},
        PastDaysCase{"manager", [](PastDaysSources& s, auto&) { s.owner = false; },
                     [](const PastDaysCardView& v) {
                         // The plan is the same as in the idle case; losing the owner flag alone
                         // replaces the panel with a note.
                         EXPECT_FALSE(v.forcePanel);
                         EXPECT_EQ(v.plainNote, QStringLiteral("الإغلاق القسري متاح للمالك فقط."));
                     }},
        PastDaysCase{"ticked_two_characters",
                     [](auto&, PastDaysInput& in) {
                         in.ticked = true;
                         // Four characters with the spaces, two without them. The outer spaces do
                         // not count, so this falls short of the three that are needed.
                         in.reason = QStringLiteral(" أب ");
                     },
                     [](const PastDaysCardView& v) {
                         EXPECT_TRUE(v.forceExplanation);
                         EXPECT_TRUE(v.reasonEnabled);
                         EXPECT_FALSE(v.forceReady);
                     }},
        PastDaysCase{"ticked_three_characters_while_one_seal_runs",
                     [](PastDaysSources& s, PastDaysInput& in) {
                         in.ticked = true;
                         in.reason = QStringLiteral("عطل");
                         s.seal.date = QStringLiteral("2026-03-03");
                     },
                     [](const PastDaysCardView& v) {
                         // The tick and the reason are those of the ready case below; the running
                         // seal alone holds the button back and locks the reason field.
                         EXPECT_FALSE(v.forceReady);
                         EXPECT_FALSE(v.reasonEnabled);
                     }},
        PastDaysCase{"ticked_three_characters_ready",
                     [](auto&, PastDaysInput& in) {
                         in.ticked = true;
                         // Three letters, the shortest reason these cases show to be accepted.
                         in.reason = QStringLiteral("عطل");
                     },
                     [](const PastDaysCardView& v) { EXPECT_TRUE(v.forceReady); }},
        PastDaysCase{"forcing_catches_up_then_seals",
                     [](PastDaysSources& s, PastDaysInput& in) {
                         in.ticked = true;
                         s.seal.forcing = true;
                         s.seal.date = QString();
                     },
                     [](const PastDaysCardView& v) {
                         // While forcing is on but no date is being sealed yet, the label speaks
                         // of reaching the server; the next case sets a date and the label names
                         // it.
                         EXPECT_EQ(v.forceLabel, QStringLiteral("جارٍ الاتصال بالخادم…"));
                     }},
        PastDaysCase{"forcing_a_date",
                     [](PastDaysSources& s, PastDaysInput& in) {
                         in.ticked = true;
                         s.seal.forcing = true;
                         s.seal.date = QStringLiteral("2026-03-05");
                         s.seal.error = QStringLiteral("تعذّر الختم");
                     },
                     [](const PastDaysCardView& v) {
                         EXPECT_EQ(v.forceLabel, QStringLiteral("جارٍ ختم ") +
                                                     closedDayViewIso("2026-03-05") +
                                                     QStringLiteral("…"));
                         // An error is passed on unchanged even while the label still shows a date
                         // being sealed.
                         EXPECT_EQ(v.error, QStringLiteral("تعذّر الختم"));
                     }},
        PastDaysCase{"blocked_without_a_run_or_codes",
                     [](PastDaysSources& s, auto&) {
                         s.plan.blockedRun.clear();
                         s.plan.blockedBy.clear();
                     },
                     [](const PastDaysCardView& v) {
                         // Without codes the part that names the terminals is left out, and the
                         // sentence still has to read whole.
                         EXPECT_EQ(v.blockedNote,
                                   QStringLiteral("يوم ") + closedDayViewIso("2026-03-05") +
                                       QStringLiteral(": ما زال درج مفتوحاً — يُغلق "
                                                      "أولاً، ولا يُختم ما بعده قبله."));
                         // With no run to take a last day from, the blocked date itself is the
                         // end, so the label says the 5th and not the 6th.
                         EXPECT_EQ(v.forceLabel, QStringLiteral("إغلاق قسري حتى ") +
                                                     closedDayViewIso("2026-03-05"));
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PastDayMessageTest, TheMissingReportFollowsTheCatchUp) {
    const QString d = QStringLiteral("2026-03-01");
    const auto idle = closed_day_view::missingMessage(d, PastReportSync::idle);
    EXPECT_EQ(idle.title,
              QStringLiteral("تقرير يوم ") + isolate(d, {.leftToRight = true, .unbroken = true}));
    EXPECT_TRUE(idle.busy);
    EXPECT_EQ(idle.message, QStringLiteral("جارٍ المزامنة…"));
    // Idle and running give equal messages as a whole, so a catch-up that has not started yet
    // already shows as busy.
    EXPECT_EQ(closed_day_view::missingMessage(d, PastReportSync::running), idle);
    const auto done = closed_day_view::missingMessage(d, PastReportSync::done);
    // Once the catch-up is done there is nothing to wait for and nothing to repeat, so all three
    // flags are off.
    EXPECT_FALSE(done.busy || done.warn || done.retry);
    const auto failed = closed_day_view::missingMessage(d, PastReportSync::failed);
    EXPECT_TRUE(failed.warn && failed.retry);
    // A voided report warns like a failed catch-up but offers no retry.
    EXPECT_FALSE(closed_day_view::voidMessage(d).retry);
    EXPECT_TRUE(closed_day_view::voidMessage(d).warn);
}

}  // namespace
}  // namespace velora
