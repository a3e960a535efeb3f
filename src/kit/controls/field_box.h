#pragma once

#include <QColor>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include "kit/layout/scale_hook.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/kit_styles.h"
#include "kit/theme/rounded_box.h"

namespace velora {

// How a field's box looks at one moment: its fill and border, the focus
// ring's strength (0 to 1) and the border's width in device pixels.
struct FieldLook {
    QColor fill = {};
    QColor border = {};
    qreal ring = 0;
    qreal borderWidth = 1;
};

// The one painter of the kit's field boxes: the focus ring of the style's
// form, then the box (its outer edge at `box`, the border inside it), over
// the one rounded-box painter. `box` is in device pixels.
inline void paintFieldBox(QPainter& painter, const QRectF& box, const FieldStyle& style,
                          const FieldLook& look);

// The painted box of a one-line or multi-line field: fill and border by state
// (an error over the focus over rest), the focus ring while focused and not
// in error; every change of look takes 150 ms. It follows the focus of the
// editors it watches. Its layout holds the field's contents; it paints
// `style.inset` inside its rectangle (the room of an outer ring).
class FieldBox : public QWidget {
public:
    FieldBox(const FieldStyle& style, QString name, QWidget* parent = nullptr);

    void watch(QWidget* editor);
    void setError(bool error);
    bool isError() const { return m_error; }
    // A value still missing: the warning's soft fill and its border, under an
    // error and over the focus.
    void setWarning(bool warning);
    bool isWarning() const { return m_warning; }
    // A value changed from the one it had: the warning's border on the plain
    // fill, under a missing value.
    void setChanged(bool changed);
    bool isChanged() const { return m_changed; }
    bool isFocused() const { return m_focused; }

    // The look now (animations settled or not).
    QColor fill() const;
    QColor border() const;
    qreal ring() const;
    // Jumps running animations to their end (tests and snapshots).
    void settle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FieldLook target() const;
    void restyle();

    const FieldStyle* m_style;
    bool m_focused = false;
    bool m_error = false;
    bool m_warning = false;
    bool m_changed = false;
    // The looks are children, so that snapshots and tests can settle them.
    QVariantAnimation m_fill;
    QVariantAnimation m_border;
    QVariantAnimation m_ring;
};

// The definitions, inline: only the kit's own parts include this header.

inline void paintFieldBox(QPainter& painter, const QRectF& box, const FieldStyle& style,
                          const FieldLook& look) {
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = dp(style.radius);
    const qreal width = look.borderWidth;
    const qreal hair = look.border.alpha() > 0 ? width / 2 : 0;
    // The line the border is drawn along.
    const QRectF edge = box.adjusted(hair, hair, -hair, -hair);
    if (look.ring > 0 && style.ringForm == FieldStyle::Ring::grow) {
        const qreal grown = dp(style.ring) * look.ring;
        paintRoundedBox(
            painter, box.adjusted(-grown, -grown, grown, grown), radius + grown,
            T::withAlpha(style.ringColour, static_cast<int>(style.ringAlpha * look.ring)));
    } else if (look.ring > 0 && style.ringForm == FieldStyle::Ring::band) {
        const qreal halo = dp(style.ring);
        QPainterPath outer;
        outer.addRoundedRect(edge.adjusted(-halo, -halo, halo, halo), radius + halo, radius + halo);
        QPainterPath inner;
        inner.addRoundedRect(edge, radius, radius);
        painter.fillPath(outer.subtracted(inner),
                         T::withAlpha(style.ringColour, qRound(style.ringAlpha * look.ring)));
    }
    paintRoundedBox(painter, edge, radius, look.fill);
    if (look.ring > 0 && style.ringForm == FieldStyle::Ring::inside) {
        // Along the inside of the border, where the box owns its pixels.
        QColor colour = style.ringColour;
        colour.setAlphaF(colour.alphaF() * look.ring);
        const qreal line = dp(style.ring);
        const qreal in = dp(style.ring / 2 + 0.5);
        const qreal at = in - line / 2;
        paintRoundedBox(painter, edge.adjusted(at, at, -at, -at), radius - in, Roles::none(),
                        colour, line);
    }
    paintRoundedBox(painter, box, radius, Roles::none(), look.border, width);
}

inline FieldBox::FieldBox(const FieldStyle& style, QString name, QWidget* parent)
    : QWidget(parent), m_style(&style), m_fill(this), m_border(this), m_ring(this) {
    setObjectName(name);
    for (QVariantAnimation* a : {&m_fill, &m_border, &m_ring}) {
        a->setDuration(150);
        connect(a, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    const FieldLook rest = target();
    m_fill.setStartValue(rest.fill);
    m_fill.setEndValue(rest.fill);
    m_border.setStartValue(rest.border);
    m_border.setEndValue(rest.border);
    m_ring.setStartValue(0.0);
    m_ring.setEndValue(0.0);
    if (style.minHeight > 0) {
        onDisplayScale(this, [this] { setMinimumHeight(dpi(m_style->minHeight)); });
    }
}

inline void FieldBox::watch(QWidget* editor) {
    editor->installEventFilter(this);
}

inline void FieldBox::setError(bool error) {
    m_error = error;
    restyle();
}

inline void FieldBox::setWarning(bool warning) {
    if (m_warning == warning)
        return;
    m_warning = warning;
    restyle();
}

inline void FieldBox::setChanged(bool changed) {
    if (m_changed == changed)
        return;
    m_changed = changed;
    restyle();
}

inline QColor FieldBox::fill() const {
    return m_fill.currentValue().value<QColor>();
}

inline QColor FieldBox::border() const {
    return m_border.currentValue().value<QColor>();
}

inline qreal FieldBox::ring() const {
    return m_ring.currentValue().toReal();
}

inline void FieldBox::settle() {
    for (QVariantAnimation* a : {&m_fill, &m_border, &m_ring}) {
        if (a->state() == QAbstractAnimation::Running) {
            a->setCurrentTime(a->duration());
        }
    }
    update();
}

inline FieldLook FieldBox::target() const {
    const FieldStyle& s = *m_style;
    const bool strong = m_error || m_focused;
    FieldLook look;
    const bool warning = m_warning && !m_error;
    const bool marked = (m_warning || m_changed) && !m_error;
    look.fill = m_error && s.errorFill ? *s.errorFill
                : warning              ? Roles::warn.soft
                : m_focused            ? s.focusFill
                                       : s.fill;
    look.border = m_error     ? s.errorBorder
                  : marked    ? Roles::warn.base
                  : m_focused ? s.focusBorder
                              : s.border;
    look.ring = m_focused && !m_error ? 1 : 0;
    look.borderWidth = strong ? s.strongBorderWidth : s.borderWidth;
    return look;
}

inline void FieldBox::restyle() {
    const FieldLook to = target();
    auto run = [](QVariantAnimation& a, const QVariant& end) {
        const QVariant from = a.currentValue();
        a.stop();
        a.setStartValue(from.isValid() ? from : end);
        a.setEndValue(end);
        a.start();
    };
    run(m_fill, to.fill);
    run(m_border, to.border);
    run(m_ring, to.ring);
}

inline bool FieldBox::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        m_focused = event->type() == QEvent::FocusIn;
        restyle();
    }
    return false;
}

inline void FieldBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal width = m_error || m_focused ? m_style->strongBorderWidth : m_style->borderWidth;
    // The border's line falls half a pixel inside the box's room.
    const qreal in = dp(m_style->inset) + 0.5 - width / 2;
    paintFieldBox(painter, QRectF(rect()).adjusted(in, in, -in, -in), *m_style,
                  {fill(), border(), ring(), width});
}

}  // namespace velora
