#pragma once

#include <QMargins>
#include <QObject>
#include <QRectF>
#include <QSizeF>

#include <cmath>

namespace velora {

// The process-wide display scale of the interface. Every length and font size
// of the kit is written in logical pixels at 100 % and goes through dp(), so a
// change of scale takes effect on the next layout and paint: DisplayScaler sets
// the scale, and `changed` tells whatever caches lengths (style sheets, layout
// margins) to refresh. At 100 % dp() is the identity.
class DisplayScale : public QObject {
    Q_OBJECT
public:
    static DisplayScale& instance();

    static int percent() { return s_percent; }
    static qreal factor() { return s_factor; }

    // Normalises (100, 110 or 125; anything else is 100) and, when the scale
    // differs, stores it and emits `changed`.
    static void setPercent(int percent);

signals:
    void changed(int percent);

private:
    DisplayScale() = default;
    static inline int s_percent = 100;
    static inline qreal s_factor = 1.0;
};

inline qreal dp(qreal logical) {
    return logical * DisplayScale::factor();
}
// A length in whole device-independent pixels, for widget geometry.
inline int dpi(qreal logical) {
    return static_cast<int>(std::lround(dp(logical)));
}
inline QSize dpSize(qreal w, qreal h) {
    return {dpi(w), dpi(h)};
}
inline QMargins dpMargins(qreal left, qreal top, qreal right, qreal bottom) {
    return {dpi(left), dpi(top), dpi(right), dpi(bottom)};
}

}  // namespace velora
