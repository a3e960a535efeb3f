#pragma once

#include "domain/purchasing/purchase_draft.h"
#include "features/purchasing/application/purchase_line_boxes.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace velora {

class HoverButton;
class LineExtrasChip;
class ProductName;
class ProviderContainer;
class PurchaseLineBoxSet;
class TextBlock;
class UnitSwitch;

namespace purchase_table {
// The columns in reading order (the first at the right edge); 0 is the
// product, which takes the rest. Each is 4 from the next.
inline constexpr int kColumnWidths[] = {32, 0, 60, 66, 76, 80, 104, 78, 84, 78, 32};
inline constexpr int kColumnGap = 4;
// The table is shown from this width of the lines card on; below it each
// line is a card.
inline constexpr int kMinWidth = 740;
}  // namespace purchase_table

// The heading band over the purchase table's rows.
class PurchaseTableHeader : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseTableHeader(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One line of the purchase form edited in place on the wide buy screen: the
// product with its stock, its duplicate note and its extras chip, then the
// quantity, the pack level, the unit cost, the line value, the expiry, the
// batch, the selling price, the expected profit and the delete button.
class PurchaseTableRow : public QWidget {
    Q_OBJECT
public:
    PurchaseTableRow(ProviderContainer& container, int index, const PurchaseDraftLine& line,
                     const PurchaseTableRowView& view, std::function<void()> onEnter,
                     QWidget* parent = nullptr);

    void setLine(int index, const PurchaseDraftLine& line, const PurchaseTableRowView& view);
    PurchaseLineBoxSet* boxes() const { return m_boxes; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show(const PurchaseTableRowView& view);
    void rebuildLevel();

    ProviderContainer& m_container;
    PurchaseLineBoxSet* m_boxes;
    PurchaseDraftLine m_line;
    std::optional<PurchaseTableRowView> m_shown;
    ProductName* m_name;
    TextBlock* m_stock;
    TextBlock* m_duplicate;
    LineExtrasChip* m_chip;
    TextBlock* m_looseLabel;
    TextBlock* m_free;
    QVBoxLayout* m_levelCell;
    UnitSwitch* m_level = nullptr;
    TextBlock* m_levelNote;
    TextBlock* m_costNote;
    TextBlock* m_value;
    TextBlock* m_priceUnit;
    TextBlock* m_priceNote;
    TextBlock* m_profit;
    TextBlock* m_margin;
    HoverButton* m_delete;
};

}  // namespace velora
