#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "features/reports/application/best_sellers_view.h"
#include "features/reports/application/profit_cards.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace velora {

class ProviderContainer;

// The order of the profits table.
enum class ProfitSort { profit, margin, revenue, sold, name };

struct ProfitTrendPoint {
    QString date;
    std::int64_t value = 0;
    friend bool operator==(const ProfitTrendPoint&, const ProfitTrendPoint&) = default;
};

struct ProfitRow {
    QString name;
    DosageForm form = DosageForm::tablet;
    QString formLabel;
    QString unitCost;
    QString unitPrice;
    QString unitProfit;
    bool unitProfitNegative = false;
    QString sold;
    QString profit;
    QString margin;  // "31.2%" or "—"
    MarginTier tier = MarginTier::unknown;
    double meter = 0;  // the margin's fill, 0..1
    friend bool operator==(const ProfitRow&, const ProfitRow&) = default;
};

// Everything the profits page shows.
struct ProfitsView {
    int days = 30;
    ProfitSort sort = ProfitSort::profit;
    std::optional<MarginTier> tier;
    QString search;
    // The trend card.
    QString caption;  // "ربح آخر " + days + " يوم"
    QString profit;   // P
    std::optional<SalesDelta> delta;
    QList<ProfitTrendPoint> trend;
    // The analysis cards, over the whole list.
    CompositionCard composition;
    MarginBandsCard bands;
    ConcentrationCard concentration;
    DecisionsCard decisions;
    // The table.
    bool loading = true;
    std::optional<QString> failure;
    std::optional<ReportEmptyView> empty;
    double overallMark = 0;  // M / 50, 0..1: every meter's mark
    QList<ProfitRow> rows;
    friend bool operator==(const ProfitsView&, const ProfitsView&) = default;
};

struct ProfitsSources {
    std::optional<std::vector<ProductProfit>> products;  // none until the first value
    std::vector<DailySales> trend;                       // empty until the first value
    bool failed = false;                                 // the products, never read
    QDate today;
};

struct ProfitsInput {
    int days = 30;  // 30, 60 or 90
    ProfitSort sort = ProfitSort::profit;
    std::optional<MarginTier> tier;
    QString search;
};

namespace profits {

// The table's products: those the search and the tier keep, in the sort's order.
std::vector<const ProductProfit*> tableList(const std::vector<ProductProfit>& products,
                                            const ProfitsInput& input);
// A margin's share of the meter, 0..1 (a margin of 50 % or more fills it).
double meterOf(const std::optional<double>& margin);

ProfitsView of(const ProfitsSources& sources, const ProfitsInput& input);

}  // namespace profits

// The profits page's state: it listens to the product list of the chosen
// days (asked anew when they change) and the profit trend, keeps the days,
// sort, tier and search, and recomputes the view.
class ProfitsViewHolder : public StateHolder<ProfitsView> {
    Q_OBJECT
public:
    explicit ProfitsViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setDays(int days);
    void setSort(ProfitSort sort);
    void setTier(std::optional<MarginTier> tier);
    void setSearch(const QString& text);

private:
    void follow();
    void refresh();

    ProviderContainer& m_container;
    ProfitsInput m_input;
    ProviderSubscription m_products;
    std::optional<std::vector<ProductProfit>> m_last;
    std::optional<std::vector<DailySales>> m_trend;
};

}  // namespace velora
