#pragma once

#include "kit/controls/note.h"
#include "kit/icon/pos_icon.h"

namespace velora {

struct NoteStyle;

enum class ModalNoteTone { info, warn, danger };

// A coloured note in a dialog body: the kit's note under the tone's dialog
// style, the icon and the wrapped text in the tone's colour on its soft
// background.
class ModalNote : public Note {
    Q_OBJECT
public:
    ModalNote(QString text, ModalNoteTone tone = ModalNoteTone::info, PosIcon icon = PosIcon::alert,
              QWidget* parent = nullptr);

    ModalNoteTone tone() const { return m_tone; }
    static QColor background(ModalNoteTone tone);
    static QColor foreground(ModalNoteTone tone);
    static const NoteStyle& styleOf(ModalNoteTone tone);

private:
    ModalNoteTone m_tone;
};

}  // namespace velora
