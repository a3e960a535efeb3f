// The end-of-day page's view: what each step shows and allows, and what a
// close passes on, by tables of cases without widgets.

#include "features/shifts/application/eod_page_view.h"

#include "domain/common/iqd.h"

#include <gtest/gtest.h>

#include <functional>

namespace velora {
namespace {

// Amounts use the real minus sign U+2212, not the ASCII hyphen, so expected texts have to be built
// with it.
const QString kEodViewMinus = QString(QChar(0x2212));

// A figure's text without its left-to-right isolate.
QString eodViewPlain(QString text) {
    return text.remove(QChar(0x2066)).remove(QChar(0x2069));
}

// The figures fit together and later tests depend on them: net sales are 100,000 − 10,000 =
// 90,000, and the margin after cost is 30,000. Fields not set here keep their defaults, among them
// the return count.
ZReport eodViewReport() {
    ZReport r;
    r.businessDate = QStringLiteral("2026-03-10");
    r.terminalCode = QStringLiteral("T1");
    r.shiftCount = 1;
    r.invoiceCount = 4;
    r.grossSalesIqd = 100000;
    r.returnsIqd = 10000;
    r.cogsIqd = 60000;
    r.cashSalesIqd = 90000;
    r.openingFloatIqd = 25000;
    r.cashRefundsIqd = 10000;
    r.expectedCashIqd = 105000;  // 25,000 + 90,000 in − 10,000 out
    return r;
}

// The terminal id is the code in lower case, so T1 gives t1. The shift id is what separates this
// terminal's own drawer from the others.
OpenTerminal eodViewDrawer(const char* shift, const char* code) {
    OpenTerminal t;
    t.terminalId = QString::fromLatin1(code).toLower();
    t.code = QString::fromLatin1(code);
    t.shiftId = QString::fromLatin1(shift);
    t.shiftNo = QStringLiteral("7");
    t.openedBy = QStringLiteral("علي");
    return t;
}

// A worked day on this terminal's own open drawer, balance 105,000.
EodPageSources eodViewSources() {
    // The neutral starting point for the tests: the balance equals the expected cash, the only
    // open drawer is the one behind openShiftId, and `now` falls on the report's own date. A test
    // then changes just the field it is about.
    EodPageSources s;
    s.live = eodViewReport();
    s.balance = 105000;
    s.openShiftId = QStringLiteral("s1");
    s.openDrawers = {eodViewDrawer("s1", "T1")};
    s.now = QDateTime(QDate(2026, 3, 10), QTime(21, 0));
    return s;
}

// Puts the input at the seal step with the balance at count equal to the base balance, so no
// moved-balance warning appears unless a test changes the sources. UTF-8 is needed for the Arabic
// digits and reasons.
EodPageInput eodViewTyped(const char* counted, const char* carry, const char* reason = "") {
    EodPageInput in;
    in.step = 3;
    in.counted = QString::fromUtf8(counted);
    in.carry = QString::fromUtf8(carry);
    in.reason = QString::fromUtf8(reason);
    in.balanceAtCount = 105000;
    return in;
}

class EodPageViewTest : public ::testing::Test {
protected:
    // Grouping is a static switch; setting it here keeps expected texts such as 105,000
    // independent of what ran before.
    void SetUp() override { Iqd::groupThousands = true; }
};

// `enabled` stands for both the next button and the close button, which have to agree.
struct EodCountCase {
    const char* name;
    const char* counted;
    const char* carry;
    const char* reason;
    bool enabled;
    bool reasonShown;
    bool tooLarge;
    bool carryError;
    const char* drop;  // "" when no drop row
};

TEST_F(EodPageViewTest, TheCountAndTheFloatDecideBothButtons) {
    // Both buttons need a readable count, a readable float no larger than the count, and a reason
    // when the count differs from 105,000. The amount handed in is count minus float: 105000 with
    // ٥٠٠٠ gives 100,000. A blank or unreadable float takes nothing off, while one larger than the
    // count removes the row.
    const EodCountCase cases[] = {
        {"explicit zero float", "105000", "0", "", true, false, false, false, "105,000"},
        {"blank float", "105000", "", "", false, false, false, false, "105,000"},
        {"blank-looking float", "105000", "   ", "", false, false, false, false, "105,000"},
        {"float equal to the count", "105000", "105000", "", true, false, false, false, "0"},
        {"float one dinar more", "105000", "105001", "", false, false, true, false, ""},
        {"float that is not a number", "105000", "abc", "", false, false, false, true, "105,000"},
        {"negative float", "105000", "-5", "", false, false, false, true, "105,000"},
        {"Arabic-Indic float", "105000", "٥٠٠٠", "", true, false, false, false, "100,000"},
        {"short without a reason", "104000", "0", "", false, true, false, false, "104,000"},
        {"short with a reason", "104000", "0", " فكة ", true, true, false, false, "104,000"},
        {"blank reason", "104000", "0", "   ", false, true, false, false, "104,000"},
        {"count not a number", "12x", "0", "", false, false, false, false, ""},
    };
    for (const EodCountCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EodPageView v =
            eod_page_view::of(eodViewSources(), eodViewTyped(c.counted, c.carry, c.reason));
        EXPECT_EQ(v.nextEnabled, c.enabled);
        EXPECT_EQ(v.closeEnabled, c.enabled);
        EXPECT_TRUE(v.closeShown);
        EXPECT_EQ(v.reasonShown, c.reasonShown);
        EXPECT_EQ(v.carryTooLarge, c.tooLarge);
        // A blank float blocks the buttons without an error message; only text that cannot be read
        // as a non-negative number gets one.
        EXPECT_EQ(v.carryError.has_value(), c.carryError);
        if (c.carryError) {
            EXPECT_EQ(*v.carryError, QStringLiteral("اكتب الفكة بالأرقام"));
        }
        // A missing row and an empty text compare equal here, while a float equal to the count
        // still has to show "0".
        EXPECT_EQ(v.dropAmount.value_or(QString()), QString::fromUtf8(c.drop));
    }
}

// Checks the request sent on close next to the view built from the same input. The count of
// 104,500 is read despite its comma, is 500 short, and so carries its trimmed reason; a matching
// count drops whatever reason was typed.
TEST_F(EodPageViewTest, WhatTheClosePassesOn) {
    struct Case {
        const char* name;
        bool shift;
        const char* counted;
        const char* carry;
        const char* reason;
        // The fields ending in an underscore are the expected request values; nullopt means that
        // nothing is passed.
        std::optional<std::int64_t> counted_;
        std::optional<std::int64_t> float_;
        std::optional<QString> note;
    } cases[] = {
        {"matching count asks no reason", true, "105000", "5000", "ignored", 105000, 5000,
         std::nullopt},
        {"difference passes its trimmed reason", true, "104,500", "0", "  فكة  ", 104500, 0,
         QStringLiteral("فكة")},
        {"without an open shift nothing is counted", false, "105000", "5000", "x", std::nullopt,
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EodPageSources s = eodViewSources();
        if (!c.shift) {
            // The shift and its drawer are removed together, so that no drawer is left open in the
            // sources.
            s.openShiftId.reset();
            s.openDrawers.clear();
        }
        const EodPageInput in = eodViewTyped(c.counted, c.carry, c.reason);
        const EodCloseRequest r = eod_page_view::requestOf(s, in);
        EXPECT_EQ(r.countedCashIqd, c.counted_);
        EXPECT_EQ(r.closingFloatIqd, c.float_);
        EXPECT_EQ(r.varianceNote, c.note);
        EXPECT_FALSE(r.force);
        const EodPageView v = eod_page_view::of(s, in);
        EXPECT_TRUE(v.closeEnabled);
        if (!c.shift) {
            // With nothing to count, the next button works at once, the summary shrinks to one row
            // and the warning no longer mentions tomorrow's float, although a count and a float
            // were typed.
            EXPECT_TRUE(v.countNote.has_value());
            EXPECT_TRUE(v.nextEnabled);
            EXPECT_EQ(v.summary.size(), 1);
            EXPECT_FALSE(v.finalWarning->contains(QStringLiteral("ويفتح الدرج غداً")));
        }
    }
}

// A forced close needs the owner role, the tick and a reason of at least three characters after
// trimming. The text " عط " is four characters long but only two count, so it stays disabled.
TEST_F(EodPageViewTest, AnotherDrawerOpenLeavesOnlyTheOwnerAForce) {
    struct Case {
        const char* name;
        bool owner;
        bool ticked;
        const char* reason;
        bool button;
        bool enabled;
    } cases[] = {
        {"cashier sees the note", false, true, "عطل الجهاز", false, false},
        {"owner unticked", true, false, "", true, false},
        {"owner, 2 characters", true, true, " عط ", true, false},
        {"owner, 3 characters", true, true, "عطل", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EodPageSources s = eodViewSources();
        s.owner = c.owner;
        // Its shift id differs from openShiftId, so T2 is listed as another drawer while this
        // terminal's own T1 is not.
        s.openDrawers.append(eodViewDrawer("s2", "T2"));
        // The count matches and the float is given, so only the force conditions can decide the
        // button.
        EodPageInput in = eodViewTyped("105000", "0");
        in.forceTicked = c.ticked;
        in.forceReason = QString::fromUtf8(c.reason);
        const EodPageView v = eod_page_view::of(s, in);
        ASSERT_EQ(v.otherDrawers.size(), 1);
        EXPECT_EQ(v.otherDrawers.front().terminalCode, QStringLiteral("T2"));
        EXPECT_EQ(v.closeShown, c.button);
        EXPECT_EQ(v.closeNote.has_value(), !c.owner);
        EXPECT_EQ(v.forceShown, c.owner);
        EXPECT_EQ(v.closeEnabled, c.enabled);
        const EodCloseRequest r = eod_page_view::requestOf(s, in);
        // The request carries the force as soon as an owner ticks it, even while the reason is
        // still too short; the disabled button is what holds that close back. A cashier's tick is
        // ignored.
        EXPECT_EQ(r.force, c.owner && c.ticked);
        if (c.enabled) {
            EXPECT_EQ(r.forceReason, QStringLiteral("عطل"));
            EXPECT_EQ(v.closeFace, EodCloseFace::forced);
        }
    }
}

TEST_F(EodPageViewTest, TheChecklistShowsWhatTheHandOversBooked) {
    // Before anyone counts, the report's counted cash is 0: the row must not
    // show the whole expected cash as a difference.
    struct Case {
        std::int64_t balance;
        const char* value;
        bool inOrder;
    } cases[] = {{105000, "مطابق", true}, {104500, "500", false}, {106000, "1,000", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        EodPageSources s = eodViewSources();
        // Only the balance moves while the report still expects 105,000, so 104500 shows 500 and
        // 106000 shows 1,000. The row gives the size of the difference without a sign.
        s.balance = c.balance;
        const EodPageView v = eod_page_view::of(s, EodPageInput{});
        // The size is asserted first because the cash difference is read by its position, the last
        // of four rows.
        ASSERT_EQ(v.checklist.size(), 4);
        EXPECT_EQ(v.checklist[3].label, QStringLiteral("فرق الصندوق"));
        EXPECT_EQ(v.checklist[3].value, QString::fromUtf8(c.value));
        EXPECT_EQ(v.checklist[3].inOrder, c.inOrder);
    }
}

TEST_F(EodPageViewTest, ADrawerThatTradedSinceIsNotCounted) {
    EodPageSources s = eodViewSources();
    // A valid count and float are typed as well, to show that they are disregarded: the note
    // replaces the count, and the seal step offers neither a button nor a final warning.
    s.tradedSince = true;
    const EodPageView v = eod_page_view::of(s, eodViewTyped("105000", "0"));
    ASSERT_TRUE(v.countNote.has_value());
    EXPECT_FALSE(v.diff.has_value());
    EXPECT_FALSE(v.carryShown);
    EXPECT_TRUE(v.sealNote.has_value());
    EXPECT_FALSE(v.closeShown);
    EXPECT_FALSE(v.closeEnabled);
    EXPECT_FALSE(v.finalWarning.has_value());
}

TEST_F(EodPageViewTest, ABalanceThatMovedSinceTheCountIsShownBeforeThePress) {
    EodPageSources s = eodViewSources();
    // The input remembers 105,000 as the balance at the time of counting, so the first check, with
    // both balances equal, gives no warning.
    EodPageInput in = eodViewTyped("105000", "0");
    EXPECT_FALSE(eod_page_view::of(s, in).movedWarning.has_value());
    s.balance = 107500;  // another terminal's sale after the count
    // The balance is now 2,500 above the remembered one, and the unchanged count of 105,000 has
    // become 2,500 short. No reason was typed for that, so the close turns off before it is
    // pressed.
    const EodPageView v = eod_page_view::of(s, in);
    ASSERT_TRUE(v.movedWarning.has_value());
    EXPECT_TRUE(v.movedWarning->contains(QStringLiteral("107,500")));
    EXPECT_TRUE(v.movedWarning->contains(QStringLiteral("2,500")));
    EXPECT_TRUE(v.movedWarning->contains(QStringLiteral("نقص")));
    EXPECT_FALSE(v.closeEnabled) << "the new difference asks for its reason";
    // The third summary row is the difference, with the real minus sign inside a left-to-right
    // isolate.
    EXPECT_EQ(v.summary[2].amount, QStringLiteral("\u2066\u22122,500\u2069"));
}

TEST_F(EodPageViewTest, WhatThePageShowsInPlaceOfTheBody) {
    using Mode = EodPageView::Mode;
    ZReport sealed = eodViewReport();
    sealed.closedAt = QDateTime(QDate(2026, 3, 10), QTime(22, 0), Qt::UTC);
    struct Case {
        const char* name;
        EodPageSources s;
        Mode mode;
    };
    // This and the next two cases keep a live report in their sources, so they show that a viewed
    // date, a close just made and a frozen report take precedence over the live body.
    EodPageSources viewed = eodViewSources();
    viewed.viewedDate = QStringLiteral("2026-03-01");
    EodPageSources justClosed = eodViewSources();
    justClosed.eod = EodClosed{sealed};
    EodPageSources frozen = eodViewSources();
    frozen.frozen = sealed;
    // Starts from empty sources because the loading and failed modes apply when there is no live
    // report to show.
    EodPageSources loading;
    loading.liveLoading = true;
    EodPageSources failed;
    failed.liveFailed = true;
    const Case cases[] = {
        {"a viewed past date", viewed, Mode::pastReport},
        {"sealed just now", justClosed, Mode::closed},
        {"sealed elsewhere", frozen, Mode::closed},
        {"first computation", loading, Mode::loading},
        {"failed computation", failed, Mode::failed},
        {"no context", EodPageSources{}, Mode::noReport},
        {"a live report", eodViewSources(), Mode::body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eod_page_view::of(c.s, EodPageInput{}).mode, c.mode);
    }
}

// The typed count and float would otherwise allow the close, so each case fails on its own cause
// alone. A close in progress explains itself through the button's face and label and therefore has
// no note.
TEST_F(EodPageViewTest, TheSealStepWithholdsTheCloseWhereItMust) {
    EodPageSources notHere = eodViewSources();
    notHere.sealsHere = false;
    EodPageSources refused = eodViewSources();
    refused.refusal = DayClosureFailure::closeFailed();
    EodPageSources busy = eodViewSources();
    busy.eod = EodBusy{};
    for (const auto& [name, s, note] :
         {std::tuple{"not sealed from here", notHere, true}, std::tuple{"a refusal", refused, true},
          std::tuple{"busy", busy, false}}) {
        SCOPED_TRACE(name);
        const EodPageView v = eod_page_view::of(s, eodViewTyped("105000", "0"));
        EXPECT_EQ(v.sealNote.has_value(), note);
        EXPECT_FALSE(v.closeEnabled);
    }
    // `busy` is evaluated once more because its face and label have no counterpart in the other
    // two cases.
    const EodPageView v = eod_page_view::of(busy, eodViewTyped("105000", "0"));
    EXPECT_EQ(v.closeFace, EodCloseFace::busy);
    EXPECT_EQ(v.closeLabel, QStringLiteral("جارٍ الإغلاق…"));
}

TEST_F(EodPageViewTest, TodaysSealComesOnlyAfterThePastDays) {
    // Days are sealed oldest first: while an earlier day waits, sealable or
    // behind an open drawer, the past-days card leads and today has no button.
    struct Case {
        const char* name;
        // Listed oldest first. The note has to name the first entry, 2026-03-08 in the two-day
        // case.
        QList<QString> sealable;
        std::optional<QString> blockedDate;
        QList<QString> blockedRun;
        std::optional<QString> waiting;  // the date the note names; none: the button
    } cases[] = {
        {"a past day to seal",
         {QStringLiteral("2026-03-08"), QStringLiteral("2026-03-09")},
         std::nullopt,
         {},
         QStringLiteral("2026-03-08")},
        {"a past day behind an open drawer",
         {},
         QStringLiteral("2026-03-09"),
         {QStringLiteral("2026-03-09")},
         QStringLiteral("2026-03-09")},
        {"only today behind this drawer",
         {},
         QStringLiteral("2026-03-10"),
         {QStringLiteral("2026-03-10")},
         std::nullopt},
        {"nothing waits", {}, std::nullopt, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EodPageSources s = eodViewSources();
        // In the third case the blocked date is 2026-03-10, the live report's own day. That is not
        // an earlier day, so today keeps its button and no card is shown.
        s.pastDays.sealable = c.sealable;
        s.pastDays.blockedDate = c.blockedDate;
        s.pastDays.blockedRun = c.blockedRun;
        const EodPageView v = eod_page_view::of(s, eodViewTyped("105000", "0"));
        // The close button and the final warning appear together, and the past-days card appears
        // exactly when they do not.
        EXPECT_EQ(v.closeShown, !c.waiting.has_value());
        EXPECT_EQ(v.finalWarning.has_value(), !c.waiting.has_value());
        EXPECT_EQ(v.pastDaysShown, c.waiting.has_value());
        if (c.waiting) {
            ASSERT_TRUE(v.sealNote);
            EXPECT_TRUE(QString(*v.sealNote).remove(QChar(0x2060)).contains(*c.waiting));
            EXPECT_TRUE(v.sealNote->contains(QStringLiteral("تُختم الأيام بالترتيب")));
        }
    }
}

TEST_F(EodPageViewTest, CardsAndFigures) {
    struct Tiles {
        int width;
        int perRow;
    } tiles[] = {{513, 4}, {512, 3}, {251, 2}, {250, 1}, {100, 1}, {2000, 4}};
    for (const Tiles& t : tiles) {
        SCOPED_TRACE(t.width);
        EXPECT_EQ(eod_page_view::tilesPerRow(t.width), t.perRow);
    }
    EXPECT_EQ(eod_page_view::tileWidth(513), 120);

    // A negative amount gets U+2212, zero has no sign, and a missing amount is a plain dash
    // without the isolates.
    EXPECT_EQ(eod_page_view::signedAmount(-1500), QStringLiteral("\u2066\u22121,500\u2069"));
    EXPECT_EQ(eod_page_view::signedAmount(0), QStringLiteral("\u20660\u2069"));
    EXPECT_EQ(eod_page_view::signedAmount(std::nullopt), QStringLiteral("—"));

    ZReport r = eodViewReport();
    // Net sales over invoices: (100,000 − 10,000) / 4 = 22,500. A day without invoices gives 0
    // instead of dividing by zero.
    EXPECT_EQ(eod_page_view::averageInvoice(r), 22500);
    r.invoiceCount = 0;
    EXPECT_EQ(eod_page_view::averageInvoice(r), 0);
    r.invoiceCount = 4;
    r.grossSalesIqd = 10002;  // net 2 over 4 invoices: a half, away from zero
    r.returnsIqd = 10000;
    EXPECT_EQ(eod_page_view::averageInvoice(r), 1);
    r.grossSalesIqd = 9998;  // net −2
    // −2 over 4 is −0.5 and must round to −1; plain integer division would cut both this and the
    // positive half to 0.
    EXPECT_EQ(eod_page_view::averageInvoice(r), -1);

    // A negative margin is a loss: its strong row turns red, as the returns
    // tile does.
    EodPageSources s = eodViewSources();
    // Net sales of 90,000 minus a cost of 95,000 give the margin of −5,000 expected below.
    s.live->cogsIqd = 95000;
    s.live->returnCount = 1;
    const EodPageView v = eod_page_view::of(s, EodPageInput{});
    EXPECT_EQ(v.financials[7].amount, QStringLiteral("\u2066\u22125,000\u2069"));
    EXPECT_TRUE(v.financials[7].strong);
    EXPECT_EQ(v.financials[7].tone, Tone::danger);
    EXPECT_EQ(eod_page_view::of(eodViewSources(), EodPageInput{}).financials[7].tone, Tone::ok);
    EXPECT_TRUE(v.tiles[1].danger);
    // The base report has 10,000 in returns but no return count, so the tile's red follows the
    // count and not the amount.
    EXPECT_FALSE(eod_page_view::of(eodViewSources(), EodPageInput{}).tiles[1].danger);

    // The day's sales leave stock in pieces: two boxes of twenty and three
    // bottles are 43 pieces, and are said so.
    EodPageSources sold = eodViewSources();
    sold.live->unitsSold = 43;
    const EodPageView pieces = eod_page_view::of(sold, EodPageInput{});
    EXPECT_EQ(pieces.tiles[2].caption, QStringLiteral("وحدات مباعة"));
    EXPECT_EQ(eodViewPlain(pieces.tiles[2].figure), QStringLiteral("43"));
    // The heading joins the base report's 4 invoices with the 43 pieces.
    EXPECT_EQ(pieces.movementTrailing, QStringLiteral("4 فاتورة · 43 وحدة"));
}

// Compares labels, order and amounts as text, and separately adds the amounts up, so a row that is
// missing or has the wrong sign shows up against the balance.
TEST_F(EodPageViewTest, TheExpectedCashRowsPutEveryKindOnItsLineAndAddUp) {
    const QString m = kEodViewMinus;
    struct Case {
        const char* name;
        // Adjusts the base report for the case. An empty function leaves it at 105,000 expected,
        // so a balance of 104,000 must produce the booked difference of −1,000.
        std::function<void(ZReport&)> day;
        std::int64_t balance;
        QStringList rows;
    } cases[] = {
        {"money out and a hand-over short",
         [](ZReport&) {},
         104000,
         {QStringLiteral("الدرج فتح على (فكة أمس) = 25,000"),
          QStringLiteral("نقد داخل (مبيعات وتسديدات) = 90,000"),
          QStringLiteral("نقد خارج (مرتجعات ومصاريف) = ") + m + QStringLiteral("10,000"),
          QStringLiteral("فروق سُجّلت عند التسليم = ") + m + QStringLiteral("1,000"),
          QStringLiteral("المتوقع في الدرج = 104,000")}},
        {"nothing out, nothing booked",
         [](ZReport& r) {
             // With no cash out and the balance equal to the expected cash, both of those rows are
             // left out rather than shown as zero.
             r.cashRefundsIqd = 0;
             r.expectedCashIqd = 115000;
         },
         115000,
         {QStringLiteral("الدرج فتح على (فكة أمس) = 25,000"),
          QStringLiteral("نقد داخل (مبيعات وتسديدات) = 90,000"),
          QStringLiteral("المتوقع في الدرج = 115,000")}},
        {"cash moved in and out by hand, and a representative's cash",
         [](ZReport& r) {
             // No deposit is set here, so its 25,000 has to come from the total: the known kinds
             // give 25,000 + 90,000 − 10,000 + 1,000 − 4,000 = 102,000, and 127,000 expected
             // leaves 25,000 put in by hand.
             r.cashMovedOutIqd = 4000;
             r.repBonusCashIqd = 1000;
             // 25,000 + 90,000 − 10,000 + 1,000 + 25,000 in − 4,000 out.
             r.expectedCashIqd = 127000;
         },
         127000,
         {QStringLiteral("الدرج فتح على (فكة أمس) = 25,000"),
          QStringLiteral("نقد داخل (مبيعات وتسديدات) = 90,000"),
          QStringLiteral("نقد خارج (مرتجعات ومصاريف) = ") + m + QStringLiteral("10,000"),
          QStringLiteral("بونص مندوب نقداً = +1,000"), QStringLiteral("إيداع في الدرج = +25,000"),
          QStringLiteral("سحب من الدرج = ") + m + QStringLiteral("4,000"),
          QStringLiteral("المتوقع في الدرج = 127,000")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EodPageSources s = eodViewSources();
        c.day(*s.live);
        s.balance = c.balance;
        const EodPageView v = eod_page_view::of(s, EodPageInput{});
        QStringList rows;
        std::int64_t sum = 0;
        for (int i = 0; i < v.expected.size(); ++i) {
            rows.append(v.expected[i].label + QStringLiteral(" = ") +
                        eodViewPlain(v.expected[i].amount));
            // The last row is the total itself, so it is compared as text but kept out of the sum.
            if (i + 1 == v.expected.size())
                continue;
            QString digits = eodViewPlain(v.expected[i].amount);
            digits.remove(QLatin1Char(','));
            // toLongLong does not accept U+2212, so the sign is noted, cut off and applied by
            // hand: −10,000 becomes 10000 and then counts as minus 10000.
            const bool negative = digits.startsWith(kEodViewMinus);
            if (negative || digits.startsWith(QLatin1Char('+')))
                digits.remove(0, 1);
            sum += negative ? -digits.toLongLong() : digits.toLongLong();
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(sum, c.balance) << "the lines add up to the drawer";
    }
}

TEST_F(EodPageViewTest, LastHeardShowsTheDateOnlyForAnEarlierDay) {
    // The calendar day decides, not the hours passed: 23:40 the evening before is less than a day
    // ago and still gets its date, while 09:05 today shows the time alone.
    const QDateTime now(QDate(2026, 3, 10), QTime(21, 0));
    EXPECT_EQ(eod_page_view::clockText(QDateTime(QDate(2026, 3, 10), QTime(9, 5)), now),
              QStringLiteral("09:05"));
    EXPECT_EQ(eod_page_view::clockText(QDateTime(QDate(2026, 3, 9), QTime(23, 40)), now),
              QStringLiteral("03-09 23:40"));
}

}  // namespace
}  // namespace velora
