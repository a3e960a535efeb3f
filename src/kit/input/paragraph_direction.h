#pragma once

#include <QPlainTextEdit>

namespace velora {

// Sets a multi-line field in the interface's paragraph direction: every
// paragraph, a Latin one too, stands at the start edge of `interface` (the
// right in the right-to-left interface), and so does the caret of an empty
// field; each paragraph reads in the direction of what is typed in it (its
// first letter; left to right when it has only figures). It holds when the
// field's layout direction changes later.
void followParagraphDirection(QPlainTextEdit* edit, Qt::LayoutDirection interface);

}  // namespace velora
