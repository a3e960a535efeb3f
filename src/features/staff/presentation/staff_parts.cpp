#include "features/staff/presentation/staff_parts.h"

#include "app/theme/app_text.h"

#include <QLayoutItem>
#include <QVBoxLayout>

namespace velora::staff_parts {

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

void showNote(QVBoxLayout* holder, const QString& objectName, const QString& text,
              ModalNoteTone tone, PosIcon icon) {
    while (QLayoutItem* item = holder->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setObjectName({});
            widget->deleteLater();
        }
        delete item;
    }
    if (text.isEmpty())
        return;
    auto* note = new ModalNote(text, tone, icon);
    note->setObjectName(objectName);
    holder->addWidget(note);
}

}  // namespace velora::staff_parts
