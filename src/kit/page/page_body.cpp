/*
 * Builds a column with an optional fixed-height bar over a scroll area, and funnels every change
 * of geometry through relayout(). Layout changes arrive through the LayoutWatch, size and scale
 * changes through the event handlers, and a new bar or button through its setter. Each pass
 * derives the padding afresh from the current layout, the bar and the button, so no earlier state
 * has to be undone.
 */
#include "kit/page/page_body.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "kit/layout/display_scaler.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_fab.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {

constexpr qreal kPinnedHeight = 69;
constexpr qreal kPinnedTop = 12;
constexpr qreal kFabBottom = 96;
constexpr qreal kFabInset = 16;

}  // namespace

PageBody::PageBody(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pageBody"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_pinnedBox = new QWidget(this);
    m_pinnedBox->setObjectName(QStringLiteral("pagePinned"));
    auto* pinnedLayout = new QVBoxLayout(m_pinnedBox);
    pinnedLayout->setContentsMargins(0, 0, 0, 0);
    m_pinnedBox->hide();
    outer->addWidget(m_pinnedBox);
    m_scroll = new QScrollArea(this);
    m_scroll->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
    m_scroll->setObjectName(QStringLiteral("pageBodyScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("pageBodyContent"));
    m_column = new QVBoxLayout(m_content);
    m_column->setSpacing(0);
    // This stretch stays the last item, keeping short content at the top; addSection() counts on
    // it.
    m_column->addStretch(1);
    m_scroll->setWidget(m_content);
    // setWidget turns the content's background filling on, which would lay the
    // window colour over whatever the body stands on; let it show through.
    m_content->setAutoFillBackground(false);
    outer->addWidget(m_scroll, 1);
    // The watch must exist before the first relayout(), since padding() asks it for the layout. It
    // calls back only on a change, so the first pass is made by hand.
    m_watch = new LayoutWatch(this, [this](const PosLayout&) { relayout(); });
    relayout();
}

void PageBody::addSection(QWidget* section) {
    // Index count() - 1 is the stretch, so the section lands just before it and after the earlier
    // sections.
    m_column->insertWidget(m_column->count() - 1, section);
}

void PageBody::setFab(PageFab* fab) {
    // A replaced button is deleted once control returns to the event loop; passing the current one
    // again keeps it.
    if (m_fab && m_fab != fab) {
        m_fab->deleteLater();
    }
    m_fab = fab;
    if (fab) {
        // setParent() hides a widget, so the relayout() below is also what makes the button
        // visible.
        fab->setParent(this);
    }
    relayout();
}

void PageBody::setPinned(QWidget* pinned) {
    if (m_pinned && m_pinned != pinned) {
        m_pinned->deleteLater();
    }
    m_pinned = pinned;
    if (pinned) {
        m_pinnedBox->layout()->addWidget(pinned);
    }
    relayout();
}

PosLayout PageBody::layout() const {
    return m_watch->layout();
}

bool PageBody::showsFab() const {
    return m_fab && layout().isPhone();
}

// Starts from the layout's own padding and overrides single sides: a phone with both a bar and a
// button gets top 12 and bottom 96, with left and right unchanged.
QMarginsF PageBody::padding() const {
    QMarginsF p = layout().pagePadding();
    if (m_pinned) {
        p.setTop(kPinnedTop);
    }
    if (showsFab()) {
        p.setBottom(kFabBottom);
    }
    return p;
}

void PageBody::relayout() {
    const QMarginsF p = padding();
    m_column->setContentsMargins(dpMargins(p.left(), p.top(), p.right(), p.bottom()));
    m_pinnedBox->setVisible(static_cast<bool>(m_pinned));
    m_pinnedBox->setFixedHeight(dpi(kPinnedHeight));
    if (m_fab) {
        m_fab->setVisible(showsFab());
        if (showsFab()) {
            const QSize s = m_fab->sizeHint();
            const int room = dpi(PageFab::shadowRoom());
            // 16 from the left and the bottom edge, measured to the circle.
            m_fab->setGeometry(dpi(kFabInset) - room, height() - dpi(kFabInset) - s.height() + room,
                               s.width(), s.height());
            m_fab->raise();
        }
    }
}

// The button is placed by hand from height(), outside the box layout, so it must be placed again
// on each resize.
void PageBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool PageBody::event(QEvent* event) {
    if (event->type() == DisplayScaler::ScaleChange) {
        relayout();
    }
    return QWidget::event(event);
}

PageSliverBody::PageSliverBody(QWidget* pinned, QWidget* parent) : PageBody(parent) {
    setObjectName(QStringLiteral("pageSliverBody"));
    if (pinned) {
        setPinned(pinned);
    }
}

}  // namespace velora
