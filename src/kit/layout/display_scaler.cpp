#include "kit/layout/display_scaler.h"

#include <QApplication>
#include <QLayout>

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
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        QEvent event(ScaleChange);
        QCoreApplication::sendEvent(w, &event);
        w->updateGeometry();
        if (QLayout* layout = w->layout()) {
            layout->invalidate();
        }
        w->update();
    }
    for (QWidget* w : widgets) {
        if (QLayout* layout = w->layout(); layout && w->isVisible()) {
            layout->activate();
        }
    }
}

}  // namespace velora
