/*
 * Builds a selling page as one column of filter bar, scan banner and product area, and redraws it
 * from the view holder's state. Input goes from the bar and the grid to the holder; its changed
 * signal, like a layout change, leads back to show(), which fills one of three stacked panes:
 * loading, no results or products. The layout watch has to exist before show() runs, because
 * show() takes its margins and card form from it. Product taps and new scans both end in
 * focusSearch().
 */
#include "features/sell/presentation/sell_page.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/scanner/application/scan_router.h"
#include "features/scanner/presentation/scan_banner.h"
#include "features/sell/application/sell_page_view.h"
#include "features/sell/presentation/dispense_toast.h"
#include "features/sell/presentation/product_grid.h"
#include "features/sell/presentation/sell_filter_bar.h"
#include "features/sell/presentation/toast_pill_p.h"
#include "kit/controls/loading_pane.h"
#include "kit/layout/pos_layout.h"
#include "kit/overlay/overlay_host.h"
#include "kit/page/layout_watch_p.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velora {

SellPage::SellPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("sellPage"));
    m_view = new SellPageViewHolder(container, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget* kits = nullptr;
    // The kits button is optional: when no factory is set, kits stays null and is handed to the
    // bar that way.
    if (const auto factory = kitsBarButtonFactory())
        kits = factory(container, this);
    // The callbacks reach the holder through a guarded pointer that turns null once the holder is
    // destroyed, so a late call does nothing instead of touching freed memory.
    QPointer<SellPageViewHolder> view(m_view);
    m_bar = new SellFilterBar(SellFilterBar::Actions{
                                  .onSearch =
                                      [view](const QString& text) {
                                          if (view)
                                              view->setSearch(text);
                                      },
                                  .onScan =
                                      [view](const QString& code) {
                                          if (view)
                                              view->route(code);
                                      },
                                  .onView =
                                      [view](ProductView mode) {
                                          if (view)
                                              view->setView(mode);
                                      },
                              },
                              kits, this);
    column->addWidget(m_bar);
    // What became of the last scan, between the bar and the products (the
    // link prompt belongs to the buy screen).
    column->addWidget(new ScanBanner(container, false, this));

    m_area = new QStackedWidget(this);
    m_area->setObjectName(QStringLiteral("sellProducts"));
    column->addWidget(m_area, 1);

    m_loading = new QWidget(m_area);
    m_loading->setObjectName(QStringLiteral("sellLoading"));
    m_loadingColumn = new QVBoxLayout(m_loading);
    auto* pane = new LoadingPane(48, m_loading);
    m_loadingColumn->addWidget(pane);
    m_loadingColumn->addStretch(1);
    m_area->addWidget(m_loading);

    m_empty = new QWidget(m_area);
    m_empty->setObjectName(QStringLiteral("sellNoResults"));
    m_emptyColumn = new QVBoxLayout(m_empty);
    m_emptyTitle = new TextBlock({}, AppText::sans(15).withWeight(700).withColor(T::ink), m_empty);
    m_emptyTitle->setObjectName(QStringLiteral("sellNoResultsTitle"));
    m_emptyTitle->setAlign(TextBlock::Align::center);
    m_emptySubtitle = new TextBlock({}, AppText::sans(13).withColor(T::muted), m_empty);
    m_emptySubtitle->setObjectName(QStringLiteral("sellNoResultsSubtitle"));
    m_emptySubtitle->setAlign(TextBlock::Align::center);
    m_emptyColumn->addWidget(m_emptyTitle);
    m_emptyColumn->addWidget(m_emptySubtitle);
    m_emptyColumn->addStretch(1);
    m_area->addWidget(m_empty);

    m_grid = new ProductGridView(m_area);
    ProviderContainer* c = &container;
    // The clock is read on each call rather than once here, so a page left open past midnight gets
    // the new date the next time the grid asks for it.
    m_grid->setToday([c] { return c->read(clockProvider)->now().date(); });
    QPointer<SellPage> self(this);
    // The holder and the page are checked separately, and the page only after the tap was handled,
    // so a page that went away meanwhile is not touched.
    m_grid->setOnTap([view, self](const CatalogueItem& item) {
        if (view)
            view->tap(item);
        if (self)
            self->focusSearch();
    });
    m_area->addWidget(m_grid);

    if (const auto factory = kitToastFactory())
        m_toast = factory(container, this);
    // Lifts the toast over its sibling widgets, so that the bar and the product area do not cover
    // it. The factory may be unset or give null, hence the check.
    if (m_toast)
        m_toast->raise();
    // Over the whole page: a prescription or controlled product just put on
    // the bill.
    new DispenseToast(container, this);
    // They rest below the filter bar, clear of the search field.
    restToastsBelow(this, m_bar);

    // Must come before the direct show() call below, which reads m_watch. That call fills the page
    // at once instead of waiting for the first change.
    m_watch = new LayoutWatch(this, [this](const PosLayout&) { show(m_view->state()); });
    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    show(m_view->state());
    setFocusProxy(m_bar->searchField());
    // A scan (from the scanner or typed into the search) ends back in the
    // search field, so that a stray Enter presses nothing.
    container.listen(lastScanProvider, this, [this](const auto&) { focusSearch(); });
}

SellPage::~SellPage() = default;

void SellPage::focusSearch() {
    // The scan listener lives as long as the page, so a scan can arrive while another screen is in
    // front; a hidden page must not claim the focus then.
    if (!isVisible())
        return;
    // A dialog over the page keeps its own focus.
    if (const OverlayHost* host = OverlayHost::find(this); host && host->top())
        return;
    m_bar->searchField()->setFocus(Qt::OtherFocusReason);
}

// Safe to repeat with the same state: the panes are built once, and this only refills and resizes
// the one that the stage selects. Margins are recomputed on each call because the padding depends
// on the current layout.
void SellPage::show(const SellPageView& view) {
    const PosLayout layout = m_watch->layout();
    const bool wide = !layout.isPhone();
    const QMarginsF padding = layout.contentPadding();
    const QMargins margins =
        dpMargins(padding.left(), padding.top(), padding.right(), padding.bottom());
    m_bar->setSearch(view.search);
    m_bar->setView(view.view);
    switch (view.stage) {
        case SellPageView::Stage::loading:
            m_loadingColumn->setContentsMargins(margins);
            m_area->setCurrentWidget(m_loading);
            break;
        case SellPageView::Stage::empty:
            m_emptyTitle->setText(view.emptyTitle);
            m_emptySubtitle->setText(view.emptySubtitle);
            // The text starts 64 units below the normal top padding: with 16 px of padding at a
            // scale of 1 the top margin is 80 px. The bottom margin is 64 units alone.
            m_emptyColumn->setContentsMargins(margins.left(), margins.top() + dpi(64),
                                              margins.right(), dpi(64));
            m_emptyColumn->setSpacing(dpi(6));
            m_area->setCurrentWidget(m_empty);
            break;
        case SellPageView::Stage::products: {
            // Read before the grid is refilled and given back once it is the current pane, so that
            // someone working in the grid by keyboard keeps their place when the state changes.
            const bool hadFocus = m_grid->hasFocus();
            m_grid->setShape(view.view == ProductView::grid,
                             wide ? ProductCardForm::row : ProductCardForm::phoneRow,
                             sell_page_view::gridMetrics(layout), padding);
            m_grid->setContent(view.products, view.inBill);
            m_area->setCurrentWidget(m_grid);
            if (hadFocus)
                m_grid->setFocus();
            break;
        }
    }
}

}  // namespace velora
