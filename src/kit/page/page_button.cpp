/*
 * Turns one set of page options into a Button by choosing a ButtonStyle for the kind and shape.
 * The public constructor and onPhone() both end in the private constructor and differ only in the
 * circular flag. The options are kept afterwards, so that a caller can read them back.
 */
#include "kit/page/page_button.h"

namespace velora {

// `round` is tested before `pill`, so the round style wins when both are set. The tones that only
// break out of the switch share the primary styles.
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

PageButton::PageButton(PageButtonOptions options, QWidget* parent)
    : PageButton(std::move(options), false, parent) {}

PageButton* PageButton::onPhone(PageButtonOptions options, QWidget* parent) {
    return new PageButton(std::move(options), true, parent);
}

// Button is initialised before m_options, so it copies from `options` while they are still whole;
// the move must stay after it. The circular form passes the label on as the tooltip only and
// leaves `expand` out.
PageButton::PageButton(PageButtonOptions options, bool circular, QWidget* parent)
    : Button(styleOf(options.kind, options.pill, circular),
             circular ? ButtonOptions{.icon = options.icon.value_or(PosIcon::menu),
                                      .onTap = options.onTap,
                                      .tooltip = options.label,
                                      .name = QStringLiteral("pageButton")}
                      : ButtonOptions{.label = options.label,
                                      .icon = options.icon,
                                      .onTap = options.onTap,
                                      .expand = options.expand,
                                      .name = QStringLiteral("pageButton")},
             parent),
      m_options(std::move(options)),
      m_circular(circular) {
    setAccessibleName(m_options.label);
    setSizePolicy(m_options.expand ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                  QSizePolicy::Fixed);
}

}  // namespace velora
