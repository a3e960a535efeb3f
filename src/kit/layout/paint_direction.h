#pragma once

// Painting along a widget's reading direction. Layouts mirror by themselves;
// a part that paints places its icons and texts through this, so the start
// edge is the right one in a right-to-left widget and the left one otherwise.
// It reads the painted widget's own direction (a dialog set left to right
// inside an Arabic application paints left to right), never the
// application's.
//
//   const PaintDirection dir(this);                      // or (look.direction)
//   auto run = dir.centred(r, icon + dp(6) + text.width());
//   Ic::paint(p, run.take(icon, icon, dp(6)), PosIcon::plus, ink);
//   text.draw(p, run.take(text.width(), text.height()), Qt::AlignCenter);

#include <QPainter>
#include <QRectF>
#include <QWidget>

namespace velora {

class PaintDirection {
public:
    explicit PaintDirection(const QWidget* widget)
        : m_rtl(widget && widget->layoutDirection() == Qt::RightToLeft) {}
    explicit PaintDirection(Qt::LayoutDirection direction) : m_rtl(direction == Qt::RightToLeft) {}
    // The direction of the widget `painter` paints (a painter function's
    // button); a painter on anything else takes its own text direction.
    explicit PaintDirection(const QPainter& painter)
        : m_rtl(painter.device() && painter.device()->devType() == QInternal::Widget
                    ? static_cast<const QWidget*>(painter.device())->layoutDirection() ==
                          Qt::RightToLeft
                    : painter.layoutDirection() == Qt::RightToLeft) {}

    bool rtl() const { return m_rtl; }

    // A band `width` wide along the start (end) edge of `outer`, as tall as it.
    QRectF atStart(const QRectF& outer, qreal width) const {
        return {m_rtl ? outer.right() - width : outer.left(), outer.top(), width, outer.height()};
    }
    QRectF atEnd(const QRectF& outer, qreal width) const {
        return {m_rtl ? outer.left() : outer.right() - width, outer.top(), width, outer.height()};
    }
    // `outer` less its start band `width` wide.
    QRectF afterStart(const QRectF& outer, qreal width) const {
        return m_rtl ? outer.adjusted(0, 0, -width, 0) : outer.adjusted(width, 0, 0, 0);
    }
    // `outer` less its end band `width` wide.
    QRectF beforeEnd(const QRectF& outer, qreal width) const {
        return m_rtl ? outer.adjusted(width, 0, 0, 0) : outer.adjusted(0, 0, -width, 0);
    }
    Qt::LayoutDirection direction() const { return m_rtl ? Qt::RightToLeft : Qt::LeftToRight; }
    // `r`, placed as if left to right inside `outer`, mirrored within it when
    // right to left.
    QRectF mirrored(const QRectF& r, const QRectF& outer) const {
        if (!m_rtl)
            return r;
        return {outer.left() + outer.right() - r.right(), r.top(), r.width(), r.height()};
    }
    // The x `offset` in from the start edge of `outer`.
    qreal fromStart(const QRectF& outer, qreal offset) const {
        return m_rtl ? outer.right() - offset : outer.left() + offset;
    }
    // Text that hugs the start (end) edge.
    Qt::Alignment startAlignment() const { return m_rtl ? Qt::AlignRight : Qt::AlignLeft; }
    Qt::Alignment endAlignment() const { return m_rtl ? Qt::AlignLeft : Qt::AlignRight; }

    // Boxes laid one after another in reading order inside `band`, each
    // centred on the band's height.
    class Run {
    public:
        // The next box, `width` by `height`, then `gap` before the one after.
        QRectF take(qreal width, qreal height, qreal gap = 0) {
            const qreal left = m_rtl ? m_at - width : m_at;
            m_at = m_rtl ? m_at - width - gap : m_at + width + gap;
            return {left, m_band.center().y() - height / 2, width, height};
        }
        // Moves on by `distance` without a box.
        void skip(qreal distance) { m_at = m_rtl ? m_at - distance : m_at + distance; }
        // Where the next box begins (its start edge).
        qreal at() const { return m_at; }

    private:
        friend class PaintDirection;
        Run(bool rtl, const QRectF& band, qreal at) : m_rtl(rtl), m_band(band), m_at(at) {}
        bool m_rtl;
        QRectF m_band;
        qreal m_at;
    };
    // A run from the start edge of `band`, `inset` in.
    Run from(const QRectF& band, qreal inset = 0) const {
        return Run(m_rtl, band, fromStart(band, inset));
    }
    // A run `total` wide centred on `band`.
    Run centred(const QRectF& band, qreal total) const {
        return Run(m_rtl, band, band.center().x() + (m_rtl ? total / 2 : -total / 2));
    }

private:
    bool m_rtl;
};

}  // namespace velora
