#include "kit/modal/pos_modal_button.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/layout/display_scaler.h"
#include "kit/text/icon_label_row.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

constexpr qreal kModalButtonHeight = 42;
constexpr qreal kModalButtonPad = 18;
constexpr qreal kModalButtonIcon = 16;
constexpr qreal kSpinner = 15;
constexpr qreal kModalButtonGap = 8;

TextStyle modalButtonLabelStyle() {
    return AppText::sans(13.5).withWeight(700);
}

}  // namespace

PosModalButton::PosModalButton(QString label, std::function<void()> onTap, PosModalButtonKind kind,
                               std::optional<PosIcon> icon, QWidget* parent)
    : PosModalButton(std::move(label), std::move(onTap),
                     PosModalButtonOptions{.kind = kind, .icon = icon}, parent) {}

PosModalButton::PosModalButton(QString label, std::function<void()> onTap,
                               PosModalButtonOptions options, QWidget* parent)
    : HoverButton(parent),
      m_label(std::move(label)),
      m_action(std::move(onTap)),
      m_kind(options.kind),
      m_icon(options.icon),
      m_busy(options.busy) {
    setObjectName(QStringLiteral("posModalButton"));
    setAccessibleName(m_label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusRadius(12);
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
                auto action = m_action;
                action();
            }
        });
    } else {
        setOnTap(nullptr);
    }
    m_spinner->setVisible(m_busy);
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
        return T::mix(T::ink2, T::brand, look().hover);
    }
    return T::white;
}

QList<BoxShadow> PosModalButton::shadows() const {
    if (!isEnabledButton() || m_kind == PosModalButtonKind::ghost) {
        return {};
    }
    return T::lift(accent(), 16, static_cast<int>(std::lround(0.22 * 255)), 6);
}

qreal PosModalButton::leadSide() const {
    if (m_busy) {
        return dp(kSpinner);
    }
    return m_icon ? dp(kModalButtonIcon) : 0;
}

IconLabelRow PosModalButton::row(qreal room, const QColor& color) const {
    // The spinner takes the icon's place: the label never moves.
    return IconLabelRow(m_busy ? std::nullopt : m_icon, leadSide(), dp(kModalButtonGap), m_label,
                        modalButtonLabelStyle().withColor(color), room, layoutDirection());
}

QSize PosModalButton::sizeHint() const {
    const qreal w = dp(kModalButtonPad) * 2 + row(0, T::ink).width();
    return {static_cast<int>(std::ceil(w)), dpi(kModalButtonHeight)};
}

QSize PosModalButton::minimumSizeHint() const {
    const qreal lead = leadSide() > 0 ? leadSide() + dp(kModalButtonGap) : 0;
    return {static_cast<int>(dp(kModalButtonPad) * 2 + lead + dp(24)), dpi(kModalButtonHeight)};
}

bool PosModalButton::isLabelElided() const {
    return row(width() - dp(kModalButtonPad) * 2, T::ink).label().isElided();
}

void PosModalButton::resizeEvent(QResizeEvent*) {
    // The spinner leads the label: at the start edge of the content.
    const QRectF lead = row(width() - dp(kModalButtonPad) * 2, T::ink).leadRect(QRectF(rect()));
    const int side = dpi(kSpinner);
    m_spinner->setGeometry(static_cast<int>(std::lround(lead.center().x() - side / 2.0)),
                           (height() - side) / 2, side, side);
}

bool PosModalButton::event(QEvent* event) {
    if (event->type() == DisplayScaler::ScaleChange) {
        updateGeometry();
        resizeEvent(nullptr);
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        resizeEvent(nullptr);
    }
    return HoverButton::event(event);
}

void PosModalButton::paintButton(QPainter& painter, const Look& look) {
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = dp(12);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, background());
    if (m_kind == PosModalButtonKind::ghost) {
        painter.setPen(
            QPen(isEnabledButton() ? T::mix(T::line, T::brand, look.hover) : T::line, 1));
        painter.drawPath(path);
    }
    const QColor fg = foreground();
    row(width() - dp(kModalButtonPad) * 2, fg).paint(painter, QRectF(rect()), fg);
}

}  // namespace velora
