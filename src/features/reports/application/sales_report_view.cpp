/*
 * Turns the daily sales and the latest invoices into the finished texts, bars and figures of the
 * sales report page. The functions in sales_report depend on their arguments alone: `of` splits
 * the day list into a current and a previous period, sums the current one, compares daily averages
 * and builds the bars. SalesReportViewHolder supplies those arguments, and both provider changes
 * and its setters go through refresh, which rebuilds the whole view. The day list must run from
 * oldest to newest, since the periods are cut by position and ties between days are settled by
 * order.
 */
#include "features/reports/application/sales_report_view.h"

#include "core/providers/provider_container.h"
#include "data/reports/reports_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/common/round_div.h"
#include "domain/reports/report_math.h"

#include <QDate>

#include <algorithm>

namespace velora {

QString salesMetricName(SalesMetric metric) {
    switch (metric) {
        case SalesMetric::revenue:
            return QStringLiteral("الإيراد");
        case SalesMetric::invoices:
            return QStringLiteral("عدد الفواتير");
        case SalesMetric::units:
            return QStringLiteral("الوحدات");
    }
    return {};
}

namespace sales_report {

namespace {

const QString kDinar = QStringLiteral("د.ع");

// Isolates a left-to-right figure so that the Arabic text around it cannot reorder its digits,
// sign or separators.
QString salesFigure(const QString& text) {
    return isolate(text, {.leftToRight = true, .unbroken = true});
}

// "+12.5%" or "−3.0%" (U+2212), one decimal always.
QString salesSignedPercent(std::int64_t tenths) {
    // The sign is taken off before dividing, because integer division would lose it for small
    // changes: -5 / 10 is 0, yet the text must read "−0.5%". It also keeps the remainder from
    // being negative.
    const std::int64_t magnitude = tenths < 0 ? -tenths : tenths;
    return (tenths >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) +
           QString::number(magnitude / 10) + QLatin1Char('.') + QString::number(magnitude % 10) +
           QLatin1Char('%');
}

// Leaves the sign out, as SalesDelta carries the direction separately in `up`: both 125 and -125
// give "12.5%".
QString salesMagnitudePercent(std::int64_t tenths) {
    const std::int64_t magnitude = tenths < 0 ? -tenths : tenths;
    return QString::number(magnitude / 10) + QLatin1Char('.') + QString::number(magnitude % 10) +
           QLatin1Char('%');
}

QString salesDayLine(const DailySales& day) {
    return salesFigure(day.shortLabel() + QStringLiteral(" · ") + Iqd::format(day.revenue));
}

}  // namespace

// Cuts from the end of the list, so the current period is the last `w` entries. With n = 30 and w
// = 14 the current period starts at 16 and the previous one covers 2 to 15. With n = 20 the
// current one starts at 6 and the previous one has just the 6 entries before it. When n is at most
// `w`, all entries are current and the previous period is empty.
Periods periods(std::size_t n, std::size_t w) {
    Periods p;
    if (n <= w) {
        p.currentFirst = 0;
        p.previousFirst = 0;
        p.previousEnd = 0;
        return p;
    }
    p.currentFirst = n - w;
    p.previousEnd = n - w;
    // The sizes are unsigned, so n - 2 * w would wrap to a huge position without this test.
    p.previousFirst = n >= 2 * w ? n - 2 * w : 0;
    return p;
}

std::int64_t valueOf(const DailySales& day, SalesMetric metric) {
    switch (metric) {
        case SalesMetric::revenue:
            return day.revenue;
        case SalesMetric::invoices:
            return day.invoices;
        case SalesMetric::units:
            return day.units;
    }
    return 0;
}

QList<SalesBucket> buckets(const std::vector<DailySales>& current, SalesMetric metric,
                           SalesGrain grain) {
    QList<SalesBucket> out;
    if (grain == SalesGrain::day) {
        for (const DailySales& day : current)
            out.append({day.shortLabel(), valueOf(day, metric)});
        return out;
    }
    for (const DailySales& day : current) {
        // Weeks need a real date, so a day whose date does not parse is left out of the weekly
        // bars.
        const QDate date = QDate::fromString(day.businessDate, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            continue;
        // Saturday is day 6 of Qt's week: it goes back 0 days, Friday 6.
        const QDate saturday = date.addDays(-((date.dayOfWeek() + 1) % 7));
        const QString label = saturday.toString(QStringLiteral("MM-dd"));
        // The label serves as the week's key. A Wednesday on 03-13 goes back 4 days and joins the
        // bar "03-09". As the days arrive oldest first, appending new labels keeps the bars in
        // time order. The first bar may hold part of a week, since the period can start on any
        // weekday.
        auto same = std::find_if(out.begin(), out.end(),
                                 [&](const SalesBucket& b) { return b.label == label; });
        if (same == out.end())
            out.append({label, valueOf(day, metric)});
        else
            same->value += valueOf(day, metric);
    }
    return out;
}

// The factor 1000 is 100 for percent times 10 for tenths, applied before the division so that the
// fraction survives integer arithmetic. Averages of 1125 and 1000 give 125 * 1000 / 1000 = 125,
// read as 12.5%.
std::optional<std::int64_t> deltaTenths(std::int64_t average, std::int64_t previousAverage) {
    if (previousAverage == 0)
        return std::nullopt;
    return roundDiv((average - previousAverage) * 1000, previousAverage);
}

SalesReportView of(const SalesReportSources& sources, const SalesReportInput& input) {
    SalesReportView v;
    v.window = input.window;
    v.metric = input.metric;
    v.grain = input.grain;

    const std::vector<DailySales>& all = sources.days;
    // The window is raised to at least 1 before the cast, as a negative number would become an
    // enormous unsigned one and 0 would leave the current period empty.
    const Periods p = periods(all.size(), static_cast<std::size_t>(std::max(1, input.window)));
    const std::vector<DailySales> current(all.begin() + static_cast<std::ptrdiff_t>(p.currentFirst),
                                          all.end());
    std::int64_t revenue = 0;
    std::int64_t cost = 0;
    std::int64_t invoices = 0;
    std::int64_t units = 0;
    for (const DailySales& day : current) {
        revenue += day.revenue;
        cost += day.cost;
        invoices += day.invoices;
        units += day.units;
    }
    std::int64_t previousRevenue = 0;
    for (std::size_t i = p.previousFirst; i < p.previousEnd; ++i)
        previousRevenue += all[i].revenue;
    const auto previousCount = static_cast<std::int64_t>(p.previousEnd - p.previousFirst);
    // Both averages are per listed day, which makes periods of different length comparable: with
    // 20 days and a window of 14, the total of 14 days is set against that of the 6 before them.
    const std::int64_t average = roundDiv(revenue, static_cast<std::int64_t>(current.size()));
    const std::int64_t previousAverage = roundDiv(previousRevenue, previousCount);
    const std::optional<double> margin = reports::marginOf(revenue - cost, revenue);

    v.stats = {
        {QStringLiteral("إجمالي الإيراد"), Iqd::format(revenue), kDinar, Tone::ok, PosIcon::wallet},
        {QStringLiteral("الربح الإجمالي"), Iqd::format(revenue - cost), kDinar, Tone::accent,
         PosIcon::percent},
        {QStringLiteral("عدد الفواتير"), Iqd::format(invoices), QString(), Tone::plain,
         PosIcon::receipt},
        {QStringLiteral("معدل الفاتورة"), Iqd::format(roundDiv(revenue, invoices)), kDinar,
         Tone::plain, PosIcon::cash}};

    const QString name = salesMetricName(input.metric);
    v.chartTitle = name + QStringLiteral(" عبر الزمن");
    v.seriesName = name;
    v.buckets = buckets(current, input.metric, input.grain);
    // The text is filled in even when there are bars; the page decides whether to show it.
    v.chartEmpty = sources.daysFailed ? QStringLiteral("تعذّرت قراءة المبيعات")
                                      : QStringLiteral("لا توجد مبيعات مسجلة في هذه الفترة");
    // The comparison is about revenue whatever metric the bars show, so switching to invoices or
    // units leaves it unchanged. A change of exactly 0 counts as up and reads "+0.0%".
    if (const auto tenths = deltaTenths(average, previousAverage)) {
        v.delta = SalesDelta{*tenths, *tenths >= 0, salesMagnitudePercent(*tenths)};
        v.comparison = QStringLiteral("مقارنة معدل الإيراد اليومي بالفترة السابقة: ") +
                       salesFigure(salesSignedPercent(*tenths));
    } else {
        v.comparison = QStringLiteral("لا توجد فترة سابقة للمقارنة");
    }
    // Taken from the bars, not the days, so with weekly grain it is the greatest weekly total.
    // Without bars it stays 0.
    std::int64_t peak = 0;
    for (const SalesBucket& b : v.buckets)
        peak = std::max(peak, b.value);
    v.peak = QStringLiteral("الأعلى: ") + salesFigure(Iqd::format(peak));

    // Best and weakest day; among days of equal revenue the more recent one.
    const DailySales* best = nullptr;
    const DailySales* weakest = nullptr;
    for (const DailySales& day : current) {
        // The equality in both tests is what lets a later day replace an earlier equal one, and it
        // relies on the oldest-first order. A single day is both best and weakest. The pointers
        // refer to the local `current`, which must stay unmodified until the summary is built.
        if (!best || day.revenue >= best->revenue)
            best = &day;
        if (!weakest || day.revenue <= weakest->revenue)
            weakest = &day;
    }
    v.summary = {
        {QStringLiteral("الوحدات المبيعة"), Iqd::format(units)},
        {QStringLiteral("كلفة المبيعات"), Iqd::format(cost)},
        {QStringLiteral("هامش الربح"),
         margin ? salesFigure(reports::marginLabel(margin)) : QStringLiteral("—"),
         margin ? Tone::ok : Tone::muted},
        {QStringLiteral("أيام التداول"), Iqd::format(static_cast<std::int64_t>(current.size()))},
        {QStringLiteral("معدل الإيراد اليومي"), Iqd::format(average)},
        {QStringLiteral("أفضل يوم"), best ? salesDayLine(*best) : QStringLiteral("—")},
        {QStringLiteral("أضعف يوم"), weakest ? salesDayLine(*weakest) : QStringLiteral("—")}};

    for (const RecentInvoice& sale : sources.recent) {
        RecentSaleRow row;
        // Trimming is used just for the test: a name of spaces counts as missing, while a real
        // name is shown exactly as stored.
        row.party = sale.partyName && !sale.partyName->trimmed().isEmpty()
                        ? *sale.partyName
                        : QStringLiteral("زبون نقدي");
        row.line = sale.docNo + QStringLiteral(" · ") + sale.at.toString(QStringLiteral("MM-dd"));
        row.total = Iqd::format(sale.totalIqd);
        v.recent.append(row);
    }
    if (sources.recentFailed)
        v.recentFailure = QStringLiteral("تعذّرت قراءة آخر الفواتير");
    return v;
}

}  // namespace sales_report

SalesReportViewHolder::SalesReportViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<SalesReportView>(SalesReportView{}, parent), m_container(container) {
    // The value handed to the listener is ignored, because each redraw needs both lists and reads
    // them again in refresh.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(dailySalesProvider, this, redraw);
    container.listen(recentInvoicesProvider, this, redraw);
    refresh();
}

// A list that was read successfully replaces the kept one; otherwise the kept one is used. An
// error therefore reaches the view only while no list has ever been read, and a failing re-run
// leaves the earlier figures on the page.
void SalesReportViewHolder::refresh() {
    SalesReportSources s;
    const auto days = m_container.read(dailySalesProvider);
    if (const auto* list = days.valueOrNull())
        m_days = *list;
    const auto recent = m_container.read(recentInvoicesProvider);
    if (const auto* list = recent.valueOrNull())
        m_recent = *list;
    if (m_days)
        s.days = *m_days;
    else
        s.daysFailed = days.hasError();
    if (m_recent)
        s.recent = *m_recent;
    else
        s.recentFailed = recent.hasError();
    setState(sales_report::of(s, m_input));
}

// The window is stored as given; `of` applies the lower limit when it cuts the periods.
void SalesReportViewHolder::setWindow(int window) {
    m_input.window = window;
    refresh();
}

void SalesReportViewHolder::setMetric(SalesMetric metric) {
    m_input.metric = metric;
    refresh();
}

void SalesReportViewHolder::setGrain(SalesGrain grain) {
    m_input.grain = grain;
    refresh();
}

}  // namespace velora
