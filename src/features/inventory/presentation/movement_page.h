#pragma once

#include "features/inventory/application/movement_page_view.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace velora {

class ChartLegend;
class FormGlyph;
class GroupedBarChart;
class MovementListModel;
class MovementListView;
class PageBody;
class PageCard;
class PageSearchField;
class PageTable;
class PageTableModel;
class PageTabs;
class PosLayoutScope;
class ProviderContainer;
class TextBlock;

// A product's stock history: the product list (by search or scan) beside,
// or on a phone above, the shown product's header, four figures, the chart
// of goods in and out, and the ledger with its running balance. A ledger row
// of an invoice opens the invoice dialog. It lays out the movement view and
// forwards input; it writes nothing.
//
// Keys: the search has the focus on entry; Down moves into the list, whose
// arrows move and Enter selects; Tab goes on to the chart's tabs and the
// ledger, where Enter on an invoice row opens it. On a phone the list floats
// over the detail while the search has the focus, and the search's arrows
// and Enter drive it.
class MovementPage : public QWidget {
    Q_OBJECT
public:
    explicit MovementPage(ProviderContainer& container, QWidget* parent = nullptr);

    MovementPageViewHolder& holder() const { return *m_holder; }
    bool isPhone() const { return m_phone; }
    bool floatingShown() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void show(const MovementView& view);
    void showForm();
    void showList(const MovementView& view);
    void showDetail(const MovementDetailView& detail, const MovementDetailView* before);
    void showStats(const QList<MovementStat>& stats);
    void placeFloating();
    void chooseFromList(int row);
    void openRow(int row);
    void findScope();

    ProviderContainer& m_container;
    MovementPageViewHolder* m_holder;
    std::optional<MovementView> m_shown;
    bool m_phone = false;
    bool m_formShown = false;
    QPointer<PosLayoutScope> m_scope;

    // The empty catalogue's page.
    QWidget* m_emptyPage;
    QVBoxLayout* m_emptyBody;
    // The page with products.
    QWidget* m_main;
    QBoxLayout* m_mainRow;
    QWidget* m_side;
    QVBoxLayout* m_sideColumn;
    QWidget* m_header;
    QVBoxLayout* m_headerColumn;
    QWidget* m_titleRow;
    PageSearchField* m_search;
    QWidget* m_listBox;
    QVBoxLayout* m_listColumn;
    MovementListModel* m_listModel;
    MovementListView* m_list;
    QWidget* m_listEmpty;
    QWidget* m_floating;
    QVBoxLayout* m_floatingColumn;

    PageBody* m_detail;
    QWidget* m_glyphTile;
    FormGlyph* m_glyph;
    TextBlock* m_name;
    TextBlock* m_headerLine;
    QVBoxLayout* m_stats;
    PageTabs* m_tabs;
    GroupedBarChart* m_chart;
    ChartLegend* m_legend;
    PageCard* m_ledgerCard;
    QWidget* m_ledgerEmpty;
    PageTable* m_table;
    PageTableModel* m_rows;
    TextBlock* m_note;
    QWidget* m_noteBox;
    QList<MovementRowView> m_shownRows;
};

}  // namespace velora
