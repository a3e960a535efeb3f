/*
 * An event filter parented to the watched widget runs a stored callback on each ScaleChange event,
 * so both go when the widget does.
 */
#include "kit/layout/scale_hook.h"

#include <QEvent>
#include <QWidget>

#include "kit/layout/display_scaler.h"

namespace velora {

namespace {

class ScaleHook : public QObject {
public:
    ScaleHook(QWidget* widget, std::function<void()> apply)
        : QObject(widget), m_apply(std::move(apply)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == DisplayScaler::ScaleChange) {
            m_apply();
        }
        // The event is passed on, so the widget itself still handles it.
        return false;
    }

private:
    std::function<void()> m_apply;
};

}  // namespace

void onDisplayScale(QWidget* widget, std::function<void()> apply) {
    if (!widget || !apply) {
        return;
    }
    // Runs before the move below empties `apply`.
    apply();
    new ScaleHook(widget, std::move(apply));
}

}  // namespace velora
