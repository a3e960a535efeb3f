/*
 * Adapts the shared Button to draw editor glyphs. The save and square buttons override
 * faceContent(): they take the base content and put in painters that call EvIcon::paint() with the
 * place and colour they are given. The ghost button only picks a style. evButtonPair() sets a
 * ghost and a save button side by side in a new row.
 */
#include "kit/editor/editor_buttons.h"

#include "kit/theme/display_scale.h"

#include <QHBoxLayout>
#include <QPainter>

namespace velora {

namespace {

std::function<void(QPainter&, const QRectF&, const QColor&)> glyphPainter(
    std::optional<EvGlyph> glyph) {
    // No glyph gives an empty function, so whoever draws the content must test it before calling.
    if (!glyph) {
        return nullptr;
    }
    // The glyph is captured by value, so the painter does not depend on the button or on a later
    // setGlyphs().
    return [g = *glyph](QPainter& p, const QRectF& place, const QColor& color) {
        EvIcon::paint(p, place, g, color);
    };
}

}  // namespace

EvSaveButton::EvSaveButton(QString label, std::function<void()> onTap,
                           std::optional<EvGlyph> leading, std::optional<EvGlyph> trailing,
                           QWidget* parent)
    : Button(st::primaryButtonLarge,
             {.label = std::move(label),
              .onTap = std::move(onTap),
              .expand = true,
              .name = QStringLiteral("evSaveButton")},
             parent),
      m_leading(leading),
      m_trailing(trailing) {
    setMinimumHeight(dpi(st::primaryButtonLarge.height));
}

void EvSaveButton::setGlyphs(std::optional<EvGlyph> leading, std::optional<EvGlyph> trailing) {
    m_leading = leading;
    m_trailing = trailing;
    // A repaint is enough: sizeHint() does not count the glyphs, so the layout has nothing to work
    // out again.
    update();
}

ButtonContent EvSaveButton::faceContent() const {
    ButtonContent content = Button::faceContent();
    // A centred row: the label does not spread.
    content.spread = false;
    content.drawIcon = glyphPainter(m_leading);
    content.drawTrailing = glyphPainter(m_trailing);
    return content;
}

QSize EvSaveButton::sizeHint() const {
    // The glyphs live in the padding: the natural width follows the label
    // alone.
    return ButtonFace(st::primaryButtonLarge, {.label = label()}, layoutDirection()).sizeHint();
}

QSize EvSaveButton::minimumSizeHint() const {
    // Lets a layout squeeze the button to 80 units wide, below the label's natural width, but not
    // below the style's height.
    return QSize(dpi(80), dpi(st::primaryButtonLarge.height));
}

EvGhostButton::EvGhostButton(QString label, std::function<void()> onTap, bool danger,
                             QWidget* parent)
    : Button(danger ? st::dangerGhostButtonLarge : st::ghostButtonLarge,
             {.label = std::move(label),
              .onTap = std::move(onTap),
              .name = QStringLiteral("evGhostButton")},
             parent) {
    // Read back from the button, so the height belongs to whichever of the two styles was chosen.
    setMinimumHeight(dpi(buttonStyle().height));
}

EvSquareButton::EvSquareButton(EvGlyph glyph, std::function<void()> onTap,
                               const QString& semanticLabel, QWidget* parent)
    : Button(st::primaryButtonSquare,
             {.onTap = std::move(onTap), .name = QStringLiteral("evSquareButton")}, parent),
      m_glyph(glyph) {
    // The button has no caption, so this name is what a screen reader can announce.
    setAccessibleName(semanticLabel);
    setFixedSize(sizeHint());
}

ButtonContent EvSquareButton::faceContent() const {
    ButtonContent content = Button::faceContent();
    content.drawIcon = [glyph = m_glyph](QPainter& p, const QRectF& place, const QColor& color) {
        // The camera reads a size larger.
        const qreal size = dp(glyph == EvGlyph::camera ? 19 : 18);
        const QPointF c = place.center();
        EvIcon::paint(p, QRectF(c.x() - size / 2, c.y() - size / 2, size, size), glyph, color);
    };
    return content;
}

// The row comes back without a parent, so the caller must give it one or delete it. The layout
// moves both buttons into the row, which then owns them. `secondary` may be null, `primary` may
// not.
QWidget* evButtonPair(EvGhostButton* secondary, EvSaveButton* primary) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("evButtonPair"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(8));
    if (secondary)
        layout->addWidget(secondary);
    // The stretch of 1 gives the primary button the width that is left over.
    layout->addWidget(primary, 1);
    return row;
}

}  // namespace velora
