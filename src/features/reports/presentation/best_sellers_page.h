#pragma once

#include "features/reports/application/best_sellers_view.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace velora {

class PageSearchField;
class PageTable;
class PageTabs;
class ProviderContainer;
class BestSellersModel;

// The best sellers page: four headline figures, the days, metric and search
// in one filter bar, and the ranked products with their share of the
// leader, their sales and their stock. It lays out the best sellers view and
// forwards the controls to it; it changes nothing itself.
class BestSellersPage : public QWidget {
    Q_OBJECT
public:
    explicit BestSellersPage(ProviderContainer& container, QWidget* parent = nullptr);

    BestSellersViewHolder& holder() const { return *m_holder; }

private:
    void show(const BestSellersView& view);
    void showTable(const BestSellersView& view);

    ProviderContainer& m_container;
    BestSellersViewHolder* m_holder;
    std::optional<BestSellersView> m_shown;
    QVBoxLayout* m_stats;
    PageSearchField* m_search;
    PageTabs* m_days;
    PageTabs* m_metric;
    QVBoxLayout* m_place;
    PageTable* m_table;
    BestSellersModel* m_model;
};

}  // namespace velora
