/*
 * Lays out a dialog's buttons in a wrapping row, marks a default button where the caller marked
 * none, and paints the footer's background, top line and button shadows. The shadows are painted
 * here because a button cannot paint outside its own rectangle, so a change in a button's look has
 * to repaint the footer as well. The default is chosen once, in the constructor, so a caller marks
 * its own choice before building the footer.
 */
#include "kit/modal/pos_modal_footer.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "kit/layout/flow_layout.h"
#include "kit/layout/scale_hook.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"
#include "kit/theme/tokens.h"

namespace velora {

PosModalFooter::PosModalFooter(QList<QWidget*> buttons, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_buttons(std::move(buttons)), m_trailing(trailing) {
    setObjectName(QStringLiteral("posModalFooter"));
    auto* row = new QHBoxLayout(this);
    m_wrap = new QWidget(this);
    m_wrap->setObjectName(QStringLiteral("posModalFooterButtons"));
    m_flow = new FlowLayout(m_wrap, 9, 9);
    for (QWidget* b : std::as_const(m_buttons)) {
        m_flow->addWidget(b);
        // Repaint the shadows when a button's look changes.
        if (auto* button = qobject_cast<PosModalButton*>(b)) {
            connect(button, &HoverButton::flagsChanged, this, [this] { update(); });
            connect(button, &PosModalButton::lookChanged, this, [this] { update(); });
        }
    }
    // Enter presses the button marked default; without one, the first brand
    // or orange button (never a danger one, which must be chosen).
    const bool anyDefault = std::any_of(m_buttons.cbegin(), m_buttons.cend(), [](QWidget* w) {
        auto* b = qobject_cast<HoverButton*>(w);
        return b && b->isDefault();
    });
    // Plain, ok and muted buttons are passed over too: a footer with one plain and one danger
    // button is left without a default.
    if (!anyDefault) {
        for (QWidget* w : std::as_const(m_buttons)) {
            auto* b = qobject_cast<PosModalButton*>(w);
            if (b && (b->kind() == Tone::accent || b->kind() == Tone::warn)) {
                b->setDefault(true);
                break;
            }
        }
    }
    // In a narrow footer the buttons wrap onto more lines, so the height this part needs depends
    // on its width.
    QSizePolicy wrapPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    wrapPolicy.setHeightForWidth(true);
    m_wrap->setSizePolicy(wrapPolicy);
    row->addWidget(m_wrap, 1, Qt::AlignVCenter);
    if (m_trailing) {
        m_trailing->setParent(this);
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
    onDisplayScale(this, [this, row] {
        row->setContentsMargins(dpMargins(18, 14, 18, 14));
        row->setSpacing(dpi(9));
    });
}

void PosModalFooter::setBottomRadius(qreal radius) {
    m_bottomRadius = radius;
    update();
}

void PosModalFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const qreal r = dp(m_bottomRadius);
    QPainterPath path;
    // The outline runs clockwise from the top left, with square upper corners. Qt counts angles
    // counter-clockwise from three o'clock, so a sweep of -90 from 0 leads from the right side
    // into the bottom edge, and the next, from -90, from the bottom edge into the left side.
    if (r > 0) {
        path.moveTo(box.topLeft());
        path.lineTo(box.topRight());
        path.lineTo(box.right(), box.bottom() - r);
        path.arcTo(QRectF(box.right() - 2 * r, box.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
        path.lineTo(box.left() + r, box.bottom());
        path.arcTo(QRectF(box.left(), box.bottom() - 2 * r, 2 * r, 2 * r), -90, -90);
        path.closeSubpath();
    } else {
        path.addRect(box);
    }
    painter.fillPath(path, T::page);
    painter.fillRect(QRectF(0, 0, width(), 1), T::line);
    for (QWidget* b : std::as_const(m_buttons)) {
        auto* button = qobject_cast<PosModalButton*>(b);
        if (!button || !button->isVisible()) {
            continue;
        }
        const QList<BoxShadow> shadows = button->shadows();
        if (!shadows.isEmpty()) {
            // The buttons lie inside m_wrap, so their own positions are relative to it and must be
            // mapped to the footer before painting.
            const QRectF at(button->mapTo(this, QPoint(0, 0)), button->size());
            paintShadows(painter, at, dp(12), shadows);
        }
    }
}

}  // namespace velora
