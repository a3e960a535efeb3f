#pragma once

#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/pack_config.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One business day of sales, net of customer returns.
struct DailySales {
    QString businessDate;
    std::int64_t revenue = 0;   // sales totals less return totals
    std::int64_t cost = 0;      // cost of the goods sold less that of the returns
    std::int64_t invoices = 0;  // posted sales; returns do not count
    std::int64_t units = 0;     // pieces sold less pieces returned

    // "03-10" of "2026-03-10"; a shorter text as it stands.
    QString shortLabel() const;
    friend bool operator==(const DailySales&, const DailySales&) = default;
};

// How well a product's sales cover its cost.
enum class MarginTier { high, mid, low, unknown };
QString marginTierLabel(MarginTier tier);

// What best sellers are ranked by.
enum class BestsellerMetric { units, revenue, profit };
QString bestsellerMetricLabel(BestsellerMetric metric);

// One product's sales over a window, with its stock in one warehouse.
struct ProductProfit {
    QString name;
    DosageForm dosageForm = DosageForm::tablet;
    std::optional<PackConfig> pack;
    std::int64_t units = 0;    // pieces sold less pieces returned
    std::int64_t revenue = 0;  // line totals, sales less returns
    std::int64_t cost = 0;     // recorded unit cost × pieces, sales less returns
    std::int64_t qtyOnHand = 0;

    // Pieces per strip of the pack, 1 without one.
    std::int64_t piecesPerStrip() const { return pack ? pack->piecesPerStrip() : 1; }
    // (revenue − cost) / revenue in percent with one decimal; none without revenue.
    std::optional<double> marginPercent() const;
    // high from 25 %, mid from 18 %, low below; unknown without revenue.
    MarginTier tier() const;
    // The average price and cost of one strip; 0 when nothing was sold.
    std::int64_t unitPriceIqd() const;
    std::int64_t unitCostIqd() const;
    // The pieces as strips, a half strip rounding up; whole-number divisions
    // that truncate toward zero, so a net of −7 pieces at 10 a strip is 0.
    std::int64_t stripsSold() const;
    // The product's value under a ranking metric.
    std::int64_t metricValue(BestsellerMetric metric) const;

    friend bool operator==(const ProductProfit&, const ProductProfit&) = default;
};

// One of the latest sales.
struct RecentInvoice {
    QString id;
    QString docNo;
    std::int64_t totalIqd = 0;
    QDateTime at;  // local time; the epoch when the stored instant is unreadable
    std::optional<QString> partyName;

    friend bool operator==(const RecentInvoice&, const RecentInvoice&) = default;
};

}  // namespace velora
