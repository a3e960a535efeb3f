#pragma once

#include <functional>

#include "kit/controls/button.h"

namespace velora {

// The floating add button of phone pages: the kit's Button under
// st::primaryButtonFab, a 58 circle with a white plus, brand with a soft
// shadow when it has an action, grey without; it shrinks to 0.94 while
// pressed. The label is its tooltip. The widget leaves room around the
// circle for the shadow and paints it there; circleRect() is the button
// itself.
class PageFab : public Button {
    Q_OBJECT
public:
    // The share of its size the circle gives up while pressed.
    static constexpr qreal kPressShrink = 0.06;

    PageFab(QString label, std::function<void()> onTap, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    QRectF circleRect() const;
    // The factor the circle is drawn at now (0.94..1).
    qreal scaleNow() const;
    // The room kept around the circle for its shadow.
    static qreal shadowRoom();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    ButtonContent faceContent() const override;
    void paintButton(QPainter& painter, const Look& look) override;

private:
    QString m_label;
};

}  // namespace velora
