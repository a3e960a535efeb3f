/*
 * Draws a purchase line's extras as a small button whose words and lit state both come from
 * line_extras_view. The constructor makes the icon and the text once and ends in setLine, which
 * needs both of them; later calls to setLine refresh the same parts. paintButton reads the flag
 * that setLine stored.
 */
#include "features/purchasing/presentation/line_extras_chip.h"

#include "features/purchasing/application/line_extras_view.h"
#include "kit/icon/ic.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QHBoxLayout>
#include <QPainter>

namespace velora {

LineExtrasChip::LineExtrasChip(const PurchaseDraftLine& line, std::function<void()> onTap,
                               QWidget* parent)
    : HoverButton(std::move(onTap), parent) {
    setObjectName(QStringLiteral("lineExtrasChip"));
    setAccessibleDescription(QStringLiteral("زر"));
    setFocusRadius(8);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(dpi(8), dpi(3), dpi(8), dpi(3));
    row->setSpacing(dpi(5));
    m_icon = new Ic(PosIcon::edit, 12);
    // The icon and the text let mouse events through, so hovering and pressing reach the chip
    // itself wherever the pointer is on it.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icon);
    m_text = new TextBlock(QString(), AppText::sans(11).withWeight(700));
    // In a narrow product column the chip's words go on a second line
    // instead of being cut.
    m_text->setMaxLines(2);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_text->setObjectName(QStringLiteral("lineExtrasChipText"));
    row->addWidget(m_text, 1);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setLine(line);
}

void LineExtrasChip::setLine(const PurchaseDraftLine& line) {
    m_active = line_extras_view::chipActive(line);
    const QColor ink = m_active ? Roles::accent.strong : Roles::ink.soft;
    m_text->setText(line_extras_view::chipText(line));
    m_text->setStyle(AppText::sans(11).withWeight(700).withColor(ink));
    m_icon->setColor(ink);
    setAccessibleName(m_text->text());
    update();
}

QString LineExtrasChip::text() const {
    return m_text->text();
}

void LineExtrasChip::paintButton(QPainter& p, const Look& look) {
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = m_active ? Roles::accent.soft : Roles::surface.soft;
    // Hover decides first. A lit chip at rest has a border in its own fill colour, so its outline
    // stands out only under the pointer.
    const QColor line =
        look.hovered ? Roles::accent.base : (m_active ? Roles::accent.soft : Roles::surface.strong);
    paintRoundedBox(p, QRectF(rect()), dp(8), fill, line);
}

}  // namespace velora
