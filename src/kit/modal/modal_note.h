#pragma once

#include "kit/controls/note.h"
#include "kit/icon/pos_icon.h"
#include "kit/theme/tone.h"

namespace velora {

struct NoteStyle;

// A coloured note in a dialog body: the kit's note under the tone's dialog
// style, the icon and the wrapped text in the tone's colour on its soft
// background.
class ModalNote : public Note {
    Q_OBJECT
public:
    ModalNote(QString text, Tone tone = Tone::accent, PosIcon icon = PosIcon::alert,
              QWidget* parent = nullptr);

    Tone tone() const { return m_tone; }
    static QColor background(Tone tone);
    static QColor foreground(Tone tone);
    static const NoteStyle& styleOf(Tone tone);

private:
    Tone m_tone;
};

}  // namespace velora
