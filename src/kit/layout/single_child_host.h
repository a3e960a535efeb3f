#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace velora {

// A widget that holds one child and places it itself: the child fills it
// unless a subclass gives it another rectangle. A new child takes the place
// of the old one, which is deleted from the event loop (so a child may be
// replaced from one of its own slots); the same child again only re-places it.
class SingleChildHost : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }

protected:
    // Where the child goes, in this widget's coordinates.
    virtual QRect childRect() const { return rect(); }
    // Puts the child at childRect() (after a change of what it depends on).
    void placeChild();
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_child;
};

}  // namespace velora
