#pragma once

#include "core/providers/state_holder.h"
#include "domain/catalogue/catalogue_list.h"
#include "domain/sale/cart_state.h"
#include "features/navigation/application/navigation_providers.h"
#include "kit/layout/min_extent_grid_delegate.h"

#include <QSet>
#include <QString>

#include <optional>

namespace velora {

class PosLayout;
class ProviderContainer;

// What the sell page is made of: the products to show (already filtered by
// the search), whether the selling catalogue is still on its first load, the
// search text, the view mode and the ids in the active bill.
struct SellPageSources {
    CatalogueList visible;
    bool firstLoad = false;
    QString search;
    ProductView view = ProductView::grid;
    QSet<QString> inBill;
    // The open bills have come back from the device: until then a product
    // put on the bill would keep them from coming back.
    bool billsRestored = true;
};

// The sell page as it shows: the loading pane only on the first load (later
// reloads keep the last list), the empty texts for an empty list, else the
// products in the grid or the list.
struct SellPageView {
    enum class Stage { loading, empty, products };
    Stage stage = Stage::loading;
    QString emptyTitle;
    QString emptySubtitle;
    CatalogueList products;
    QSet<QString> inBill;
    QString search;
    ProductView view = ProductView::grid;
    // Taps add to the bill only once the open bills are restored.
    bool acceptsTaps = true;

    friend bool operator==(const SellPageView&, const SellPageView&) = default;
};

// The measures of the product grid on a layout: the tile's width floor, the
// gap between columns and rows, and the card's picture, name and tile
// heights (the tile height is the sum of the card's fixed parts).
struct ProductGridMetrics {
    qreal minTileWidth = 0;
    qreal gap = 0;
    qreal pictureHeight = 0;
    qreal nameFontSize = 0;
    qreal nameBoxHeight = 0;
    qreal tileHeight = 0;

    MinExtentGridDelegate grid() const { return {minTileWidth, tileHeight, gap, gap}; }
    friend bool operator==(const ProductGridMetrics&, const ProductGridMetrics&) = default;
};

namespace sell_page_view {

SellPageView of(const SellPageSources& sources);
// The product ids of the bill's lines, for a test per tile in constant time.
QSet<QString> inBillOf(const CartState& cart);
ProductGridMetrics gridMetrics(const PosLayout& layout);
// The gap between the rows of the product list.
inline constexpr qreal kListRowGap = 8;

}  // namespace sell_page_view

namespace sell_filter_bar {

// The text Enter hands on: the field's text trimmed; none for a blank text
// (then nothing happens and the field keeps what it holds).
std::optional<QString> submitted(const QString& text);
// The view switch shows only on a wide layout whose bar is 760 or wider.
bool showsViewSwitch(const PosLayout& layout, qreal barWidth);
QString searchHint(const PosLayout& layout);

}  // namespace sell_filter_bar

// The sell page's state: it follows the visible catalogue, the catalogue's
// first load, the search, the view mode and the active bill, and hands every
// action to the cart, the search, the view mode or the scan router. It keeps
// nothing of its own.
class SellPageViewHolder : public StateHolder<SellPageView> {
    Q_OBJECT
public:
    explicit SellPageViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    // Adds the product to the active bill at its default sale level, one
    // unit; nothing while the open bills are still being restored.
    void tap(const CatalogueItem& item);
    void setSearch(const QString& text);
    void setView(ProductView view);
    // A text confirmed in the search: routed exactly as a scan.
    void route(const QString& code);

private:
    void refresh();

    ProviderContainer& m_container;
};

}  // namespace velora
