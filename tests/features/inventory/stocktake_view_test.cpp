// The stock count view as tables of cases: sources and input in, what the
// page shows out; and the pure rules the rows and dialogs weigh with.

#include "features/inventory/application/stocktake_view.h"

#include "domain/common/bidi_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace velora::testing {
namespace {

namespace sv = stocktake_view;

// Checks the pure functions that turn stock count data into what the count page shows. line()
// makes one batch, counting() wraps lines into sources with an open count, and sv::of() turns
// sources and a StocktakeInput into a whole view, whose texts, tones and flags the tests read. The
// smaller functions are called directly. Two shortcuts, taking again the rows shown before and
// patching one changed line, are held to what a full build from the same sources gives.
const QString kMinus = QStringLiteral("\u2212");

// A figure's text without its left-to-right isolates.
QString stPlain(QString text) {
    // The parameter is a copy, so the caller's text keeps its U+2066 and U+2069. Where the placing
    // of the isolates matters, the tests compare the raw text instead.
    return text.remove(QChar(0x2066)).remove(QChar(0x2069));
}

// 3 strips of 10 pieces a box.
PackConfig tenAStrip() {
    return PackConfig(DosageForm::tablet, 3, 10);
}

// The batch "a" gives the id a but the batch number L-a, which the scan test tells apart. Leaving
// counted out means not counted yet, which differs from a count of 0. At the default cost of 100,
// 10 pieces too many are worth +1,000.
StocktakeLine line(const QString& batch, std::int64_t expected,
                   std::optional<std::int64_t> counted = std::nullopt, bool pack = true,
                   std::int64_t cost = 100) {
    StocktakeLine l;
    l.batchId = batch;
    l.productId = QStringLiteral("p-") + batch;
    l.productName = QStringLiteral("Amoxil ") + batch;
    l.batchNumber = QStringLiteral("L-") + batch;
    l.expectedPieces = expected;
    l.countedPieces = counted;
    l.unitCostIqd = cost;
    if (pack)
        l.pack = tenAStrip();
    return l;
}

StocktakeSession openCount() {
    StocktakeSession s;
    s.id = QStringLiteral("c1");
    s.docNo = QStringLiteral("CNT-T-000001");
    s.warehouseId = QStringLiteral("w1");
    return s;
}

// The two flags are separate switches: context stands for an open gate, may for the right to post
// and to start a count. The rights test turns them off one at a time.
StocktakeSources counting(QList<StocktakeLine> lines, bool context = true, bool may = true) {
    StocktakeSources s;
    s.openLoaded = true;
    s.open = openCount();
    s.hasContext = context;
    s.mayCount = may;
    s.categories =
        QList<StocktakeCategoryChoice>{{QStringLiteral("cat1"), QStringLiteral("مسكنات")}};
    s.lines = std::move(lines);
    return s;
}

TEST(StocktakeViewTest, TypedStripsBecomePiecesAndRepeatsSendNothing) {
    // 25 expected pieces are 2 strips and 5 loose. The box takes strips and the loose pieces are
    // added back, so typing 3 gives 3 x 10 + 5 = 35, and typing 0 still gives 5.
    const StocktakeLine expected25 = line(QStringLiteral("a"), 25);
    const StocktakeLine stored5 = line(QStringLiteral("a"), 25, 5);
    const StocktakeLine noPack = line(QStringLiteral("b"), 4, std::nullopt, false);
    const StocktakeLine counted35 = line(QStringLiteral("a"), 25, 35);
    using K = StocktakeCommit::Kind;
    // lastSent is a count already sent that the line does not show yet, so typing 3 again sends
    // nothing although the line is uncounted. An empty want sends nothing and differs from
    // K::invalid: blanks and letters are passed over, a number too large for 64 bits is reported.
    // With strips the limit is met after multiplying: 10^18 fits, but 10^18 x 10 is past the
    // maximum of about 9.22 x 10^18.
    const struct {
        const char* name;
        StocktakeLine line;
        QString text;
        std::optional<std::int64_t> lastSent;
        StocktakeCommit want;
    } cases[] = {
        {"2 strips and the loose 5", expected25, QStringLiteral("2"), {}, {K::send, 25}},
        {"3 strips", expected25, QStringLiteral("3"), {}, {K::send, 35}},
        {"0 strips keeps the loose pieces", expected25, QStringLiteral("0"), {}, {K::send, 5}},
        {"no pack takes pieces", noPack, QStringLiteral("7"), {}, {K::send, 7}},
        {"Arabic-Indic three", expected25, QStringLiteral("٣"), {}, {K::send, 35}},
        {"blanks around", expected25, QStringLiteral("  2 "), {}, {K::send, 25}},
        {"empty does nothing", counted35, QString(), {}, {}},
        {"blanks only", counted35, QStringLiteral("   "), {}, {}},
        {"not a number", expected25, QStringLiteral("2a"), {}, {}},
        {"below 0", expected25, QStringLiteral("-1"), {}, {}},
        {"the stored count again", counted35, QStringLiteral("3"), {}, {}},
        {"the last one sent again", expected25, QStringLiteral("3"), 35, {}},
        {"pieces past 64 bits",
         expected25,
         QStringLiteral("1000000000000000000"),
         {},
         {K::invalid, 0}},
        {"digits past 64 bits",
         noPack,
         QStringLiteral("99999999999999999999"),
         {},
         {K::invalid, 0}},
        {"the largest count without a pack",
         noPack,
         QStringLiteral("9223372036854775807"),
         {},
         {K::send, 9223372036854775807}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sv::commitOf(c.line, c.text, c.lastSent), c.want);
    }
    // The box of a stored 5 (under one strip, all loose) shows 0.
    EXPECT_EQ(sv::of(counting({stored5}), {}).rows.at(0).boxText, QStringLiteral("0"));
}

// Both columns follow counted minus expected: 35 against 25 is +10 pieces, worth +1,000, and 5
// against 7 is −2, worth −200. The value is a dash for a match as well as for an uncounted line,
// so the difference column is what tells those two apart.
TEST(StocktakeViewTest, RowsShowTheDifferenceAndItsValue) {
    const struct {
        const char* name;
        StocktakeLine line;
        QString difference;
        Tone differenceTone;
        QString value;
    } cases[] = {
        {"uncounted", line(QStringLiteral("a"), 25), QStringLiteral("—"), Tone::muted,
         QStringLiteral("—")},
        {"a match", line(QStringLiteral("a"), 25, 25), QStringLiteral("مطابق"), Tone::ok,
         QStringLiteral("—")},
        {"one strip more", line(QStringLiteral("a"), 25, 35), tenAStrip().formatDelta(10), Tone::ok,
         QStringLiteral("+1,000")},
        {"two pieces short, no pack", line(QStringLiteral("b"), 7, 5, false),
         kMinus + QStringLiteral("2"), Tone::danger, kMinus + QStringLiteral("200")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StocktakeRowView row = sv::of(counting({c.line}), {}).rows.at(0);
        EXPECT_EQ(stPlain(row.difference.text), c.difference);
        EXPECT_EQ(row.difference.tone, c.differenceTone);
        EXPECT_EQ(stPlain(row.value.text), c.value);
    }
    // The row drops the day, so 1 March 2026 reads 03/2026. Batch number and expiry are isolated
    // separately, which keeps each one's characters in order inside the right-to-left line.
    StocktakeLine dated = line(QStringLiteral("a"), 25);
    dated.expiryDate = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    const StocktakeRowView row = sv::of(counting({dated}), {}).rows.at(0);
    EXPECT_EQ(row.batchLine, QStringLiteral("دفعة ") + isolate(QStringLiteral("L-a")) +
                                 QStringLiteral(" · ") + isolate(QStringLiteral("03/2026")));
    EXPECT_EQ(row.expected, tenAStrip().formatStock(25));
    EXPECT_EQ(row.unitLabel, tenAStrip().nameOf(PackLevel::strip));
}

TEST(StocktakeViewTest, FiguresChipsAndFooterDescribeTheLoadedLines) {
    // 5 lines: two counted and varying (+10 and −2 pieces), one a match.
    const QList<StocktakeLine> lines{line(QStringLiteral("a"), 25, 35),
                                     line(QStringLiteral("b"), 7, 5, false),
                                     line(QStringLiteral("c"), 10, 10),
                                     line(QStringLiteral("d"), 4), line(QStringLiteral("e"), 9)};
    // The net is 10 − 2 + 0 = +8 pieces, worth +800 at 100 each. The uncounted d and e must add
    // nothing; read as counts of 0 they would pull the net down by 13.
    const StocktakeView v = sv::of(counting(lines), {});
    ASSERT_EQ(v.stage, StocktakeView::Stage::counting);
    ASSERT_EQ(v.figures.size(), 4);
    EXPECT_EQ(v.figures[0].value, QStringLiteral("كل المخزن"));
    EXPECT_EQ(v.figures[1].value, QStringLiteral("3 / 5"));
    EXPECT_EQ(v.figures[2].value, QStringLiteral("2"));
    EXPECT_EQ(v.figures[2].tone, Tone::warn);
    EXPECT_EQ(v.figures[3].value, QStringLiteral("\u2066+800\u2069"));
    // The tone says that there is a variance, not which way it goes: a gain of 800 is warn here,
    // while the post dialog shows the same sum as ok.
    EXPECT_EQ(v.figures[3].tone, Tone::warn);

    // Uncounted and counted make up the whole, 2 + 3 = 5. The 2 varying lines are among the 3
    // counted ones, so the chips are not meant to add up.
    QList<std::pair<QString, std::int64_t>> chips;
    for (const StocktakeChip& c : v.chips)
        chips.append({c.label, c.count});
    EXPECT_EQ(chips, (QList<std::pair<QString, std::int64_t>>{{QStringLiteral("الكل"), 5},
                                                              {QStringLiteral("لم تُعدّ"), 2},
                                                              {QStringLiteral("معدودة"), 3},
                                                              {QStringLiteral("فيها فرق"), 2}}));
    EXPECT_EQ(v.footer.countedLine, QStringLiteral("عُدّ 3 من 5 مادة"));
    EXPECT_EQ(stPlain(v.footer.netLine), QStringLiteral("+8 وحدة · +800 د.ع"));
    // The currency follows the figure's isolate, outside it.
    EXPECT_TRUE(v.footer.netLine.endsWith(QStringLiteral("\u2066+800\u2069 د.ع")));
    // 3 counted of 5 gives 0.6. Two uncounted lines do not block posting; having no counted line
    // does, as the view without lines further down shows.
    EXPECT_DOUBLE_EQ(v.footer.progress, 0.6);
    EXPECT_TRUE(v.footer.postEnabled);

    // Each filter, and the notes when nothing shows.
    const struct {
        StocktakeFilter filter;
        QStringList batches;
    } filters[] = {{StocktakeFilter::pending, {"d", "e"}},
                   {StocktakeFilter::done, {"a", "b", "c"}},
                   {StocktakeFilter::varying, {"a", "b"}}};
    for (const auto& f : filters) {
        StocktakeInput input;
        input.filter = f.filter;
        QStringList shown;
        for (const StocktakeRowView& r : sv::of(counting(lines), input).rows)
            shown.append(r.batchId);
        EXPECT_EQ(shown, f.batches);
    }
    // Two empty notes must stay apart: here a line is loaded but the filter hides it, and below no
    // line was loaded. Mixed up, they would say that the scope has no batches when the counting is
    // in fact done.
    StocktakeInput pending;
    pending.filter = StocktakeFilter::pending;
    const StocktakeView allCounted = sv::of(counting({line(QStringLiteral("a"), 25, 25)}), pending);
    ASSERT_TRUE(allCounted.empty);
    EXPECT_EQ(allCounted.empty->title, QStringLiteral("لا أسطر مطابقة"));
    const StocktakeView none = sv::of(counting({}), {});
    ASSERT_TRUE(none.empty);
    EXPECT_EQ(none.empty->title, QStringLiteral("لا دفعات في هذا النطاق"));
    EXPECT_FALSE(none.footer.postEnabled) << "nothing counted among the loaded lines";
    EXPECT_EQ(none.figures[3].value, QStringLiteral("\u20660\u2069")) << "a zero has no sign";
    EXPECT_EQ(none.figures[3].tone, Tone::plain);
}

// The third argument of of() offers the earlier rows for reuse. The same call without it gives the
// expected view, so a stale row that was kept shows up as a difference.
TEST(StocktakeViewTest, RowsShownBeforeAreTakenAgainOnlyWhereNothingChanged) {
    const QList<StocktakeLine> lines{line(QStringLiteral("a"), 25), line(QStringLiteral("b"), 7),
                                     line(QStringLiteral("c"), 10, 10)};
    const StocktakeView before = sv::of(counting(lines), {});
    // Each change beside the rows shown before gives what a fresh view gives.
    QList<StocktakeLine> recounted = lines;
    recounted[1].countedPieces = 9;
    // The later lines move up one place, so reuse that went by position alone would give b the old
    // row of a.
    QList<StocktakeLine> removed = lines;
    removed.removeAt(0);
    QList<StocktakeLine> swapped{lines[1], lines[0], lines[2]};
    StocktakeInput done;
    done.filter = StocktakeFilter::done;
    const struct {
        const char* what;
        StocktakeSources sources;
        StocktakeInput input;
    } cases[] = {{"the same lines", counting(lines), {}},
                 {"one line counted", counting(recounted), {}},
                 {"the first line gone", counting(removed), {}},
                 {"two lines swapped", counting(swapped), {}},
                 {"the gate closed", counting(lines, false), {}},
                 {"another filter", counting(recounted), done}};
    // The earlier rows were built with the gate open. When it closes the lines are the same but
    // the rows stop being countable, so an equal line is not enough reason to keep a row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sv::of(c.sources, c.input, &before.rows), sv::of(c.sources, c.input));
    }
}

// withLine() patches a shown view for one changed line, or returns nothing when a full build is
// needed. A patch must equal of() on the new sources. A refusal is expected when the line leaves
// the filtered list, when the filter or the gate differs, and when the total was held at its
// bound.
TEST(StocktakeViewTest, OneChangedLineGivesWhatAFullRebuildGives) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const QList<StocktakeLine> lines{line(QStringLiteral("a"), 25), line(QStringLiteral("b"), 7, 9),
                                     line(QStringLiteral("c"), 10, 10),
                                     line(QStringLiteral("d"), 4, std::nullopt, false)};
    StocktakeInput all;
    StocktakeInput done;
    done.filter = StocktakeFilter::done;
    StocktakeInput pending;
    pending.filter = StocktakeFilter::pending;
    StocktakeInput varying;
    varying.filter = StocktakeFilter::varying;
    // The message comes with the input and not with the lines, so a patch made for an input
    // without one has to drop it.
    StocktakeInput withMessage;
    withMessage.message = StocktakeMessage{QStringLiteral("x"), Tone::ok};
    // The figures' value held at its bound: a line worth more than 64 bits.
    QList<StocktakeLine> huge = lines;
    // max / 2 pieces at 10 each are worth about 5 times max, so the shown total is the bound and
    // no longer tells the real sum. Adding one line's change to it would give a wrong figure.
    huge[3] = line(QStringLiteral("d"), 0, max / 2, false, 10);
    const struct {
        const char* what;
        QList<StocktakeLine> before;
        StocktakeInput shownWith;
        qsizetype at;
        StocktakeLine now;
        StocktakeInput input;
        bool context;
        bool inPlace;  // else the whole list is laid out again
    } cases[] = {
        {"a line counted", lines, all, 0, line(QStringLiteral("a"), 25, 35), all, true, true},
        {"a count brought to match", lines, all, 1, line(QStringLiteral("b"), 7, 7), all, true,
         true},
        {"a count cleared", lines, all, 2, line(QStringLiteral("c"), 10), all, true, true},
        {"a line without a pack", lines, all, 3, line(QStringLiteral("d"), 4, 1, false), all, true,
         true},
        {"a counted line recounted under its filter", lines, done, 1,
         line(QStringLiteral("b"), 7, 12), done, true, true},
        {"a line outside the filter stays outside", lines, varying, 0,
         line(QStringLiteral("a"), 25, 25), varying, true, true},
        {"the message gone with the count", lines, withMessage, 0,
         line(QStringLiteral("a"), 25, 35), all, true, true},
        {"a line leaves the filter", lines, pending, 0, line(QStringLiteral("a"), 25, 35), pending,
         true, false},
        {"a line comes to match under 'varying'", lines, varying, 1,
         line(QStringLiteral("b"), 7, 7), varying, true, false},
        {"another filter", lines, all, 0, line(QStringLiteral("a"), 25, 35), done, true, false},
        {"the gate closed meanwhile", lines, all, 0, line(QStringLiteral("a"), 25, 35), all, false,
         false},
        {"the value held at its bound", huge, all, 0, line(QStringLiteral("a"), 25, 35), all, true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StocktakeView shown = sv::of(counting(c.before), c.shownWith);
        QList<StocktakeLine> after = c.before;
        // The change goes into a copy, because withLine() takes the new lines in sources and the
        // old line beside them. The old line tells what share it had in the shown totals: for a
        // going from uncounted to 35, nothing before and +10 now.
        after[c.at] = c.now;
        const StocktakeSources sources = counting(after, c.context);
        const std::optional<StocktakeView> patched =
            sv::withLine(shown, sources, c.input, c.at, c.before[c.at]);
        ASSERT_EQ(patched.has_value(), c.inPlace);
        if (patched) {
            EXPECT_EQ(*patched, sv::of(sources, c.input));
        }
    }
}

// Without the right, a row can still be counted and cleared, but posting and starting are off.
// With the gate closed, those four are off together. The tally comes from the lines, so it stays
// at 1 throughout.
TEST(StocktakeViewTest, RightsAndTheGateDecideWhatActs) {
    const QList<StocktakeLine> lines{line(QStringLiteral("a"), 25, 35),
                                     line(QStringLiteral("b"), 4)};
    const struct {
        const char* name;
        bool context;
        bool may;
        bool post;
        bool countable;
        bool clearable;
    } cases[] = {
        {"both", true, true, true, true, true},
        {"no countStock: counts, no post", true, false, false, true, true},
        {"gate closed: nothing acts", false, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StocktakeView v = sv::of(counting(lines, c.context, c.may), {});
        EXPECT_EQ(v.footer.postEnabled, c.post);
        EXPECT_EQ(v.startEnabled, c.context && c.may);
        EXPECT_EQ(v.rows.at(0).countable, c.countable);
        EXPECT_EQ(v.rows.at(0).clearable, c.clearable);
        EXPECT_FALSE(v.rows.at(1).clearable) << "an uncounted line has nothing to clear";
        EXPECT_EQ(v.tally.counted, 1) << "the tally shows either way";
    }
}

TEST(StocktakeViewTest, TheRegisterWaitsForTheOpenCountAndListsEarlierCounts) {
    // Default sources have openLoaded false, so it is not yet known whether a count is open.
    // Offering a new count at this point could put a second one beside it.
    StocktakeSources loading;
    EXPECT_EQ(sv::of(loading, {}).stage, StocktakeView::Stage::loading);
    EXPECT_FALSE(sv::of(loading, {}).newCountShown) << "only once the open count has loaded";

    StocktakeSources none;
    none.openLoaded = true;
    StocktakeSession past;
    past.id = QStringLiteral("old");
    past.docNo = QStringLiteral("CNT-T-000004");
    past.status = StocktakeStatus::posted;
    past.businessDate = QStringLiteral("2025-11-02");
    past.lineCount = 12;
    past.varianceLines = 2;
    past.netVarianceIqd = -1500;
    past.starterName = QStringLiteral("سارة");
    // This copy keeps its 2 varying lines and still expects the match text, so the value cell goes
    // by the net value: −1,500 is danger, 0 is a match.
    StocktakeSession nameless = past;
    nameless.id = QStringLiteral("older");
    nameless.starterName.reset();
    nameless.netVarianceIqd = 0;
    none.sessions = {past, nameless};
    const StocktakeView v = sv::of(none, {});
    EXPECT_EQ(v.stage, StocktakeView::Stage::noCount);
    EXPECT_TRUE(v.newCountShown);
    ASSERT_EQ(v.past.size(), 2);
    EXPECT_EQ(v.past[0].date, QStringLiteral("2/11/2025"));
    EXPECT_EQ(v.past[0].scope, QStringLiteral("كل المخزن"));
    EXPECT_EQ(v.past[0].lines, QStringLiteral("12 سطراً · 2 بفروقات"));
    EXPECT_EQ(v.past[0].value,
              (StocktakeVariance{QStringLiteral("\u2066") + kMinus + QStringLiteral("1,500\u2069"),
                                 Tone::danger}));
    EXPECT_EQ(v.past[0].starter, QStringLiteral("سارة"));
    EXPECT_EQ(v.past[1].value, (StocktakeVariance{QStringLiteral("مطابق"), Tone::ok}));
    EXPECT_EQ(v.past[1].starter, QStringLiteral("—"));

    // The date is rearranged as text, not parsed as a calendar date: 2025-03-07 loses its leading
    // zeros and reads 7/3/2025, and a month that is no number stays as it stands. Text without the
    // three parts comes back unchanged.
    const struct {
        QString stored;
        QString shown;
    } dates[] = {{QStringLiteral("2025-11-02"), QStringLiteral("2/11/2025")},
                 {QStringLiteral("2025-03-07"), QStringLiteral("7/3/2025")},
                 {QStringLiteral("x"), QStringLiteral("x")},
                 {QStringLiteral("2025-ab-07"), QStringLiteral("7/ab/2025")},
                 {QString(), QString()}};
    for (const auto& d : dates)
        EXPECT_EQ(sv::businessDate(d.stored), d.shown) << d.stored.toStdString();
}

TEST(StocktakeViewTest, TheScopeLabelFallsBackToTheWholeWarehouse) {
    // One label covers three causes: no category set, the list not loaded, and an id the list
    // lacks. In the last two the name cannot be found; the scope itself is not wider.
    const QList<StocktakeCategoryChoice> categories{
        {QStringLiteral("cat1"), QStringLiteral("مسكنات")}};
    const QString whole = QStringLiteral("كل المخزن");
    EXPECT_EQ(sv::scopeLabel(std::nullopt, categories), whole);
    EXPECT_EQ(sv::scopeLabel(QStringLiteral("cat1"), categories), QStringLiteral("مسكنات"));
    EXPECT_EQ(sv::scopeLabel(QStringLiteral("cat1"), std::nullopt), whole) << "while loading";
    EXPECT_EQ(sv::scopeLabel(QStringLiteral("gone"), categories), whole);
}

TEST(StocktakeViewTest, AScanLandsOnItsBatchElseTheFirstUncounted) {
    const QList<StocktakeLine> lines{line(QStringLiteral("a"), 25, 25),
                                     line(QStringLiteral("b"), 5), line(QStringLiteral("c"), 5)};
    // The choice goes in steps: the line whose batch number equals the code, else the first
    // uncounted line, else one already counted, else nothing. The code is a batch number such as
    // L-a, the answer a batch id such as a.
    EXPECT_EQ(sv::landingOf(lines, std::nullopt), QStringLiteral("b"));
    EXPECT_EQ(sv::landingOf(lines, QStringLiteral("L-a")), QStringLiteral("a"))
        << "the batch code wins, counted or not";
    EXPECT_EQ(sv::landingOf(lines, QStringLiteral("L-zz")), QStringLiteral("b"));
    EXPECT_EQ(sv::landingOf({line(QStringLiteral("a"), 1, 1)}, std::nullopt), QStringLiteral("a"));
    EXPECT_EQ(sv::landingOf({}, QStringLiteral("L-a")), std::nullopt);
}

TEST(StocktakeViewTest, ThePostMessagesAndThePostDialog) {
    EXPECT_EQ(sv::postedMessage(3), QStringLiteral("رُحّل الجرد — سُجّلت 3 تسوية مخزون"));
    EXPECT_EQ(sv::postedMessage(0), QStringLiteral("رُحّل الجرد — لا فروقات، لم تُسجَّل أي تسوية"));

    // a is +10 and b is −2, so 2 lines vary and the net is +8. The 3 uncounted lines show in the
    // note and in "2 of 5" but add nothing to the net.
    const QList<StocktakeLine> someUncounted{
        line(QStringLiteral("a"), 25, 35), line(QStringLiteral("b"), 7, 5, false),
        line(QStringLiteral("c"), 1), line(QStringLiteral("d"), 1), line(QStringLiteral("e"), 1)};
    const StocktakePostView p =
        sv::postOf(QStringLiteral("CNT-T-000001"), sv::tallyOf(someUncounted));
    EXPECT_EQ(p.subtitle, QStringLiteral("CNT-T-000001 · 2 سطراً فيه فرق"));
    EXPECT_EQ(p.counted, QStringLiteral("2 من 5"));
    EXPECT_EQ(stPlain(p.netPieces), QStringLiteral("+8"));
    EXPECT_EQ(p.netValue, QStringLiteral("\u2066+800\u2069 د.ع"));
    EXPECT_EQ(p.valueTone, Tone::ok);
    ASSERT_TRUE(p.uncountedNote);
    EXPECT_TRUE(p.uncountedNote->startsWith(QStringLiteral("3 مادة لم تُعدّ")));

    const StocktakePostView all = sv::postOf(QStringLiteral("CNT-T-000001"),
                                             sv::tallyOf({line(QStringLiteral("b"), 7, 5, false)}));
    EXPECT_FALSE(all.uncountedNote);
    EXPECT_EQ(all.netValue, QStringLiteral("\u2066\u2212200\u2069 د.ع"));
    EXPECT_EQ(all.valueTone, Tone::danger);
}

TEST(StocktakeViewTest, TheStartDialogNeedsAPickedCategoryForOne) {
    const QList<StocktakeCategoryChoice> categories{
        {QStringLiteral("cat1"), QStringLiteral("مسكنات")}};
    // One category needs a picked id before the start is enabled, the whole warehouse needs none.
    // The empty text belongs to the category choice, so it shows when that choice is on view and
    // has nothing to offer.
    const struct {
        const char* name;
        QList<StocktakeCategoryChoice> categories;
        bool whole;
        std::optional<QString> picked;
        bool enabled;
        bool emptyShown;
    } cases[] = {
        {"whole warehouse", categories, true, {}, true, false},
        {"one category, none picked", categories, false, {}, false, false},
        {"one category picked", categories, false, QStringLiteral("cat1"), true, false},
        {"no categories", {}, false, {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StocktakeStartView v = sv::startOf(c.categories, c.whole, c.picked);
        EXPECT_EQ(v.startEnabled, c.enabled);
        EXPECT_EQ(v.categoryShown, !c.whole);
        EXPECT_EQ(v.emptyText.has_value(), c.emptyShown);
    }
    EXPECT_EQ(*sv::startOf({}, false, {}).emptyText, QStringLiteral("لا توجد تصنيفات."));
}

TEST(StocktakeViewTest, TalliesStayAtTheirBoundsInsteadOfWrapping) {
    // Halves of max make the totals differ: the pieces add up to max − 1 and still fit, while one
    // line's value is already about 5 times max. Wrapped instead of held, that value could turn a
    // gain into a loss.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max() / 2;
    const QList<StocktakeLine> lines{line(QStringLiteral("a"), 0, big, false, 10),
                                     line(QStringLiteral("b"), 0, big, false, 10)};
    const StocktakeTally t = sv::tallyOf(lines);
    EXPECT_EQ(t.netIqd, std::numeric_limits<std::int64_t>::max());
    EXPECT_GT(t.netPieces, 0);
    // The smallest 64-bit number has no positive counterpart in 64 bits, so plain negation to get
    // its digits would overflow. Its sign must still come out right.
    EXPECT_EQ(stPlain(sv::signedFigure(std::numeric_limits<std::int64_t>::min())).left(1), kMinus);
}

TEST(StocktakeViewTest, TalliesDoNotHangOnTheOrderOfTheLines) {
    // The sum passes the bound on the way in one order and not in the other;
    // the whole still fits, and both orders give it.
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // The parts are max − 10, +20 and −100. In the order up, more, down the running sum reaches
    // max + 10 before it falls to max − 90. Held at max after each step it would end at max − 100,
    // so the bound has to apply to the finished sum. The cost of 1 puts the value through the same
    // test.
    const StocktakeLine up = line(QStringLiteral("a"), 0, max - 10, false, 1);
    const StocktakeLine more = line(QStringLiteral("b"), 0, 20, false, 1);
    const StocktakeLine down = line(QStringLiteral("c"), 100, 0, false, 1);
    const StocktakeTally one = sv::tallyOf({up, more, down});
    const StocktakeTally other = sv::tallyOf({down, up, more});
    EXPECT_EQ(one, other);
    EXPECT_EQ(one.netPieces, max - 90);
    EXPECT_EQ(one.netIqd, max - 90);
}

}  // namespace
}  // namespace velora::testing
