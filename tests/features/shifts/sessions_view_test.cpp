// The cash sessions view made from the sessions and what the person chose:
// no widgets.

#include "features/shifts/application/sessions_view.h"
#include "domain/common/bidi_text.h"
#include "kit/text/figure_text.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

#include <functional>

namespace velora {
namespace {

// The tests here hand made-up sessions to sessions_view::of and compare the texts, tones and order
// that come back, so no database or page is needed. Negative figures are written with the minus
// sign U+2212 and not the keyboard hyphen, and an expected text with a hyphen would not match.
const QString kMinusSign = QStringLiteral("\u2212");

// A figure's text without its left-to-right isolate.
QString sessionsPlain(QString text) {
    // The text is taken by value, so the caller's copy keeps its marks. The signs and the
    // thousands commas stay in.
    return text.remove(QChar(0x2066)).remove(QChar(0x2069));
}

// A closed session of 2026-03-10 opened at 08:00 and closed at 16:00 local.
CashSession sessionsViewSession(const char* id, std::int64_t cashSales = 0) {
    // The plain case the other builders start from: closed, not counted, opened by a known person.
    // A test changes just the fields it is about, so a new default here reaches all of them.
    CashSession s;
    s.id = QString::fromLatin1(id);
    s.shiftNo = QStringLiteral("SHF-T1-") + QString::fromLatin1(id);
    s.status = QStringLiteral("closed");
    s.businessDate = QStringLiteral("2026-03-10");
    s.openedAt = QDateTime(QDate(2026, 3, 10), QTime(8, 0));
    s.closedAt = QDateTime(QDate(2026, 3, 10), QTime(16, 0));
    s.cashSales = cashSales;
    s.openedByName = QStringLiteral("سارة");
    return s;
}

// The closing time has to go along with the status, or the session would be open and closed at
// once.
CashSession sessionsViewOpen(const char* id) {
    CashSession s = sessionsViewSession(id);
    s.status = QStringLiteral("open");
    s.closedAt.reset();
    return s;
}

// Counted, with what the count found.
CashSession sessionsViewCounted(const char* id, std::int64_t overShort,
                                std::optional<std::int64_t> expectedCash = 100000) {
    // With the default expected cash the three numbers agree: an overShort of -1,250 gives 98,750
    // counted against 100,000. A test that passes another expected amount breaks that agreement on
    // purpose, to show which number the view goes by.
    CashSession s = sessionsViewSession(id);
    s.countedCashIqd = 100000 + overShort;
    s.expectedCashIqd = expectedCash;
    s.overShortIqd = overShort;
    return s;
}

TEST(SessionsView, ClockTimesOnTheTwelveHourDial) {
    // The edges of the dial: 00:05 reads 12:05 in the morning and 12:00 reads 12:00 in the
    // afternoon, so hour 0 must turn into 12 and noon must change the suffix. 11:59 is the last
    // minute before that change, and 09:07 shows that the hour keeps two digits.
    const std::vector<std::pair<QTime, const char*>> cases = {
        {QTime(13, 30), "01:30 م"}, {QTime(0, 5), "12:05 ص"},  {QTime(12, 0), "12:00 م"},
        {QTime(11, 59), "11:59 ص"}, {QTime(23, 0), "11:00 م"}, {QTime(9, 7), "09:07 ص"}};
    for (const auto& [time, text] : cases) {
        EXPECT_EQ(sessions_view::clock(QDateTime(QDate(2026, 3, 10), time)),
                  QString::fromUtf8(text))
            << time.toString().toStdString();
    }
}

TEST(SessionsView, AverageSalesRoundHalvesAwayFromZero) {
    // 1001 + 1002 = 2003, half of which is 1001.5 and goes up to 1002; the negative pair goes down
    // to -1002. 5 - 6 = -1 gives -0.5, which becomes -1 and not 0. 3002 / 3 = 1000.67 becomes
    // 1001. The empty list must give 0 without dividing by its length.
    const std::vector<std::pair<std::vector<std::int64_t>, std::int64_t>> cases = {
        {{}, 0},        {{1001, 1002}, 1002},       {{-1001, -1002}, -1002},
        {{1, 2, 3}, 2}, {{1000, 1001, 1001}, 1001}, {{5, -6}, -1},
        {{0}, 0}};
    for (const auto& [sales, mean] : cases) {
        QList<CashSession> sessions;
        for (std::int64_t amount : sales)
            sessions.append(sessionsViewSession("s", amount));
        EXPECT_EQ(sessions_view::averageSales(sessions), mean) << sales.size();
    }
    // A total past 64 bits still gives the mean.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max() - 1;
    // Two amounts of the largest value less one add up to almost twice what 64 bits can hold, so a
    // plain 64-bit sum would overflow. The mean of two equal amounts must still be exactly that
    // amount.
    EXPECT_EQ(
        sessions_view::averageSales({sessionsViewSession("a", big), sessionsViewSession("b", big)}),
        big);
}

// A shift handed over 5,000 short, then a day-close settle 2,000 over: the
// stored expected cash of the settle is the day's, so counted minus it would
// show the first shortage again.
TEST(SessionsView, EachCountShowsWhatItFoundAndTheStatisticsAddThoseUp) {
    // The settle has 102,000 counted against a stored 107,000, so subtracting would give -5,000,
    // while its own finding is +2,000. The hand-over would come out at 95,000 - 150,000 = -55,000
    // in place of -5,000. The pills must therefore come from overShortIqd.
    CashSession handOver = sessionsViewCounted("a", -5000, 150000);
    CashSession settle = sessionsViewCounted("b", 2000, 107000);
    SessionsSources sources;
    // The rows come back in the order of the sources, which the indexes below rely on. The third
    // session has no count and must not add to either statistic.
    sources.sessions = {settle, handOver, sessionsViewSession("c")};
    const SessionsView v = sessions_view::of(sources, {});
    ASSERT_EQ(v.rows.size(), 3);
    EXPECT_EQ(v.rows[0].pill, (SessionPill{QStringLiteral("زيادة 2,000"), Tone::accent}));
    EXPECT_EQ(v.rows[1].pill, (SessionPill{QStringLiteral("نقص 5,000"), Tone::danger}));
    EXPECT_EQ(v.rows[2].pill, (SessionPill{QStringLiteral("بلا عدّ"), Tone::muted}));
    ASSERT_EQ(v.stats.size(), 4);
    // Two counts were off. Their net in the next statistic is 2,000 - 5,000 = -3,000, so an excess
    // makes up for part of a shortage there but not in this number.
    EXPECT_EQ(v.stats[2].value, QStringLiteral("2"));
    EXPECT_EQ(v.stats[2].tone, Tone::warn);
    // The isolates go around the sign and the digits together, so that the minus stays in front of
    // the number inside right-to-left text.
    EXPECT_EQ(v.stats[3].value, QStringLiteral("\u2066\u22123,000\u2069"));
    EXPECT_EQ(v.stats[3].tone, Tone::warn);
    EXPECT_EQ(v.stats[3].unit, QStringLiteral("د.ع"));
}

TEST(SessionsView, PillsAndVerdictsByState) {
    // One session with both things said about it: the short pill in its row and the verdict on its
    // card. They share their words for a counted session, and differ for one that is open or was
    // not counted.
    struct Case {
        const char* name;
        CashSession session;
        SessionPill pill;
        SessionVerdict verdict;
    };
    // Counted 100,000 with no difference found and no expected cash stored. A view that needed the
    // expected amount would have nothing to compare and might call this uncounted.
    CashSession countedWithoutExpected = sessionsViewCounted("e", 0, std::nullopt);
    const std::vector<Case> cases = {
        {"open",
         sessionsViewOpen("o"),
         {QStringLiteral("مفتوحة"), Tone::accent, true},
         {SessionGlyph::clock, QStringLiteral("الجلسة ما زالت مفتوحة"), Tone::muted}},
        {"closed without a count",
         sessionsViewSession("n"),
         {QStringLiteral("بلا عدّ"), Tone::muted},
         {SessionGlyph::clock, QStringLiteral("لم تُعدّ النقدية بعد"), Tone::muted}},
        {"matched",
         sessionsViewCounted("m", 0),
         {QStringLiteral("مطابق"), Tone::ok},
         {SessionGlyph::check, QStringLiteral("مطابق"), Tone::ok}},
        // No over-short entry: the count matched, whatever was stored beside it.
        {"counted, no stored expected cash",
         countedWithoutExpected,
         {QStringLiteral("مطابق"), Tone::ok},
         {SessionGlyph::check, QStringLiteral("مطابق"), Tone::ok}},
        {"short",
         sessionsViewCounted("s", -1250),
         {QStringLiteral("نقص 1,250"), Tone::danger},
         {SessionGlyph::alert, QStringLiteral("نقص 1,250"), Tone::danger}},
        {"over",
         sessionsViewCounted("v", 300),
         {QStringLiteral("زيادة 300"), Tone::accent},
         {SessionGlyph::alert, QStringLiteral("زيادة 300"), Tone::accent}},
    };
    for (const Case& c : cases) {
        // A single session is both the one row and the card's session, since with no choice made
        // the card takes the first one listed. One call thus checks pill and verdict together.
        SessionsSources sources;
        sources.sessions = {c.session};
        const SessionsView v = sessions_view::of(sources, {});
        ASSERT_EQ(v.rows.size(), 1) << c.name;
        EXPECT_EQ(v.rows[0].pill, c.pill) << c.name;
        ASSERT_TRUE(v.detail) << c.name;
        EXPECT_EQ(v.detail->verdict, c.verdict) << c.name;
    }
}

TEST(SessionsView, EmptyStatesByFilter) {
    // detailId is kept apart from empty because an empty list does not settle whether a card is
    // shown.
    struct Case {
        const char* name;
        QList<CashSession> sessions;
        SessionsFilter filter;
        std::optional<SessionsEmptyView> empty;
        std::optional<QString> detailId;
    };
    // Having no sessions at all comes before the filter: the same message appears under every
    // count that is off as under the full list. Once there are sessions, the message depends on
    // the filter. In the third case the open session gives the card although the list is empty; in
    // the fourth the only session is closed, so there is no card.
    const std::vector<Case> cases = {
        {"no sessions at all",
         {},
         SessionsFilter::all,
         SessionsEmptyView{SessionGlyph::cash, QStringLiteral("لا توجد جلسات"),
                           QStringLiteral("ستظهر هنا كل جلسة يُفتح فيها الصندوق")},
         std::nullopt},
        {"no sessions under a filter",
         {},
         SessionsFilter::offBy,
         SessionsEmptyView{SessionGlyph::cash, QStringLiteral("لا توجد جلسات"),
                           QStringLiteral("ستظهر هنا كل جلسة يُفتح فيها الصندوق")},
         std::nullopt},
        // Nothing listed, yet the card shows the open session.
        {"every count matched",
         {sessionsViewOpen("o"), sessionsViewCounted("m", 0)},
         SessionsFilter::offBy,
         SessionsEmptyView{SessionGlyph::check, QStringLiteral("لا جلسات في هذا التصنيف"),
                           QStringLiteral("كل الجلسات المعدودة مطابقة")},
         QStringLiteral("o")},
        {"no drawer open",
         {sessionsViewCounted("m", 0)},
         SessionsFilter::open,
         SessionsEmptyView{SessionGlyph::check, QStringLiteral("لا جلسات في هذا التصنيف"),
                           QStringLiteral("لا يوجد صندوق مفتوح الآن")},
         std::nullopt},
        {"a list",
         {sessionsViewCounted("m", 0)},
         SessionsFilter::all,
         std::nullopt,
         QStringLiteral("m")},
    };
    for (const Case& c : cases) {
        SessionsSources sources;
        sources.sessions = c.sessions;
        SessionsInput input;
        input.filter = c.filter;
        const SessionsView v = sessions_view::of(sources, input);
        EXPECT_EQ(v.empty, c.empty) << c.name;
        // Compared as optionals, so a card that should be absent and one that shows the wrong
        // session both fail here.
        EXPECT_EQ(v.detail ? std::optional<QString>(v.detail->id) : std::nullopt, c.detailId)
            << c.name;
        // The message stands in place of the list, so the two must not be there together.
        if (c.empty) {
            EXPECT_TRUE(v.rows.isEmpty()) << c.name;
        }
    }
}

TEST(SessionsView, WithoutSessionsTheStatisticsReadZeroWithoutASign) {
    const SessionsView v = sessions_view::of({}, {});
    QStringList values;
    for (const SessionStat& s : v.stats)
        values << s.value;
    // A net of nothing has no sign.
    EXPECT_EQ(values, (QStringList{"0", "0", "0", figureText(0)}));
    // The session count keeps its accent even at 0, whereas the last two statistics are plain at 0
    // and turn to a warning when something was off.
    EXPECT_EQ(v.stats[0].tone, Tone::accent);
    EXPECT_EQ(v.stats[2].tone, Tone::plain);
    EXPECT_EQ(v.stats[3].tone, Tone::plain);
    EXPECT_FALSE(v.banner);
    EXPECT_FALSE(v.detail);
    // A gain gets a plus, a loss the minus sign, and zero neither. The isolates are there in each
    // case, zero included.
    EXPECT_EQ(sessions_view::signedAmount(2000), QStringLiteral("\u2066+2,000\u2069"));
    EXPECT_EQ(sessions_view::signedAmount(-5000), QStringLiteral("\u2066\u22125,000\u2069"));
    EXPECT_EQ(sessions_view::signedAmount(0), QStringLiteral("\u20660\u2069"));
}

TEST(SessionsView, FiltersSelectionAndHighlight) {
    SessionsSources sources;
    // One session for each outcome a filter can meet: open, short and matched.
    sources.sessions = {sessionsViewOpen("o"), sessionsViewCounted("s", -500),
                        sessionsViewCounted("m", 0)};
    // Reduces a view to its ids in order, so a wrong row and a wrong order both show up in one
    // comparison.
    auto ids = [](const SessionsView& v) {
        QStringList out;
        for (const auto& r : v.rows)
            out << r.id;
        return out;
    };
    SessionsInput input;
    SessionsView v = sessions_view::of(sources, input);
    EXPECT_EQ(ids(v), (QStringList{"o", "s", "m"}));
    // Before any press the card shows the first listed, and no row is lit.
    EXPECT_EQ(v.detail->id, QStringLiteral("o"));
    for (const auto& r : v.rows)
        EXPECT_FALSE(r.selected);

    input.filter = SessionsFilter::offBy;
    // The open session has no count yet, so it is left out here along with the matched one.
    EXPECT_EQ(ids(sessions_view::of(sources, input)), (QStringList{"s"}));
    input.filter = SessionsFilter::open;
    EXPECT_EQ(ids(sessions_view::of(sources, input)), (QStringList{"o"}));

    // Chosen under one filter, it stays chosen under one that leaves it out.
    input.filter = SessionsFilter::all;
    input.selectedId = QStringLiteral("m");
    v = sessions_view::of(sources, input);
    EXPECT_TRUE(v.rows[2].selected);
    EXPECT_FALSE(v.rows[0].selected);
    input.filter = SessionsFilter::offBy;
    v = sessions_view::of(sources, input);
    // "m" is not in this list, yet the card keeps it. The one row that is listed must not light up
    // in its place.
    EXPECT_EQ(v.detail->id, QStringLiteral("m"));
    EXPECT_FALSE(v.rows[0].selected);

    // A chosen session that is gone falls back to the first listed.
    input.selectedId = QStringLiteral("gone");
    // The filter is still on the counts that were off, so the first listed is "s" and not "o", the
    // first of the sources.
    EXPECT_EQ(sessions_view::of(sources, input).detail->id, QStringLiteral("s"));
}

TEST(SessionsView, TheCardOfASession) {
    // A difference of -700 gives 99,300 counted. The difference is set back to 0 further down
    // while the count stays, so this first card is about its lines and not about a shortage.
    CashSession s = sessionsViewCounted("a", -700);
    s.openingFloatIqd = 50000;
    s.openingEntriesIqd = 50000;
    s.cashSales = 120000;
    s.receipts = 3000;
    s.payments = 1500;
    s.overShortIqd = 0;
    // 50,000 float + 120,000 sales + 3,000 received - 1,500 paid = 171,500, the total the movement
    // line must show.
    s.expected = 171500;
    s.openedByName.reset();
    SessionsSources sources;
    sources.sessions = {s};
    const SessionsView v = sessions_view::of(sources, {});
    ASSERT_TRUE(v.detail);
    const SessionDetailView& d = *v.detail;
    EXPECT_EQ(d.status, (SessionPill{QStringLiteral("مغلقة"), Tone::muted}));
    EXPECT_EQ(d.fields,
              (QList<SessionFigure>{{QStringLiteral("الموظف"), QStringLiteral("—")},
                                    {QStringLiteral("التاريخ"), QStringLiteral("2026-03-10")},
                                    {QStringLiteral("الفتح"), QStringLiteral("08:00 ص")},
                                    {QStringLiteral("الإغلاق"), QStringLiteral("04:00 م")}}));
    QStringList lines;
    // Label and value are joined into one text, so a value that lands under the wrong label fails
    // too.
    for (const SessionCashLine& line : d.cash)
        lines << line.label + QStringLiteral("=") + sessionsPlain(line.value);
    EXPECT_EQ(
        lines,
        (QStringList{QStringLiteral("رصيد الافتتاح=50,000"), QStringLiteral("مبيعات نقدية=120,000"),
                     QStringLiteral("قبض من عملاء=+3,000"),
                     QStringLiteral("دفع ومصاريف=") + kMinusSign + QStringLiteral("1,500"),
                     QStringLiteral("حركة هذه الجلسة=171,500"),
                     QStringLiteral("النقد المعدود=99,300")}));
    // The fifth line is the sum of those above it. The counted cash after it is a separate figure
    // and not part of that sum.
    EXPECT_TRUE(d.cash[4].total);

    // Cash moved by hand and a representative's cash have lines of their
    // own, and the lines add up to the session's movement; a count's
    // shortage is no movement of cash: it is left to the verdict. A later
    // shift of the day opens on a float it did not book itself.
    s.openingEntriesIqd = 0;
    // The receipts and payments include what was moved by hand, and the view has to take that out
    // again: 28,000 - 25,000 leaves 3,000 from customers, and 5,500 - 4,000 leaves 1,500 paid out.
    // Otherwise the same cash would show on two lines.
    s.receipts = 3000 + 25000;
    s.movedInIqd = 25000;
    s.payments = 1500 + 4000;
    s.movedOutIqd = 4000;
    s.repBonusIqd = 2000;
    s.overShortIqd = -700;
    // Comes to 143,800 with the 700 shortage inside it. The movement line leaves the shortage out,
    // so it reads 143,800 + 700 = 144,500.
    s.expected = 120000 + 3000 + 25000 - 1500 - 4000 + 2000 - 700;
    // The list holds a copy of the session, so it has to be filled again after each change to s.
    sources.sessions = {s};
    lines.clear();
    std::int64_t sum = 0;
    const SessionsView moved = sessions_view::of(sources, {});
    ASSERT_TRUE(moved.detail);
    for (const SessionCashLine& line : moved.detail->cash) {
        lines << line.label + QStringLiteral("=") + sessionsPlain(line.value);
        // The total and the counted cash are not parts of the movement, and adding them would
        // count the money twice.
        if (line.total || line.label == QStringLiteral("النقد المعدود"))
            continue;
        QString digits = sessionsPlain(line.value);
        // Turns the shown text back into a number: the commas and the sign are taken off, and the
        // sign is then applied by hand.
        digits.remove(QLatin1Char(','));
        const bool negative = digits.startsWith(kMinusSign);
        if (negative || digits.startsWith(QLatin1Char('+')))
            digits.remove(0, 1);
        sum += negative ? -digits.toLongLong() : digits.toLongLong();
    }
    // The opening line reads 0 although openingFloatIqd is still 50,000, because it follows the
    // entries this session booked itself. The hand moves and the bonus come between the payments
    // and the total, and they had no lines on the first card, where they were not set.
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("رصيد الافتتاح=0"), QStringLiteral("مبيعات نقدية=120,000"),
                         QStringLiteral("قبض من عملاء=+3,000"),
                         QStringLiteral("دفع ومصاريف=") + kMinusSign + QStringLiteral("1,500"),
                         QStringLiteral("إيداع في الدرج=+25,000"),
                         QStringLiteral("سحب من الدرج=") + kMinusSign + QStringLiteral("4,000"),
                         QStringLiteral("بونص مندوب نقداً=+2,000"),
                         QStringLiteral("حركة هذه الجلسة=144,500"),
                         QStringLiteral("النقد المعدود=99,300")}));
    // 0 + 120,000 + 3,000 - 1,500 + 25,000 - 4,000 + 2,000 = 144,500, which is 143,800 less the
    // -700. A new kind of cash that gets no line of its own would break this.
    EXPECT_EQ(sum, s.expected - s.overShortIqd);
    EXPECT_EQ(moved.detail->verdict.text, QStringLiteral("نقص 700"));

    // A session that took nothing from customers and paid nothing out reads
    // 0 on both lines: a zero has no sign.
    s.receipts = 0;
    // The hand moves go to 0 together with the receipts and payments that contain them. Left in
    // place, 0 - 25,000 would turn the customers' line negative.
    s.movedInIqd = 0;
    s.payments = 0;
    s.movedOutIqd = 0;
    s.repBonusIqd = 0;
    sources.sessions = {s};
    const SessionsView still = sessions_view::of(sources, {});
    ASSERT_TRUE(still.detail);
    // The labels are checked first, so that the two indexes below are known to point at these
    // lines.
    EXPECT_EQ(still.detail->cash[2].label, QStringLiteral("قبض من عملاء"));
    EXPECT_EQ(still.detail->cash[3].label, QStringLiteral("دفع ومصاريف"));
    for (const int i : {2, 3}) {
        EXPECT_EQ(still.detail->cash[i].value, figureText(0));
        EXPECT_EQ(still.detail->cash[i].tone, Tone::plain);
    }
    // Money out reads with the minus sign in red, money in with "+" in green.
    EXPECT_EQ(moved.detail->cash[3].value, QStringLiteral("\u2066\u22121,500\u2069"));
    // The earlier card is used here since it still has amounts on both lines; changing s
    // afterwards did not touch it.
    EXPECT_EQ(moved.detail->cash[3].tone, Tone::danger);
    EXPECT_EQ(moved.detail->cash[2].tone, Tone::ok);

    // The row of an unknown opener says so, in grey.
    EXPECT_EQ(v.rows[0].name, QStringLiteral("غير معروف"));
    // v was made from the first version of the session, where the opener's name was cleared. The
    // same gap reads as a dash on the card and as words in the row.
    EXPECT_FALSE(v.rows[0].nameKnown);
    EXPECT_EQ(v.rows[0].period, QStringLiteral("08:00 ص — 04:00 م"));
    EXPECT_EQ(v.rows[0].counted, QStringLiteral("99,300"));
}

TEST(SessionsView, TheBannerAndTheCashMoveButton) {
    CashSession open = sessionsViewOpen("o");
    open.invoices = 12;
    open.openingFloatIqd = 25000;
    open.cashSales = 40000;
    open.expected = 65000;
    // A half-past-one opening puts the twelve-hour clock into the banner's line as well.
    open.openedAt = QDateTime(QDate(2026, 3, 10), QTime(13, 30));
    SessionsSources sources;
    // The closed session beside it has no part in the banner, which is about the open one.
    sources.sessions = {open, sessionsViewSession("c")};
    SessionsView v = sessions_view::of(sources, {});
    ASSERT_TRUE(v.banner);
    // The shift number is Latin text inside an Arabic title. It is isolated left to right so its
    // parts keep their order, and unbroken so it does not split across two lines.
    EXPECT_EQ(v.banner->title,
              QStringLiteral("جلسة مفتوحة — ") +
                  isolate(QStringLiteral("SHF-T1-o"), {.leftToRight = true, .unbroken = true}));
    EXPECT_EQ(v.banner->line, QStringLiteral("سارة · فُتحت 01:30 م · 12 فاتورة حتى الآن"));
    QStringList figures;
    for (const SessionFigure& f : v.banner->figures)
        figures << f.value;
    // The drawer reads 0 until its balance arrives.
    EXPECT_EQ(figures, (QStringList{"25,000", "40,000", "65,000", "0"}));
    // Unlike the session's own 65,000 on purpose: the drawer's figure is taken from its own source
    // and not worked out from the session.
    sources.drawerIqd = 90000;
    EXPECT_EQ(sessions_view::of(sources, {}).banner->figures[3].value, QStringLiteral("90,000"));

    // The move books on this terminal's shift: an open session elsewhere is
    // not enough, and never without the right.
    struct Case {
        bool terminalShiftOpen;
        bool mayMoveCash;
        bool shown;
    };
    // The sources hold an open session in all four cases, so the first one shows that such a
    // session does not bring up the button by itself. Both conditions must hold, and each is also
    // tried alone.
    for (const Case& c : std::vector<Case>{{false, true, false},
                                           {true, false, false},
                                           {true, true, true},
                                           {false, false, false}}) {
        sources.terminalShiftOpen = c.terminalShiftOpen;
        sources.mayMoveCash = c.mayMoveCash;
        EXPECT_EQ(sessions_view::of(sources, {}).moveCashShown, c.shown)
            << c.terminalShiftOpen << c.mayMoveCash;
    }
}

}  // namespace
}  // namespace velora
