/*
 * Draws the editor's buttons through short-lived ButtonFace values: size hints and painting build
 * a face from a ButtonStyle, the button's current content and its layout direction, so measuring
 * and drawing follow the same style. HoverButton holds the tap action and supplies the enabled and
 * hover state at paint time. Nothing of the face is kept between calls, so a setter only has to
 * change its member and ask for a repaint or a new layout.
 */
#include "kit/editor/ev_buttons.h"

#include "kit/controls/button_face.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/kit_styles.h"

#include <QHBoxLayout>
#include <QPainter>

namespace velora {

namespace {

// Turns an optional glyph into the painter a face takes for an icon slot. No glyph gives an empty
// function, not one that draws nothing.
std::function<void(QPainter&, const QRectF&, const QColor&)> glyphPainter(
    std::optional<EvGlyph> glyph) {
    if (!glyph) {
        return nullptr;
    }
    // The glyph is captured by value, so the painter does not depend on the caller's optional once
    // this returns.
    return [g = *glyph](QPainter& p, const QRectF& place, const QColor& color) {
        EvIcon::paint(p, place, g, color);
    };
}

// The label and direction are read from the button on every call, while the glyphs are passed in
// so that sizeHint() can leave them out.
ButtonFace saveFace(const EvSaveButton& button, std::optional<EvGlyph> leading,
                    std::optional<EvGlyph> trailing) {
    return ButtonFace(ButtonStyle::editorSave,
                      {.label = button.label(),
                       .drawIcon = glyphPainter(leading),
                       .drawTrailing = glyphPainter(trailing)},
                      button.layoutDirection());
}

const ButtonStyle& ghostStyle(bool danger) {
    return danger ? ButtonStyle::editorGhostDanger : ButtonStyle::editorGhost;
}

}  // namespace

EvSaveButton::EvSaveButton(QString label, std::function<void()> onTap,
                           std::optional<EvGlyph> leading, std::optional<EvGlyph> trailing,
                           QWidget* parent)
    : HoverButton(std::move(onTap), parent),
      m_label(std::move(label)),
      m_leading(leading),
      m_trailing(trailing) {
    // From here on only m_label may be read: the parameter `label` was moved from in the
    // initialiser list.
    setObjectName(QStringLiteral("evSaveButton"));
    setFocusRadius(ButtonStyle::editorSave.radius);
    setMinimumHeight(dpi(ButtonStyle::editorSave.height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_label);
}

void EvSaveButton::setLabel(const QString& label) {
    m_label = label;
    setAccessibleName(label);
    // The natural width follows the label, so the layout has to ask for the size hint again; a
    // repaint alone would keep the old width.
    updateGeometry();
    update();
}

// Needs only a repaint, because sizeHint() ignores the glyphs.
void EvSaveButton::setGlyphs(std::optional<EvGlyph> leading, std::optional<EvGlyph> trailing) {
    m_leading = leading;
    m_trailing = trailing;
    update();
}

QSize EvSaveButton::sizeHint() const {
    // The glyphs live in the padding: the natural width follows the label
    // alone.
    return saveFace(*this, std::nullopt, std::nullopt).sizeHint();
}

// Lets a layout squeeze the button below its label's natural width, down to 80 scaled pixels, but
// not below the style's height.
QSize EvSaveButton::minimumSizeHint() const {
    return QSize(dpi(80), dpi(ButtonStyle::editorSave.height));
}

void EvSaveButton::paintButton(QPainter& p, const Look& look) {
    saveFace(*this, m_leading, m_trailing).paint(p, QRectF(rect()), look.enabled, look.hover);
}

// `danger` is fixed for the button's life; sizing, painting and the focus radius all take their
// style from it through ghostStyle().
EvGhostButton::EvGhostButton(QString label, std::function<void()> onTap, bool danger,
                             QWidget* parent)
    : HoverButton(std::move(onTap), parent), m_label(std::move(label)), m_danger(danger) {
    setObjectName(QStringLiteral("evGhostButton"));
    setFocusRadius(ghostStyle(m_danger).radius);
    setMinimumHeight(dpi(ghostStyle(m_danger).height));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_label);
}

QSize EvGhostButton::sizeHint() const {
    return ButtonFace(ghostStyle(m_danger), {.label = m_label}, layoutDirection()).sizeHint();
}

void EvGhostButton::paintButton(QPainter& p, const Look& look) {
    ButtonFace(ghostStyle(m_danger), {.label = m_label}, layoutDirection())
        .paint(p, QRectF(rect()), look.enabled, look.hover);
}

namespace {
ButtonFace squareFace(const EvSquareButton& button, EvGlyph glyph) {
    return ButtonFace(ButtonStyle::editorSquare,
                      {.drawIcon =
                           [glyph](QPainter& p, const QRectF& place, const QColor& color) {
                               // The camera reads a size larger.
                               const qreal size = dp(glyph == EvGlyph::camera ? 19 : 18);
                               // The glyph keeps its own size and is only centred on the given
                               // place. With a scaled size of 18 and a centre of (23, 23), its box
                               // runs from 14 to 32 both ways.
                               const QPointF c = place.center();
                               EvIcon::paint(p,
                                             QRectF(c.x() - size / 2, c.y() - size / 2, size, size),
                                             glyph, color);
                           }},
                      button.layoutDirection());
}
}  // namespace

EvSquareButton::EvSquareButton(EvGlyph glyph, std::function<void()> onTap,
                               const QString& semanticLabel, QWidget* parent)
    : HoverButton(std::move(onTap), parent), m_glyph(glyph) {
    setObjectName(QStringLiteral("evSquareButton"));
    setAccessibleName(semanticLabel);
    setFocusRadius(squareFace(*this, m_glyph).focusRadius());
    // Fixed at the face's own size, so a layout can neither stretch nor squeeze the square.
    setFixedSize(squareFace(*this, m_glyph).sizeHint());
}

QSize EvSquareButton::sizeHint() const {
    return squareFace(*this, m_glyph).sizeHint();
}

void EvSquareButton::paintButton(QPainter& p, const Look& look) {
    squareFace(*this, m_glyph).paint(p, QRectF(rect()), look.enabled, look.hover);
}

// The row is returned without a parent, so the caller has to place or delete it; adding the
// buttons to its layout makes them its children. `secondary` may be null, `primary` may not.
QWidget* evButtonPair(EvGhostButton* secondary, EvSaveButton* primary) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("evButtonPair"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(8));
    if (secondary)
        layout->addWidget(secondary);
    // Only the primary button has a stretch factor. In a row 300 wide with a ghost button of 90
    // and a gap of 8, it gets 202.
    layout->addWidget(primary, 1);
    return row;
}

}  // namespace velora
