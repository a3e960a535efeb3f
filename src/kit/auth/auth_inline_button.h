#pragma once

#include <functional>

#include "kit/controls/hover_button.h"
#include "kit/icon/pos_icon.h"

namespace velora {

// The small button inside a note: a pill 32 high, brand blue (lighter under
// the pointer), holding the icon and the label in white. Without an action
// it is inert.
class AuthInlineButton : public HoverButton {
    Q_OBJECT
public:
    AuthInlineButton(QString label, std::function<void()> action, PosIcon icon,
                     QWidget* parent = nullptr);

    QString label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    QString m_label;
    PosIcon m_icon;
};

}  // namespace velora
