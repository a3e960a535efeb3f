#include "kit/page/sticky_aside.h"
#include "kit/layout/paint_direction.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputDevice>
#include <QScrollBar>
#include <QScrollEvent>
#include <QScroller>
#include <QWheelEvent>

#include <cmath>

#include "kit/theme/display_scale.h"

namespace velora {

StickyAside::StickyAside(QWidget* main, QWidget* aside, qreal asideWidth, qreal gap,
                         qreal topOffset, QWidget* parent)
    : QWidget(parent),
      m_main(main),
      m_aside(aside),
      m_asideWidth(asideWidth),
      m_gap(gap),
      m_topOffset(topOffset) {
    setObjectName(QStringLiteral("stickyAside"));
    m_main->setParent(this);
    m_aside->setParent(this);
    // The side column is drawn over the main column's space it slides past.
    m_aside->raise();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_main->installEventFilter(this);
    m_aside->installEventFilter(this);
}

StickyAside::Widths StickyAside::widthsFor(int width) const {
    const int gap = dpi(m_gap);
    const int aside = std::min(dpi(m_asideWidth), std::max(0, width - gap));
    return {std::max(0, width - aside - gap), aside};
}

int StickyAside::heightOf(const QWidget* w, int width) {
    int h = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    h = std::max(h, w->minimumSizeHint().height());
    return std::clamp(h, w->minimumHeight(), w->maximumHeight());
}

int StickyAside::heightForWidth(int width) const {
    const Widths w = widthsFor(width);
    return std::max(heightOf(m_main, w.main), heightOf(m_aside, w.aside));
}

QSize StickyAside::sizeHint() const {
    const int w = m_main->sizeHint().width() + dpi(m_gap) + dpi(m_asideWidth);
    return {w, heightForWidth(w)};
}

QSize StickyAside::minimumSizeHint() const {
    // As high as the columns need at the width it has, so that a page that
    // scrolls gives it its whole height.
    const int w = std::max(width(), dpi(m_asideWidth + m_gap));
    return {dpi(m_asideWidth + m_gap), heightForWidth(w)};
}

int StickyAside::travel() const {
    return std::max(0, m_main->height() - m_aside->height());
}

void StickyAside::place() {
    const Widths w = widthsFor(width());
    const int mainH = heightOf(m_main, w.main);
    const int asideH = heightOf(m_aside, w.aside);
    const int gap = dpi(m_gap);
    // The main column at the start edge, the aside at the end.
    const PaintDirection dir(this);
    const QRectF row(0, 0, w.main + gap + w.aside, 0);
    m_main->setGeometry(int(dir.atStart(row, w.main).left()), 0, w.main, mainH);
    m_aside->setGeometry(int(dir.atEnd(row, w.aside).left()), 0, w.aside, asideH);
    follow();
}

void StickyAside::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void StickyAside::findPage() {
    QScrollArea* found = nullptr;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            found = area;
            break;
        }
    }
    if (found == m_page) {
        return;
    }
    if (m_page) {
        disconnect(m_page->verticalScrollBar(), nullptr, this, nullptr);
    }
    m_page = found;
    if (m_page) {
        connect(m_page->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { follow(); });
    }
    follow();
}

void StickyAside::follow() {
    int shift = 0;
    if (m_page && m_page->widget()) {
        // Where the row's top stands in the page's content: the scroll
        // offset at which it would meet the viewport's top edge.
        const int reveal = mapTo(m_page->widget(), QPoint(0, 0)).y();
        const int offset = m_page->verticalScrollBar()->value();
        shift = std::clamp(offset - reveal + dpi(m_topOffset), 0, travel());
    }
    if (shift == m_shift && m_aside->y() == shift) {
        return;
    }
    m_shift = shift;
    // Moving a child only repaints; the row is not laid out again.
    m_aside->move(m_aside->x(), shift);
}

bool StickyAside::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show:
            findPage();
            break;
        case QEvent::LayoutDirectionChange:
            place();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

bool StickyAside::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_main || watched == m_aside) && event->type() == QEvent::LayoutRequest) {
        // A column's content changed its height.
        updateGeometry();
        place();
    }
    return QWidget::eventFilter(watched, event);
}

InnerScroll::InnerScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("innerScroll"));
    setFocusPolicy(Qt::NoFocus);  // its contents take the focus
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidget(content);
    // setWidget turns the content's background filling on; the colour under
    // the scroll view shows through instead.
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

    // Touch drags scroll kinetically and stop hard at the ends (of the list,
    // or of the page beyond them; see viewportEvent).
    QScroller* scroller = QScroller::scroller(viewport());
    QScrollerProperties props = scroller->scrollerProperties();
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(props);
    // The gesture is only grabbed where there is a touch screen to drive it.
    const auto devices = QInputDevice::devices();
    const bool touch = std::any_of(devices.begin(), devices.end(), [](const QInputDevice* d) {
        return d->type() == QInputDevice::DeviceType::TouchScreen;
    });
    if (touch) {
        QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    }
}

QAbstractScrollArea* InnerScroll::page() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            return area;
        }
    }
    return nullptr;
}

bool InnerScroll::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ScrollPrepare) {
        // A drag begins. The scroller is given the list's range extended by
        // the room the page has left on either side: the part of a drag or
        // of its momentum that runs past an end of the list moves the page,
        // by the same distance and at the same speed, and stops hard where
        // the page ends.
        const bool taken = QScrollArea::viewportEvent(event);
        auto* prepare = static_cast<QScrollPrepareEvent*>(event);
        m_pageBase.reset();
        QAbstractScrollArea* outer = page();
        if (!taken || !prepare->isAccepted() || !outer) {
            return taken;
        }
        const QScrollBar* pageBar = outer->verticalScrollBar();
        const QScrollBar* bar = verticalScrollBar();
        m_pageBase = pageBar->value();
        const qreal top = bar->minimum() - (pageBar->value() - pageBar->minimum());
        const qreal bottom = bar->maximum() + (pageBar->maximum() - pageBar->value());
        QRectF range = prepare->contentPosRange();
        range.setTop(top);
        range.setBottom(bottom);
        prepare->setContentPosRange(range);
        return true;
    }
    if (event->type() != QEvent::Scroll) {
        return QScrollArea::viewportEvent(event);
    }
    // The scroller's step: the list takes what lies within its range, the
    // page the rest.
    auto* step = static_cast<QScrollEvent*>(event);
    QScrollBar* bar = verticalScrollBar();
    const int at = static_cast<int>(std::lround(step->contentPos().y()));
    const int inner = std::clamp(at, bar->minimum(), bar->maximum());
    bar->setValue(inner);
    QAbstractScrollArea* outer = page();
    if (outer && m_pageBase) {
        outer->verticalScrollBar()->setValue(*m_pageBase + (at - inner));
    }
    return true;
}

void InnerScroll::wheelEvent(QWheelEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    const int before = bar->value();
    QScrollArea::wheelEvent(event);
    if (bar->value() != before) {
        return;
    }
    // At its end: the page scrolls on by the same turn.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* page = qobject_cast<QAbstractScrollArea*>(w)) {
            const QPointF at = page->viewport()->mapFromGlobal(event->globalPosition());
            QWheelEvent onPage(at, event->globalPosition(), event->pixelDelta(),
                               event->angleDelta(), event->buttons(), event->modifiers(),
                               event->phase(), event->inverted(), event->source());
            QCoreApplication::sendEvent(page->viewport(), &onPage);
            event->accept();
            return;
        }
    }
    event->ignore();
}

}  // namespace velora
