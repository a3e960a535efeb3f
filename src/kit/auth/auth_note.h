#pragma once

#include "kit/controls/note.h"
#include "kit/theme/tone.h"

namespace velora {

struct NoteStyle;

class AuthInlineButton;

// A note of the sign-in frame: the kit's note under the tone's sign-in
// style, the tone's icon at the start and the text beside it, and the inline
// action under the text when given (the note owns it).
//   info   #EAF6F4 fill, #006B91 ink, alert icon
//   error  #FDECEC fill, #B0392B ink, alert icon
//   ok     #E6F8E9 fill, #0A9B22 ink, check icon
class AuthNote : public Note {
    Q_OBJECT
public:
    AuthNote(QString text, Tone tone, AuthInlineButton* action = nullptr,
             QWidget* parent = nullptr);

    Tone tone() const { return m_tone; }
    AuthInlineButton* action() const { return m_action; }

    static const NoteStyle& styleOf(Tone tone);
    static QColor fillOf(Tone tone);
    static QColor inkOf(Tone tone);

private:
    Tone m_tone;
    AuthInlineButton* m_action;
};

}  // namespace velora
