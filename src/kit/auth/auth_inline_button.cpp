/*
 * Makes a Button in the compact primary style from a label, an action and an icon, with a fixed
 * size policy so layouts keep it at its size hint.
 */
#include "kit/auth/auth_inline_button.h"

namespace velora {

AuthInlineButton::AuthInlineButton(QString label, std::function<void()> action, PosIcon icon,
                                   QWidget* parent)
    : Button(st::primaryButtonCompact,
             {.label = std::move(label),
              .icon = icon,
              .onTap = std::move(action),
              .name = QStringLiteral("authInlineButton")},
             parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace velora
