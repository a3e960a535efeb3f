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
#include "kit/theme/kit_styles.h"

namespace velora {

namespace {

constexpr qreal kSpinner = 15;

const ButtonStyle& modalButtonStyle(PosModalButtonKind kind) {
    switch (kind) {
        case PosModalButtonKind::brand:
            return ButtonStyle::modalBrand;
        case PosModalButtonKind::ghost:
            return ButtonStyle::modalGhost;
        case PosModalButtonKind::danger:
            return ButtonStyle::modalDanger;
        case PosModalButtonKind::orange:
            return ButtonStyle::modalWarn;
    }
    return ButtonStyle::modalBrand;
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
    return modalButtonStyle(m_kind).fill(true);
}

QColor PosModalButton::background() const {
    return modalButtonStyle(m_kind).fill(isEnabledButton());
}

QColor PosModalButton::foreground() const {
    return modalButtonStyle(m_kind).ink(isEnabledButton(), look().hover);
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
    return m_icon ? dp(modalButtonStyle(m_kind).iconSide) : 0;
}

IconLabelRow PosModalButton::row(qreal room, const QColor& color) const {
    // The spinner takes the icon's place: the label never moves.
    const ButtonStyle& style = modalButtonStyle(m_kind);
    return IconLabelRow(m_busy ? std::nullopt : m_icon, leadSide(), dp(style.gap), m_label,
                        style.label().withColor(color), room, layoutDirection());
}

QSize PosModalButton::sizeHint() const {
    const ButtonStyle& style = modalButtonStyle(m_kind);
    const qreal w = dp(style.padding) * 2 + row(0, T::ink).width();
    return {static_cast<int>(std::ceil(w)), dpi(style.height)};
}

QSize PosModalButton::minimumSizeHint() const {
    const ButtonStyle& style = modalButtonStyle(m_kind);
    const qreal lead = leadSide() > 0 ? leadSide() + dp(style.gap) : 0;
    return {static_cast<int>(dp(style.padding) * 2 + lead + dp(24)), dpi(style.height)};
}

bool PosModalButton::isLabelElided() const {
    return row(width() - dp(modalButtonStyle(m_kind).padding) * 2, T::ink).label().isElided();
}

void PosModalButton::resizeEvent(QResizeEvent*) {
    // The spinner leads the label: at the start edge of the content.
    const QRectF lead =
        row(width() - dp(modalButtonStyle(m_kind).padding) * 2, T::ink).leadRect(QRectF(rect()));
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
    const ButtonStyle& style = modalButtonStyle(m_kind);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = dp(style.radius);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, background());
    if (style.outlined) {
        painter.setPen(QPen(style.border(isEnabledButton(), look.hover), 1));
        painter.drawPath(path);
    }
    const QColor fg = foreground();
    row(width() - dp(style.padding) * 2, fg).paint(painter, QRectF(rect()), fg);
}

}  // namespace velora
