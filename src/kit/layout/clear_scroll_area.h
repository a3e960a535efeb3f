// A vertical scroll area that paints nothing of its own, so the card or
// page under it shows through; it never scrolls sideways.
#pragma once

#include <QString>

class QScrollArea;
class QWidget;

namespace velora {

QScrollArea* clearScrollArea(QWidget* parent, const QString& objectName);

}  // namespace velora
