/*
 * Draws a product tile whose areas are all computed from the widget's current size. The name and
 * price are painted directly, while the stock chip is a child widget that resizeEvent() places
 * over the panel. panelRect(), nameRect() and barRect() are shared by measuring, placing and
 * painting, so a change to one moves everything that depends on it. The added flag is fixed at
 * construction and overrides hover in the face, border and shadow.
 */
#include "kit/catalogue/picker_card.h"
#include "kit/layout/paint_direction.h"
#include "kit/theme/colour_roles.h"

#include <QPainter>
#include <QPainterPath>

#include "kit/catalogue/form_glyph.h"
#include "kit/catalogue/stock_chip.h"
#include "kit/icon/ic.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {
// Held by reference, so the colour is read when painting and not copied during static
// initialisation, when another file's colours might not be set yet.
const QColor& kPickerCardWarm = Roles::cardInBill;
// A margin kept clear on all four sides for the hover shadow to spread into. These measures are
// unscaled; dp() or dpSize() is applied where they are used.
constexpr qreal kShadowRoom = 6;
constexpr qreal kPickerCardPanel = 78;
constexpr qreal kName = 40;
constexpr qreal kBar = 34;
constexpr qreal kPickerCardRadius = 14;

TextStyle pickerCardNameStyle() {
    return AppText::sans(13).withWeight(700);
}
TextStyle priceStyle() {
    return AppText::mono(12).withColor(T::white);
}
}  // namespace

PickerCard::PickerCard(PickerItem item, std::function<void()> onTap, bool added, QWidget* parent)
    : HoverButton(std::move(onTap), parent), m_item(std::move(item)), m_added(added) {
    setObjectName(QStringLiteral("pickerCard"));
    setHoverCursor(Qt::PointingHandCursor);
    setFocusRadius(kPickerCardRadius);
    m_chip = new StockChip(m_item, true, this);
    // Lets clicks and hover over the chip reach the card beneath; otherwise the chip would be a
    // dead spot in the button.
    m_chip->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString PickerCard::priceText() const {
    return picker_text::cardPrice(m_item);
}

// The panel lies 8 inside the card on the left, right and top. At scale 1 a widget 162 wide gives
// a left edge of 14 and a width of 162 - 12 - 16 = 134.
QRectF PickerCard::panelRect() const {
    const qreal m = dp(kShadowRoom);
    return {m + dp(8), m + dp(8), width() - 2 * m - dp(16), dp(kPickerCardPanel)};
}

QRectF PickerCard::nameRect() const {
    const QRectF panel = panelRect();
    return {panel.left(), panel.bottom() + dp(6), panel.width(), dp(kName)};
}

// Measured from the bottom, unlike the panel and name, so any extra height opens up between the
// name and the bar.
QRectF PickerCard::barRect() const {
    const qreal m = dp(kShadowRoom);
    return {m, height() - m - dp(kBar), width() - 2 * m, dp(kBar)};
}

// Shapes the name with the same style, width and line limit as paintButton(); if they differed,
// the answer would no longer match what is on screen.
bool PickerCard::isNameElided() const {
    return ShapedText::shape(
               m_item.name, pickerCardNameStyle(),
               {.width = nameRect().width(), .maxLines = 2, .direction = Qt::LeftToRight})
        .isElided();
}

QColor PickerCard::borderColor(qreal hover) const {
    if (m_added)
        return T::orange;
    return T::mix(T::line, T::brand, hover);
}

QSize PickerCard::sizeHint() const {
    const qreal m = 2 * kShadowRoom;
    // The height adds up the column from top to bottom: 8 + 78 + 6 + 40 + 6 + 34 + 12 = 184, with
    // a width of 162, before scaling.
    return dpSize(150 + m, 8 + kPickerCardPanel + 6 + kName + 6 + kBar + m);
}

QSize PickerCard::minimumSizeHint() const {
    return dpSize(110 + 2 * kShadowRoom,
                  8 + kPickerCardPanel + 6 + kName + 6 + kBar + 2 * kShadowRoom);
}

// The chip is in no layout, so it has to be placed again at each new size.
void PickerCard::resizeEvent(QResizeEvent* event) {
    HoverButton::resizeEvent(event);
    const QRectF panel = panelRect();
    const QSize chip = m_chip->sizeHint();
    // The chip sits in the panel's top end corner (the left in right to left).
    const qreal x =
        PaintDirection(this).atEnd(panel.adjusted(dp(6), 0, -dp(6), 0), chip.width()).left();
    m_chip->setGeometry(
        QRect(QPoint(static_cast<int>(x), static_cast<int>(panel.top() + dp(6))), chip));
}

// Paints from back to front: shadow, face, panel with glyph, name, bar, then the border, which
// must come last so that the bar does not cover its lower part.
void PickerCard::paintButton(QPainter& painter, const Look& look) {
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal m = dp(kShadowRoom);
    const QRectF card = QRectF(rect()).adjusted(m, m, -m, -m);
    // An added card ignores hover, so it gets no shadow and its border stays orange.
    const qreal hover = m_added ? 0 : look.hover;
    // Drawn before the face, which then covers the part under the card. The alpha is scaled by
    // hover, so the shadow fades in with it.
    if (hover > 0)
        paintShadows(painter, card, dp(kPickerCardRadius),
                     T::lift(T::shadowBase, 14, static_cast<int>(T::shadowAlphaSoft * hover), 4));
    QPainterPath path;
    path.addRoundedRect(card, dp(kPickerCardRadius), dp(kPickerCardRadius));
    painter.fillPath(path, m_added ? kPickerCardWarm : T::white);

    painter.setPen(Qt::NoPen);
    painter.setBrush(T::page);
    painter.drawRoundedRect(panelRect(), dp(10), dp(10));
    const qreal g = dp(44);
    const QRectF panel = panelRect();
    FormGlyph::paint(painter, QRectF(panel.center().x() - g / 2, panel.center().y() - g / 2, g, g),
                     m_item.dosageForm, T::brand);

    ShapedText::shape(m_item.name, pickerCardNameStyle(),
                      {.width = nameRect().width(), .maxLines = 2, .direction = Qt::LeftToRight})
        .draw(painter, nameRect(), Qt::AlignHCenter | Qt::AlignVCenter);

    // The bar: clipped to the card's lower corners.
    painter.save();
    // Without the clip the bar's square corners would stick out past the rounded card. The save
    // and restore around it keep the clip from also trimming the border.
    painter.setClipPath(path);
    const QRectF bar = barRect();
    painter.fillRect(bar, T::brand);
    const qreal plus = dp(16);
    const PaintDirection dir(this);
    // The plus at the end edge, the price from the start edge up to it.
    const QRectF plusRect(dir.atEnd(bar.adjusted(dp(10), 0, -dp(10), 0), plus).left(),
                          bar.center().y() - plus / 2, plus, plus);
    Ic::paint(painter, plusRect, PosIcon::plus, T::white, 2.2);
    QString text = priceText();
    const QString suggestion = picker_text::cardSuggestion(m_item);
    if (!suggestion.isEmpty())
        text += QStringLiteral("  ") + suggestion;
    // The end gap is 32 at scale 1: the plus's inset of 10, its width of 16 and 6 of space, so a
    // long price is cut before it reaches the plus.
    const QRectF textBox = dir.beforeEnd(dir.afterStart(bar, dp(10)), plus + dp(16));
    ShapedText::shape(text, priceStyle(), {.width = textBox.width(), .singleLine = true})
        .draw(painter, textBox, Qt::AlignLeading | Qt::AlignVCenter);
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(borderColor(hover), m_added ? dp(1.5) : dp(1)));
    // Moved in by half a pixel so that a stroke 1 wide, which is centred on its path, fills one
    // row of pixels and is not blurred across two.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), dp(kPickerCardRadius),
                            dp(kPickerCardRadius));
}

}  // namespace velora
