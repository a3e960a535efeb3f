/*
 * Declares a page widget that is drawn from a PartiesPageView value. The view is passed to
 * separate steps for tabs, filters, figures, table and drawer, while three-slot arrays keep a
 * table, model and drawer row apart for each kind of party. Optional members hold comparable state
 * beside the live widgets, so a new view can be checked against them.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

#include "domain/parties/party_ref.h"
#include "features/parties/application/parties_page_view.h"
#include "kit/layout/pos_layout.h"

class QAbstractTableModel;
class QVBoxLayout;

namespace velora {

class LayoutWatch;
class PageBody;
class PageChip;
class PageFab;
class PageFilterSelect;
class PageSearchField;
class PageSelect;
class PageTable;
class PageTabs;
class ProviderContainer;

// The customers destination: customers, suppliers and representatives under
// three tabs, each with its figures and its table; a customer's or supplier's
// row opens its drawer beneath it.
class PartiesPage : public QWidget {
    Q_OBJECT
public:
    explicit PartiesPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~PartiesPage() override;

    // Const applies to the page alone: callers get a mutable holder, and the pointer is
    // dereferenced unchecked.
    PartiesPageViewHolder& holder() const { return *m_holder; }
    PartiesAddMenu& addMenu() const { return *m_menu; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Equality compares every field, so counts going from {4, 2, 0} to {4, 3, 0} make two values
    // differ even with the same tab and width.
    struct Chrome {
        PartiesTab tab = PartiesTab::customer;
        std::array<std::int64_t, 3> counts{};
        bool wide = true;
        bool operator==(const Chrome&) const = default;
    };

    // Hides QWidget::show() in this class, so making the page visible needs a QWidget pointer or a
    // qualified call.
    void show(const PartiesPageView& view);
    void buildTabs(const PartiesPageView& view);
    void buildFilters(const PartiesPageView& view);
    void buildStats(const PartiesPageView& view);
    void buildTables();
    void fillTable(const PartiesPageView& view);
    void fitTable(PageTable* table, int rows);
    // Fits the current table to its rows and drawer again.
    void refit();
    QWidget* buildDrawer(const PartiesPageView& view);
    void openStatement(const PartyRef& party);
    void placeFab();
    void showMenu();
    void add(PartiesTab kind);

    // Members initialise in declaration order, so an initialiser can rely only on those above it.
    // The container is held by reference and must outlive its use here.
    ProviderContainer& m_container;
    PartiesPageViewHolder* m_holder;
    PartiesAddMenu* m_menu;
    LayoutWatch* m_watch;
    PosLayout m_layout;
    PageBody* m_body;
    QWidget* m_heroBox;
    QWidget* m_tabsBox;
    QWidget* m_statsBox;
    QWidget* m_filterBox;
    QWidget* m_tableBox;
    QWidget* m_stamps;
    PageSearchField* m_search = nullptr;
    // A QPointer turns null when its widget is destroyed, so test it before use; the raw pointers
    // here do not.
    QPointer<PageSelect> m_sort;
    QPointer<PageFilterSelect> m_kind;
    QPointer<PageChip> m_chip;
    QPointer<PageTabs> m_tabs;
    QPointer<QWidget> m_empty;
    std::array<PageTable*, 3> m_tables{};
    std::array<QAbstractTableModel*, 3> m_models{};
    // The delegates of the drawers' rows, one per table.
    std::array<QObject*, 3> m_drawerRows{};
    // An empty slot is distinct from row 0, which is a valid position.
    std::array<std::optional<int>, 3> m_drawerRowAt{};
    QPointer<QWidget> m_drawer;
    // An empty optional equals no value, so a first comparison always differs.
    std::optional<Chrome> m_chrome;
    std::optional<PartiesTab> m_filtersFor;
    std::optional<QList<PartiesStat>> m_statsShown;
    std::optional<PartiesEmpty> m_emptyShown;
    PageFab* m_fab;
    QWidget* m_backdrop;
    std::array<QWidget*, 3> m_items{};
    PartiesPageView m_view;
};

}  // namespace velora
