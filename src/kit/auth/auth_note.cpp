#include "kit/auth/auth_note.h"

#include "kit/auth/auth_field.h"
#include "kit/auth/auth_inline_button.h"
#include "kit/theme/kit_styles.h"

namespace velora {

const NoteStyle& AuthNote::styleOf(AuthNoteTone tone) {
    switch (tone) {
        case AuthNoteTone::info:
            return NoteStyle::authInfo;
        case AuthNoteTone::error:
            return NoteStyle::authError;
        case AuthNoteTone::ok:
            return NoteStyle::authOk;
    }
    return NoteStyle::authInfo;
}

QColor AuthNote::fillOf(AuthNoteTone tone) {
    return styleOf(tone).fill;
}

QColor AuthNote::inkOf(AuthNoteTone tone) {
    return styleOf(tone).ink;
}

AuthNote::AuthNote(QString text, AuthNoteTone tone, AuthInlineButton* action, QWidget* parent)
    : Note(
          std::move(text), styleOf(tone),
          [&] {
              Note::Parts parts;
              parts.icon = tone == AuthNoteTone::ok ? PosIcon::check : PosIcon::alert;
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
