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

// The same reading direction, but the text keeps the start edge of `field`
// whatever is typed: in a right-to-left field Arabic reads right to left and
// a Latin value or a figure left to right, both at the right, where the caret
// of the empty field stands.
void followTypedDirection(QLineEdit* edit, Qt::LayoutDirection field);

}  // namespace velora
