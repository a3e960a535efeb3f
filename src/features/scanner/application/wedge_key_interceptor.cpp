#include "features/scanner/application/wedge_key_interceptor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace velora {

namespace {

bool isTerminatorKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab;
}

WedgeKeyEvent wedgeEventOf(const QKeyEvent* event) {
    WedgeKeyEvent key;
    key.kind = event->isAutoRepeat() ? WedgeKeyKind::repeat : WedgeKeyKind::down;
    key.logicalKey = event->key();
    key.physical = wedge_keys::usageOfNativeScanCode(event->nativeScanCode());
    key.text = event->text();
    key.control = event->modifiers().testFlag(Qt::ControlModifier);
    key.timestampMs = event->timestamp();
    return key;
}

}  // namespace

WedgeKeyInterceptor& WedgeKeyInterceptor::instance() {
    static WedgeKeyInterceptor* interceptor = new WedgeKeyInterceptor;
    return *interceptor;
}

void WedgeKeyInterceptor::attach(WedgeKeyHandler* handler) {
    WedgeKeyInterceptor& self = instance();
    self.m_handler = handler;
    self.m_pending = {};
    self.m_lastEvent = nullptr;
    self.ensureInstalled();
}

void WedgeKeyInterceptor::detach(WedgeKeyHandler* handler) {
    WedgeKeyInterceptor& self = instance();
    if (self.m_handler == handler) {
        self.m_handler = nullptr;
        self.m_pending = {};
        self.m_lastEvent = nullptr;
    }
}

WedgeKeyHandler* WedgeKeyInterceptor::attached() {
    return instance().m_handler;
}

void WedgeKeyInterceptor::ensureInstalled() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && m_installedOn != app) {
        app->installEventFilter(this);
        m_installedOn = app;
    }
}

bool WedgeKeyInterceptor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !m_handler) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    return type == QEvent::ShortcutOverride ? onShortcutOverride(watched, key)
                                            : onKeyPress(watched, key);
}

bool WedgeKeyInterceptor::continues(QObject* watched, const QKeyEvent* event) const {
    if (event != m_lastEvent || event->type() != m_lastType || !m_lastReceiver ||
        event->timestamp() != m_lastTimestamp || event->key() != m_lastKey) {
        return false;
    }
    // Handed up the parent chain one step at a time.
    const QObject* last = m_lastReceiver.data();
    return last->isWidgetType() && watched == static_cast<const QWidget*>(last)->parentWidget();
}

void WedgeKeyInterceptor::remember(QObject* watched, const QKeyEvent* event, bool consumed) {
    m_lastEvent = event;
    m_lastType = event->type();
    m_lastTimestamp = event->timestamp();
    m_lastKey = event->key();
    m_lastReceiver = watched;
    m_lastConsumed = consumed;
}

bool WedgeKeyInterceptor::onShortcutOverride(QObject* watched, QKeyEvent* event) {
    if (continues(watched, event)) {
        remember(watched, event, m_lastConsumed);
        return m_lastConsumed;
    }
    m_pending = {};
    if (!isTerminatorKey(event->key()) || event->isAutoRepeat()) {
        remember(watched, event, false);
        return false;
    }
    const QPointer<QObject> receiver(watched);
    const bool consumed = m_handler->onWedgeKey(wedgeEventOf(event));
    m_pending = {true, event->key(), event->modifiers(), event->timestamp(), consumed};
    remember(receiver.data(), event, consumed);
    if (consumed) {
        event->accept();
    }
    return consumed;
}

bool WedgeKeyInterceptor::onKeyPress(QObject* watched, QKeyEvent* event) {
    // The window hands every key press on to its focus widget: it is offered
    // there, where the focus is known.
    if (!watched->isWidgetType()) {
        return false;
    }
    if (continues(watched, event)) {
        remember(watched, event, m_lastConsumed);
        return m_lastConsumed;
    }
    if (m_pending.valid) {
        const Pending pending = m_pending;
        m_pending = {};
        if (pending.key == event->key() && pending.modifiers == event->modifiers() &&
            pending.timestamp == event->timestamp() && !event->isAutoRepeat()) {
            remember(watched, event, pending.consumed);
            return pending.consumed;
        }
    }
    // The handler may close the receiver (a scan opening another page).
    const QPointer<QObject> receiver(watched);
    const bool consumed = m_handler->onWedgeKey(wedgeEventOf(event));
    remember(receiver.data(), event, consumed);
    return consumed;
}

}  // namespace velora
