#include "kit/page/page_button.h"

#include "kit/controls/button_face.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/kit_styles.h"

namespace velora {

namespace {

const ButtonStyle& pageButtonStyle(PageButtonKind kind, bool pill, bool round) {
    switch (kind) {
        case PageButtonKind::brand:
            return round  ? ButtonStyle::pageBrandRound
                   : pill ? ButtonStyle::pageBrandPill
                          : ButtonStyle::pageBrand;
        case PageButtonKind::orange:
            return round  ? ButtonStyle::pageWarnRound
                   : pill ? ButtonStyle::pageWarnPill
                          : ButtonStyle::pageWarn;
        case PageButtonKind::ghost:
            return round  ? ButtonStyle::pageGhostRound
                   : pill ? ButtonStyle::pageGhostPill
                          : ButtonStyle::pageGhost;
    }
    return ButtonStyle::pageBrand;
}

ButtonFace pageFace(const PageButton& button) {
    const PageButtonOptions& spec = button.spec();
    if (button.isCircular()) {
        return ButtonFace(pageButtonStyle(spec.kind, true, true),
                          {.icon = spec.icon.value_or(PosIcon::menu)}, button.layoutDirection());
    }
    return ButtonFace(pageButtonStyle(spec.kind, spec.pill, false),
                      {.label = spec.label, .icon = spec.icon, .spread = spec.expand},
                      button.layoutDirection());
}

}  // namespace

PageButton::PageButton(PageButtonOptions spec, QWidget* parent)
    : PageButton(std::move(spec), false, parent) {}

PageButton* PageButton::onPhone(PageButtonOptions spec, QWidget* parent) {
    return new PageButton(std::move(spec), true, parent);
}

PageButton::PageButton(PageButtonOptions spec, bool circular, QWidget* parent)
    : HoverButton(parent), m_spec(std::move(spec)), m_circular(circular) {
    setObjectName(QStringLiteral("pageButton"));
    setAccessibleName(m_spec.label);
    setFocusRadius(pageFace(*this).focusRadius());
    setSizePolicy(m_spec.expand ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                  QSizePolicy::Fixed);
    if (m_circular) {
        setTip(m_spec.label);
    }
    setOnTap(m_spec.onTap);
}

QColor PageButton::fill() const {
    return pageFace(*this).fill(isEnabledButton(), look().hover);
}

QColor PageButton::content() const {
    return pageFace(*this).ink(isEnabledButton(), look().hover);
}

QColor PageButton::border() const {
    return pageFace(*this).border(isEnabledButton(), look().hover);
}

qreal PageButton::lift() const {
    const Look l = look();
    return pageFace(*this).lift(isEnabledButton(), l.hover, l.press);
}

qreal PageButton::labelScale() const {
    return pageFace(*this).labelScale(width());
}

QSize PageButton::sizeHint() const {
    return pageFace(*this).sizeHint();
}

QSize PageButton::minimumSizeHint() const {
    return pageFace(*this).minimumSizeHint();
}

void PageButton::paintButton(QPainter& painter, const Look&) {
    const Look now = look();
    pageFace(*this).paint(painter, QRectF(rect()), isEnabledButton(), now.hover, now.press);
}

}  // namespace velora
