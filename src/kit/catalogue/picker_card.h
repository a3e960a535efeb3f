#pragma once

#include <functional>

#include "kit/catalogue/picker_item.h"
#include "kit/controls/hover_button.h"

namespace velora {

class StockChip;

// A product tile of grid pickers: the form's glyph on a light panel with the
// compact stock chip in its top end corner, the name in two centred lines,
// and a blue bar with the price (and a suggested quantity) and a plus. Added:
// an orange border on a warm face; otherwise white, turning to a blue border
// with a shadow while hovered.
class PickerCard : public HoverButton {
    Q_OBJECT
public:
    PickerCard(PickerItem item, std::function<void()> onTap, bool added = false,
               QWidget* parent = nullptr);
    const PickerItem& item() const { return m_item; }
    bool isAdded() const { return m_added; }
    StockChip* chip() const { return m_chip; }
    QString priceText() const;
    // Whether the name is cut at the current width.
    bool isNameElided() const;
    QColor borderColor(qreal hover) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF panelRect() const;
    QRectF nameRect() const;
    QRectF barRect() const;

    PickerItem m_item;
    bool m_added;
    StockChip* m_chip;
};

}  // namespace velora
