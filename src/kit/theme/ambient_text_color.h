#pragma once

#include <QColor>

class QWidget;

namespace velora {

// The colour of the text run a part sits in, for parts that draw in "the
// current text colour" (icons without a colour of their own). A part that
// sets a text colour for what lies inside it marks itself with
// setAmbientTextColor; readers take the nearest mark up the widget tree
// within the window, else ink. A property rather than the palette, because
// the application's style sheet re-polishes palettes.
void setAmbientTextColor(QWidget* widget, const QColor& color);
QColor ambientTextColor(const QWidget* widget);

}  // namespace velora
