#include "kit/overlay/snack_bar_clearance.h"

#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/theme/display_scale.h"

#include <QChildEvent>
#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <algorithm>

namespace velora {

namespace {

// Watches the window's overlay host for snack bars and moves one that would
// cover the kept part. Lives as long as its owner.
class SnackBarClearance : public QObject {
public:
    SnackBarClearance(QWidget* owner, std::function<QRect()> area)
        : QObject(owner), m_owner(owner), m_area(std::move(area)) {
        owner->installEventFilter(this);
        attach();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_owner) {
            switch (event->type()) {
                case QEvent::Show:
                case QEvent::ParentChange:
                    attach();
                    [[fallthrough]];
                case QEvent::Move:
                case QEvent::Resize:
                    clearCurrent();
                    break;
                default:
                    break;
            }
        } else if (watched == m_host) {
            if (event->type() == QEvent::ChildAdded) {
                // Not yet built: its own moves say when it stands.
                if (QObject* child = static_cast<QChildEvent*>(event)->child();
                    child && child->isWidgetType())
                    child->installEventFilter(this);
            }
        } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                   event->type() == QEvent::Show) {
            if (auto* bar = qobject_cast<FloatingMessage*>(watched))
                clear(bar);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Only once shown: before that the owner may not be in its window yet.
    void attach() {
        if (!m_owner->isVisible())
            return;
        OverlayHost* host = OverlayHost::of(m_owner);
        if (host == m_host)
            return;
        if (m_host)
            m_host->removeEventFilter(this);
        m_host = host;
        if (!m_host)
            return;
        m_host->installEventFilter(this);
        for (auto* child : m_host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->installEventFilter(this);
    }

    void clearCurrent() {
        if (!m_host)
            return;
        if (FloatingMessenger* messenger = m_host->snackBars())
            if (FloatingMessage* bar = messenger->current())
                clear(bar);
    }

    void clear(FloatingMessage* bar) {
        if (m_moving || !m_host || bar->parentWidget() != m_host || !m_owner->isVisible() ||
            bar->isDismissed())
            return;
        const QRect local = m_area ? m_area() : m_owner->rect();
        if (local.isEmpty())
            return;
        QWidget* window = m_owner->window();
        if (!window->isAncestorOf(m_host))
            return;
        const QRect kept(m_host->mapFrom(window, m_owner->mapTo(window, local.topLeft())),
                         local.size());
        const QRect at = bar->geometry();
        if (!at.intersects(kept))
            return;
        const int margin = dpi(8);
        // Beside it, centred in the wider free side, when the bar fits there.
        const int leftRoom = kept.left();
        const int rightRoom = m_host->width() - kept.right() - 1;
        QPoint to = at.topLeft();
        if (std::max(leftRoom, rightRoom) >= at.width() + 2 * margin) {
            const int from = leftRoom >= rightRoom ? 0 : kept.right() + 1;
            const int room = std::max(leftRoom, rightRoom);
            to.setX(from + (room - at.width()) / 2);
        } else {
            to.setY(std::max(0, kept.top() - at.height() - dpi(12)));
        }
        if (to == at.topLeft())
            return;
        m_moving = true;
        bar->move(to);
        // With no dialog open the layer takes input, and paints, only where
        // the snack bar stands: that place moved with it.
        if (!m_host->mask().isEmpty())
            m_host->setMask(QRegion(bar->geometry()));
        m_moving = false;
    }

    QWidget* m_owner;
    std::function<QRect()> m_area;
    QPointer<OverlayHost> m_host;
    bool m_moving = false;
};

}  // namespace

void keepSnackBarsOff(QWidget* owner, std::function<QRect()> area) {
    if (owner)
        new SnackBarClearance(owner, std::move(area));
}

}  // namespace velora
