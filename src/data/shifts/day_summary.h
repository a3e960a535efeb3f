#pragma once

#include "data/documents/z_report.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace velora {

// One day of the seven-day trend of the day summary.
struct DayFigures {
    QString date;  // "YYYY-MM-DD"
    // Sales less customer returns of the date.
    std::int64_t netIqd = 0;
    // netIqd less the cost of the goods sold, net of the cost of those returned.
    std::int64_t profitIqd = 0;
    friend bool operator==(const DayFigures&, const DayFigures&) = default;
};

// One row of a list of the day summary. What `amount` means depends on the
// list: pieces sold, the value returned, pieces on hand, days left.
struct DaySummaryLine {
    QString name;
    std::int64_t amount = 0;
    QString caption;
    friend bool operator==(const DaySummaryLine&, const DaySummaryLine&) = default;
};

// The figures of one sealed business date for the day summary: the frozen Z
// report and what it does not hold. Built only by DaySummaryRepository::load.
struct DaySummary {
    ZReport report;
    std::int64_t closingFloatIqd = 0;
    bool drawerCounted = false;
    // By local hour of the day, 0 to 23.
    std::array<std::int64_t, 24> hourlySalesIqd{};
    QList<DaySummaryLine> topSold;      // at most 5
    QList<DaySummaryLine> topReturned;  // at most 3
    // The six calendar days before the date, then the date itself.
    QList<DayFigures> week;
    std::optional<DayFigures> lastWeek;
    QList<DaySummaryLine> shortages;
    QList<DaySummaryLine> expiringSoon;

    // Total sales less total returns.
    std::int64_t netSalesIqd() const { return report.grossSalesIqd - report.returnsIqd; }
    std::int64_t profitIqd() const { return netSalesIqd() - report.cogsIqd; }
    // Above 0 the drawer held more than expected.
    std::int64_t drawerDiffIqd() const { return report.countedCashIqd - report.expectedCashIqd; }
    // The cash taken out of the drawer at the close.
    std::int64_t withdrawnIqd() const { return report.countedCashIqd - closingFloatIqd; }
    // Net sales over the invoice count, halves away from zero; 0 without
    // invoices. Net, as the end-of-day tile shows it, so the two agree.
    std::int64_t averageInvoiceIqd() const;
    // No day of the week made more profit than the date (a tie counts).
    bool bestOfWeek() const;

    friend bool operator==(const DaySummary&, const DaySummary&) = default;
};

}  // namespace velora
