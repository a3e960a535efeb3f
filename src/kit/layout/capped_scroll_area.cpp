/*
 * Reports the rows' hinted height or the scaled cap, whichever is smaller, and the Fixed vertical
 * policy holds the layout to it. A layout request from the rows makes the parent layout ask again.
 */
#include "kit/layout/capped_scroll_area.h"

#include "kit/theme/display_scale.h"

#include <QEvent>

#include <algorithm>

namespace velora {

CappedScrollArea::CappedScrollArea(const QString& objectName, int cap, QWidget* parent)
    : QScrollArea(parent), m_cap(cap) {
    setObjectName(objectName);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CappedScrollArea::setRows(QWidget* rows) {
    setWidget(rows);
    rows->installEventFilter(this);
}

QSize CappedScrollArea::sizeHint() const {
    const int rows = widget() ? widget()->sizeHint().height() : 0;
    // If dpi(m_cap) is 200, rows 120 high give 120 and rows 500 high give 200; without rows the
    // height is 0.
    return {QScrollArea::sizeHint().width(), std::min(dpi(m_cap), rows)};
}

bool CappedScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    // QScrollArea watches its widget through this filter too, to follow resizes, so the event must
    // still reach it.
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace velora
