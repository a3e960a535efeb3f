/*
 * Builds the interface's text styles and turns them into Qt fonts and line heights. sans() and
 * mono() start from a family chain of app_fonts, and the with... methods refine the result. Styles
 * hold logical sizes; font() and lineHeightPx() apply dp() when called, so the styles cached here
 * stay valid after a change of scale. The colour, the figures flag and the strike-through are not
 * part of the QFont, so drawing code has to read them from the style.
 */
#include "kit/theme/app_text.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include "kit/theme/app_fonts.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

// Qt sizes fonts in whole pixels or in points; points keep fractional sizes
// such as 13.5, at the screen's logical resolution.
qreal pointsPerPixel() {
    qreal dpi = 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dpi = screen->logicalDotsPerInchY();
    }
    // 72 points make an inch: at 96 dpi the factor is 0.75, so 14 px become 10.5 pt. A resolution
    // of zero or less falls back to 96.
    return 72.0 / (dpi > 0 ? dpi : 96);
}

}  // namespace

QFont TextStyle::font() const {
    QFont f;
    // setFamilies alone: setFamily would drop the fallback chain.
    f.setFamilies(families);
    f.setPointSizeF(dp(size) * pointsPerPixel());
    // The cast relies on QFont::Weight using the same 100..900 scale, where 700 is Bold.
    f.setWeight(static_cast<QFont::Weight>(weight));
    if (letterSpacing) {
        // Absolute spacing is in pixels, so it is scaled like the size: 0.5 becomes 0.625 at 125
        // %.
        f.setLetterSpacing(QFont::AbsoluteSpacing, dp(*letterSpacing));
    }
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

qreal TextStyle::lineHeightPx() const {
    // A size of 12.5 with a line height of 1.2 gives 15 at 100 % and 18.75 at 125 %. Without a
    // line height the font is built and measured on each call.
    if (lineHeight) {
        return dp(size) * *lineHeight;
    }
    return QFontMetricsF(font()).height();
}

// Like the other with... methods, this changes a copy, so calls can be chained on the shared
// static styles without altering them.
TextStyle TextStyle::withColor(const QColor& c) const {
    TextStyle s = *this;
    s.color = c;
    return s;
}

TextStyle TextStyle::withSize(qreal sz) const {
    TextStyle s = *this;
    s.size = sz;
    return s;
}

TextStyle TextStyle::withWeight(int w) const {
    TextStyle s = *this;
    s.weight = w;
    return s;
}

TextStyle TextStyle::withLineHeight(qreal h) const {
    TextStyle s = *this;
    s.lineHeight = h;
    return s;
}

TextStyle TextStyle::withLetterSpacing(qreal spacing) const {
    TextStyle s = *this;
    s.letterSpacing = spacing;
    return s;
}

TextStyle TextStyle::withStrikeThrough(bool struck) const {
    TextStyle s = *this;
    s.struckThrough = struck;
    return s;
}

TextStyle AppText::sans(qreal size) {
    TextStyle s;
    s.families = app_fonts::sansFamilies();
    s.size = size;
    s.weight = 400;
    return s;
}

TextStyle AppText::mono(qreal size) {
    TextStyle s;
    s.families = app_fonts::monoFamilies();
    s.size = size;
    s.weight = 700;
    s.tabularFigures = true;
    return s;
}

const TextStyle& AppText::pageTitle() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const TextStyle s = sans(20).withWeight(800);
    return s;
}
const TextStyle& AppText::pageSubtitle() {
    static const TextStyle s = sans(13).withColor(T::muted);
    return s;
}
const TextStyle& AppText::sectionTitle() {
    static const TextStyle s = sans(18).withWeight(700);
    return s;
}
const TextStyle& AppText::button() {
    static const TextStyle s = sans(14).withWeight(700);
    return s;
}
const TextStyle& AppText::buttonGhost() {
    static const TextStyle s = sans(13.5).withColor(T::ink2).withWeight(600);
    return s;
}
const TextStyle& AppText::railUserName() {
    static const TextStyle s = sans(12.5).withLineHeight(1.2).withWeight(700);
    return s;
}
const TextStyle& AppText::railUserRole() {
    static const TextStyle s = sans(10.5).withColor(T::muted);
    return s;
}
const TextStyle& AppText::sessionLabel() {
    static const TextStyle s =
        sans(11).withColor(T::withAlpha(T::white, 0xBF)).withLineHeight(1.0).withLetterSpacing(0.5);
    return s;
}
const TextStyle& AppText::sessionValue() {
    static const TextStyle s = mono(16).withColor(T::white).withLineHeight(1.0);
    return s;
}
// Returned by value, since the colour and size differ from call to call.
TextStyle AppText::railItem(const QColor& color, qreal size) {
    return sans(size).withColor(color).withLineHeight(1.15).withWeight(600);
}

}  // namespace velora
