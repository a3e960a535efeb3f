/*
 * Clears a layout whose parts are about to be built again, then moves the focus to the new widget
 * that carries the given object name.
 */
#include "features/sell/presentation/rebuild_parts.h"

#include <QLayout>
#include <QTimer>
#include <QWidget>

namespace velora {

void emptyRebuiltLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout* inner = item->layout())
            emptyRebuiltLayout(inner);
        // takeAt hands the item over to this loop, and a nested layout is its own item, so it is
        // emptied before this frees it.
        delete item;
    }
}

void refocusNamed(QWidget* root, const QString& name) {
    if (name.isEmpty())
        return;
    // Once the new parts are shown; the old ones are hidden already.
    QTimer::singleShot(0, root, [root, name] {
        for (QWidget* again : root->findChildren<QWidget*>(name)) {
            if (again->isVisible() && again->focusPolicy() != Qt::NoFocus) {
                if (!again->hasFocus())
                    again->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    });
}

}  // namespace velora
