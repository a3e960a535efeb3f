/*
 * Gives a Button the look that belongs to a dialog tone. Both constructors end in the one that
 * takes options, and setKind() later goes through the same mapping in styleOf(), so the stored
 * kind and the style on screen stay in step.
 */
#include "kit/modal/pos_modal_button.h"

namespace velora {

const ButtonStyle& PosModalButton::styleOf(Tone kind) {
    switch (kind) {
        case Tone::accent:
            return st::primaryButton;
        case Tone::plain:
            return st::ghostButton;
        case Tone::danger:
            return st::dangerButton;
        case Tone::warn:
            return st::warnButton;
        // These tones have no button style of their own: they leave the switch and share the
        // primary style with accent.
        case Tone::ok:
        case Tone::muted:
            break;
    }
    return st::primaryButton;
}

PosModalButton::PosModalButton(QString label, std::function<void()> onTap, Tone kind,
                               std::optional<PosIcon> icon, QWidget* parent)
    : PosModalButton(std::move(label), std::move(onTap),
                     PosModalButtonOptions{.kind = kind, .icon = icon}, parent) {}

PosModalButton::PosModalButton(QString label, std::function<void()> onTap,
                               PosModalButtonOptions options, QWidget* parent)
    : Button(styleOf(options.kind),
             {.label = std::move(label),
              .icon = options.icon,
              .onTap = std::move(onTap),
              .busy = options.busy,
              .name = QStringLiteral("posModalButton")},
             parent),
      m_kind(options.kind) {
    // The spinner is there from the start, hidden until the button is busy.
    ensureSpinner();
}

void PosModalButton::setKind(Tone kind) {
    // Stored before the style is applied, so whatever runs during setButtonStyle() already reads
    // the new kind.
    m_kind = kind;
    setButtonStyle(styleOf(kind));
}

}  // namespace velora
