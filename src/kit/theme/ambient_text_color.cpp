/*
 * Keeps a text colour as a dynamic property on a widget and finds it by walking up from the
 * reader.
 */
#include "kit/theme/ambient_text_color.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

#include "kit/theme/tokens.h"

namespace velora {

namespace {
constexpr const char* kProperty = "veloraAmbientTextColor";
}  // namespace

void setAmbientTextColor(QWidget* widget, const QColor& color) {
    widget->setProperty(kProperty, color);
    widget->update();
    // The search is recursive, so deeper readers repaint too.
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->update();
    }
}

QColor ambientTextColor(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kProperty);
        if (v.isValid()) {
            return v.value<QColor>();
        }
        // The window's own mark has been checked by now.
        if (w->isWindow()) {
            break;
        }
    }
    return T::ink;
}

}  // namespace velora
