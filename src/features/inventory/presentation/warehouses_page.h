#pragma once

#include "features/inventory/application/warehouses_page_view.h"

#include <QList>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace velora {

class PageTable;
class PageTableModel;
class ProviderContainer;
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

private:
    void show(const WarehousesView& view);
    void showHero(bool canManage);
    void showRefusal(const std::optional<QString>& refusal);
    void showStats(const QList<WarehouseStat>& stats);
    void showDetail(const WarehousesView& view);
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
};

}  // namespace velora
