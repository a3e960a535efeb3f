/*
 * Sets up a Button in the normal or the warning style and makes the tooltip its accessible name
 * too, since an icon alone gives a screen reader no text.
 */
#include "kit/page/page_icon_button.h"

namespace velora {

PageIconButton::PageIconButton(PosIcon icon, std::function<void()> onTap, QString tooltip,
                               bool danger, QWidget* parent)
    : Button(danger ? st::warnIconButton : st::iconButton,
             {.icon = icon,
              .onTap = std::move(onTap),
              .tooltip = tooltip,
              .name = QStringLiteral("pageIconButton")},
             parent),
      m_danger(danger) {
    setAccessibleName(tooltip);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace velora
