#pragma once

#include "kit/icon/pos_icon.h"
#include "kit/modal/modal_note.h"

#include <QString>

class QLayout;
class QVBoxLayout;

namespace velora {

// Empties `layout` for a rebuild. Its widgets are hidden at once, lose their
// object name (so a lookup by name finds only the new ones) and are deleted
// once control returns to the event loop, which lets a handler running in one
// of them return first.
void clearLayout(QLayout* layout);

// Replaces whatever `holder` shows by one note of `text`, named `objectName`;
// an empty text leaves it empty.
void showNoteIn(QVBoxLayout* holder, const QString& objectName, const QString& text,
                Tone tone = Tone::warn, PosIcon icon = PosIcon::alert);

}  // namespace velora
