#pragma once

#include "core/providers/state_holder.h"
#include "domain/reports/sales_records.h"
#include "kit/icon/pos_icon.h"
#include "kit/theme/tone.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velora {

class ProviderContainer;

// What the bars of the sales report count.
enum class SalesMetric { revenue, invoices, units };
// One bar per listed day, or per week from its Saturday.
enum class SalesGrain { day, week };

// "الإيراد", "عدد الفواتير", "الوحدات".
QString salesMetricName(SalesMetric metric);

// One headline figure of a report page.
struct ReportStat {
    QString label;
    QString value;
    QString unit;  // empty: none
    Tone tone = Tone::plain;
    PosIcon icon = PosIcon::sell;
    friend bool operator==(const ReportStat&, const ReportStat&) = default;
};

struct SalesBucket {
    QString label;  // "03-14"
    std::int64_t value = 0;
    friend bool operator==(const SalesBucket&, const SalesBucket&) = default;
};

// The change of the average daily revenue against the previous period.
struct SalesDelta {
    std::int64_t tenths = 0;  // 125 reads 12.5 %
    bool up = true;           // at least 0
    QString text;             // the magnitude with one decimal and "%": "12.5%"
    friend bool operator==(const SalesDelta&, const SalesDelta&) = default;
};

struct SalesSummaryRow {
    QString label;
    QString value;
    Tone tone = Tone::plain;
    friend bool operator==(const SalesSummaryRow&, const SalesSummaryRow&) = default;
};

struct RecentSaleRow {
    QString party;  // as stored, or "زبون نقدي"
    QString line;   // the number and the month-day, left to right
    QString total;
    friend bool operator==(const RecentSaleRow&, const RecentSaleRow&) = default;
};

// Everything the sales report page shows.
struct SalesReportView {
    int window = 14;
    SalesMetric metric = SalesMetric::revenue;
    SalesGrain grain = SalesGrain::day;
    QList<ReportStat> stats;
    QString chartTitle;  // the metric's name and " عبر الزمن"
    QString seriesName;
    QList<SalesBucket> buckets;
    QString chartEmpty;  // in the chart's place without a bucket
    std::optional<SalesDelta> delta;
    QString comparison;  // the line under the chart (shown with buckets only)
    QString peak;        // "الأعلى: " and the greatest bar
    QList<SalesSummaryRow> summary;
    QList<RecentSaleRow> recent;
    // The recent list could not be read before it ever had a value.
    std::optional<QString> recentFailure;
    friend bool operator==(const SalesReportView&, const SalesReportView&) = default;
};

struct SalesReportSources {
    std::vector<DailySales> days;  // oldest first; empty until the first value
    std::vector<RecentInvoice> recent;
    bool daysFailed = false;    // failed and never had a value
    bool recentFailed = false;  // likewise
};

struct SalesReportInput {
    int window = 14;  // 7, 14 or 90 listed days
    SalesMetric metric = SalesMetric::revenue;
    SalesGrain grain = SalesGrain::day;
};

namespace sales_report {

// Positions [first, end) of the current and the previous period in a list of
// `n` days for a window of `w` listed days.
struct Periods {
    std::size_t currentFirst = 0;
    std::size_t previousFirst = 0;
    std::size_t previousEnd = 0;  // == currentFirst; empty when previousFirst == previousEnd
};
Periods periods(std::size_t n, std::size_t w);

// The value of a day under a metric.
std::int64_t valueOf(const DailySales& day, SalesMetric metric);

// The bars of the current period: one per day, or per week keyed by the
// Saturday on or before each date ("MM-DD"), in the order first met.
QList<SalesBucket> buckets(const std::vector<DailySales>& current, SalesMetric metric,
                           SalesGrain grain);

// The change in tenths of a percent, none when the previous average is 0.
std::optional<std::int64_t> deltaTenths(std::int64_t average, std::int64_t previousAverage);

SalesReportView of(const SalesReportSources& sources, const SalesReportInput& input);

}  // namespace sales_report

// The sales report page's state: it listens to the daily sales and the
// latest sales, keeps the window, metric and grain, and recomputes the view.
class SalesReportViewHolder : public StateHolder<SalesReportView> {
    Q_OBJECT
public:
    explicit SalesReportViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setWindow(int window);
    void setMetric(SalesMetric metric);
    void setGrain(SalesGrain grain);

private:
    void refresh();

    ProviderContainer& m_container;
    SalesReportInput m_input;
    // The last lists read, kept while a re-run fails.
    std::optional<std::vector<DailySales>> m_days;
    std::optional<std::vector<RecentInvoice>> m_recent;
};

}  // namespace velora
