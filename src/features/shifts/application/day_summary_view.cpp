/*
 * Builds the card deck that sums up a sealed day. `of` turns the loaded summary, the print right,
 * the card index and the width into one view value, with one builder per card and shared helpers
 * for dates, hours and signed amounts. The holder keeps the index and the width, and recomputes
 * the whole view when either is set anew or when the summary or the right changes. Printing does
 * not use the view: it reads the summary and the right again.
 */
#include "features/shifts/application/day_summary_view.h"
#include "domain/common/counted.h"

#include "core/session/permission_providers.h"
#include "data/shifts/day_summary_providers.h"
#include "domain/common/iqd.h"
#include "domain/staff/permission.h"
#include "features/printing/application/printing.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace velora {

namespace day_summary_view {

namespace {

// The typographic minus, put in front of amounts by the code here. It differs from the hyphen that
// `daySummaryMagnitude` strips.
const QString kMinusSign = QStringLiteral("\u2212");

// Drops the sign from the text instead of negating the number, since negating the lowest 64-bit
// value would overflow.
QString daySummaryMagnitude(std::int64_t amount) {
    const QString text = Iqd::grouped(amount);
    return text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
}

// Halves away from zero.
std::int64_t daySummaryRound(double value) {
    return static_cast<std::int64_t>(std::llround(value));
}

// Wraps the text in Unicode's left-to-right isolate and its closing mark, so a number and its sign
// keep their order inside an Arabic sentence. Both marks are needed, or the isolation would run on
// into the text that follows.
QString daySummaryIsolatedLtr(const QString& text) {
    return QStringLiteral("\u2066") + text + QStringLiteral("\u2069");
}

DaySummaryRow daySummaryRowOf(QString title, QString subtitle, QString value,
                              Tone tone = Tone::plain) {
    DaySummaryRow r;
    r.title = std::move(title);
    r.subtitle = std::move(subtitle);
    r.value = std::move(value);
    r.valueTone = tone;
    return r;
}

// The opening card. Without a figure for last week it has no chip. The closing hint follows
// `wide`, in step with `cardForKey`, which accepts the left and right arrows in the wide layout
// alone.
DaySummaryCard daySummaryHero(const DaySummary& s, bool wide) {
    DaySummaryCard c;
    c.dark = true;
    c.solo = true;
    c.kick = QStringLiteral("صافي المبيعات");
    c.glyph = DaySummaryGlyph::wallet;
    c.kickTone = Tone::plain;
    c.big = s.netSalesIqd();
    c.bigTone = Tone::plain;
    c.unit = QStringLiteral("دينار");
    if (s.lastWeek) {
        // A date that does not parse gives an empty weekday name, not a failure.
        const QString w = weekday(QDate::fromString(s.lastWeek->date, Qt::ISODate));
        const std::int64_t net = s.netSalesIqd();
        if (net > s.lastWeek->netIqd)
            c.chip = DaySummaryChip{QStringLiteral("أفضل من ") + w + QStringLiteral(" الماضي"),
                                    Tone::ok, true};
        else if (net < s.lastWeek->netIqd)
            c.chip = DaySummaryChip{QStringLiteral("أقل من ") + w + QStringLiteral(" الماضي"),
                                    Tone::danger, false};
        else
            c.chip = DaySummaryChip{QStringLiteral("مثل ") + w + QStringLiteral(" الماضي"),
                                    Tone::ok, false};
    }
    c.lead = QStringLiteral("خُتم اليوم الساعة ") + clock(s.report.closedAt) + QStringLiteral(". ") +
             (wide ? QStringLiteral("انتقل بالأسهم لترى تفاصيل يومك.")
                   : QStringLiteral("اسحب للأعلى لترى تفاصيل يومك."));
    return c;
}

DaySummaryCard daySummarySales(const DaySummary& s) {
    DaySummaryCard c;
    const auto& hours = s.hourlySalesIqd;
    std::optional<int> peak;
    // Starting at zero with a strict comparison leaves `peak` unset when no hour sold anything,
    // and gives a tie to the earlier hour.
    std::int64_t most = 0;
    for (int h = 0; h < 24; ++h) {
        if (hours[static_cast<std::size_t>(h)] > most) {
            most = hours[static_cast<std::size_t>(h)];
            peak = h;
        }
    }
    // The chart starts at 8 in the morning unless something sold before that. A first sale at 6
    // makes `first` 6 and gives 18 bars, for the hours 6 to 23.
    int first = 8;
    for (int h = 0; h < 8; ++h) {
        if (hours[static_cast<std::size_t>(h)] > 0) {
            first = h;
            break;
        }
    }
    c.kick = QStringLiteral("المبيعات");
    c.glyph = DaySummaryGlyph::cart;
    c.kickTone = Tone::accent;
    c.big = s.report.grossSalesIqd;
    c.unit = QStringLiteral("دينار من ") + Iqd::grouped(s.report.invoiceCount) +
             QStringLiteral(" فاتورة");
    // The modulo wraps the end of the busiest hour: a peak at 23 reads as between 11 and 12 at
    // night, not as an hour 24.
    if (peak)
        c.lead = QStringLiteral("أكثر ساعة ازدحاماً كانت بين ") + hour(*peak) +
                 QStringLiteral(" و ") + hour((*peak + 1) % 24) + QStringLiteral(".");
    DaySummaryBars bars;
    for (int h = first; h < 24; ++h)
        bars.values.append(hours[static_cast<std::size_t>(h)]);
    // An index into the bars, not an hour: a peak at 17 with the chart starting at 8 lights bar 9.
    // It cannot be negative, because an earlier hour with sales would have moved `first` back to
    // it.
    if (peak)
        bars.highlighted = *peak - first;
    // Each label stands under the bar of the hour it names.
    const int middle = first + (23 - first) / 2;
    // With `first` at 8, `middle` is 8 + 15 / 2 = 15, so the labels name the hours 8, 15 and 23
    // and stand at bars 0, 7 and 15. The names and the positions must change together.
    bars.labels = {hour(first), hour(middle), hour(23)};
    bars.labelAt = {0, middle - first, 23 - first};
    c.bars = bars;
    c.tiles = {{QStringLiteral("متوسط الفاتورة"), Iqd::grouped(s.averageInvoiceIqd())},
               {QStringLiteral("عدد الفواتير"), Iqd::grouped(s.report.invoiceCount)}};
    return c;
}

DaySummaryCard daySummaryReturns(const DaySummary& s) {
    DaySummaryCard c;
    // Returns as a percentage of gross sales: 5000 out of 200000 shows as 2.5%. A day without
    // sales shows 0.0 instead of dividing by zero.
    const double share = s.report.grossSalesIqd == 0
                             ? 0.0
                             : static_cast<double>(s.report.returnsIqd) /
                                   static_cast<double>(s.report.grossSalesIqd) * 100.0;
    c.kick = QStringLiteral("الاسترجاعات");
    c.glyph = DaySummaryGlyph::arrowDown;
    c.kickTone = Tone::danger;
    c.big = s.report.returnsIqd;
    c.unit = QStringLiteral("دينار في ") + Iqd::grouped(s.report.returnCount) +
             QStringLiteral(" ") +
             (s.report.returnCount == 1 ? QStringLiteral("وصل") : QStringLiteral("وصولات"));
    c.chip = DaySummaryChip{QString::number(share, 'f', 1) + QStringLiteral("% من المبيعات"),
                            Tone::muted, false};
    if (s.topReturned.isEmpty())
        c.lead = QStringLiteral("لم يُرجَع شيء اليوم.");
    for (const DaySummaryLine& l : s.topReturned)
        c.rows.append(
            daySummaryRowOf(l.name, l.caption, kMinusSign + Iqd::grouped(l.amount), Tone::danger));
    return c;
}

DaySummaryCard daySummaryProfit(const DaySummary& s) {
    DaySummaryCard c;
    const std::int64_t net = s.netSalesIqd();
    const std::int64_t profit = s.profitIqd();
    // The margin is taken on net sales, in whole percent: a net of 200000 with a cost of 150000
    // gives 25. A net of zero is caught first because it is the divisor.
    const std::int64_t margin = net == 0
                                    ? 0
                                    : daySummaryRound(static_cast<double>(net - s.report.cogsIqd) /
                                                      static_cast<double>(net) * 100.0);
    c.kick = QStringLiteral("الربح الإجمالي");
    c.glyph = DaySummaryGlyph::wallet;
    c.kickTone = Tone::ok;
    c.big = profit;
    c.bigTone = profit < 0 ? Tone::danger : Tone::ok;
    c.unit = QStringLiteral("دينار · هامش ") + QString::number(margin) + QStringLiteral("%");
    // A percentage against a zero or negative profit would divide by zero or turn its sign around,
    // so such a week gets no chip. A profit of 80000 after 100000 gives -20, shown as 20% less:
    // the sign moves into the words and the tone.
    if (s.lastWeek && s.lastWeek->profitIqd > 0) {
        const std::int64_t change =
            daySummaryRound(static_cast<double>(profit - s.lastWeek->profitIqd) /
                            static_cast<double>(s.lastWeek->profitIqd) * 100.0);
        const QString w = weekday(QDate::fromString(s.lastWeek->date, Qt::ISODate));
        c.chip =
            DaySummaryChip{QString::number(change < 0 ? -change : change) + QStringLiteral("% ") +
                               (change < 0 ? QStringLiteral("أقل من") : QStringLiteral("أكثر من")) +
                               QStringLiteral(" ") + w + QStringLiteral(" الماضي"),
                           change < 0 ? Tone::danger : Tone::ok, change > 0};
    }
    // The best of seven losing days is still a loss, so the praise also needs a positive profit.
    if (s.bestOfWeek() && profit > 0)
        c.lead = QStringLiteral("أعلى ربح خلال آخر 7 أيام.");
    DaySummaryBars bars;
    bars.ok = true;
    bars.rightToLeft = true;
    // The last entry is labelled as today and highlighted, so `week` must run from the oldest day
    // to the sealed one. A loss becomes a bar of height zero here, while the card's big figure
    // keeps its negative value.
    for (int i = 0; i < s.week.size(); ++i) {
        bars.values.append(std::max<std::int64_t>(0, s.week[i].profitIqd));
        bars.labels.append(i + 1 == s.week.size()
                               ? QStringLiteral("اليوم")
                               : weekday(QDate::fromString(s.week[i].date, Qt::ISODate)));
        bars.labelAt.append(i);
    }
    if (!s.week.isEmpty())
        bars.highlighted = static_cast<int>(s.week.size()) - 1;
    c.bars = bars;
    return c;
}

DaySummaryCard daySummaryTop(const DaySummary& s) {
    DaySummaryCard c;
    c.kick = QStringLiteral("الأكثر مبيعاً اليوم");
    c.glyph = DaySummaryGlyph::star;
    c.kickTone = Tone::warn;
    // Returning here keeps `first()` below away from an empty list, on which it may not be called.
    if (s.topSold.isEmpty()) {
        c.lead = QStringLiteral("لم تُبَع أي مادة اليوم.");
        return c;
    }
    c.headline = s.topSold.first().name;
    c.unit = Iqd::grouped(s.topSold.first().amount) + QStringLiteral(" وحدة بيعت اليوم");
    // Ranks count from 1 in the order of the list, and the headline takes the first line. Nothing
    // is sorted here, so `topSold` must arrive with the best seller first.
    int rank = 0;
    for (const DaySummaryLine& l : s.topSold)
        c.rows.append({l.name, QString(), Iqd::grouped(l.amount), Tone::plain, ++rank});
    return c;
}

// The card has two forms. A counted drawer shows the difference between count and expectation; an
// uncounted one has no difference to show, so its big figure is the cash carried over.
DaySummaryCard daySummaryDrawer(const DaySummary& s) {
    DaySummaryCard c;
    c.kick = QStringLiteral("الصندوق");
    c.glyph = DaySummaryGlyph::box;
    c.kickTone = Tone::accent;
    if (s.drawerCounted) {
        const std::int64_t diff = s.drawerDiffIqd();
        c.big = diff;
        // The sign travels apart from the number because `bigText` prints the bare magnitude after
        // a prefix. A difference of -2500 gets the minus as prefix and then 2500, not two signs;
        // zero gets no prefix.
        c.bigPrefix = diff > 0 ? QStringLiteral("+") : diff < 0 ? kMinusSign : QString();
        c.bigTone = diff < 0 ? Tone::danger : Tone::ok;
        c.unit = diff == 0  ? QStringLiteral("الصندوق مطابق")
                 : diff > 0 ? QStringLiteral("زيادة في الصندوق")
                            : QStringLiteral("عجز في الصندوق");
        // The part about leaving a float for tomorrow is added from a float of 1 upwards.
        c.lead =
            QStringLiteral("عدّه ") + s.report.closedByName + QStringLiteral(" عند الإغلاق") +
            (s.closingFloatIqd < 1 ? QStringLiteral(".") : QStringLiteral("، وترك الفكة للغد."));
        c.rows = {daySummaryRowOf(QStringLiteral("المتوقع في الدرج"), {},
                                  Iqd::grouped(s.report.expectedCashIqd)),
                  daySummaryRowOf(QStringLiteral("النقد المعدود"), {},
                                  Iqd::grouped(s.report.countedCashIqd)),
                  daySummaryRowOf(QStringLiteral("الفكة المتروكة للغد"), {},
                                  Iqd::grouped(s.closingFloatIqd)),
                  daySummaryRowOf(QStringLiteral("المسحوب من الدرج"), {},
                                  Iqd::grouped(s.withdrawnIqd()), Tone::accent)};
    } else {
        c.big = s.closingFloatIqd;
        c.unit = QStringLiteral("دينار مرحَّلة في الدرج");
        c.lead = QStringLiteral("خُتم اليوم دون عدّ الدرج، فلا فرق يُذكر — الرصيد كله مرحَّل إلى الغد.");
        c.rows = {daySummaryRowOf(QStringLiteral("المتوقع في الدرج"), {},
                                  Iqd::grouped(s.report.expectedCashIqd)),
                  daySummaryRowOf(QStringLiteral("المرحَّل إلى الغد"), {},
                                  Iqd::grouped(s.closingFloatIqd), Tone::accent)};
    }
    return c;
}

// Each non-empty list becomes one entry with its own sheet of rows, so the card ends with none,
// one or two.
DaySummaryCard daySummaryTodo(const DaySummary& s) {
    DaySummaryCard c;
    c.dark = true;
    c.kick = QStringLiteral("قبل أن تفتح غداً");
    c.glyph = DaySummaryGlyph::calendar;
    c.kickTone = Tone::plain;
    if (!s.shortages.isEmpty()) {
        DaySummaryTodo t{static_cast<int>(s.shortages.size()),
                         QStringLiteral("مواد في نواقص المخزن"),
                         QStringLiteral("أضفها إلى قائمة الشراء القادمة"),
                         QStringLiteral("نواقص المخزن"),
                         {}};
        // A stock of zero is spelled out as sold out in the danger tone; other amounts show the
        // number as a warning.
        for (const DaySummaryLine& l : s.shortages)
            t.sheet.append(daySummaryRowOf(
                l.name, l.caption, l.amount == 0 ? QStringLiteral("نفدت") : Iqd::grouped(l.amount),
                l.amount == 0 ? Tone::danger : Tone::warn));
        c.todos.append(t);
    }
    if (!s.expiringSoon.isEmpty()) {
        DaySummaryTodo t{static_cast<int>(s.expiringSoon.size()),
                         QStringLiteral("مواد تنتهي صلاحيتها"),
                         QStringLiteral("خلال 30 يوماً"),
                         QStringLiteral("تنتهي صلاحيتها خلال 30 يوماً"),
                         {}};
        // The tone turns at ten days: 11 left is a warning, 10 is danger. Nothing is filtered
        // here, so the 30 days named in the texts depend on what `expiringSoon` was filled with.
        for (const DaySummaryLine& l : s.expiringSoon)
            t.sheet.append(daySummaryRowOf(l.name, l.caption,
                                           QStringLiteral("بعد ") + daysAr(l.amount),
                                           l.amount > 10 ? Tone::warn : Tone::danger));
        c.todos.append(t);
    }
    // The last wording says "two", which holds because the two lists above add at most one entry
    // each. A third kind of entry needs a new wording.
    c.headline = c.todos.isEmpty()     ? QStringLiteral("لا شيء يحتاج انتباهك")
                 : c.todos.size() == 1 ? QStringLiteral("أمر واحد يحتاج انتباهك")
                                       : QStringLiteral("أمران يحتاجان انتباهك");
    return c;
}

DaySummaryCard daySummaryEnd() {
    DaySummaryCard c;
    c.solo = true;
    c.headline = QStringLiteral("يوم موفق");
    return c;
}

}  // namespace

// The two limits differ in kind: 900 is already wide, while 600 is still narrow, so framed covers
// 601 to 899.
DaySummaryLayout layoutFor(int windowWidth) {
    if (windowWidth >= 900)
        return DaySummaryLayout::wide;
    if (windowWidth > 600)
        return DaySummaryLayout::framed;
    return DaySummaryLayout::narrow;
}

QString weekday(const QDate& date) {
    static const char* const names[] = {"الإثنين", "الثلاثاء", "الأربعاء", "الخميس",
                                        "الجمعة",  "السبت",    "الأحد"};
    // Qt counts from Monday as 1 to Sunday as 7 and returns 0 for an invalid date, which gives an
    // empty name here. The table must therefore begin with Monday.
    const int d = date.dayOfWeek();
    return d >= 1 && d <= 7 ? QString::fromUtf8(names[d - 1]) : QString();
}

QString dayLabel(const QDate& date) {
    static const char* const months[] = {
        "كانون الثاني", "شباط", "آذار",  "نيسان",       "أيار",         "حزيران",
        "تموز",         "آب",   "أيلول", "تشرين الأول", "تشرين الثاني", "كانون الأول"};
    // Must come before the month lookup: an invalid date has month 0, which would index before the
    // table.
    if (!date.isValid())
        return {};
    return weekday(date) + QLatin1Char(' ') + QString::number(date.day()) + QLatin1Char(' ') +
           QString::fromUtf8(months[date.month() - 1]) + QLatin1Char(' ') +
           QString::number(date.year());
}

// Local time on a twelve-hour clock with two-digit minutes. 00:05 becomes 12:05 in the morning and
// 13:07 becomes 1:07 in the afternoon; hours 0 and 12 both show as 12.
QString clock(const QDateTime& at) {
    const QTime t = at.toLocalTime().time();
    const int h = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QString::number(h) + QLatin1Char(':') +
           QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0')) + QLatin1Char(' ') +
           (t.hour() < 12 ? QStringLiteral("ص") : QStringLiteral("م"));
}

// Expects 0 to 23. The half of the day comes from the full hour, so 0 is 12 in the morning and 12
// is 12 in the afternoon.
QString hour(int hourOfDay) {
    const int h = hourOfDay % 12 == 0 ? 12 : hourOfDay % 12;
    return QString::number(h) + QLatin1Char(' ') +
           (hourOfDay < 12 ? QStringLiteral("ص") : QStringLiteral("م"));
}

// A given prefix replaces the amount's own sign. Without one, -2500 still gets the typographic
// minus, and a positive amount gets no sign.
QString bigText(std::int64_t amount, const QString& prefix) {
    const QString sign = !prefix.isEmpty() ? prefix : amount < 0 ? kMinusSign : QString();
    return sign + daySummaryMagnitude(amount);
}

QString closingSentence(const DaySummary& s) {
    return QStringLiteral("صافي ") + daySummaryIsolatedLtr(Iqd::grouped(s.netSalesIqd())) +
           QStringLiteral(" دينار، وربح ") + daySummaryIsolatedLtr(Iqd::grouped(s.profitIqd())) +
           QStringLiteral(" دينار.");
}

// The order here is the order in which the deck is walked. The number of cards must match
// `kCards`, to which `go`, `of` and `cardForKey` clamp, or an index could miss a card.
QList<DaySummaryCard> cardsOf(const DaySummary& s, bool wide) {
    return {daySummaryHero(s, wide), daySummarySales(s),  daySummaryReturns(s), daySummaryProfit(s),
            daySummaryTop(s),        daySummaryDrawer(s), daySummaryTodo(s),    daySummaryEnd()};
}

std::optional<int> cardForKey(int key, int current, bool wide) {
    switch (key) {
        case Qt::Key_Down:
        case Qt::Key_PageDown:
        case Qt::Key_Space:
            // Clamped at the ends, so pressing on at the last card gives the same index back and
            // not an empty result. Empty means that the key does not move the deck.
            return std::clamp(current + 1, 0, kCards - 1);
        case Qt::Key_Up:
        case Qt::Key_PageUp:
            return std::clamp(current - 1, 0, kCards - 1);
        case Qt::Key_Left:
            // Left goes forward and right goes back, following the right-to-left reading
            // direction.
            return wide ? std::optional<int>(std::clamp(current + 1, 0, kCards - 1)) : std::nullopt;
        case Qt::Key_Right:
            return wide ? std::optional<int>(std::clamp(current - 1, 0, kCards - 1)) : std::nullopt;
        default:
            return std::nullopt;
    }
}

// The stages are tested in a fixed order. An error wins; then a summary without a value leaves the
// default view with just its index set; then a loaded but empty optional means that the day is not
// sealed. Past those tests `**held` can be dereferenced.
DaySummaryView of(const AsyncValue<std::optional<DaySummary>>& summary, bool mayPrintZ, int index,
                  bool wide) {
    DaySummaryView v;
    v.index = std::clamp(index, 0, kCards - 1);
    if (summary.hasError()) {
        v.stage = DaySummaryView::Stage::failed;
        v.message = QStringLiteral("تعذّر تحميل ملخص اليوم");
        return v;
    }
    const auto* held = summary.valueOrNull();
    if (!held)
        return v;
    if (!held->has_value()) {
        v.stage = DaySummaryView::Stage::notSealed;
        v.message = QStringLiteral("لم يُختم هذا اليوم بعد");
        return v;
    }
    const DaySummary& s = **held;
    v.stage = DaySummaryView::Stage::cards;
    v.dayLabel = dayLabel(QDate::fromString(s.report.businessDate, Qt::ISODate));
    v.cards = cardsOf(s, wide);
    v.closingSentence = closingSentence(s);
    v.printOffered = mayPrintZ;
    // A missing right does not hide the cards. It withdraws the print offer and gives the reason
    // to show.
    if (!mayPrintZ)
        v.printRefusal = QStringLiteral(
            "حسابك لا يملك صلاحية «طباعة تقرير Z» — يفعّلها صاحب الصيدلية من الصلاحيات.");
    return v;
}

}  // namespace day_summary_view

// Bound to one business date for its whole life; another day needs another holder. The first view
// is built here, without waiting for a notification.
DaySummaryViewHolder::DaySummaryViewHolder(ProviderContainer& container, QString businessDate,
                                           QObject* parent)
    : StateHolder<DaySummaryView>(DaySummaryView{}, parent),
      m_container(container),
      m_date(std::move(businessDate)) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(daySummaryProvider(m_date), this, redraw);
    container.listen(canProvider(Permission::printZ), this, redraw);
    refresh();
}

void DaySummaryViewHolder::setWide(bool wide) {
    // An unchanged width ends here, so repeated calls while resizing do not rebuild the cards.
    if (wide == m_wide)
        return;
    m_wide = wide;
    refresh();
}

void DaySummaryViewHolder::go(int index) {
    // An index outside the deck lands on the nearest end, so callers may pass the current index
    // plus or minus one unchecked.
    m_index = std::clamp(index, 0, day_summary_view::kCards - 1);
    refresh();
}

// Refusals come back as failed results with the text to show. `held` points into the local
// `summary`, which must therefore outlive the copy of the report below.
QCoro::Task<PrintResult> DaySummaryViewHolder::printZ() {
    const auto summary = m_container.read(daySummaryProvider(m_date));
    const auto* held = summary.valueOrNull();
    // Checked again at the press: the right may have gone since the view.
    if (!m_container.read(canProvider(Permission::printZ)))
        co_return PrintResult::failure(QStringLiteral(
            "حسابك لا يملك صلاحية «طباعة تقرير Z» — يفعّلها صاحب الصيدلية من الصلاحيات."));
    if (!held || !held->has_value())
        co_return PrintResult::failure(QStringLiteral("لم يُختم هذا اليوم بعد"));
    // Copied out of the summary, so the print job owns its report and a later change of the
    // provider does not reach it.
    ZReport report = (*held)->report;
    auto task = m_container.read(printingProvider).zReport(std::move(report));
    PrintResult result = co_await std::move(task);
    co_return result;
}

// The one place that sets the state. It reads the providers afresh instead of using the notified
// value, so the listeners, `go` and `setWide` can share it.
void DaySummaryViewHolder::refresh() {
    setState(day_summary_view::of(m_container.read(daySummaryProvider(m_date)),
                                  m_container.read(canProvider(Permission::printZ)), m_index,
                                  m_wide));
}

}  // namespace velora
