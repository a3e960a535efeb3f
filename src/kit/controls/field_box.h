#pragma once

#include <QColor>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include "kit/layout/scale_hook.h"
#include "kit/style/kit_styles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

namespace velora {

// How a field's box looks at one moment: its fill and border, the focus
// ring's strength (0 to 1) and the border's width in device pixels.
struct FieldBoxLook {
    QColor fill = {};
    QColor border = {};
    qreal ring = 0;
    qreal borderWidth = 1;
};

// The one painter of the kit's field boxes: the focus ring of the style's
// form, then the box (its outer edge at `box`, the border inside it), over
// the one rounded-box painter. `box` is in device pixels.
inline void paintFieldBox(QPainter& painter, const QRectF& box, const FieldStyle& style,
                          const FieldBoxLook& look);

// The kit's one field: the painted box of a one-line or multi-line field,
// drawn from its FieldStyle: fill and border by state (an error over the
// focus over rest), the focus ring while focused and not in error; every
// change of look takes 150 ms. It follows the focus of the editors it
// watches. Its layout holds the field's contents (the dialogs' text field and
// area stand in it), or a field is one and adds its own contents (the search
// field, a locked value, the sign-in field's box); it paints `style.inset`
// inside its rectangle (the room of an outer ring).
class FieldBox : public QWidget {
public:
    FieldBox(const FieldStyle& style, QString name, QWidget* parent = nullptr);

    void watch(QWidget* editor);
    void setError(bool error);
    // A value the person still has to give (the warning's frame on its tint)
    // and one that differs from what was there (the warning's frame on the
    // plain fill); an error outranks both.
    void setWarning(bool warning);
    bool isWarning() const { return m_warning; }
    void setChanged(bool changed);
    bool isChanged() const { return m_changed; }
    bool isError() const { return m_error; }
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
    FieldBoxLook target() const;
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

// The painter is inline: the kit's parts that paint a box of their own call it.

inline void paintFieldBox(QPainter& painter, const QRectF& box, const FieldStyle& style,
                          const FieldBoxLook& look) {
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

}  // namespace velora
