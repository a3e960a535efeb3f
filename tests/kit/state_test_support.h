#pragma once

// Driving a kit part into a state (the pointer over it, a button held, the
// focus) and reading what it painted: the suites of the button, note and
// field families by state and direction.

#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "support/wait.h"

namespace velora::kit_test {

enum class State { rest, hovered, pressed, focused, inert };

inline constexpr State kStates[] = {State::rest, State::hovered, State::pressed, State::focused,
                                    State::inert};
inline constexpr Qt::LayoutDirection kDirections[] = {Qt::RightToLeft, Qt::LeftToRight};

inline const char* nameOf(State state) {
    switch (state) {
        case State::rest:
            return "rest";
        case State::hovered:
            return "hovered";
        case State::pressed:
            return "pressed";
        case State::focused:
            return "focused";
        case State::inert:
            return "inert";
    }
    return "";
}

inline const char* nameOf(Qt::LayoutDirection direction) {
    return direction == Qt::RightToLeft ? "right to left" : "left to right";
}

inline std::string trace(const char* name, Qt::LayoutDirection direction,
                         std::optional<State> state = std::nullopt) {
    std::string text = std::string(name) + ", " + nameOf(direction);
    return state ? text + ", " + nameOf(*state) : text;
}

// A pointer event in the middle of `w` (Enter, or a left button press,
// move or release).
inline void pointer(QWidget& w, QEvent::Type type) {
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    if (type == QEvent::Enter) {
        QEnterEvent e(at, at, w.mapToGlobal(at));
        QCoreApplication::sendEvent(&w, &e);
        return;
    }
    QMouseEvent e(type, at, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance &&
           std::abs(a.blue() - b.blue()) < tolerance;
}

// The first and last columns of `image` that hold a fairly opaque pixel near
// `colour`; none when no pixel is.
inline std::optional<std::pair<int, int>> inkColumns(const QImage& image, const QColor& colour) {
    std::optional<std::pair<int, int>> span;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() >= 140 && near(c, colour)) {
                span = span ? std::pair(span->first, x) : std::pair(x, x);
                break;
            }
        }
    }
    return span;
}

// How far in from the start edge of an image `width` wide the span begins.
inline int startGap(const std::pair<int, int>& span, int width, Qt::LayoutDirection direction) {
    return direction == Qt::RightToLeft ? width - 1 - span.second : span.first;
}

// A window in one direction, shown and active, so that the focus is real.
struct Shown {
    explicit Shown(Qt::LayoutDirection direction, QSize size = {360, 140}) {
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(direction);
        window->resize(size);
        window->show();
        QApplication::setActiveWindow(window.get());
        testing::drainEvents(3);
    }
    std::unique_ptr<QWidget> window;
};

}  // namespace velora::kit_test
