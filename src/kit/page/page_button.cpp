#include "kit/page/page_button.h"

namespace velora {

const ButtonStyle& PageButton::styleOf(Tone kind, bool pill, bool round) {
    switch (kind) {
        case Tone::warn:
            return round ? st::warnButtonRound : pill ? st::warnButtonPill : st::warnButtonFit;
        case Tone::plain:
            return round ? st::ghostButtonRound : pill ? st::ghostButtonPill : st::ghostButtonFit;
        case Tone::accent:
        case Tone::ok:
        case Tone::danger:
        case Tone::muted:
            break;
    }
    return round ? st::primaryButtonRound : pill ? st::primaryButtonPill : st::primaryButtonFit;
}

PageButton::PageButton(PageButtonOptions spec, QWidget* parent)
    : PageButton(std::move(spec), false, parent) {}

PageButton* PageButton::onPhone(PageButtonOptions spec, QWidget* parent) {
    return new PageButton(std::move(spec), true, parent);
}

PageButton::PageButton(PageButtonOptions spec, bool circular, QWidget* parent)
    : Button(styleOf(spec.kind, spec.pill, circular),
             circular ? ButtonOptions{.icon = spec.icon.value_or(PosIcon::menu),
                                      .onTap = spec.onTap,
                                      .tooltip = spec.label,
                                      .name = QStringLiteral("pageButton")}
                      : ButtonOptions{.label = spec.label,
                                      .icon = spec.icon,
                                      .onTap = spec.onTap,
                                      .expand = spec.expand,
                                      .name = QStringLiteral("pageButton")},
             parent),
      m_spec(std::move(spec)),
      m_circular(circular) {
    setAccessibleName(m_spec.label);
    setSizePolicy(m_spec.expand ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                  QSizePolicy::Fixed);
}

}  // namespace velora
