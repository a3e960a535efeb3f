/*
 * Fits one child to childRect(), when it is set and on each resize.
 */
#include "kit/layout/single_child_host.h"

namespace velora {

void SingleChildHost::setChild(QWidget* child) {
    // m_child is a QPointer, so a child deleted elsewhere reads as null here.
    if (m_child && m_child != child) {
        m_child->deleteLater();
    }
    m_child = child;
    if (child) {
        child->setParent(this);
        child->setGeometry(childRect());
        child->show();
    }
}

void SingleChildHost::placeChild() {
    if (m_child) {
        m_child->setGeometry(childRect());
    }
}

void SingleChildHost::resizeEvent(QResizeEvent* event) {
    placeChild();
    QWidget::resizeEvent(event);
}

}  // namespace velora
