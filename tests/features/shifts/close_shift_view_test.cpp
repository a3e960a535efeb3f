// The close-shift view made from its sources and what was typed: no widgets.

#include "features/shifts/application/close_shift_view.h"
#include "domain/common/iqd.h"
#include "domain/staff/permission.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

#include <functional>

namespace velora {
namespace {

using Stage = CloseShiftView::Stage;

// An own open shift of the till with a drawer of 100,000 and every right but
// ending the day.
CloseShiftSources closeShiftViewSources() {
    // Each case starts from these values and changes only what its name speaks of, so whatever a
    // check finds can be traced to that change.
    CloseShiftSources s;
    // The movement of 80,000 differs from the balance of 100,000 on purpose of the checks: a view
    // that swapped the two would fail the plain form.
    s.summary = ShiftSummary{QStringLiteral("s1"), QStringLiteral("T1-7"), 12, 80000};
    s.balanceIqd = 100000;
    s.ownShift = true;
    s.action = ShiftIdle{};
    s.mayCloseOwn = true;
    // Holding this right does not cover one's own shift: a case below takes away mayCloseOwn alone
    // and the hand-over is refused.
    s.mayCloseAny = true;
    return s;
}

OpenTerminal closeShiftViewDrawer(const char* shiftId, const char* code, const char* shiftNo) {
    OpenTerminal t;
    // The id is what tells the shift being closed from the other drawers; the code and number
    // serve the message.
    t.shiftId = QString::fromLatin1(shiftId);
    t.code = QString::fromLatin1(code);
    t.shiftNo = QString::fromLatin1(shiftNo);
    return t;
}

// One row of the table: given alters the base sources and the input, check reads the view made
// from them.
struct CloseShiftViewCase {
    const char* name;
    std::function<void(CloseShiftSources&, CloseShiftInput&)> given;
    std::function<void(const CloseShiftView&)> check;
};

TEST(CloseShiftView, TheFormFollowsItsSourcesAndTheCount) {
    // Declared outside the table so that the hand-over cases can set it as the action and compare
    // the receipt with the same value. The lambdas hold it by reference, which works because it
    // lives until the loop has ended.
    const ShiftClosed closed{ShiftSummary{QStringLiteral("s1"), QStringLiteral("T1-7"), 12, 80000},
                             100500, 100000};
    const std::vector<CloseShiftViewCase> cases = {
        {"loading without a summary", [](auto& s, auto&) { s.summary.reset(); },
         [](const CloseShiftView& v) { EXPECT_EQ(v.stage, Stage::loading); }},
        {"the plain form", [](auto&, auto&) {},
         [](const CloseShiftView& v) {
             EXPECT_EQ(v.stage, Stage::form);
             EXPECT_EQ(v.shiftNo, QStringLiteral("T1-7"));
             EXPECT_EQ(v.salesCount, 12);
             EXPECT_EQ(v.movementIqd, 80000);
             EXPECT_EQ(v.balanceIqd, 100000);
             // Without a count there is no difference at all, which is not the same as a
             // difference of zero.
             EXPECT_FALSE(v.varianceIqd);
             EXPECT_TRUE(v.handOverEnabled);
             EXPECT_TRUE(v.cancelEnabled);
             // Without the right the block is left out altogether, while a lack of readiness only
             // disables its button, as in the busy case.
             EXPECT_FALSE(v.endDayShown);
             EXPECT_FALSE(v.pendingNote || v.error || v.rightsNote);
         }},
        {"a short count asks for its reason",
         [](auto&, auto& in) {
             // The text counts only while counting is on. The comma is read as a thousands
             // separator: 99,500 - 100,000 = -500, and no reason has been given yet.
             in.counting = true;
             in.countText = QStringLiteral("99,500");
         },
         [](const CloseShiftView& v) {
             EXPECT_EQ(v.varianceIqd, -500);
             EXPECT_TRUE(v.noteShown);
             EXPECT_FALSE(v.handOverEnabled);
         }},
        {"a blank reason is no reason",
         [](auto&, auto& in) {
             // A surplus needs a reason just as a shortage does: 100,500 - 100,000 = 500. Spaces
             // alone do not count as one.
             in.counting = true;
             in.countText = QStringLiteral("100500");
             in.noteText = QStringLiteral("   ");
         },
         [](const CloseShiftView& v) {
             EXPECT_EQ(v.varianceIqd, 500);
             EXPECT_FALSE(v.handOverEnabled);
         }},
        {"a written reason lets it go",
         [](auto&, auto& in) {
             in.counting = true;
             // Arabic-Indic digits are read like Latin ones, so this is 100500 and the difference
             // is again 500.
             in.countText = QStringLiteral("١٠٠٥٠٠");
             in.noteText = QStringLiteral("فكة");
         },
         [](const CloseShiftView& v) {
             EXPECT_EQ(v.varianceIqd, 500);
             EXPECT_TRUE(v.handOverEnabled);
         }},
        {"a count that matches needs no note",
         [](auto&, auto& in) {
             in.counting = true;
             in.countText = QStringLiteral("100,000");
         },
         [](const CloseShiftView& v) {
             // Zero is a value here: the count was made and matches, so no reason is asked for and
             // the hand-over is free.
             EXPECT_EQ(v.varianceIqd, 0);
             EXPECT_FALSE(v.noteShown);
             EXPECT_TRUE(v.handOverEnabled);
         }},
        {"a closed count counts nothing",
         [](auto&, auto& in) { in.countText = QStringLiteral("5"); },
         [](const CloseShiftView& v) { EXPECT_FALSE(v.varianceIqd); }},
        {"no difference before the drawer is read",
         [](auto& s, auto& in) {
             // With the balance unknown there is nothing to subtract from. Taking it as zero would
             // show a surplus of 5 and hold the hand-over back for a reason.
             s.balanceIqd.reset();
             in.counting = true;
             in.countText = QStringLiteral("5");
         },
         [](const CloseShiftView& v) {
             EXPECT_FALSE(v.balanceIqd);
             EXPECT_FALSE(v.varianceIqd);
             EXPECT_TRUE(v.handOverEnabled);
         }},
        {"busy holds every button",
         [](auto& s, auto&) {
             s.action = ShiftBusy{};
             // The right is granted so that the block is shown; otherwise its disabled button
             // would say nothing about being busy.
             s.mayCloseDay = true;
         },
         [](const CloseShiftView& v) {
             EXPECT_TRUE(v.busy);
             EXPECT_FALSE(v.handOverEnabled);
             EXPECT_FALSE(v.cancelEnabled);
             EXPECT_TRUE(v.endDayShown);
             EXPECT_FALSE(v.endDayEnabled);
         }},
        {"a refusal is shown unchanged",
         [](auto& s, auto&) { s.action = ShiftActionFailed{ShiftFailure::dayClosed()}; },
         [](const CloseShiftView& v) {
             EXPECT_EQ(v.error, ShiftFailure::dayClosed().message());
             // A refusal does not lock the form, so the person can try again.
             EXPECT_TRUE(v.handOverEnabled);
         }},
        {"uploads still waiting", [](auto& s, auto&) { s.pendingUploads = 3; },
         [](const CloseShiftView& v) {
             // The ASSERT guards the dereference below. It returns from this lambda alone, so the
             // remaining cases still run.
             ASSERT_TRUE(v.pendingNote);
             EXPECT_TRUE(v.pendingNote->startsWith(QStringLiteral("ملاحظة: 3 عملية")));
         }},
        {"an own shift needs closing one's own", [](auto& s, auto&) { s.mayCloseOwn = false; },
         [](const CloseShiftView& v) {
             ASSERT_TRUE(v.rightsNote);
             // The note must name the very right that is missing. Taking the label from
             // permissions keeps the check in step with its wording.
             EXPECT_TRUE(v.rightsNote->contains(permissions::label(Permission::closeOwnShift)));
             EXPECT_FALSE(v.handOverEnabled);
         }},
        {"a colleague's shift needs closing any",
         [](auto& s, auto&) {
             // mayCloseOwn stays true here and does not help, since the shift belongs to someone
             // else.
             s.ownShift = false;
             s.mayCloseAny = false;
         },
         [](const CloseShiftView& v) {
             ASSERT_TRUE(v.rightsNote);
             EXPECT_TRUE(v.rightsNote->contains(permissions::label(Permission::closeAnyShift)));
             EXPECT_FALSE(v.handOverEnabled);
         }},
        {"a colleague's shift with closing any",
         [](auto& s, auto&) {
             s.ownShift = false;
             // The reverse of the case before: for a colleague's shift only closing any counts, so
             // losing the right to one's own changes nothing.
             s.mayCloseOwn = false;
         },
         [](const CloseShiftView& v) {
             EXPECT_FALSE(v.rightsNote);
             EXPECT_TRUE(v.handOverEnabled);
         }},
        {"ending the day with this drawer alone",
         [](auto& s, auto&) {
             s.mayCloseDay = true;
             // The list of open drawers holds this shift as well. It is recognised by its id "s1"
             // and does not block itself.
             s.openDrawers = {closeShiftViewDrawer("s1", "T1", "T1-7")};
         },
         [](const CloseShiftView& v) {
             EXPECT_TRUE(v.endDayShown);
             EXPECT_TRUE(v.endDayEnabled);
             EXPECT_FALSE(v.endDayWhy);
         }},
        {"another drawer of the day is open",
         [](auto& s, auto&) {
             s.mayCloseDay = true;
             // Of the two drawers only "s2" is foreign, so the message names that one and does not
             // give a number.
             s.openDrawers = {closeShiftViewDrawer("s1", "T1", "T1-7"),
                              closeShiftViewDrawer("s2", "T2", "SH-1")};
         },
         [](const CloseShiftView& v) {
             EXPECT_FALSE(v.endDayEnabled);
             ASSERT_TRUE(v.endDayWhy);
             // The label is wrapped in U+2066 and U+2069 to read left to right, with no-break
             // spaces around the dot and a word joiner after the hyphen, so "SH-1" stays whole.
             EXPECT_TRUE(v.endDayWhy->contains(QChar(0x2066) +
                                               QStringLiteral("T2\u00A0·\u00A0SH-\u2060"
                                                              "1") +
                                               QChar(0x2069)));
         }},
        {"two other drawers",
         [](auto& s, auto&) {
             s.mayCloseDay = true;
             // Neither entry is this shift, so both count. Their numbers can stay empty because
             // from two on the message gives the amount, not the names.
             s.openDrawers = {closeShiftViewDrawer("s2", "T2", ""),
                              closeShiftViewDrawer("s3", "T3", "")};
         },
         [](const CloseShiftView& v) {
             ASSERT_TRUE(v.endDayWhy);
             EXPECT_TRUE(v.endDayWhy->contains(QStringLiteral(" 2 ")));
         }},
        {"the drawer traded since its day",
         [](auto& s, auto&) {
             s.mayCloseDay = true;
             // No drawers are listed, so trading after its day is the only thing that can block
             // here.
             s.tradedSince = true;
         },
         [](const CloseShiftView& v) {
             ASSERT_TRUE(v.endDayWhy);
             EXPECT_TRUE(v.endDayWhy->startsWith(QStringLiteral("هذه الجلسة من يوم مضى")));
             EXPECT_FALSE(v.endDayEnabled);
         }},
        {"a hand-over from here ends in its receipt",
         [&closed](auto& s, auto& in) {
             s.action = closed;
             // A closed shift has no summary any more. The receipt must win over the missing
             // summary, which by itself would mean the loading stage, as in the first case.
             s.summary.reset();
             in.closedHere = true;
         },
         [&closed](const CloseShiftView& v) {
             EXPECT_EQ(v.stage, Stage::receipt);
             EXPECT_EQ(v.receipt, closed);
         }},
        {"a hand-over from elsewhere shows no receipt",
         [&closed](auto& s, auto&) { s.action = closed; },
         [](const CloseShiftView& v) {
             // closedHere was not set, so the same closed action leaves the form in place: it
             // takes both to show a receipt.
             EXPECT_EQ(v.stage, Stage::form);
             EXPECT_FALSE(v.receipt);
         }},
    };
    for (const CloseShiftViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Sources and input are built anew for each case, so no change carries over into the next.
        CloseShiftSources sources = closeShiftViewSources();
        CloseShiftInput input;
        c.given(sources, input);
        c.check(close_shift_view::of(sources, input));
    }
}

// The sign picks the word: zero matches, a negative amount is short and a positive one is over.
// The amount itself is written without its sign, so -500 reads as short by 500.
TEST(CloseShiftView, TheVarianceReadsAsMatchShortOrOver) {
    EXPECT_EQ(close_shift_view::varianceText(0), QStringLiteral("الصندوق مطابق"));
    EXPECT_EQ(close_shift_view::varianceText(-500), QStringLiteral("نقص 500 د.ع"));
    EXPECT_EQ(close_shift_view::varianceText(2500),
              QStringLiteral("زيادة ") + Iqd::withSymbol(2500));
}

}  // namespace
}  // namespace velora
