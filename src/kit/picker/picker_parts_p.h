#pragma once

#include <QGraphicsEffect>
#include <QPointF>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

#include "kit/controls/hover_button.h"
#include "kit/icon/pos_icon.h"
#include "kit/theme/app_text.h"
#include "kit/theme/tokens.h"

// Small parts shared by the day and month pickers and the date range panel.
// Internal to the picker parts.
namespace velora::picker_detail {

// Paints one line of text centred in `box`, shrunk as a whole when wider than
// the box (never wrapped or cut).
void paintFitted(QPainter& p, const QString& text, const TextStyle& style, const QRectF& box,
                 bool rtl = true);

// A HoverButton drawn by `paint`, with an object name, a fixed height (0:
// free) and a fixed width (0: free).
HoverButton* paintedButton(QWidget* parent, const QString& name, std::function<void()> onTap,
                           HoverButton::Painter paint, int height, int width = 0);

// Entering popups fade in and grow from `from` to full size about `origin`
// (a point of the widget, logical), on an ease-out-back curve.
class PopEffect : public QGraphicsEffect {
public:
    PopEffect(QObject* parent, QPointF origin, qreal from = 0.94);
    void setProgress(qreal t);

protected:
    void draw(QPainter* painter) override;

private:
    QPointF m_origin;
    qreal m_from;
    qreal m_t = 0;
};

// Starts a 150 ms pop of `widget`; the effect goes away at the end so the
// widget is drawn directly at rest.
void popIn(QWidget* widget, QPointF origin);

}  // namespace velora::picker_detail
