/*
 * Paints the small building blocks of the kit screens: frames, icon tiles, struck-through text and
 * a square icon button. Frames and tiles take their settings in the constructor and only read them
 * while painting, with sizes scaled through dp() and dpi(). kitIconButton() has no class of its
 * own: it sets up a HoverButton, whose painter receives the present hover and enabled look.
 */
#include "features/kits/presentation/kit_parts.h"
#include "kit/layout/paint_direction.h"
#include "kit/theme/colour_roles.h"

#include <QPainter>
#include <QPainterPath>

#include "kit/catalogue/form_glyph.h"
#include "kit/icon/ic.h"
#include "kit/theme/display_scale.h"

namespace velora {

KitPanelFrame::KitPanelFrame(QWidget* parent) : QWidget(parent) {}

void KitPanelFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(T::line, dp(1)));
    p.setBrush(T::white);
    // The half-pixel inset keeps a 1 px stroke inside the widget; drawn on the very edge, half of
    // it would be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(12), dp(12));
}

KitLineRowFrame::KitLineRowFrame(bool gone, bool ruleAbove, QWidget* parent)
    : QWidget(parent), m_gone(gone), m_ruleAbove(ruleAbove) {}

void KitLineRowFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_gone)
        p.fillRect(rect().adjusted(1, 1, -1, -1), T::orangeSoft);
    if (m_ruleAbove)
        p.fillRect(QRectF(0, 0, width(), dp(1)), T::line);
}

KitDashedBox::KitDashedBox(QWidget* parent) : QWidget(parent) {}

void KitDashedBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(T::thumbHover, dp(1.2));
    pen.setDashPattern({4, 3});
    p.setPen(pen);
    p.setBrush(T::surfaceLow);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), dp(12), dp(12));
}

KitTile::KitTile(std::optional<PosIcon> icon, DosageForm form, bool tinted, int side,
                 QWidget* parent)
    : QWidget(parent), m_icon(icon), m_form(form), m_tinted(tinted), m_side(dpi(side)) {
    // m_side is already scaled, so paintEvent() uses it as it is; another dp() there would scale
    // it twice.
    setFixedSize(m_side, m_side);
}

void KitTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_tinted ? T::brandSoft : T::soft);
    p.drawRoundedRect(QRectF(rect()), dp(10), dp(10));
    const qreal glyph = m_side * 0.55;
    // Centres the glyph at 55 % of the side: a 36 px tile gives 19.8 px with a margin of 8.1 px
    // all round.
    const QRectF inner(QPointF((m_side - glyph) / 2, (m_side - glyph) / 2), QSizeF(glyph, glyph));
    const QColor ink = m_tinted ? T::brand : T::muted;
    if (m_icon)
        Ic::paint(p, inner, *m_icon, ink);
    else
        FormGlyph::paint(p, inner, m_form, ink);
}

StruckText::StruckText(QString text, TextStyle style, QWidget* parent)
    : TextBlock(std::move(text), std::move(style), parent) {
    setSingleLine(true);
}

void StruckText::paintEvent(QPaintEvent* event) {
    TextBlock::paintEvent(event);
    QPainter p(this);
    // The line ends with the text in a wider widget and at the widget's edge in a narrower one:
    // text of 60 px in a width of 200 is struck for 60.
    const qreal w = std::min<qreal>(width(), sizeHint().width());
    const qreal y = height() / 2.0;
    // The line from the start edge.
    const QRectF line = PaintDirection(this).atStart(QRectF(rect()), w);
    p.setPen(QPen(style().color, dp(1.2)));
    p.drawLine(QPointF(line.left(), y), QPointF(line.right(), y));
}

HoverButton* kitIconButton(PosIcon icon, const QString& tip, std::function<void()> onTap,
                           const QString& objectName) {
    auto* button = new HoverButton(std::move(onTap));
    button->setObjectName(objectName);
    button->setTip(tip);
    button->setFixedSize(dpi(32), dpi(32));
    button->setFocusRadius(8);
    // The icon is captured by value because the painter runs after this function has returned.
    button->setPainter([icon](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = look.enabled ? T::mix(T::ink2, T::brand, look.hover) : T::thumbHover;
        p.setPen(QPen(look.enabled ? T::mix(T::line, T::brand, look.hover) : T::line, dp(1)));
        p.setBrush(look.enabled ? T::white : T::soft);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), dp(8), dp(8));
        const qreal side = dp(15);
        Ic::paint(p, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side), icon,
                  ink);
    });
    return button;
}

}  // namespace velora
