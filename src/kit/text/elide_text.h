#pragma once

#include <QFontMetrics>
#include <QString>

namespace velora {

// The direction `text` reads in: that of its first strong character, else
// `fallback` (figures and signs alone).
Qt::LayoutDirection readingDirection(const QString& text, Qt::LayoutDirection fallback);

// `text` cut with an ellipsis to `width` at its end in reading order: an
// Arabic name loses its last letters and shows the ellipsis at its left, a
// Latin one at its right, whatever the direction of the line that draws it
// (the cut text and its ellipsis are isolated together). A text that fits
// comes back as it is.
QString elideAtEnd(const QString& text, const QFontMetrics& metrics, int width);

}  // namespace velora
