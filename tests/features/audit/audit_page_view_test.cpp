// The audit page as its view words it: the counted words, the day heads, the
// rows of each class, the failed-PIN runs and banners, the price sittings,
// the filters with their counts, the note strip and the empty block.
// "now" is 10 March 2026, 10:00 local time.

#include "features/audit/application/audit_page_view.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora::audit_page_view_test {
namespace {

// The result is UTC, so the view has to convert back before it words a time. The expected clocks
// can be read straight from the arguments: local(10, 9, 30) shows as 09:30 ص whatever zone the
// tests run in.
QDateTime local(int day, int h, int m = 0) {
    return QDateTime(QDate(2026, 3, day), QTime(h, m)).toUTC();
}
const QDateTime kNow = local(10, 10);

// Fills the fields the event kinds share and leaves the kind's own to the caller. With the
// defaults, events have the same person and till, which lets neighbours fall into one run or
// sitting.
template <class Event>
Event by(const char* id, QDateTime at, const char* actor = "u1", const char* who = "سارة",
         const char* terminal = "t1") {
    Event e;
    e.id = QString::fromLatin1(id);
    e.at = std::move(at);
    e.actorId = QString::fromLatin1(actor);
    e.who = QString::fromUtf8(who);
    e.terminalId = QString::fromLatin1(terminal);
    // The label is the terminal id with its first letter replaced: t2 gives T2.
    e.till = QStringLiteral("T") + QString::fromLatin1(terminal).mid(1);
    return e;
}

LoginEvent failed(const char* id, QDateTime at, const char* terminal = "t1") {
    auto e = by<LoginEvent>(id, std::move(at), "u1", "سارة", terminal);
    e.kind = LoginKind::pinFailed;
    return e;
}
// An empty from is a change with no old price recorded; its line has words in place of that price
// and a dash for the percentage.
PriceEvent price(const char* id, QDateTime at, std::optional<std::int64_t> from, std::int64_t to) {
    auto e = by<PriceEvent>(id, std::move(at));
    e.product = QStringLiteral("Augmentin");
    e.oldPriceIqd = from;
    e.newPriceIqd = to;
    return e;
}
// u2 records the return and u3 rang up the sale, so a person filter can tell the two roles apart.
RefundEvent refund(const char* id, QDateTime at) {
    auto e = by<RefundEvent>(id, std::move(at), "u2", "عمر");
    e.returnDocNo = QStringLiteral("R-1");
    e.invoiceDocNo = QStringLiteral("S-1");
    e.invoiceTotalIqd = 10000;
    e.amountIqd = 10000;
    e.cashierId = QStringLiteral("u3");
    e.cashier = QStringLiteral("ليلى");
    e.soldAt = local(9, 18, 30);
    return e;
}
// The day is not closed again until a test sets the reclosed fields. A reopening belongs to no
// till, so what by() filled in is cleared.
ReopenEvent reopen(const char* id, QDateTime at) {
    auto e = by<ReopenEvent>(id, std::move(at), "u1");
    e.terminalId.reset();
    e.till.reset();
    e.businessDate = QStringLiteral("2026-03-08");
    e.reason = QStringLiteral("فاتورة نُسيت");
    return e;
}

// Callers list the events newest first. Even an empty vector sets the events and so counts as a
// loaded list, unlike a source whose events were left unset. lastSynced stays unset here.
AuditPageView viewOf(std::vector<AuditEvent> events, AuditPageChoices choices = {},
                     std::vector<AuditTillHeard> heard = {}) {
    AuditPageSources s;
    s.events = std::move(events);
    s.heard = std::move(heard);
    s.now = kNow;
    return audit_page_view::of(s, choices);
}

// One line per item of the list.
QStringList listOf(const AuditPageView& v) {
    // Text lines let one comparison check kind, order and wording. The arrow in a price line comes
    // from the view's own before and after strings.
    QStringList lines;
    for (const AuditListItem& item : v.items) {
        if (const auto* h = std::get_if<AuditDayHeadItem>(&item))
            lines << (h->first ? QStringLiteral("day* ") : QStringLiteral("day ")) + h->label;
        else if (const auto* e = std::get_if<AuditEventItem>(&item))
            lines << QStringLiteral("event ") + audit_event::base(e->event).id;
        else if (const auto* f = std::get_if<AuditFailRunItem>(&item))
            lines << QStringLiteral("fails ") + f->title;
        else if (const auto* p = std::get_if<AuditSittingItem>(&item))
            lines << QStringLiteral("sitting ") + p->title + QStringLiteral(" | ") + p->facts +
                         QStringLiteral(" | ") + p->toggle;
        else if (const auto* l = std::get_if<AuditPriceLineItem>(&item))
            lines << QStringLiteral("line ") + l->event.id + QLatin1Char(' ') + l->before +
                         l->after + QLatin1Char(' ') + l->percent;
    }
    return lines;
}

std::vector<qsizetype> countsOf(const AuditPageView& v) {
    std::vector<qsizetype> counts;
    for (const AuditChipView& c : v.chips)
        counts.push_back(c.count);
    return counts;
}

TEST(AuditPageWords, CountsAndDayLabels) {
    // The plural goes with 3 to 10, the other word with 1, 2 and the counts from 11 up. The whole
    // number decides, not its last digits: 103 takes the same word as 11.
    const QString plural = QStringLiteral("محاولات");
    const QString one = QStringLiteral("محاولة");
    const struct {
        qsizetype n;
        const char* text;
    } counts[] = {{1, "1 محاولة"},   {2, "2 محاولة"},     {3, "3 محاولات"},
                  {4, "4 محاولات"},  {10, "10 محاولات"},  {11, "11 محاولة"},
                  {12, "12 محاولة"}, {103, "103 محاولة"}, {1500, "1,500 محاولة"}};
    for (const auto& c : counts)
        EXPECT_EQ(auditCount(c.n, plural, one), QString::fromUtf8(c.text)) << c.n;

    EXPECT_EQ(auditDayLabel(QStringLiteral("2026-03-10"), kNow), QStringLiteral("اليوم · 10/03"));
    EXPECT_EQ(auditDayLabel(QStringLiteral("2026-03-09"), kNow), QStringLiteral("أمس · 09/03"));
    EXPECT_EQ(auditDayLabel(QStringLiteral("2026-03-08"), kNow), QStringLiteral("08/03"));
}

TEST(AuditPageView, RowsOfEachClassWithTheirFacts) {
    auto closedAgain = reopen("r2", local(9, 9));
    closedAgain.reclosedAt = local(9, 21, 15);
    closedAgain.reclosedName = QStringLiteral("عمر");
    auto withNote = refund("f1", local(10, 9, 30));
    withNote.note = QStringLiteral("علبة تالفة");
    auto lock = by<LoginEvent>("l1", local(10, 9, 20));
    lock.kind = LoginKind::lock;
    // Only the label goes; terminalId is still t1. The missing label is enough for the row to say
    // the device is unknown.
    lock.till.reset();
    AuditPageChoices everything;
    everything.shown = {audit_type::all.begin(), audit_type::all.end()};
    const AuditPageView v =
        viewOf({withNote, lock, reopen("r1", local(10, 8)), closedAgain}, everything);
    // Two day heads and four events: the heads are at 0 and 4, so r2 is at 5. A reopening is
    // listed under the day it happened, not under its business date.
    ASSERT_EQ(v.items.size(), 6u);
    const auto& refundRow = std::get<AuditEventItem>(v.items[1]);
    EXPECT_EQ(refundRow.look, AuditRowClass::plain);
    EXPECT_EQ(refundRow.facts,
              QStringLiteral("T1  ·  سجّلها ليلى 09/03 · 06:30 م  ·  السبب: علبة تالفة"));
    EXPECT_EQ(refundRow.clock, QStringLiteral("09:30 ص"));
    const auto& lockRow = std::get<AuditEventItem>(v.items[2]);
    EXPECT_EQ(lockRow.look, AuditRowClass::quiet);
    EXPECT_EQ(lockRow.icon, PosIcon::user);
    EXPECT_EQ(lockRow.facts, QStringLiteral("جهاز غير معروف"));
    const auto& open = std::get<AuditEventItem>(v.items[3]);
    EXPECT_EQ(open.look, AuditRowClass::reopen);
    EXPECT_EQ(open.reason, QStringLiteral("فاتورة نُسيت"));
    EXPECT_EQ(open.facts, QStringLiteral("لم يُغلق مجدداً بعد"));
    EXPECT_TRUE(open.factsWarn);
    const auto& closed = std::get<AuditEventItem>(v.items[5]);
    EXPECT_EQ(closed.facts, QStringLiteral("أُغلق مجدداً بيد عمر 09:15 م"));
    EXPECT_FALSE(closed.factsWarn);
    EXPECT_EQ(listOf(v), (QStringList{"day* اليوم · 10/03", "event f1", "event l1", "event r1",
                                      "day أمس · 09/03", "event r2"}));

    // One failure by itself stays an ordinary event row; std::get would throw if it came as a run.
    const auto failedRow =
        std::get<AuditEventItem>(viewOf({failed("p1", local(10, 9))}, everything).items[1]);
    EXPECT_EQ(failedRow.look, AuditRowClass::failed);
    EXPECT_EQ(failedRow.icon, PosIcon::lock);
}

TEST(AuditPageView, FailedPinsAsBannersWhileLoginsAreHiddenAndAsRunsOnceShown) {
    const std::vector<AuditEvent> events = {
        failed("a3", local(10, 9, 20)),      failed("a2", local(10, 9, 15)),
        failed("a1", local(10, 9, 10)),      refund("f1", local(10, 8)),
        failed("b2", local(10, 7, 5), "t2"), failed("b1", local(10, 7, 0), "t2")};
    AuditPageChoices choices;
    const AuditPageView hidden = viewOf(events, choices);
    // The banner gives the time of the first failure in the burst, 09:10, not of the last.
    ASSERT_EQ(hidden.alerts.size(), 1u);  // the burst of two raises none
    EXPECT_EQ(hidden.alerts[0].text,
              QStringLiteral("3 محاولات PIN فاشلة متتالية على T1 — 10/03 · 09:10 ص"));
    EXPECT_EQ(listOf(hidden), (QStringList{"day* اليوم · 10/03", "event f1"}));

    choices.shown.insert(AuditType::login);  // what a banner's tap does
    const AuditPageView shown = viewOf(events, choices);
    EXPECT_TRUE(shown.alerts.empty());
    // In the list two failures already form a run, though they raise no banner. Each run stands
    // where its events were, around the refund.
    EXPECT_EQ(listOf(shown),
              (QStringList{"day* اليوم · 10/03", "fails 3 محاولات PIN فاشلة متتالية على T1",
                           "event f1", "fails 2 محاولة PIN فاشلة متتالية على T2"}));
    const auto& run = std::get<AuditFailRunItem>(shown.items[1]);
    // U+2068 and U+2069 isolate the name's direction, so a Latin name cannot reorder the Arabic
    // around it. The times go from the oldest failure to the newest.
    EXPECT_EQ(run.facts, QStringLiteral("باسم \u2068سارة\u2069  ·  09:10 ص — 09:20 ص"));
    EXPECT_EQ(run.newest.id, QStringLiteral("a3"));

    // The person and till filters hold for the banners too.
    choices.shown.remove(AuditType::login);
    // The burst of three on t1 drops out, and the two failures left on t2 are too few for a
    // banner.
    choices.till = QStringLiteral("t2");
    EXPECT_TRUE(viewOf(events, choices).alerts.empty());
}

TEST(AuditPageView, APriceSittingCountsItsRisesAndListsItsLinesOldestFirst) {
    // One person at one till, five minutes between changes, makes one sitting. p4 rises, and p2,
    // which has no old price, counts as a rise too; p1, p3 and p5 fall. Hence 2 rises and 3 falls.
    const std::vector<AuditEvent> events = {
        price("p5", local(10, 9, 40), 1000, 900), price("p4", local(10, 9, 35), 1000, 1100),
        price("p3", local(10, 9, 30), 2000, 1500), price("p2", local(10, 9, 25), std::nullopt, 750),
        price("p1", local(10, 9, 20), 3000, 2500)};
    AuditPageChoices choices;
    const QStringList closed = listOf(viewOf(events, choices));
    EXPECT_EQ(closed, (QStringList{"day* اليوم · 10/03",
                                   "sitting تعديل 5 أسعار في جلسة واحدة — سارة | T1  ·  2 رفع · 3 "
                                   "تخفيض  ·  09:20 ص — 09:40 ص | عرض"}));

    // An open sitting is known by the id of its newest event, here p5.
    choices.openSittings = {QStringLiteral("p5")};
    const AuditPageView open = viewOf(events, choices);
    // mid(2) skips the day head and the sitting's own row. The percentage is taken from the old
    // price: 3,000 to 2,500 is -500 / 3,000, shown as -16.7%.
    EXPECT_EQ(listOf(open).mid(2),
              (QStringList{"line p1 3,000 → 2,500 -16.7%", "line p2 حسب الشريط → 750 —",
                           "line p3 2,000 → 1,500 -25%", "line p4 1,000 → 1,100 +10%",
                           "line p5 1,000 → 900 -10%"}));
    EXPECT_EQ(std::get<AuditSittingItem>(open.items[1]).toggle, QStringLiteral("إخفاء"));
    // The lines start at index 2, so 5 is p4, a rise, and 4 is p3, a fall; the rise gets the
    // warning tone.
    EXPECT_EQ(std::get<AuditPriceLineItem>(open.items[5]).percentTone, Tone::warn);
    EXPECT_EQ(std::get<AuditPriceLineItem>(open.items[4]).percentTone, Tone::ok);

    // A newer change joining the sitting shows it closed again.
    std::vector<AuditEvent> grown = events;
    // p6 is now the newest event, so the p5 kept in openSittings no longer matches. A closed
    // sitting has no lines after it, which makes it the last item.
    grown.insert(grown.begin(), price("p6", local(10, 9, 45), 900, 950));
    EXPECT_TRUE(listOf(viewOf(grown, choices)).back().endsWith(QStringLiteral("| عرض")));
}

TEST(AuditPageView, ChipsCountThePersonAndTillButNotTheKinds) {
    // u1 is tied to this event only as approver, to r1 only as the one who closed the day again,
    // and to f1 only as cashier; the actor of each is someone else.
    auto approved = by<OverrideEvent>("o1", local(10, 9, 50), "u2", "عمر");
    approved.approvedBy = QStringLiteral("u1");
    auto reclosed = reopen("r1", local(10, 9, 40));
    reclosed.actorId = QStringLiteral("u4");
    reclosed.reclosedBy = QStringLiteral("u1");
    reclosed.reclosedAt = local(10, 9, 45);
    auto rangUp = refund("f1", local(10, 9, 30));
    rangUp.cashierId = QStringLiteral("u1");
    const std::vector<AuditEvent> events = {approved,
                                            reclosed,
                                            rangUp,
                                            refund("f2", local(10, 9, 20)),
                                            failed("l1", local(10, 9, 10), "t2"),
                                            price("p1", local(10, 9), 1000, 1200)};
    // reopen, price, refund, login, discount, override
    AuditPageChoices choices;
    EXPECT_EQ(countsOf(viewOf(events, choices)), (std::vector<qsizetype>{1, 1, 2, 1, 0, 1}));

    choices.shown.clear();
    const AuditPageView none = viewOf(events, choices);
    EXPECT_EQ(countsOf(none), (std::vector<qsizetype>{1, 1, 2, 1, 0, 1}));
    EXPECT_TRUE(none.items.empty());
    ASSERT_TRUE(none.empty);
    EXPECT_EQ(none.empty->title, QStringLiteral("لا أحداث في هذه المدة"));
    EXPECT_EQ(none.empty->subtitle, QStringLiteral("جرّب مدة أطول أو أنواعاً أخرى."));

    choices = {};
    // u1 approved the override, closed the day again, rang up the first
    // return, typed the PIN and changed the price; the second return is not
    // theirs.
    choices.person = QStringLiteral("u1");
    EXPECT_EQ(listOf(viewOf(events, choices)),
              (QStringList{"day* اليوم · 10/03", "event o1", "event r1", "event f1", "event p1"}));
    // l1 is u1's too: it is missing from the list because logins are hidden, yet it is counted.
    // Refunds fall from 2 to 1 because u3 rang up f2.
    EXPECT_EQ(countsOf(viewOf(events, choices)), (std::vector<qsizetype>{1, 1, 1, 1, 0, 1}));

    choices = {};
    choices.till = QStringLiteral("t1");  // a reopened day has no till
    EXPECT_EQ(countsOf(viewOf(events, choices)), (std::vector<qsizetype>{0, 1, 2, 0, 0, 1}));
}

TEST(AuditPageView, TheNoteStripAndStaleTills) {
    const auto heard = [](int minutesAgo) {
        return std::vector<AuditTillHeard>{
            {QStringLiteral("t2"), kNow.addSecs(-60 * minutesAgo), QStringLiteral("الصيدلية 2")}};
    };
    const AuditPageView stale = viewOf({}, {}, heard(61));
    // The stale till adds the third note. The second tells of this device's own sync, and viewOf
    // leaves that time unset, hence the text about no contact yet.
    ASSERT_EQ(stale.notes.size(), 3u);
    EXPECT_EQ(stale.notes[1].text, QStringLiteral("لم يتصل هذا الجهاز بالخادم بعد"));
    EXPECT_EQ(stale.notes[2].text,
              QStringLiteral("آخر ما وصل من الصيدلية 2 08:59 ص — قد تكون أحداثه بعدها لم تصل بعد"));
    EXPECT_TRUE(stale.notes[2].warn);
    ASSERT_TRUE(stale.empty);
    // While a till is stale, the empty block names it instead of suggesting other filters.
    EXPECT_EQ(stale.empty->subtitle,
              QStringLiteral("أحداث \u2068الصيدلية 2\u2069 قد لا تكون وصلت بعد."));

    const AuditPageView fresh = viewOf({}, {}, heard(59));
    EXPECT_EQ(fresh.notes.size(), 2u);
    EXPECT_EQ(fresh.empty->subtitle, QStringLiteral("جرّب مدة أطول أو أنواعاً أخرى."));
    EXPECT_EQ(viewOf({}, {}, heard(60)).notes.size(), 2u);  // exactly an hour is not stale

    // Built by hand because viewOf would set the events; here they must stay unset, as before a
    // first load.
    AuditPageSources synced;
    synced.now = kNow;
    synced.lastSynced = local(10, 9, 55);
    const AuditPageView loading = audit_page_view::of(synced, {});
    EXPECT_EQ(loading.notes[1].text, QStringLiteral("آخر مزامنة لهذا الجهاز 09:55 ص"));
    EXPECT_FALSE(loading.listed);  // no list yet: nothing, not the empty block
    EXPECT_FALSE(loading.empty);
}

}  // namespace
}  // namespace velora::audit_page_view_test
