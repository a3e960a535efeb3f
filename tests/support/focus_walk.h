#pragma once

// Walks a window's Tab chain from where the focus is and reports each stop:
// whether a person can see it (shown, with an area inside the window that
// no ancestor clips away) and whether its focus is drawn (the pixels around
// it change when the focus leaves it). The walk ends when the focus comes
// back to a stop already seen, or does not move.

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QWidget>

#include <vector>

namespace velora::testing {

struct FocusStop {
    QPointer<QWidget> widget;
    QString name;  // object name, else class name, of the stop and its parent
    bool visible = false;
    bool drawn = false;
};

inline QString focusStopName(const QWidget* w) {
    auto one = [](const QWidget* x) {
        if (!x)
            return QStringLiteral("-");
        return x->objectName().isEmpty() ? QString::fromLatin1(x->metaObject()->className())
                                         : x->objectName();
    };
    return one(w) + QStringLiteral(" in ") + one(w ? w->parentWidget() : nullptr);
}

// The part of `w` a person sees, in `window`'s coordinates (empty when none).
inline QRect focusStopArea(QWidget* window, QWidget* w) {
    if (!w->isVisible() || w->window() != window)
        return {};
    const QRegion seen = w->visibleRegion();
    if (seen.isEmpty())
        return {};
    const QRect box = seen.boundingRect().translated(w->mapTo(window, QPoint(0, 0)));
    return box & window->rect();
}

inline std::vector<FocusStop> walkTabChain(QWidget* window, int most = 80,
                                           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // A margin wide enough to take in the box a field draws around its text.
    constexpr int kAround = 14;
    std::vector<FocusStop> stops;
    auto settleFocus = [] {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    };
    for (int i = 0; i < most; ++i) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from ? from : window, Qt::Key_Tab, modifiers);
        settleFocus();
        QWidget* to = QApplication::focusWidget();
        if (!to || to == from)
            break;
        bool seen = false;
        for (const FocusStop& stop : stops)
            seen = seen || stop.widget == to;
        if (seen)
            break;
        FocusStop stop;
        stop.widget = to;
        stop.name = focusStopName(to);
        const QRect area = focusStopArea(window, to);
        stop.visible = !area.isEmpty();
        if (stop.visible) {
            // The same place with the focus and without it.
            const QRect around =
                area.adjusted(-kAround, -kAround, kAround, kAround) & window->rect();
            const QImage focused = window->grab(around).toImage();
            to->clearFocus();
            settleFocus();
            stop.drawn = window->grab(around).toImage() != focused;
            to->setFocus(Qt::TabFocusReason);
            settleFocus();
        }
        stops.push_back(stop);
    }
    return stops;
}

// The stops a person could not see or whose focus is not drawn, one a line.
inline QString hiddenFocusStops(const std::vector<FocusStop>& stops) {
    QString out;
    for (const FocusStop& stop : stops) {
        if (!stop.visible)
            out += QStringLiteral("not visible: ") + stop.name + QLatin1Char('\n');
        else if (!stop.drawn)
            out += QStringLiteral("focus not drawn: ") + stop.name + QLatin1Char('\n');
    }
    return out;
}

}  // namespace velora::testing
