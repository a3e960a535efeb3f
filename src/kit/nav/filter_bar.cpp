/*
 * Lays a list of controls out as a bar, on one stretching row or as wrapping lines, and paints a
 * rounded box behind them. The LayoutWatch hands each new PosLayout to rebuild(), which builds the
 * Qt layout the first time and afterwards just renews margins and gaps. The size methods ask that
 * layout, so the constructor has to run rebuild() before a parent measures the bar.
 */
#include "kit/nav/filter_bar.h"

#include <QHBoxLayout>
#include <QPainter>

#include "kit/layout/flow_layout.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_paint_p.h"

namespace velora {

namespace {

// Clear strip under the painted box. rebuild() adds it to the bottom margin and paintEvent() takes
// it off the box, so both must use the same value or the controls sit off the box's centre.
constexpr qreal kBelow = 16;
constexpr qreal kFilterBarRadius = 14;

}  // namespace

FilterBar::FilterBar(QList<QWidget*> controls, bool singleRow, QWidget* parent)
    : QWidget(parent), m_singleRow(singleRow) {
    setObjectName(QStringLiteral("filterBar"));
    for (QWidget* c : controls) {
        c->setParent(this);
        m_controls.append(c);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) { rebuild(layout); });
    rebuild(m_watch->layout());
}

qreal FilterBar::gap() const {
    return m_watch->layout().isPhone() ? 9 : 12;
}

void FilterBar::rebuild(const PosLayout& layout) {
    const QMarginsF p = layout.filterBarPadding();
    const QMargins margins = dpMargins(p.left(), p.top(), p.right(), p.bottom() + kBelow);
    const qreal g = layout.isPhone() ? 9 : 12;
    // The layout is made once and only re-spaced after: the change may come
    // in the middle of a layout pass over this bar, which must not find its
    // layout deleted under it.
    if (m_singleRow) {
        auto* row = qobject_cast<QHBoxLayout*>(this->layout());
        if (!row) {
            row = new QHBoxLayout(this);
            for (int i = 0; i < m_controls.size(); ++i) {
                if (QWidget* c = m_controls[i]) {
                    if (i == 0) {
                        // Ignored drops this control's size hint from the row's width, and the
                        // stretch of 1 against 0 hands it what the others leave.
                        c->setSizePolicy(QSizePolicy::Ignored, c->sizePolicy().verticalPolicy());
                    }
                    row->addWidget(c, i == 0 ? 1 : 0, Qt::AlignVCenter);
                }
            }
        }
        row->setContentsMargins(margins);
        row->setSpacing(dpi(g));
        return;
    }
    auto* flow = dynamic_cast<FlowLayout*>(this->layout());
    if (!flow) {
        flow = new FlowLayout(this, g, g);
        for (const QPointer<QWidget>& c : m_controls) {
            if (c) {
                flow->addWidget(c);
            }
        }
    }
    flow->setSpacings(g, g);
    flow->setContentsMargins(margins);
}

int FilterBar::lineCount() const {
    if (m_singleRow) {
        return 1;
    }
    // The single row has returned above, so the layout here is the FlowLayout that rebuild() made.
    // The margins come off because lines wrap within the inner width.
    auto* flow = static_cast<FlowLayout*>(layout());
    const QMargins m = flow->contentsMargins();
    return flow->runCountFor(width() - m.left() - m.right());
}

int FilterBar::heightForWidth(int width) const {
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                         : layout()->sizeHint().height();
}

QSize FilterBar::sizeHint() const {
    return layout()->sizeHint();
}

QSize FilterBar::minimumSizeHint() const {
    return layout()->minimumSize();
}

void FilterBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintRoundedBox(painter, QRectF(rect()).adjusted(0, 0, 0, -dp(kBelow)), dp(kFilterBarRadius),
                    T::white, T::line);
}

}  // namespace velora
