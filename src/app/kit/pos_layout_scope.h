#pragma once

#include <QPointer>
#include <QWidget>

#include "app/kit/pos_layout.h"

namespace velora {

// Makes one PosLayout available to every part below it: the layout of its own
// size in logical pixels (its real size divided by the display scale). It
// holds one child that fills it; `changed` is emitted only when the new
// layout is not equal to the old one, so parts that follow it rebuild only
// then.
class PosLayoutScope : public QWidget {
    Q_OBJECT
public:
    explicit PosLayoutScope(QWidget* parent = nullptr);

    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }
    PosLayout layout() const { return m_layout; }

    // The nearest scope above `widget` (or `widget` itself), within its window.
    static PosLayoutScope* nearest(const QWidget* widget);

signals:
    void changed(const velora::PosLayout& layout);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void recompute();

    PosLayout m_layout;
    QPointer<QWidget> m_child;
};

}  // namespace velora
