#pragma once

#include "features/reports/application/stock_value_view.h"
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
class TextBlock;

// The stock value page: the stock health card, the capital at cost and at
// the selling price, the summary, six months of purchases against sales, and
// the idle products with what to do with each. It lays out the stock value
// view and forwards the tabs, the search and the sort to it; it opens the
// health sheet when the launcher's card asked for it.
class StockValuePage : public QWidget {
    Q_OBJECT
public:
    explicit StockValuePage(ProviderContainer& container, QWidget* parent = nullptr);

    StockValueViewHolder& holder() const { return *m_holder; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void present(const StockValueView& view);
    void showCapital(const StockValueView& view);
    void showFlow(const StockValueView& view);
    void showIdle(const StockValueView& view);
    void follow(const PosLayout& layout);
    // Opens the health sheet once if the launcher's card asked for it.
    void openHealthIfAsked();

    ProviderContainer& m_container;
    StockValueViewHolder* m_holder;
    std::optional<StockValueView> m_shown;
    QBoxLayout* m_top;
    QVBoxLayout* m_capital;
    QVBoxLayout* m_summary;
    QWidget* m_summaryBox;
    QVBoxLayout* m_flow;
    PageTabs* m_threshold;
    PageSearchField* m_search;
    PageSelect* m_sort;
    TextBlock* m_count;
    QVBoxLayout* m_place;
    PageTableModel* m_model;
    PageTable* m_table;
    LayoutWatch* m_watch;
    PosLayout m_layout;
    std::optional<bool> m_desktop;
};

}  // namespace velora
