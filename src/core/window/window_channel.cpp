/*
 * Forwards method names to the single installed handler, and completes quietly when there is none.
 */
#include "core/window/window_channel.h"

namespace velora {

WindowChannel& WindowChannel::instance() {
    static WindowChannel channel;
    return channel;
}

void WindowChannel::setHandler(const QObject* owner, Handler handler) {
    m_owner = owner;
    m_handler = std::move(handler);
}

void WindowChannel::clearHandler(const QObject* owner) {
    // A late clear from an owner already replaced is ignored, so the newer handler stays
    // installed.
    if (m_owner == owner) {
        m_owner = nullptr;
        m_handler = nullptr;
    }
}

QCoro::Task<> WindowChannel::deliver(QString method) {
    if (!m_handler) {
        co_return;
    }
    // A copy: the handler may be replaced while it runs.
    Handler handler = m_handler;
    co_await handler(std::move(method));
}

}  // namespace velora
