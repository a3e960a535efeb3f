#pragma once

#include "domain/reports/sales_records.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velora {

// The four analysis cards of the profits page, each made from the whole
// product list of the chosen days and the page's totals; none of them has
// controls or state.

// Revenue split into cost and profit.
struct CompositionCard {
    QString revenue;  // R
    std::int64_t cost = 0;
    std::int64_t profit = 0;
    QString costText;
    QString profitText;
    friend bool operator==(const CompositionCard&, const CompositionCard&) = default;
};

struct MarginBand {
    MarginTier tier = MarginTier::high;
    QString label;
    QString count;  // the number of products and " مادة"
    std::int64_t profit = 0;
    QString profitText;
    friend bool operator==(const MarginBand&, const MarginBand&) = default;
};

// Profit by margin tier: high, mid and low in that order.
struct MarginBandsCard {
    QString header;  // "متوسط " + M + "%", or "لا مبيعات"
    QList<MarginBand> bands;
    friend bool operator==(const MarginBandsCard&, const MarginBandsCard&) = default;
};

struct ConcentrationItem {
    QString label;
    std::int64_t value = 0;
    friend bool operator==(const ConcentrationItem&, const ConcentrationItem&) = default;
};

// How few products make most of the profit.
struct ConcentrationCard {
    QList<ConcentrationItem> items;  // the top 8 positive profits
    std::int64_t total = 0;          // G
    std::optional<int> countFor80;
    std::int64_t share = 0;  // the items' profit against G, may pass 100
    std::optional<QString> note;
    friend bool operator==(const ConcentrationCard&, const ConcentrationCard&) = default;
};

struct DecisionRow {
    QString name;
    QString margin;  // "31.2%"
    QString sold;    // the quantity and " مبيع"
    QString profit;
    friend bool operator==(const DecisionRow&, const DecisionRow&) = default;
};

// Products whose margin and movement disagree.
struct DecisionsCard {
    QString header;            // with the shown average margin
    double averageMargin = 0;  // one decimal, as shown
    QList<DecisionRow> highMarginWeakMovement;
    QList<DecisionRow> highMovementWeakMargin;
    friend bool operator==(const DecisionsCard&, const DecisionsCard&) = default;
};

namespace profit_cards {

CompositionCard composition(std::int64_t revenue, std::int64_t cost);
MarginBandsCard marginBands(const std::vector<ProductProfit>& products,
                            const std::optional<double>& overallMargin);
// The count for 80 % is the chart's own (ParetoChart::countForShare).
ConcentrationCard concentration(const std::vector<ProductProfit>& products, std::int64_t profit);
DecisionsCard decisions(const std::vector<ProductProfit>& products);

// The quantity of a product as the page writes it: short strips with a pack,
// else the count.
QString quantityText(const ProductProfit& product, std::int64_t pieces);

}  // namespace profit_cards

}  // namespace velora
