/*
 * Keeps a field's state flags and animates its box between the looks they select. Focus events
 * from watched editors and the state setters change a flag, then restyle() asks target() for the
 * new look and runs the fill, border and ring animations towards it. Their value changes request
 * repaints, which draw the animated values. The border width is not animated and follows the flags
 * at once.
 */
#include "kit/controls/field_box.h"

#include "kit/theme/colour_roles.h"

namespace velora {

// The style is kept by address, so it must outlive the box.
FieldBox::FieldBox(const FieldStyle& style, QString name, QWidget* parent)
    : QWidget(parent), m_style(&style), m_fill(this), m_border(this), m_ring(this) {
    setObjectName(name);
    for (QVariantAnimation* a : {&m_fill, &m_border, &m_ring}) {
        a->setDuration(150);
        connect(a, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    // Equal start and end values give each animation a valid current value before it has run, so
    // the first paint shows the rest look without a fade.
    const FieldBoxLook rest = target();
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

void FieldBox::watch(QWidget* editor) {
    editor->installEventFilter(this);
}

void FieldBox::setError(bool error) {
    m_error = error;
    restyle();
}

void FieldBox::setWarning(bool warning) {
    if (m_warning == warning)
        return;
    m_warning = warning;
    restyle();
}

void FieldBox::setChanged(bool changed) {
    if (m_changed == changed)
        return;
    m_changed = changed;
    restyle();
}

QColor FieldBox::fill() const {
    return m_fill.currentValue().value<QColor>();
}

QColor FieldBox::border() const {
    return m_border.currentValue().value<QColor>();
}

qreal FieldBox::ring() const {
    return m_ring.currentValue().toReal();
}

void FieldBox::settle() {
    for (QVariantAnimation* a : {&m_fill, &m_border, &m_ring}) {
        if (a->state() == QAbstractAnimation::Running) {
            // Moving the time to the full duration delivers the end value and finishes the
            // animation.
            a->setCurrentTime(a->duration());
        }
    }
    update();
}

FieldBoxLook FieldBox::target() const {
    const FieldStyle& s = *m_style;
    const bool strong = m_error || m_focused;
    FieldBoxLook look;
    const bool warning = m_warning && !m_error;
    const bool marked = (m_warning || m_changed) && !m_error;
    // A style without an errorFill lets a field in error fall through to the focus or rest fill. A
    // changed mark does not affect the fill, so a focused, changed field has the focus fill inside
    // the warning border.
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

void FieldBox::restyle() {
    const FieldBoxLook to = target();
    auto run = [](QVariantAnimation& a, const QVariant& end) {
        // Read before the ends are replaced: starting from the value on screen lets a change in
        // mid-fade carry on without a jump.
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

bool FieldBox::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        m_focused = event->type() == QEvent::FocusIn;
        restyle();
    }
    // The box only listens; returning false lets the editor handle its own focus event.
    return false;
}

void FieldBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal width = m_error || m_focused ? m_style->strongBorderWidth : m_style->borderWidth;
    // The border's line falls half a pixel inside the box's room.
    const qreal in = dp(m_style->inset) + 0.5 - width / 2;
    paintFieldBox(painter, QRectF(rect()).adjusted(in, in, -in, -in), *m_style,
                  {fill(), border(), ring(), width});
}

}  // namespace velora
