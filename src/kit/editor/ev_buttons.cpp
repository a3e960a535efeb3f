#include "kit/editor/ev_buttons.h"
#include "kit/layout/paint_direction.h"

#include "kit/controls/button_face.h"
#include "kit/editor/ev_palette.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/kit_styles.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

namespace velora {

namespace {

void drawCaption(QPainter& p, const QRectF& box, const QString& text, const TextStyle& style,
                 const QColor& color, std::optional<EvGlyph> leading,
                 std::optional<EvGlyph> trailing, Qt::LayoutDirection direction) {
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    const qreal glyph = dp(18);
    const qreal gap = dp(8);
    qreal width = metrics.horizontalAdvance(text);
    const qreal room =
        box.width() - dp(24) - (leading ? glyph + gap : 0) - (trailing ? glyph + gap : 0);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
    width = metrics.horizontalAdvance(shown);
    const qreal total = width + (leading ? glyph + gap : 0) + (trailing ? glyph + gap : 0);
    // Reading order: leading glyph, caption, trailing glyph, from the start edge.
    auto run = PaintDirection(direction).centred(box, total);
    auto place = [&](qreal w) { return run.take(w, 0, gap).left(); };
    const qreal cy = box.center().y();
    if (leading)
        EvIcon::paint(p, QRectF(place(glyph), cy - glyph / 2, glyph, glyph), *leading, color);
    const qreal textLeft = place(width);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(textLeft, box.top(), width + 1, box.height()), Qt::AlignCenter, shown);
    if (trailing)
        EvIcon::paint(p, QRectF(place(glyph), cy - glyph / 2, glyph, glyph), *trailing, color);
}

}  // namespace

EvSaveButton::EvSaveButton(QString label, std::function<void()> onTap,
                           std::optional<EvGlyph> leading, std::optional<EvGlyph> trailing,
                           QWidget* parent)
    : HoverButton(std::move(onTap), parent),
      m_label(std::move(label)),
      m_leading(leading),
      m_trailing(trailing) {
    setObjectName(QStringLiteral("evSaveButton"));
    setFocusRadius(14);
    setMinimumHeight(dpi(52));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_label);
}

void EvSaveButton::setLabel(const QString& label) {
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void EvSaveButton::setGlyphs(std::optional<EvGlyph> leading, std::optional<EvGlyph> trailing) {
    m_leading = leading;
    m_trailing = trailing;
    update();
}

QSize EvSaveButton::sizeHint() const {
    const QFontMetricsF metrics(ev::text(ev::ink, 15.5, 800).font());
    return QSize(int(metrics.horizontalAdvance(m_label) + dp(24) + dp(60)), dpi(52));
}

QSize EvSaveButton::minimumSizeHint() const {
    return QSize(dpi(80), dpi(52));
}

void EvSaveButton::paintButton(QPainter& p, const Look& look) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QColor fill = look.enabled ? ev::primary : ev::line;
    if (look.enabled && look.hover > 0)
        fill = fill.darker(100 + int(8 * look.hover));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, dp(14), dp(14));
    drawCaption(p, r, m_label, ev::text(ev::ink, 15.5, 800),
                look.enabled ? QColor(Qt::white) : ev::muted, m_leading, m_trailing,
                layoutDirection());
}

EvGhostButton::EvGhostButton(QString label, std::function<void()> onTap, bool danger,
                             QWidget* parent)
    : HoverButton(std::move(onTap), parent), m_label(std::move(label)), m_danger(danger) {
    setObjectName(QStringLiteral("evGhostButton"));
    setFocusRadius(14);
    setMinimumHeight(dpi(52));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_label);
}

QSize EvGhostButton::sizeHint() const {
    const QFontMetricsF metrics(ev::text(ev::ink, 15, 700).font());
    return QSize(int(metrics.horizontalAdvance(m_label) + dp(40)), dpi(52));
}

void EvGhostButton::paintButton(QPainter& p, const Look& look) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(m_danger ? ev::dangerBorder : ev::line, dp(1)));
    p.setBrush(look.hover > 0.5 ? ev::surface : QColor(Qt::white));
    p.drawRoundedRect(r, dp(14), dp(14));
    drawCaption(p, r, m_label, ev::text(ev::ink, 15, 700), m_danger ? ev::error : ev::ink,
                std::nullopt, std::nullopt, layoutDirection());
}

namespace {
ButtonFace squareFace(const EvSquareButton& button, EvGlyph glyph) {
    return ButtonFace(ButtonStyle::editorSquare,
                      {.drawIcon =
                           [glyph](QPainter& p, const QRectF& place, const QColor& color) {
                               // The camera reads a size larger.
                               const qreal size = dp(glyph == EvGlyph::camera ? 19 : 18);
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
    setFixedSize(squareFace(*this, m_glyph).sizeHint());
}

QSize EvSquareButton::sizeHint() const {
    return squareFace(*this, m_glyph).sizeHint();
}

void EvSquareButton::paintButton(QPainter& p, const Look& look) {
    squareFace(*this, m_glyph).paint(p, QRectF(rect()), look.enabled, look.hover);
}

QWidget* evButtonPair(EvGhostButton* secondary, EvSaveButton* primary) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("evButtonPair"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(8));
    if (secondary)
        layout->addWidget(secondary);
    layout->addWidget(primary, 1);
    return row;
}

}  // namespace velora
