/*
 * Chooses stock-level colours and measures and paints the rounded pill that can carry them. A
 * caller sizes a rectangle with pillSize, then passes it to paintPill with the same text, size and
 * dot flag, since both share one text style and one set of paddings. Colours do not affect the
 * measurement.
 */
#include "kit/catalogue/catalogue_look.h"
#include "kit/layout/paint_direction.h"
#include "kit/theme/colour_roles.h"

#include <QPainter>

#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora::catalogue_look {

namespace {
const QColor& kGreyInk = Roles::outOfStockInk;
const QColor& kAmberFill = Roles::reminderSoft;
const QColor& kAmberInk = T::noteWarnInk;

TextStyle pillStyle(qreal size, const QColor& ink) {
    return AppText::sans(size).withWeight(700).withColor(ink);
}
constexpr qreal kCatalogueLookPadX = 8;
constexpr qreal kCatalogueLookPadY = 3;
constexpr qreal kCatalogueLookDot = 6;
constexpr qreal kCatalogueLookDotGap = 5;
}  // namespace

StockLevelLook levelLook(StockLevel level) {
    switch (level) {
        case StockLevel::high:
            return {T::green, T::greenSoft, T::green};
        case StockLevel::low:
            return {T::orangeDeep, T::orangeSoft, T::orange};
        case StockLevel::out:
            break;
    }
    // Reached by out and by a value outside the enum, so the function returns a look for any
    // input.
    return {kGreyInk, T::soft, kGreyInk};
}

StockLevelLook chipLook(StockLevel level) {
    switch (level) {
        case StockLevel::high:
            return {T::greenDark, T::greenSoft, T::greenDark};
        case StockLevel::low:
            return {kAmberInk, kAmberFill, kAmberInk};
        case StockLevel::out:
            break;
    }
    return {T::danger, T::orangeSoft, T::danger};
}

// The padding counts twice and the dot brings its gap: 2 × 8 + 6 + 5 = 27 before dp, so at scale 1
// a text 40 wide needs a pill 67 wide. Without the dot it is 56.
QSizeF pillSize(const QString& text, qreal size, bool dot) {
    const auto shaped = ShapedText::shape(text, pillStyle(size, T::ink), {.singleLine = true});
    const qreal extra = dot ? kCatalogueLookDot + kCatalogueLookDotGap : 0;
    return {shaped.width() + dp(2 * kCatalogueLookPadX + extra),
            shaped.height() + dp(2 * kCatalogueLookPadY)};
}

void paintPill(QPainter& painter, const QRectF& rect, const QString& text, const QColor& ink,
               const QColor& fill, qreal size, bool dot) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    const auto shaped = ShapedText::shape(text, pillStyle(size, ink), {.singleLine = true});
    // Undoes the side padding of pillSize: at scale 1 a pill 67 wide leaves 51 here, and the dot
    // with its gap then takes 11, leaving exactly the 40 of the text.
    QRectF inner = rect.adjusted(dp(kCatalogueLookPadX), 0, -dp(kCatalogueLookPadX), 0);
    if (dot) {
        // The dot stands at the start edge (the right in right to left).
        const PaintDirection dir(painter.layoutDirection());
        const qreal d = dp(kCatalogueLookDot);
        const qreal x = dir.atStart(inner, d).left();
        painter.setBrush(ink);
        painter.drawEllipse(QRectF(x, rect.center().y() - d / 2, d, d));
        // Centring happens in what remains after the dot, so the text cannot run under it in
        // either direction when the rectangle came from pillSize.
        inner = dir.afterStart(inner, d + dp(kCatalogueLookDotGap));
    }
    shaped.draw(painter, inner, Qt::AlignCenter);
    painter.restore();
}

}  // namespace velora::catalogue_look
