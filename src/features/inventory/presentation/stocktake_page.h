#pragma once

#include "features/inventory/application/stocktake_view.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace velora {

class PageBody;
class PageChip;
class PageSearchField;
class PosLayoutScope;
class ProviderContainer;
class StatGrid;
class StocktakeBubble;
class StocktakeDockMotion;
class StocktakeFooter;
class StocktakeRowList;

// The stock count page: with no open count the card that starts one and the
// earlier counts; with one, its figures, search, filters and the batches to
// count, the footer with keep and post (or its bubble), the message strip and
// the start and post dialogs. It lays out the stocktake view and forwards
// input to it; it writes nothing itself.
class StocktakePage : public QWidget {
    Q_OBJECT
public:
    explicit StocktakePage(ProviderContainer& container, QWidget* parent = nullptr);

    StocktakeViewHolder& holder() const { return *m_holder; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void show(const StocktakeView& view);
    void showHero(const StocktakeView& view);
    void showRegister(const StocktakeView& view);
    void showCounting(const StocktakeView& view, const std::optional<StocktakeView>& before);
    void showRows(const StocktakeView& view);
    void showDock(const StocktakeView& view);
    void placeBubble();
    void openStart();
    void chainTabs();
    bool narrow() const;
    void findScope();

    ProviderContainer& m_container;
    StocktakeViewHolder* m_holder;
    std::optional<StocktakeView> m_shown;
    std::optional<bool> m_shownNarrow;
    PageBody* m_body;
    QVBoxLayout* m_hero;
    QVBoxLayout* m_notice;
    QVBoxLayout* m_strip;
    QVBoxLayout* m_stage;
    // The counting view's parts, made once per count.
    QWidget* m_counting = nullptr;
    QString m_countingFor;
    QVBoxLayout* m_figures = nullptr;
    PageSearchField* m_search = nullptr;
    QBoxLayout* m_filterRow = nullptr;
    QVBoxLayout* m_chips = nullptr;
    // The figures' grid and the chips as last built, filled in place while
    // their shape stays.
    QPointer<StatGrid> m_figureGrid;
    QList<QPointer<PageChip>> m_chipWidgets;
    QWidget* m_tableHead = nullptr;
    QWidget* m_tableCard = nullptr;
    StocktakeRowList* m_rows = nullptr;
    QVBoxLayout* m_empty = nullptr;
    // The focus order last set, so that a refresh that moved nothing keeps it.
    QList<QPointer<QWidget>> m_tabChain;
    QWidget* m_register = nullptr;
    StocktakeFooter* m_footer = nullptr;
    StocktakeDockMotion* m_dock = nullptr;
    StocktakeBubble* m_bubble = nullptr;
    bool m_postOpen = false;
    bool m_startOpen = false;
    QPointer<PosLayoutScope> m_scope;
};

}  // namespace velora
