#pragma once

#include <QLineEdit>

namespace velora {

// Lays a line edit's text out in the direction of what is typed (its first
// strong character or figure; `fallback`, the page's direction, while it is
// empty), with the caret and the hint at that direction's start edge. The
// alignment is absolute: an empty line edit takes the input method's
// direction for its caret, not its own, and would put the caret at the left
// under a hint at the right.
void followTextDirection(QLineEdit* edit, Qt::LayoutDirection fallback);

}  // namespace velora
