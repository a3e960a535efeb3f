#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/reports/sales_records.h"
#include "features/reports/application/sales_report_view.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace velora {

class ProviderContainer;

struct BestSellerRow {
    int rank = 1;
    // 0, 1 or 2 for the first three ranks (gold, silver, bronze).
    std::optional<int> medal;
    QString name;
    DosageForm form = DosageForm::tablet;
    QString detail;  // the form's label, " · مخزون " and the stock
    int share = 0;   // against the leader, 0..100
    QString units;
    QString revenue;
    QString profit;
    Tone profitTone = Tone::ok;
    friend bool operator==(const BestSellerRow&, const BestSellerRow&) = default;
};

struct ReportEmptyView {
    PosIcon icon = PosIcon::star;
    QString title;
    QString message;
    friend bool operator==(const ReportEmptyView&, const ReportEmptyView&) = default;
};

// Everything the best sellers page shows.
struct BestSellersView {
    int days = 30;
    BestsellerMetric metric = BestsellerMetric::units;
    QString search;
    QList<ReportStat> stats;
    bool loading = true;  // no list yet: the loading pane in the table's place
    // The list could not be read before it ever had a value.
    std::optional<QString> failure;
    std::optional<ReportEmptyView> empty;
    QList<BestSellerRow> rows;
    friend bool operator==(const BestSellersView&, const BestSellersView&) = default;
};

struct BestSellersSources {
    // None until the first value.
    std::optional<std::vector<ProductProfit>> products;
    bool failed = false;  // failed and never had a value
};

struct BestSellersInput {
    int days = 30;  // 7, 30 or 90
    BestsellerMetric metric = BestsellerMetric::units;
    QString search;
};

namespace best_sellers {

// Every product by its value under the metric, the greatest first; equal
// values keep the list's order.
std::vector<const ProductProfit*> ranking(const std::vector<ProductProfit>& products,
                                          BestsellerMetric metric);
// The share of the top ten in revenue, in whole percent; none without revenue.
std::optional<std::int64_t> topTenShare(const std::vector<const ProductProfit*>& ranked);
// A value against the leader's in whole percent, 0..100; 0 when the leader is
// not above 0.
int shareOf(std::int64_t value, std::int64_t leader);

BestSellersView of(const BestSellersSources& sources, const BestSellersInput& input);

}  // namespace best_sellers

// The best sellers page's state: it listens to the product list of the chosen
// days (asked anew when they change), keeps the days, metric and search, and
// recomputes the view.
class BestSellersViewHolder : public StateHolder<BestSellersView> {
    Q_OBJECT
public:
    explicit BestSellersViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setDays(int days);
    void setMetric(BestsellerMetric metric);
    void setSearch(const QString& text);

private:
    void follow();
    void refresh();

    ProviderContainer& m_container;
    BestSellersInput m_input;
    ProviderSubscription m_products;
    std::optional<std::vector<ProductProfit>> m_last;
};

}  // namespace velora
