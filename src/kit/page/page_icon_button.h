#pragma once

#include <QColor>

#include <functional>
#include <optional>

#include "kit/controls/button.h"
#include "kit/icon/pos_icon.h"

namespace velora {

// A small square icon button (32 × 32) of pages: the kit's Button under
// st::iconButton, or st::warnIconButton for `danger` (orange instead of
// blue); a tint fades in under the icon while it is hovered with an action.
// The tooltip is always given. Kept for one release beside Button; new code
// makes a Button with the style.
class PageIconButton : public Button {
    Q_OBJECT
public:
    PageIconButton(PosIcon icon, std::function<void()> onTap, QString tooltip, bool danger = false,
                   QWidget* parent = nullptr);

    // Another icon, drawn at rest in `rest` (muted when none) and in the
    // brand colour (orange for `danger`) while hovered.
    void setIcon(PosIcon icon, std::optional<QColor> rest = std::nullopt) {
        Button::setIcon(icon, rest);
    }
    PosIcon icon() const { return Button::icon().value_or(PosIcon::close); }

    QColor tint() const { return fill(); }
    QColor iconColor() const { return ink(); }
    bool isDanger() const { return m_danger; }

    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    bool m_danger;
};

}  // namespace velora
