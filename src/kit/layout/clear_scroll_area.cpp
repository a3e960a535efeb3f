/*
 * Makes a scroll area with its frame, viewport fill and own background turned off; the caller puts
 * the content in with setWidget.
 */
#include "kit/layout/clear_scroll_area.h"

#include <QScrollArea>

namespace velora {

QScrollArea* clearScrollArea(QWidget* parent, const QString& objectName) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content be resized with the viewport instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    return scroll;
}

}  // namespace velora
