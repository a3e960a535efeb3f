#pragma once

#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace velora {

class LayoutWatch;
class ProductGridView;
class ProviderContainer;
class SellFilterBar;
class SellPageViewHolder;
class TextBlock;
struct SellPageView;

// The counter page of the full sell mode: the filter bar over the products
// of the active warehouse as a lazy grid of cards or a list of rows. A tap
// on a product puts it on the active bill; a text confirmed in the search is
// routed like a scan. While the catalogue is on its first load only the
// loading pane shows; an empty list shows what to do next. The page keeps
// no state: everything it shows comes from its view, and every action goes
// to the cart, the search, the view mode or the scan router.
class SellPage : public QWidget {
    Q_OBJECT
public:
    explicit SellPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~SellPage() override;

    SellFilterBar* filterBar() const { return m_bar; }
    ProductGridView* grid() const { return m_grid; }
    SellPageViewHolder* view() const { return m_view; }

private:
    void show(const SellPageView& view);
    // The search field takes the focus after a product went on the bill.
    void focusSearch();

    ProviderContainer& m_container;
    SellPageViewHolder* m_view;
    LayoutWatch* m_watch;
    SellFilterBar* m_bar;
    QStackedWidget* m_area;
    QWidget* m_loading;
    QWidget* m_empty;
    QVBoxLayout* m_loadingColumn;
    QVBoxLayout* m_emptyColumn;
    TextBlock* m_emptyTitle;
    TextBlock* m_emptySubtitle;
    ProductGridView* m_grid;
    QPointer<QWidget> m_toast;
};

}  // namespace velora
