#include "features/staff/presentation/staff_parts.h"

#include <QGraphicsOpacityEffect>

#include "app/theme/app_text.h"

#include <QLayoutItem>
#include <QVBoxLayout>

namespace velora::staff_parts {

void dim(QWidget* widget, qreal opacity) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(opacity);
    widget->setGraphicsEffect(effect);
}

QColor roleColour(const QString& role) {
    if (role == u"owner")
        return QColor(0x00, 0x87, 0xB7);
    if (role == u"manager")
        return QColor(0x7A, 0x5C, 0xD0);
    if (role == u"pharmacist")
        return QColor(0x0D, 0xBD, 0x2B);
    return QColor(0xF9, 0x83, 0x30);
}

TextBlock* text(const QString& value, qreal size, const QColor& color, int weight) {
    return new TextBlock(
        value, AppText::sans(size).withColor(color).withWeight(weight).withLineHeight(1.6));
}

}  // namespace velora::staff_parts
