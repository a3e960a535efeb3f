#pragma once

#include "features/inventory/application/warehouses_page_view.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace velora {

class PageCard;
class PagePill;
class PageTable;
class PageTableModel;
class PosLayoutScope;
class ProviderContainer;
class TextBlock;
class WarehouseTile;

// The grid of warehouse tiles: as many a row as fit their minimum width
// (258 above 900 logical pixels, else 158), 12 apart, all of one width.
// Arrows move the focus between the tiles; Enter or Space selects.
class WarehouseTileGrid : public QWidget {
    Q_OBJECT
public:
    explicit WarehouseTileGrid(QWidget* parent = nullptr);

    void setTiles(const QList<WarehouseTileView>& tiles, std::function<void(QString)> onSelect);
    const QList<WarehouseTile*>& tiles() const { return m_tiles; }
    // The layout in scope changed (the tiles' minimum may have).
    void followLayout();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    bool wide() const;

    QList<WarehouseTile*> m_tiles;
};

// The warehouses page: the active warehouses as tiles with their fill, four
// totals, and the selected warehouse's largest batches, details and latest
// movements; adding, editing and deactivating for those who manage
// warehouses. It lays out the warehouses view and forwards input.
//
// Keys: Tab reaches the buttons and the tiles; Ctrl+N adds a warehouse.
class WarehousesPage : public QWidget {
    Q_OBJECT
public:
    explicit WarehousesPage(ProviderContainer& container, QWidget* parent = nullptr);

    WarehousesPageViewHolder& holder() const { return *m_holder; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void show(const WarehousesView& view);
    void findScope();
    void followLayout();
    void showHero(bool canManage);
    void showRefusal(const std::optional<QString>& refusal);
    void showStats(const QList<WarehouseStat>& stats);
    void showDetail(const WarehousesView& view);
    void applySplit();
    void showBatches(const WarehouseDetailView& d);
    void showDetails(const WarehousesView& view);
    void showMoves(const WarehouseDetailView& d);
    void fillMove(int at, const WarehouseMoveView& move);
    // Puts `card` where `old` stands in `column` (or at `at` without one).
    static void placeCard(QVBoxLayout* column, QWidget* old, QWidget* card, int at);
    void openForm(bool edit);
    void startDeactivation();

    ProviderContainer& m_container;
    WarehousesPageViewHolder* m_holder;
    std::optional<WarehousesView> m_shown;
    QVBoxLayout* m_hero;
    QVBoxLayout* m_refusal;
    QVBoxLayout* m_stats;
    QVBoxLayout* m_empty;
    WarehouseTileGrid* m_grid;
    QWidget* m_cards;
    QBoxLayout* m_split;
    QVBoxLayout* m_batches;
    QVBoxLayout* m_side;
    bool m_wideCards = false;
    QPointer<PosLayoutScope> m_scope;

    // The selected warehouse's cards stay from one selection to the next and
    // are filled in place; a card is built again only when its shape changes
    // (empty or not, a note or none, other rows or buttons).
    std::optional<WarehouseDetailView> m_detailShown;
    PageCard* m_batchesCard = nullptr;
    TextBlock* m_batchesTotal = nullptr;
    TextBlock* m_batchesNote = nullptr;
    PageTableModel* m_batchesModel = nullptr;
    // What the table's painted cells read.
    std::shared_ptr<QList<WarehouseBatchRowView>> m_batchRows;
    PageCard* m_detailsCard = nullptr;
    QList<TextBlock*> m_detailValues;
    std::optional<std::pair<bool, bool>> m_detailsButtons;  // canManage, busy
    PageCard* m_movesCard = nullptr;
    struct MoveRow {
        QHBoxLayout* row;
        PagePill* pill;
        TextBlock* name;
        TextBlock* qty;
    };
    QList<MoveRow> m_moveRows;
};

}  // namespace velora
