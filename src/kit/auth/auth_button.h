#pragma once

#include <QVariantAnimation>

#include <functional>

#include "kit/controls/button.h"

namespace velora {

class PosSpinner;

// The frame's main button: the kit's Button under its own style, a bar 50
// high inset for the fields' halo at its sides, with the room for its shadow
// below it. Active (allowed, not busy, with an action) it lies on the brand
// gradient over the brand shadow with a white label; inactive it greys out.
// While busy a white spinner stands in place of the label on the brand fill,
// and presses do nothing. The change between active and inactive fades over
// 150 ms. The face draws the bar, the grey and the label from the style; the
// gradient beneath the lit label and its shadow are this button's own. Kept
// for one release beside Button; its state is its own (`isBusy` is this
// button's, not the base's).
class AuthButton : public Button {
    Q_OBJECT
public:
    AuthButton(QString label, std::function<void()> action, QWidget* parent = nullptr);
    // The bar's geometry, label and grey; lit, its fill is clear, over the
    // gradient.
    static const ButtonStyle& style();

    void setOnTap(std::function<void()> action) override;
    void setAction(std::function<void()> action) { setOnTap(std::move(action)); }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setAllowed(bool allowed);
    bool isAllowed() const { return m_allowed; }
    // Allowed, not busy, with an action.
    bool isActiveButton() const { return m_allowed && !m_busy && m_action; }
    // Where the bar stands in the button.
    QRectF barRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    ButtonContent faceContent() const override;
    void paintButton(QPainter& painter, const Look& look) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    std::function<void()> m_action;
    bool m_busy = false;
    bool m_allowed = true;
    PosSpinner* m_spinner;
    QVariantAnimation m_active;
};

}  // namespace velora
