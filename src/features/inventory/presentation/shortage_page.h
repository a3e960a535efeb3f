#pragma once

#include "features/inventory/application/shortage_page_view.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace velora {

class FlowLayout;
class PageSearchField;
class PageTable;
class ShortageTableModel;
class ShortageCheck;
class ProviderContainer;

// The shortage page: the short items of the active warehouse with their
// figures, supplier chips, a search a scan can fill, the table with a check
// box and a quantity stepper per row, and the footer that hands the chosen
// rows to the purchase form. It lays out the shortage view and forwards
// input; it writes nothing.
//
// Keys on the table: arrows move through the rows, Space toggles the row,
// + and − step its quantity; F9 anywhere on the page hands over.
class ShortagePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHandOverKey = Qt::Key_F9;

    explicit ShortagePage(ProviderContainer& container, QWidget* parent = nullptr);

    ShortagePageViewHolder& holder() const { return *m_holder; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void show(const ShortageView& view);
    void showStats(const QList<ShortageStat>& stats);
    void showChips(const QList<ShortageChip>& chips);
    void showTable(const ShortageView& view);
    void showFooter(const ShortageView& view);
    void placeSelectAll();
    std::optional<QString> currentId() const;

    ShortagePageViewHolder* m_holder;
    std::optional<ShortageView> m_shown;
    QVBoxLayout* m_stats;
    QWidget* m_filters;
    PageSearchField* m_search;
    QWidget* m_chipBox;
    FlowLayout* m_chips;
    QVBoxLayout* m_empty;
    QWidget* m_loading;
    PageTable* m_table;
    ShortageTableModel* m_model;
    ShortageCheck* m_selectAll;
    QWidget* m_footer;
    QWidget* m_footerLine;
    QWidget* m_footerCost;
    QWidget* m_clear;
    QWidget* m_handOver;
    QPoint m_pressAt;
};

}  // namespace velora
