#pragma once

#include <QColor>

#include <functional>
#include <optional>

#include "kit/controls/hover_button.h"
#include "kit/icon/pos_icon.h"

namespace velora {

// A small square icon button (32 × 32) of pages: a tint fades in under the
// icon while it is hovered with an action; orange instead of blue for
// `danger`. The tooltip is always given.
class PageIconButton : public HoverButton {
    Q_OBJECT
public:
    PageIconButton(PosIcon icon, std::function<void()> onTap, QString tooltip, bool danger = false,
                   QWidget* parent = nullptr);

    // Another icon, drawn at rest in `rest` (muted when none) and in the
    // brand colour (orange for `danger`) while hovered.
    void setIcon(PosIcon icon, std::optional<QColor> rest = std::nullopt);
    PosIcon icon() const { return m_icon; }

    QColor tint() const;
    QColor iconColor() const;
    bool isDanger() const { return m_danger; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    PosIcon m_icon;
    std::optional<QColor> m_rest;
    bool m_danger;
};

}  // namespace velora
