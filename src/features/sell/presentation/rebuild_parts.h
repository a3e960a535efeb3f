#pragma once

#include <QString>

class QLayout;
class QWidget;

namespace velora {

// What the bill's screens share when they rebuild a part from a new view.

// Empties `layout`, nested layouts too: its widgets hide at once and are
// deleted once control returns to the event loop, so a handler running in one
// of them may return first.
void emptyRebuiltLayout(QLayout* layout);

// Once the rebuilt parts show, gives the focus back to the first shown widget
// under `root` named `name` that takes it (the twin of the one that had it);
// nothing for an empty name.
void refocusNamed(QWidget* root, const QString& name);

}  // namespace velora
