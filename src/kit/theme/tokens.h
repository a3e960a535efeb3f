#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

namespace velora {

// One blurred shadow: the colour (alpha included), its offset, the blur
// radius and the spread, all in logical pixels at 100 %.
struct BoxShadow {
    QColor color;
    QPointF offset;
    qreal blur = 0;
    qreal spread = 0;

    bool operator==(const BoxShadow&) const = default;
};

// The kit's palette and its two helpers. Every colour a screen paints comes
// from here.
struct T {
    static inline const QColor ink{0x1A, 0x27, 0x33};
    static inline const QColor ink2{0x3D, 0x4D, 0x5C};
    static inline const QColor muted{0x6B, 0x7B, 0x8A};
    static inline const QColor line{0xE5, 0xEC, 0xF1};
    static inline const QColor thumbHover{0xC8, 0xD4, 0xDE};
    static inline const QColor soft{0xF0, 0xF4, 0xF7};
    static inline const QColor page{0xF6, 0xF8, 0xFA};
    static inline const QColor brand{0x00, 0x87, 0xB7};
    static inline const QColor brandDeep{0x00, 0x6B, 0x91};
    static inline const QColor brandSoft{0xE6, 0xF4, 0xF8};
    static inline const QColor hoverTint{0xEA, 0xF6, 0xF4};
    static inline const QColor orange{0xF9, 0x83, 0x30};
    static inline const QColor orangeDeep{0xD9, 0x69, 0x1B};
    static inline const QColor orangeSoft{0xFF, 0xF0, 0xE2};
    static inline const QColor green{0x0D, 0xBD, 0x2B};
    static inline const QColor greenDeep{0x0A, 0xA1, 0x22};
    static inline const QColor greenDark{0x0A, 0x9B, 0x22};
    static inline const QColor greenSoft{0xE6, 0xF8, 0xE9};
    // The orange and the green darkened until white text reads on them at
    // 4.5:1 or more, as they read on a white card and on the page: the fills
    // under white labels and the ink of gains and warnings.
    static inline const QColor orangeFill{0xBB, 0x50, 0x05};
    static inline const QColor greenFill{0x09, 0x83, 0x1E};
    // The brand a shade darker, where white text stands on it (4.7:1; the
    // brand itself gives 4.1:1), and a shade lighter than that for a filled
    // button under the pointer (4.5:1). The brand stays the accent of
    // borders, icons and focus.
    static inline const QColor brandFill{0x00, 0x7C, 0xA8};
    static inline const QColor brandFillHover{0x00, 0x7F, 0xAB};
    static inline const QColor error{0xD4, 0x34, 0x2A};
    static inline const QColor danger{0xC0, 0x39, 0x2B};
    static inline const QColor dangerDeep{0xB0, 0x2E, 0x1E};
    static inline const QColor dangerSoft{0xFD, 0xEC, 0xEA};
    static inline const QColor white{0xFF, 0xFF, 0xFF};
    static inline const QColor black{0x00, 0x00, 0x00};
    // The lowest tinted surface of the theme's scheme.
    static inline const QColor surfaceLow{0xFC, 0xFD, 0xFE};

    // Shades of the dialog and form parts that are theirs alone.
    // The dialog card's shadow and the barrier behind a dialog.
    static inline const QColor modalShadow{0x0B, 0x2A, 0x38, 0x47};
    static inline const QColor modalBarrier{0x10, 0x26, 0x32, 0x6B};
    // The icon tile of a danger dialog and the danger note's fill and ink.
    static inline const QColor noteDangerFill{0xFD, 0xEC, 0xEC};
    static inline const QColor noteDangerInk{0xB0, 0x39, 0x2B};
    static inline const QColor noteWarnInk{0xB8, 0x5C, 0x12};
    // The text inputs' box in error, and their focus ring.
    static inline const QColor fieldErrorFill{0xFE, 0xF6, 0xF6};
    static inline const QColor fieldErrorBorder{0xF0, 0xB4, 0xB4};
    static inline const QColor fieldFocusRing{0x00, 0x87, 0xB7, 0x1A};
    // The base of every shadow and of the dimming scrim, always at a low alpha.
    static inline const QColor shadowBase{0x0F, 0x28, 0x3C};
    static constexpr int shadowAlphaFaint = 0x08;
    static constexpr int shadowAlphaLight = 0x0A;
    static constexpr int shadowAlphaSoft = 0x0F;
    static constexpr int shadowAlphaStrong = 0x1A;
    static constexpr int scrimAlpha = 0x57;

    // One shadow: `color` at `alpha` (0..255), offset (0, dy), `blur` radius,
    // no spread. The lifted look of coloured buttons and active items.
    static QList<BoxShadow> lift(const QColor& color, qreal blur, int alpha, qreal dy);

    // The colour with alpha 0: the end of animations that fade a tint out.
    static QColor clearOf(const QColor& color);

    // `color` at `alpha` (0..255).
    static QColor withAlpha(const QColor& color, int alpha);

    // The colour a share `t` (0..1) of the way from `a` to `b`, alpha
    // included: the in-between looks of the kit's tweens.
    static QColor mix(const QColor& a, const QColor& b, qreal t);
};

}  // namespace velora
