#pragma once

#include "kit/layout/pos_layout.h"
#include "kit/layout/single_child_host.h"

namespace velora {

// Makes one PosLayout available to every part below it: the layout of its own
// size in logical pixels (its real size divided by the display scale). It
// holds one child that fills it; `changed` is emitted only when the new
// layout is not equal to the old one, so parts that follow it rebuild only
// then.
class PosLayoutScope : public SingleChildHost {
    Q_OBJECT
public:
    explicit PosLayoutScope(QWidget* parent = nullptr);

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
};

}  // namespace velora
