/*
 * Draws a list row from positions worked out as if the screen ran left to right and then mirrored
 * with QStyle::visualRect, so one set of sums serves both directions. The chip is a child widget
 * placed in resizeEvent(); the panel, texts and plus are painted. textRect(), resizeEvent() and
 * paintButton() each add up the same paddings from the row's ends, so a change to one must be made
 * in the others or the parts will overlap.
 */
#include "kit/catalogue/picker_row.h"

#include <QPainter>
#include <QStyle>

#include "kit/catalogue/form_glyph.h"
#include "kit/catalogue/stock_chip.h"
#include "kit/icon/ic.h"
#include "kit/style/kit_styles.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {
constexpr qreal kPickerRowPanel = 34;
// A reference to the shared row style, so the row follows its measures and colours without keeping
// a copy.
const RowStyle& kPickerRow = st::productRow;
constexpr qreal kPlus = 18;

TextStyle pickerRowNameStyle() {
    return AppText::sans(13.5).withWeight(700);
}
TextStyle subtitleStyle() {
    return AppText::sans(11.5).withColor(T::muted);
}
}  // namespace

PickerRow::PickerRow(PickerItem item, std::function<void()> onTap, bool added, QWidget* parent)
    : HoverButton(std::move(onTap), parent), m_item(std::move(item)), m_added(added) {
    setObjectName(QStringLiteral("pickerRow"));
    setHoverCursor(Qt::PointingHandCursor);
    setFocusRadius(12);
    m_chip = new StockChip(m_item, false, this);
    // Clicks and hover over the chip pass through to the row, so the whole width works as one
    // button.
    m_chip->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString PickerRow::subtitle() const {
    return picker_text::rowSubtitle(m_item);
}

// Between the panel at the start and the chip and plus at the end.
QRectF PickerRow::textRect() const {
    // At the start stand the padding, the 34 panel and a gap of 10; at the end the padding, the 18
    // plus, a gap of 8, the chip and another 10. At scale 1 a row 320 wide with a chip 52 wide
    // leaves 320 - 44 - 88 = 188 for the text, less the padding on both sides.
    const qreal start = dp(kPickerRow.padH + kPickerRowPanel + 10);
    const qreal end = dp(kPickerRow.padH + kPlus + 8) + m_chip->sizeHint().width() + dp(10);
    // A row too narrow for its fixed parts gives a width of 0 here and not a negative one.
    const QRectF logical(start, 0, std::max<qreal>(0, width() - start - end), height());
    return QStyle::visualRect(layoutDirection(), rect(), logical.toRect());
}

// Uses the same style, width and single line as paintButton(), so it reports the cut that is
// really drawn.
bool PickerRow::isNameElided() const {
    return ShapedText::shape(
               m_item.name, pickerRowNameStyle(),
               {.width = textRect().width(), .singleLine = true, .direction = Qt::LeftToRight})
        .isElided();
}

QSize PickerRow::sizeHint() const {
    return {dpi(320), dpi(kPickerRow.height)};
}

QSize PickerRow::minimumSizeHint() const {
    // Only the width may shrink; the height is the same as in sizeHint().
    return {dpi(200), dpi(kPickerRow.height)};
}

void PickerRow::resizeEvent(QResizeEvent* event) {
    HoverButton::resizeEvent(event);
    const QSize chip = m_chip->sizeHint();
    const qreal fromEnd = dp(kPickerRow.padH + kPlus + 8);
    // Mirroring keeps the distance to the end edge: in a row 320 wide, a chip 52 wide at x 230
    // ends 38 from the right, and right to left it starts 38 from the left.
    const QRect logical(static_cast<int>(width() - fromEnd - chip.width()),
                        (height() - chip.height()) / 2, chip.width(), chip.height());
    m_chip->setGeometry(QStyle::visualRect(layoutDirection(), rect(), logical));
}

void PickerRow::paintButton(QPainter& painter, const Look& look) {
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the centre of the border's stroke on pixel centres and keeps its outer
    // half inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Zero for an added row, which keeps its taken colours while the pointer is over it.
    const qreal hover = m_added ? 0 : look.hover;
    const QColor face =
        m_added ? kPickerRow.takenFill : T::mix(kPickerRow.fill, kPickerRow.hoverFill, hover);
    const QColor border =
        m_added ? kPickerRow.takenBorder : T::mix(kPickerRow.border, kPickerRow.hoverBorder, hover);
    painter.setPen(QPen(border, dp(1)));
    painter.setBrush(face);
    painter.drawRoundedRect(box, dp(kPickerRow.radius), dp(kPickerRow.radius));

    const QRect panelLogical(dpi(kPickerRow.padH), (height() - dpi(kPickerRowPanel)) / 2,
                             dpi(kPickerRowPanel), dpi(kPickerRowPanel));
    // The glyph is centred on this mirrored rect, so it needs no mirroring of its own.
    const QRectF panel = QStyle::visualRect(layoutDirection(), rect(), panelLogical);
    painter.setPen(Qt::NoPen);
    painter.setBrush(T::brandSoft);
    painter.drawRoundedRect(panel, dp(9), dp(9));
    const qreal g = dp(24);
    FormGlyph::paint(painter, QRectF(panel.center().x() - g / 2, panel.center().y() - g / 2, g, g),
                     m_item.dosageForm, T::brand);

    const QRectF text = textRect();
    const auto name = ShapedText::shape(
        m_item.name, pickerRowNameStyle(),
        {.width = text.width(), .singleLine = true, .direction = Qt::LeftToRight});
    const auto sub =
        ShapedText::shape(subtitle(), subtitleStyle(), {.width = text.width(), .singleLine = true});
    // The name and subtitle are centred together as one block: heights of 20 and 16 in a row of 60
    // leave 24, so the name starts at 12 and the subtitle at 32.
    const qreal top = (height() - name.height() - sub.height()) / 2;
    // AlignAbsolute makes this the physical right edge. By Qt's rules a plain AlignRight is
    // swapped to the left in a right-to-left layout.
    name.draw(painter, QRectF(text.left(), top, text.width(), name.height()),
              Qt::AlignRight | Qt::AlignAbsolute);
    // Follows the reading direction, so right to left it lines up under the name, and left to
    // right it starts at the opposite edge.
    sub.draw(painter, QRectF(text.left(), top + name.height(), text.width(), sub.height()),
             Qt::AlignLeading);

    // Ends at the padding from the end edge; the chip's position in resizeEvent() leaves room for
    // this width plus 8.
    const QRect plusLogical(width() - dpi(kPickerRow.padH + kPlus), (height() - dpi(kPlus)) / 2,
                            dpi(kPlus), dpi(kPlus));
    Ic::paint(painter, QStyle::visualRect(layoutDirection(), rect(), plusLogical), PosIcon::plus,
              T::brand, 2.2);
}

}  // namespace velora
