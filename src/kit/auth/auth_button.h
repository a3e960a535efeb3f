#pragma once

#include <functional>

#include "kit/controls/hover_button.h"

namespace velora {

class PosSpinner;

// The frame's main button: a bar 50 high with rounded corners. Active (enabled,
// not busy, with an action) it is filled with the brand gradient over a
// brand shadow, with a white label; inactive it is #E5ECF1 with a muted
// label. While busy a small white spinner stands in place of the label, on
// the brand fill, and presses do nothing. Changes take 150 ms.
class AuthButton : public HoverButton {
    Q_OBJECT
public:
    AuthButton(QString label, std::function<void()> action, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setAction(std::function<void()> action);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setAllowed(bool allowed);
    bool isAllowed() const { return m_allowed; }
    // Enabled, not busy, with an action.
    bool isActiveButton() const { return m_allowed && !m_busy && m_action; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QString m_label;
    std::function<void()> m_action;
    bool m_busy = false;
    bool m_allowed = true;
    PosSpinner* m_spinner;
    QVariantAnimation m_active;
};

}  // namespace velora
