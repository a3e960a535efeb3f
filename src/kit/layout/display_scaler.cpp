#include "kit/layout/display_scaler.h"

#include <QApplication>
#include <QLayout>
#include <QPointer>

#include "kit/theme/display_scale.h"

namespace velora {

const QEvent::Type DisplayScaler::ScaleChange =
    static_cast<QEvent::Type>(QEvent::registerEventType());

DisplayScaler::DisplayScaler(int percent, QWidget* parent) : SingleChildHost(parent) {
    setObjectName(QStringLiteral("displayScaler"));
    setScale(percent);
}

int DisplayScaler::scale() const {
    return DisplayScale::percent();
}

void DisplayScaler::setScale(int percent) {
    const int before = DisplayScale::percent();
    DisplayScale::setPercent(percent);
    if (DisplayScale::percent() != before) {
        refreshAll();
    }
}

void DisplayScaler::refreshAll() {
    // A part may rebuild itself on the way (a resize, a new layout) and delete
    // widgets of the list: each is checked before it is touched.
    QList<QPointer<QWidget>> widgets;
    for (QWidget* w : QApplication::allWidgets())
        widgets.append(w);
    for (const QPointer<QWidget>& w : widgets) {
        if (!w)
            continue;
        QEvent event(ScaleChange);
        QCoreApplication::sendEvent(w, &event);
        w->updateGeometry();
        if (QLayout* layout = w->layout()) {
            layout->invalidate();
        }
        w->update();
    }
    for (const QPointer<QWidget>& w : widgets) {
        if (!w)
            continue;
        if (QLayout* layout = w->layout(); layout && w->isVisible()) {
            layout->activate();
        }
    }
}

}  // namespace velora
