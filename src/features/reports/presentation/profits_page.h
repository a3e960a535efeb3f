#pragma once

#include "features/reports/application/profits_view.h"
#include "kit/layout/pos_layout.h"

#include <QWidget>

#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace velora {

class LayoutWatch;
class PageSearchField;
class PageSelect;
class PageTable;
class PageTableModel;
class PageTabs;
class ProviderContainer;

// The profits page: the daily profit against the previous period, the split
// of revenue, profit by margin tier, its concentration, the products that
// deserve a decision, and a searchable, filterable, sortable table of every
// product sold. It lays out the profits view and forwards the controls to
// it; it changes nothing itself.
class ProfitsPage : public QWidget {
    Q_OBJECT
public:
    explicit ProfitsPage(ProviderContainer& container, QWidget* parent = nullptr);

    ProfitsViewHolder& holder() const { return *m_holder; }

private:
    void show(const ProfitsView& view);
    void showTrend(const ProfitsView& view);
    void showCards(const ProfitsView& view);
    void showTable(const ProfitsView& view);
    void follow(const PosLayout& layout);

    ProviderContainer& m_container;
    ProfitsViewHolder* m_holder;
    std::optional<ProfitsView> m_shown;
    PageTabs* m_days;
    QVBoxLayout* m_trend;
    QBoxLayout* m_top;
    QWidget* m_side;
    QVBoxLayout* m_sideColumn;
    QVBoxLayout* m_pareto;
    QVBoxLayout* m_decisions;
    PageSearchField* m_search;
    PageSelect* m_sort;
    PageSelect* m_tier;
    QVBoxLayout* m_place;
    PageTable* m_table;
    PageTableModel* m_model;
    LayoutWatch* m_watch;
    PosLayout m_layout;
    std::optional<bool> m_desktop;
};

}  // namespace velora
