#pragma once

// Small parts shared by the phone buy screen and its sheets: the text link,
// field labels, coloured hints and tags.

#include "features/purchasing/application/phone_buy_view.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/paint_direction.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QFontMetricsF>
#include <QPainter>

#include <functional>
#include <optional>

namespace velora::phone_parts {

inline QColor toneInk(Tone tone) {
    switch (tone) {
        case Tone::warn:
            return Roles::expiringInk;
        case Tone::danger:
            return Roles::danger.base;
        case Tone::ok:
            return T::greenDeep;
        case Tone::muted:
        case Tone::plain:
        case Tone::accent:
            break;
    }
    return Roles::ink.soft;
}

inline QColor toneFill(Tone tone) {
    switch (tone) {
        case Tone::warn:
            return Roles::expiringSoft;
        case Tone::danger:
            return Roles::danger.soft;
        case Tone::ok:
            return T::greenSoft;
        case Tone::muted:
        case Tone::plain:
        case Tone::accent:
            break;
    }
    return Roles::surface.soft;
}

// A clickable part whose size is measured when asked, so that a change of
// the display scale relays it out (a size fixed once would keep the old one).
class PhoneTap : public HoverButton {
public:
    PhoneTap(std::function<void()> action, std::function<QSize()> measure)
        : HoverButton(std::move(action)), m_measure(std::move(measure)) {}
    QSize sizeHint() const override { return m_measure(); }
    QSize minimumSizeHint() const override { return m_measure(); }

private:
    std::function<QSize()> m_measure;
};

// A row as wide as it is given and `height` logical pixels high.
inline PhoneTap* tapRow(std::function<void()> action, qreal height) {
    auto* b = new PhoneTap(std::move(action), [height] { return QSize(0, int(dp(height))); });
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

// A square tap target of `side` logical pixels.
inline PhoneTap* tapSquare(std::function<void()> action, qreal side) {
    auto* b =
        new PhoneTap(std::move(action), [side] { return QSize(int(dp(side)), int(dp(side))); });
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

// A text link in the accent colour (darker while pressed), with an optional
// icon before the label.
inline HoverButton* link(const QString& label, std::optional<PosIcon> icon,
                         std::function<void()> action, const QString& name) {
    const TextStyle style = AppText::sans(13).withWeight(700);
    auto* b = new PhoneTap(std::move(action), [label, icon, style] {
        // The font is built at the current scale, so its advance is scaled.
        const QFontMetricsF fm(style.font());
        const qreal w = fm.horizontalAdvance(label) + dp(icon ? 22 : 0) + dp(12);
        return QSize(int(w) + 2, int(dp(34)));
    });
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setObjectName(name);
    b->setFocusRadius(8);
    b->setPainter([label, icon, style](QPainter& p, const QRectF& r,
                                       const HoverButton::Look& look) {
        const QColor ink = look.pressed ? Roles::accent.strong : Roles::accent.base;
        const PaintDirection dir(p);
        QRectF rest = r.adjusted(dp(6), 0, -dp(6), 0);
        if (icon) {
            const QRectF band = dir.atStart(rest, dp(16));
            Ic::paint(p, QRectF(band.left(), r.center().y() - dp(8), dp(16), dp(16)), *icon, ink);
            rest = dir.afterStart(rest, dp(22));
        }
        p.setPen(ink);
        p.setFont(style.font());
        p.drawText(rest, int(dir.startAlignment()) | Qt::AlignVCenter | Qt::AlignAbsolute, label);
    });
    return b;
}

inline TextBlock* label(const QString& text, const QString& note = QString()) {
    auto* t = new TextBlock(note.isEmpty() ? text : text + QStringLiteral(" ") + note,
                            AppText::sans(12.5).withWeight(700).withColor(Roles::ink.base));
    return t;
}

inline TextBlock* hint(const QString& name) {
    auto* t = new TextBlock(QString(), AppText::sans(12).withColor(Roles::ink.soft));
    t->setObjectName(name);
    t->setMaxLines(3);
    return t;
}

inline void showHint(TextBlock* block, const std::optional<phone_buy_view::Hint>& h) {
    block->setVisible(h.has_value());
    if (!h)
        return;
    block->setText(h->text);
    block->setStyle(AppText::sans(12)
                        .withWeight(h->tone == Tone::muted ? 400 : 700)
                        .withColor(toneInk(h->tone)));
}

}  // namespace velora::phone_parts
