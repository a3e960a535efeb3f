#pragma once

#include <functional>

#include "kit/controls/button.h"

namespace velora {

// The sign-in frame's main button: the kit's Button under
// `st::primaryButtonBar` (a 50 bar on the brand gradient over its own shadow,
// grey while inert, a white spinner alone on the lit bar while busy, fading
// between the looks). Kept for one release beside Button: new code makes a
// Button of that style. It adds only the frame's permission to run
// (`setAllowed`): the action runs while allowed and not busy.
class AuthButton : public Button {
    Q_OBJECT
public:
    AuthButton(QString label, std::function<void()> action, QWidget* parent = nullptr);

    void setOnTap(std::function<void()> action) override;
    void setAction(std::function<void()> action) { setOnTap(std::move(action)); }
    void setAllowed(bool allowed);
    bool isAllowed() const { return m_allowed; }
    // Allowed, not busy, with an action.
    bool isActiveButton() const { return isEnabledButton(); }
    QRectF barRect() const { return boxRect(); }

private:
    std::function<void()> m_action;
    bool m_allowed = true;
};

}  // namespace velora
