/*
 * Paints a dashed rounded outline above a single content widget. The outer widget holds the
 * content in a layout without margins and keeps the colour, radius and path, while a child overlay
 * outside that layout reads them through its owner pointer when it paints. Resize and show events
 * stretch the overlay over the whole widget, since the layout does not manage it.
 */
#include "kit/controls/dashed_border.h"

#include <QPainter>
#include <QVBoxLayout>

#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

class DashedBorder::Overlay : public QWidget {
public:
    explicit Overlay(DashedBorder* owner) : QWidget(owner), m_owner(owner) {
        setObjectName(QStringLiteral("dashedBorderOutline"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = dp(1);
        QPen pen(m_owner->m_color, w, Qt::CustomDashLine, Qt::FlatCap);
        // Dash pattern lengths are in pen widths: 4 on, 3 off.
        pen.setDashPattern({4, 3});
        p.setPen(pen);
        p.drawPath(m_owner->outline());
    }

private:
    DashedBorder* m_owner;
};

DashedBorder::DashedBorder(qreal radius, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent),
      m_radius(radius),
      m_color(color.value_or(T::line)),
      m_overlay(new Overlay(this)) {
    setObjectName(QStringLiteral("dashedBorder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void DashedBorder::setContent(QWidget* content) {
    if (m_content) {
        layout()->removeWidget(m_content);
        // Deferred deletion lets the old content be replaced from one of its own signal handlers.
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        layout()->addWidget(content);
    }
    // Content newly parented by addWidget() is stacked on top, so without this it would cover the
    // dashes.
    m_overlay->raise();
}

QPainterPath DashedBorder::outline() const {
    // The path is the stroke's centre line: with w = 1 and a width of 100 it runs from 0.5 to
    // 99.5, so the stroke ends at the edges.
    const qreal w = dp(1);
    QPainterPath path;
    path.addRoundedRect(QRectF(w / 2, w / 2, width() - w, height() - w), dp(m_radius),
                        dp(m_radius));
    return path;
}

void DashedBorder::resizeEvent(QResizeEvent* event) {
    m_overlay->setGeometry(rect());
    m_overlay->raise();
    QWidget::resizeEvent(event);
}

void DashedBorder::showEvent(QShowEvent* event) {
    m_overlay->setGeometry(rect());
    m_overlay->raise();
    QWidget::showEvent(event);
}

}  // namespace velora
