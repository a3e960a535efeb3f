#pragma once

#include "domain/purchasing/purchase_draft.h"
#include "features/purchasing/application/purchase_line_boxes.h"
#include "features/purchasing/application/purchase_line_editor_view.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace velora {

class HoverButton;
class LineExtrasChip;
class ProductName;
class ProviderContainer;
class PurchaseLineBoxSet;
class PurchaseLineEditorGrid;
class TextBlock;
class UnitSwitch;

// One line of the purchase form as a card, for a lines card narrower than the
// table: the product with its stock, duplicate note and extras chip, the
// line's value, units and margin, a remove button, then the fields in a grid
// (three columns above 462 px, else two) and the free-goods note.
class PurchaseLineEditor : public QWidget {
    Q_OBJECT
public:
    PurchaseLineEditor(ProviderContainer& container, int index, const PurchaseDraftLine& line,
                       const PurchaseLineEditorView& card, const PurchaseTableRowView& row,
                       std::function<void()> onEnter, QWidget* parent = nullptr);

    void setLine(int index, const PurchaseDraftLine& line, const PurchaseLineEditorView& card,
                 const PurchaseTableRowView& row);
    PurchaseLineBoxSet* boxes() const { return m_boxes; }
    // The field grid's columns at its present width.
    int gridColumns() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show(const PurchaseLineEditorView& card, const PurchaseTableRowView& row);

    ProviderContainer& m_container;
    PurchaseLineBoxSet* m_boxes;
    PurchaseDraftLine m_line;
    // What the card shows now, to leave it alone when nothing changed.
    std::optional<std::pair<PurchaseLineEditorView, PurchaseTableRowView>> m_shown;
    bool m_expired = false;
    ProductName* m_name;
    TextBlock* m_stock;
    TextBlock* m_duplicate;
    LineExtrasChip* m_chip;
    TextBlock* m_value;
    TextBlock* m_units;
    TextBlock* m_margin;
    TextBlock* m_profit;
    HoverButton* m_remove;
    PurchaseLineEditorGrid* m_grid;
    QWidget* m_looseField;
    TextBlock* m_looseLabel;
    QWidget* m_levelField;
    QVBoxLayout* m_levelColumn;
    UnitSwitch* m_level = nullptr;
    TextBlock* m_levelNote;
    TextBlock* m_expiryLabel;
    TextBlock* m_costLabel;
    TextBlock* m_costNote;
    TextBlock* m_priceLabel;
    TextBlock* m_priceNote;
    QWidget* m_bonus;
    TextBlock* m_bonusText;
};

}  // namespace velora
