/*
 * Picks a compact note style by tone and builds the kit's note from it. The constructor, fillOf
 * and inkOf go through styleOf, so the colours a caller asks for are those of the style the note
 * was built with.
 */
#include "kit/auth/auth_note.h"

#include "kit/auth/auth_field.h"
#include "kit/auth/auth_inline_button.h"
#include "kit/style/kit_styles.h"

namespace velora {

const NoteStyle& AuthNote::styleOf(Tone tone) {
    switch (tone) {
        case Tone::accent:
            return st::infoNoteCompact;
        case Tone::danger:
            return st::errorNoteCompact;
        case Tone::ok:
            return st::okNoteCompact;
        // These tones fall back to the info style.
        case Tone::plain:
        case Tone::warn:
        case Tone::muted:
            break;
    }
    return st::infoNoteCompact;
}

QColor AuthNote::fillOf(Tone tone) {
    return styleOf(tone).fill;
}

QColor AuthNote::inkOf(Tone tone) {
    return styleOf(tone).ink;
}

AuthNote::AuthNote(QString text, Tone tone, AuthInlineButton* action, QWidget* parent)
    : Note(
          std::move(text), styleOf(tone),
          [&] {
              Note::Parts parts;
              parts.icon = tone == Tone::ok ? PosIcon::check : PosIcon::alert;
              parts.below = action;
              // The fields' halo room, so the note lines up with them.
              const int halo = int(AuthField::kHaloInset);
              parts.inset = QMargins(halo, 0, halo, 0);
              parts.name = QStringLiteral("authNote");
              return parts;
          }(),
          parent),
      m_tone(tone),
      m_action(action) {}

}  // namespace velora
