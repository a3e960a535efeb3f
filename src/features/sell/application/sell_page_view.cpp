/*
 * Builds the sell page's view from shared providers and passes the page's actions back to them.
 * Any change in a followed provider runs refresh(), which gathers a fresh SellPageSources and
 * hands it to the pure function of(); the result becomes the state. Actions write to the cart,
 * search or view mode providers and never touch the view directly, so what they change shows only
 * once those providers notify. The bills and catalogue reads may throw without an open database,
 * and each has its own fallback.
 */
#include "features/sell/application/sell_page_view.h"

#include "core/providers/async_first_load.h"
#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "data/catalogue/catalogue_providers.h"
#include "features/scanner/application/scan_router.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/cart_providers.h"
#include "kit/layout/pos_layout.h"

#include <QPointer>

namespace velora {

namespace sell_page_view {

SellPageView of(const SellPageSources& sources) {
    SellPageView view;
    view.search = sources.search;
    view.view = sources.view;
    view.acceptsTaps = sources.billsRestored;
    // Tested before the empty list: during the first load the list can be empty too, and the page
    // would otherwise claim there is no stock.
    if (sources.firstLoad) {
        view.stage = SellPageView::Stage::loading;
        return view;
    }
    if (sources.visible.isEmpty()) {
        view.stage = SellPageView::Stage::empty;
        // A search of blanks only counts as no search, so it gets the stock text rather than the
        // advice to change the search.
        if (sources.search.trimmed().toLower().isEmpty()) {
            view.emptyTitle = QStringLiteral("لا يوجد مخزون");
            view.emptySubtitle = QStringLiteral("ابحث بالاسم لإيجاد مادة غير متوفرة");
        } else {
            view.emptyTitle = QStringLiteral("لا توجد نتائج");
            view.emptySubtitle = QStringLiteral("جرّب تعديل البحث أو إزالة المرشّحات");
        }
        return view;
    }
    view.stage = SellPageView::Stage::products;
    view.products = sources.visible;
    view.inBill = sources.inBill;
    return view;
}

QSet<QString> inBillOf(const CartState& cart) {
    QSet<QString> ids;
    ids.reserve(qsizetype(cart.lines.size()));
    for (const auto& line : cart.lines)
        ids.insert(line.productId);
    return ids;
}

ProductGridMetrics gridMetrics(const PosLayout& layout) {
    const bool wide = !layout.isPhone();
    ProductGridMetrics m;
    m.minTileWidth = layout.productTileMin();
    m.gap = layout.productGridGap();
    m.pictureHeight = wide ? 92 : 76;
    m.nameFontSize = wide ? 14 : 12.5;
    // The sum below gives 92 + 20 + 20 + 38 + 15 + 8 + 44 + 2 = 239 on a wide layout and 76 + 20 +
    // 20 + 34 + 15 + 8 + 44 + 2 = 219 on a phone. A change to the card's fixed parts has to be
    // carried into it.
    m.nameBoxHeight = wide ? 38 : 34;
    // Picture, the paddings above and below the name, the name box, one line
    // of the 11 px form label at line height 1.35 (rounded up), the gap over
    // the price foot, the foot and the frame.
    m.tileHeight = m.pictureHeight + 20 + 20 + m.nameBoxHeight + 15 + 8 + 44 + 2;
    return m;
}

}  // namespace sell_page_view

namespace sell_filter_bar {

std::optional<QString> submitted(const QString& text) {
    const QString code = text.trimmed();
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

bool showsViewSwitch(const PosLayout& layout, qreal barWidth) {
    return !layout.isPhone() && barWidth >= 760;
}

QString searchHint(const PosLayout& layout) {
    return layout.isPhone() ? QStringLiteral("ابحث عن دواء أو امسح الباركود…")
                            : QStringLiteral("ابحث عن دواء، علامة تجارية، أو امسح الباركود…");
}

}  // namespace sell_filter_bar

SellPageViewHolder::SellPageViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<SellPageView>(SellPageView{}, parent), m_container(container) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(visibleCatalogueProvider, this, redraw);
    container.listen(catalogueProvider, this, redraw);
    container.listen(productSearchProvider, this, redraw);
    container.listen(productViewModeProvider, this, redraw);
    container.listen(cartProvider, this, redraw);
    try {
        container.listen(billsProvider, this, redraw);
    } catch (...) {
        // No open database: no stored bills to wait for.
    }
    refresh();
}

// Reads every source again whichever one changed, so the view never mixes old and new parts.
void SellPageViewHolder::refresh() {
    SellPageSources sources;
    sources.visible = m_container.read(visibleCatalogueProvider);
    try {
        sources.firstLoad = AsyncFirstLoad::isFirstLoad(m_container.read(catalogueProvider));
    } catch (...) {
        // No open database in the container: nothing will load.
        sources.firstLoad = false;
    }
    sources.search = m_container.read(productSearchProvider).state();
    sources.view = m_container.read(productViewModeProvider).state();
    sources.inBill = sell_page_view::inBillOf(m_container.read(cartProvider).state());
    try {
        sources.billsRestored = m_container.read(billsProvider).state().restored;
    } catch (...) {
        // With no bills to wait for, taps have to be let through; false here would leave the page
        // refusing them.
        sources.billsRestored = true;
    }
    setState(sell_page_view::of(sources));
}

void SellPageViewHolder::tap(const CatalogueItem& item) {
    if (!state().acceptsTaps)
        return;
    m_container.read(cartProvider).addItem(item);
}

void SellPageViewHolder::setSearch(const QString& text) {
    m_container.read(productSearchProvider).set(text);
}

void SellPageViewHolder::setView(ProductView view) {
    m_container.read(productViewModeProvider).set(view);
}

void SellPageViewHolder::route(const QString& code) {
    // The router and the text travel as coroutine parameters, not captures: parameters live in the
    // coroutine's frame, while the lambda itself is gone once this statement ends. The QPointer
    // covers a router destroyed before the body runs. The scan's outcome is dropped.
    QPointer<ScanRouter> router(&m_container.read(scanRouterProvider));
    runUnawaited([](QPointer<ScanRouter> to, QString text) -> QCoro::Task<> {
        if (to)
            co_await to->handle(std::move(text));
    }(router, code));
}

}  // namespace velora
