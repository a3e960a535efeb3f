#pragma once

#include <QWidget>

#include "kit/icon/pos_icon.h"

namespace velora {

struct NoteStyle;

enum class ModalNoteTone { info, warn, danger };

// A coloured note in a dialog body: the icon and the wrapped text in the
// tone's colour on its soft background.
class ModalNote : public QWidget {
    Q_OBJECT
public:
    ModalNote(QString text, ModalNoteTone tone = ModalNoteTone::info, PosIcon icon = PosIcon::alert,
              QWidget* parent = nullptr);

    ModalNoteTone tone() const { return m_tone; }
    static QColor background(ModalNoteTone tone);
    static QColor foreground(ModalNoteTone tone);
    static const NoteStyle& styleOf(ModalNoteTone tone);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ModalNoteTone m_tone;
};

}  // namespace velora
