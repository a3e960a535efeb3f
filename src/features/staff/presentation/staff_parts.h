#pragma once

#include "app/kit/modal_note.h"
#include "app/kit/pos_icon.h"
#include "app/kit/text_block.h"

#include <QColor>
#include <QString>

class QVBoxLayout;

namespace velora {

// The parts the users page, the permissions page and the invitation dialog
// share among themselves.
namespace staff_parts {

// The colour that marks a role wherever a person is shown.
QColor roleColour(const QString& role);

TextBlock* text(const QString& text, qreal size, const QColor& color, int weight = 500);

// Replaces whatever `holder` shows by one note of `text` (none when empty).
void showNote(QVBoxLayout* holder, const QString& objectName, const QString& text,
              ModalNoteTone tone, PosIcon icon = PosIcon::alert);

}  // namespace staff_parts
}  // namespace velora
