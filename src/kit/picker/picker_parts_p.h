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

// Popups fade in with their progress and grow from `from` to full size about
// `origin` (a point of the widget, logical) on an ease-out-back curve; leaving,
// the same backwards.
class PopEffect : public QGraphicsEffect {
public:
    PopEffect(QObject* parent, QPointF origin, qreal from = 0.94);
    void setProgress(qreal t);
    qreal progress() const { return m_t; }
    // The scale drawn at progress t.
    qreal scaleAt(qreal t) const;

protected:
    void draw(QPainter* painter) override;

private:
    QPointF m_origin;
    qreal m_from;
    qreal m_t = 0;
};

}  // namespace velora::picker_detail
