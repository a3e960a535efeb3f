#include "kit/modal/pos_modal_button.h"

#include <QEvent>

#include "kit/controls/button_face.h"
#include "kit/controls/pos_spinner.h"
#include "kit/layout/display_scaler.h"
#include "kit/theme/kit_styles.h"

namespace velora {

namespace {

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

ButtonFace modalFace(const PosModalButton& button) {
    return ButtonFace(modalButtonStyle(button.kind()),
                      {.label = button.label(), .icon = button.icon(), .busy = button.isBusy()},
                      button.layoutDirection());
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
    setFocusRadius(modalFace(*this).focusRadius());
    m_spinner = new PosSpinner(T::muted, 2, ButtonFace::kSpinner, this);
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
    return modalFace(*this).fill(isEnabledButton(), look().hover);
}

QColor PosModalButton::foreground() const {
    return modalFace(*this).ink(isEnabledButton(), look().hover);
}

QList<BoxShadow> PosModalButton::shadows() const {
    return modalFace(*this).shadows(isEnabledButton());
}

QSize PosModalButton::sizeHint() const {
    return modalFace(*this).sizeHint();
}

QSize PosModalButton::minimumSizeHint() const {
    return modalFace(*this).minimumSizeHint();
}

bool PosModalButton::isLabelElided() const {
    return modalFace(*this).isLabelElided(width());
}

void PosModalButton::resizeEvent(QResizeEvent*) {
    m_spinner->setGeometry(modalFace(*this).spinnerRect(size()));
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
    modalFace(*this).paint(painter, QRectF(rect()), isEnabledButton(), look.hover);
}

}  // namespace velora
