/*
 * A push button that derives its size, colours and content from its kind, label, optional icon and
 * busy state. Changes to the action or busy state go through refresh, which sets or clears the tap
 * handler, shows or hides the spinner and announces the new look. Icon and spinner share one slot
 * ahead of the label; the size hints, eliding, spinner placement and painting all rely on
 * leadWidth for it and must keep agreeing.
 */
#include "app/kit/pos_modal_button.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include "app/kit/display_scaler.h"
#include "app/kit/ic.h"
#include "app/kit/pos_spinner.h"
#include "app/theme/app_text.h"
#include "app/theme/display_scale.h"

namespace velora {

namespace {

constexpr qreal kHeight = 42;
constexpr qreal kPad = 18;
constexpr qreal kIcon = 16;
constexpr qreal kSpinner = 15;
constexpr qreal kGap = 8;

TextStyle labelStyle() {
    return AppText::sans(13.5).withWeight(700);
}

QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(
        a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

}  // namespace

PosModalButton::PosModalButton(QString label, std::function<void()> onTap, PosModalButtonKind kind,
                               std::optional<PosIcon> icon, bool busy, QWidget* parent)
    : HoverButton(parent),
      m_label(std::move(label)),
      m_action(std::move(onTap)),
      m_kind(kind),
      m_icon(icon),
      m_busy(busy) {
    setObjectName(QStringLiteral("posModalButton"));
    setAccessibleName(m_label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_spinner = new PosSpinner(T::muted, 2, kSpinner, this);
    m_spinner->setObjectName(QStringLiteral("posModalButtonSpinner"));
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    refresh();
}

void PosModalButton::setLabel(const QString& label) {
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void PosModalButton::setKind(PosModalButtonKind kind) {
    m_kind = kind;
    update();
    emit lookChanged();
}

void PosModalButton::setAction(std::function<void()> onTap) {
    m_action = std::move(onTap);
    refresh();
}

void PosModalButton::setBusy(bool busy) {
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    refresh();
}

void PosModalButton::refresh() {
    // The surface reacts only while enabled: a busy or actionless button is
    // inert, shows no hover and runs nothing.
    if (isEnabledButton()) {
        setOnTap([this] {
            if (isEnabledButton()) {
                // Runs a copy, since the action may call setAction and replace m_action, which
                // would destroy the function while it is still running.
                auto action = m_action;
                action();
            }
        });
    } else {
        setOnTap(nullptr);
    }
    m_spinner->setVisible(m_busy);
    // The handler ignores its argument, so null is fine. The spinner is placed again because the
    // width of the leading slot depends on m_busy.
    resizeEvent(nullptr);
    updateGeometry();
    update();
    emit lookChanged();
}

QColor PosModalButton::accent() const {
    switch (m_kind) {
        case PosModalButtonKind::brand:
            return T::brand;
        case PosModalButtonKind::ghost:
            return T::white;
        case PosModalButtonKind::danger:
            return T::danger;
        case PosModalButtonKind::orange:
            return T::orange;
    }
    return T::brand;
}

QColor PosModalButton::background() const {
    return isEnabledButton() ? accent() : T::line;
}

QColor PosModalButton::foreground() const {
    if (!isEnabledButton()) {
        return T::muted;
    }
    if (m_kind == PosModalButtonKind::ghost) {
        return mix(T::ink2, T::brand, look().hover);
    }
    return T::white;
}

QList<BoxShadow> PosModalButton::shadows() const {
    if (!isEnabledButton() || m_kind == PosModalButtonKind::ghost) {
        return {};
    }
    return T::lift(accent(), 16, static_cast<int>(std::lround(0.22 * 255)), 6);
}

// Busy wins over the icon, so the two never take space together. At a display scale of 1 the slot
// is 15 + 8 = 23 wide with the spinner and 16 + 8 = 24 with an icon.
qreal PosModalButton::leadWidth() const {
    if (m_busy) {
        return dp(kSpinner) + dp(kGap);
    }
    if (m_icon) {
        return dp(kIcon) + dp(kGap);
    }
    return 0;
}

QSize PosModalButton::sizeHint() const {
    const QFontMetricsF metrics(labelStyle().font());
    const qreal w = dp(kPad) * 2 + leadWidth() + metrics.horizontalAdvance(m_label);
    // Rounding up and adding a spare pixel keeps the label whole at its own hint: at scale 1,
    // padding of 36, an icon slot of 24 and a label of 80.4 make 140.4, so the hint is 142.
    return {static_cast<int>(std::ceil(w)) + 1, dpi(kHeight)};
}

QSize PosModalButton::minimumSizeHint() const {
    // Keeps just 24 logical pixels for the label, so a tight row can squeeze the button and
    // shownLabel cuts the text.
    return {static_cast<int>(dp(kPad) * 2 + leadWidth() + dp(24)), dpi(kHeight)};
}

QString PosModalButton::shownLabel() const {
    const QFontMetricsF metrics(labelStyle().font());
    const qreal room = width() - dp(kPad) * 2 - leadWidth();
    return metrics.elidedText(m_label, Qt::ElideRight, std::max<qreal>(room, 0));
}

bool PosModalButton::isLabelElided() const {
    return shownLabel() != m_label;
}

// Centres the slot and the shown label as one group: in a button 200 wide at scale 1, a slot of 24
// and a text of 80 give a width of 104 starting at 48.
QRectF PosModalButton::contentRect() const {
    const QFontMetricsF metrics(labelStyle().font());
    const qreal text = metrics.horizontalAdvance(shownLabel());
    const qreal w = std::min<qreal>(leadWidth() + text, width() - dp(kPad) * 2);
    return {(width() - w) / 2, 0, w, qreal(height())};
}

void PosModalButton::resizeEvent(QResizeEvent*) {
    const QRectF content = contentRect();
    const int side = dpi(kSpinner);
    // The spinner leads the label: at the start edge of the content.
    const int x = layoutDirection() == Qt::RightToLeft ? static_cast<int>(content.right()) - side
                                                       : static_cast<int>(content.left());
    const QRect start(x, (height() - side) / 2, side, side);
    m_spinner->setGeometry(start);
}

bool PosModalButton::event(QEvent* event) {
    // Padding, gap and spinner size follow the scale, so the spinner must move even when the
    // button keeps its size and gets no resize event.
    if (event->type() == DisplayScaler::ScaleChange) {
        updateGeometry();
        resizeEvent(nullptr);
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        resizeEvent(nullptr);
    }
    return HoverButton::event(event);
}

void PosModalButton::paintButton(QPainter& painter, const Look& look) {
    // The half-pixel inset keeps the 1-pixel outline, which is centred on the path, within the
    // widget instead of half clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = dp(12);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, background());
    if (m_kind == PosModalButtonKind::ghost) {
        painter.setPen(QPen(isEnabledButton() ? mix(T::line, T::brand, look.hover) : T::line, 1));
        painter.drawPath(path);
    }
    const QColor fg = foreground();
    const QRectF content = contentRect();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    qreal textStart = content.left();
    qreal textEnd = content.right();
    if (!m_busy && m_icon) {
        const qreal side = dp(kIcon);
        const qreal x = rtl ? content.right() - side : content.left();
        Ic::paint(painter, QRectF(x, (height() - side) / 2, side, side), *m_icon, fg);
    }
    // Takes the slot off the reading start, the right side in right-to-left, which leaves the
    // label's own space.
    if (rtl) {
        textEnd -= leadWidth();
    } else {
        textStart += leadWidth();
    }
    painter.setFont(labelStyle().font());
    painter.setPen(fg);
    painter.drawText(QRectF(textStart, 0, std::max<qreal>(textEnd - textStart, 0), height()),
                     Qt::AlignCenter | Qt::TextSingleLine, shownLabel());
}

}  // namespace velora
