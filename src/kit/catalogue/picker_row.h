#pragma once

#include <functional>

#include "kit/catalogue/picker_item.h"
#include "kit/controls/hover_button.h"

namespace velora {

class StockChip;

// A product row of list pickers: the glyph in a 34 × 34 panel, the name on
// one right-aligned line over a grey subtitle of the purchase price, the
// stock chip and a plus. Added: an orange border on a warm face; otherwise
// white with a grey border, blue on a light grey face while hovered.
class PickerRow : public HoverButton {
    Q_OBJECT
public:
    PickerRow(PickerItem item, std::function<void()> onTap, bool added = false,
              QWidget* parent = nullptr);
    const PickerItem& item() const { return m_item; }
    bool isAdded() const { return m_added; }
    StockChip* chip() const { return m_chip; }
    QString subtitle() const;
    bool isNameElided() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF textRect() const;

    PickerItem m_item;
    bool m_added;
    StockChip* m_chip;
};

}  // namespace velora
