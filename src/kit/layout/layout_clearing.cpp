/*
 * Empties a layout while its widgets may still be handling events, and builds on that to swap in a
 * single note.
 */
#include "kit/layout/layout_clearing.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace velora {

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setObjectName({});
            widget->deleteLater();
        }
        // Deleting a widget's layout item does not delete the widget, which still waits for its
        // deferred deletion.
        delete item;
    }
}

void showNoteIn(QVBoxLayout* holder, const QString& objectName, const QString& text, Tone tone,
                PosIcon icon) {
    clearLayout(holder);
    if (text.isEmpty())
        return;
    auto* note = new ModalNote(text, tone, icon);
    note->setObjectName(objectName);
    holder->addWidget(note);
}

}  // namespace velora
