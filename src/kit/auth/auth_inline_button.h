#pragma once

#include <functional>

#include "kit/controls/button.h"
#include "kit/icon/pos_icon.h"

namespace velora {

// The small button inside a note: the kit's Button under
// st::primaryButtonCompact, a pill 32 high, brand blue (lighter under the
// pointer), holding the icon and the label in white. Without an action it
// is inert. Kept for one release beside Button; new code makes a Button with
// the style.
class AuthInlineButton : public Button {
    Q_OBJECT
public:
    AuthInlineButton(QString label, std::function<void()> action, PosIcon icon,
                     QWidget* parent = nullptr);

    QSize minimumSizeHint() const override { return HoverButton::minimumSizeHint(); }
};

}  // namespace velora
