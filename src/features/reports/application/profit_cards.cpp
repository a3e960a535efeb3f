/*
 * Turns a product profit list and the page's totals into ready-made texts and numbers for four
 * analysis cards. The functions are independent of each other and keep no state, so they can be
 * called in any order, and the same input gives the same card. Profit is worked out on the spot as
 * revenue minus cost throughout. Ranked lists use stable sorts, which leave equal products in the
 * order the caller passed them.
 */
#include "features/reports/application/profit_cards.h"

#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/common/round_div.h"
#include "domain/reports/report_math.h"
#include "kit/chart/pareto_chart.h"

#include <algorithm>
#include <cmath>

namespace velora::profit_cards {

namespace {

// "23.5%", kept left to right inside an Arabic line.
QString profitCardsPercent(double percent) {
    return isolate(reports::percentNumberText(percent) + QLatin1Char('%'),
                   {.leftToRight = true, .unbroken = true});
}

DecisionRow profitCardsDecision(const ProductProfit& p) {
    return {p.name, reports::marginLabel(p.marginPercent()),
            quantityText(p, p.units) + QStringLiteral(" مبيع"), Iqd::format(p.revenue - p.cost)};
}

}  // namespace

QString quantityText(const ProductProfit& product, std::int64_t pieces) {
    return product.pack ? product.pack->formatShort(pieces) : Iqd::format(pieces);
}

// The profit is a plain difference with no lower bound, so selling below cost gives a negative
// number and text: revenue 900 and cost 1000 give -100.
CompositionCard composition(std::int64_t revenue, std::int64_t cost) {
    return {Iqd::format(revenue), cost, revenue - cost, Iqd::format(cost),
            Iqd::format(revenue - cost)};
}

MarginBandsCard marginBands(const std::vector<ProductProfit>& products,
                            const std::optional<double>& overallMargin) {
    MarginBandsCard card;
    card.header = overallMargin ? QStringLiteral("متوسط ") + profitCardsPercent(*overallMargin)
                                : QStringLiteral("لا مبيعات");
    // A band is appended for these three tiers even when no product falls in it, so the card has a
    // fixed shape. Products of the unknown tier match none of them: with ten products, two of them
    // unknown, the band counts add up to eight.
    for (const MarginTier tier : {MarginTier::high, MarginTier::mid, MarginTier::low}) {
        std::int64_t count = 0;
        std::int64_t profit = 0;
        for (const ProductProfit& p : products) {
            if (p.tier() != tier)
                continue;
            ++count;
            profit += p.revenue - p.cost;
        }
        card.bands.append({tier, marginTierLabel(tier),
                           Iqd::format(count) + QStringLiteral(" مادة"), profit,
                           Iqd::format(profit)});
    }
    return card;
}

ConcentrationCard concentration(const std::vector<ProductProfit>& products, std::int64_t profit) {
    ConcentrationCard card;
    card.total = profit;
    // Holds pointers into the caller's vector to avoid copying products while sorting; they are
    // valid only as long as that vector is unchanged, and none leaves this function.
    std::vector<const ProductProfit*> positive;
    for (const ProductProfit& p : products) {
        if (p.revenue - p.cost > 0)
            positive.push_back(&p);
    }
    std::stable_sort(positive.begin(), positive.end(), [](const auto* a, const auto* b) {
        return a->revenue - a->cost > b->revenue - b->cost;
    });
    QList<ParetoItem> chartItems;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < positive.size() && i < 8; ++i) {
        const std::int64_t value = positive[i]->revenue - positive[i]->cost;
        card.items.append({positive[i]->name, value});
        chartItems.append({positive[i]->name, value});
        sum += value;
    }
    // The chart gets at most eight items but the profit of the whole list, so the count is about
    // the total and not about the part on display.
    card.countFor80 = ParetoChart::countForShare(chartItems, profit);
    // Loss-making products lower the total but are left out of the sum, so the share can pass 100:
    // items worth 1200 against a total of 1000 give 120. A total of zero or less gives 0, which
    // also avoids dividing by zero.
    card.share = profit > 0 ? roundDiv(sum * 100, profit) : 0;
    if (!card.items.isEmpty() && profit > 0) {
        card.note = card.countFor80
                        ? QString::number(*card.countFor80) +
                              QStringLiteral(" مادة تصنع ٨٠٪ من الربح الكلي")
                        : QStringLiteral("أعلى ") + QString::number(card.items.size()) +
                              QStringLiteral(" مواد تصنع ") + QString::number(card.share) +
                              QStringLiteral("٪ من الربح الكلي");
    }
    return card;
}

DecisionsCard decisions(const std::vector<ProductProfit>& products) {
    DecisionsCard card;
    struct Candidate {
        const ProductProfit* product;
        double margin;
        std::int64_t strips;
    };
    std::vector<Candidate> candidates;
    for (const ProductProfit& p : products) {
        const auto margin = p.marginPercent();
        // Products without sold units or without a margin are dropped before averaging, so they
        // affect neither average and appear in neither list.
        if (p.units > 0 && margin)
            candidates.push_back({&p, *margin, p.stripsSold()});
    }
    double averageMargin = 0;
    double averageMovement = 0;
    if (!candidates.empty()) {
        for (const Candidate& c : candidates) {
            averageMargin += c.margin;
            averageMovement += static_cast<double>(c.strips);
        }
        averageMargin /= static_cast<double>(candidates.size());
        averageMovement /= static_cast<double>(candidates.size());
    }
    std::vector<Candidate> strongMargin;
    std::vector<Candidate> strongMovement;
    for (const Candidate& c : candidates) {
        const auto strips = static_cast<double>(c.strips);
        // A product equal to an average counts as strong on that side. With margins 40 and 20 and
        // strips 10 and 50, both averages are 30: the first product lands in strongMargin and the
        // second in strongMovement. Products strong or weak on both sides are in neither list.
        if (c.margin >= averageMargin && strips < averageMovement)
            strongMargin.push_back(c);
        else if (c.margin < averageMargin && strips >= averageMovement)
            strongMovement.push_back(c);
    }
    std::stable_sort(strongMargin.begin(), strongMargin.end(),
                     [](const Candidate& a, const Candidate& b) { return a.margin > b.margin; });
    std::stable_sort(strongMovement.begin(), strongMovement.end(),
                     [](const Candidate& a, const Candidate& b) { return a.strips > b.strips; });
    for (std::size_t i = 0; i < strongMargin.size() && i < 5; ++i)
        card.highMarginWeakMovement.append(profitCardsDecision(*strongMargin[i].product));
    for (std::size_t i = 0; i < strongMovement.size() && i < 5; ++i)
        card.highMovementWeakMargin.append(profitCardsDecision(*strongMovement[i].product));
    // Rounded only after the grouping, so the comparisons use the exact average while the header
    // shows one decimal: 31.25 becomes 31.3. Without candidates it stays 0.
    card.averageMargin = std::round(averageMargin * 10.0) / 10.0;
    card.header = QStringLiteral("مقارنةً بمتوسط الهامش ") + profitCardsPercent(card.averageMargin) +
                  QStringLiteral(" ومتوسط الحركة");
    return card;
}

}  // namespace velora::profit_cards
