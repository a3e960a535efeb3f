/*
 * Answers the window host's close request by deciding whether the window may go. handle
 * acknowledges the request, awaits decide and replies with allowClose or cancelClose. decide lets
 * the window go unasked when no shift is open; otherwise it puts the question and may run the
 * hand-over. m_handling admits one request at a time. The handler can be destroyed during a wait,
 * so the coroutines keep a QPointer to it and a plain pointer to the channel, which has to outlive
 * them.
 */
#include "features/shifts/application/window_close_guard.h"

#include "core/utils/logger.h"
#include "core/window/window_channel.h"

#include <QPointer>

#include <exception>

namespace velora {

namespace {

const Logger kWindowCloseGuardLog("shift");

}  // namespace

CloseRequestHandler::CloseRequestHandler(WindowChannel& channel, CloseGuardSteps steps,
                                         QObject* parent)
    : QObject(parent), m_channel(channel), m_steps(std::move(steps)) {
    QPointer<CloseRequestHandler> self(this);
    m_channel.setHandler(this, [self](QString method) -> QCoro::Task<> {
        if (!self) {
            co_return;
        }
        auto task = self->handle(std::move(method));
        co_await std::move(task);
    });
}

CloseRequestHandler::~CloseRequestHandler() {
    m_channel.clearHandler(this);
}

QCoro::Task<> CloseRequestHandler::handle(QString method) {
    // A request that arrives while another is being handled is dropped without an acknowledgement,
    // so a second question cannot open over the first.
    if (method != QLatin1String("requestClose") || m_handling) {
        co_return;
    }
    QPointer<CloseRequestHandler> self(this);
    WindowChannel* channel = &m_channel;
    m_handling = true;
    channel->callHost(QStringLiteral("ackClose"));
    bool leave = false;
    try {
        auto task = decide();
        leave = co_await std::move(task);
    } catch (const std::exception& error) {
        // A failure while asking or handing over lets the window go instead of holding it, and
        // skips the flush.
        kWindowCloseGuardLog.severe(QString::fromLatin1(kErrorContext),
                                    QString::fromUtf8(error.what()));
        if (self) {
            self->m_handling = false;
        }
        channel->callHost(QStringLiteral("allowClose"));
        co_return;
    }
    if (!self) {
        // The guard went while asking: the window may go at once.
        channel->callHost(QStringLiteral("allowClose"));
        co_return;
    }
    if (leave) {
        if (m_steps.flush) {
            auto flush = m_steps.flush();
            co_await std::move(flush);
        }
        channel->callHost(QStringLiteral("allowClose"));
    }
    if (self) {
        self->m_handling = false;
    }
}

// True to leave (flush, then allow); false when the answer was given here:
// "cancelClose", or "allowClose" at once when the guard left the screen.
QCoro::Task<bool> CloseRequestHandler::decide() {
    const std::optional<Shift> shift = m_steps.openShift ? m_steps.openShift() : std::nullopt;
    if (!shift) {
        co_return true;
    }
    QPointer<CloseRequestHandler> self(this);
    WindowChannel* channel = &m_channel;
    auto ask = m_steps.ask(*shift);
    const std::optional<CloseChoice> choice = co_await std::move(ask);
    // Checked before the answer is read: once the guard has left the screen, the answer no longer
    // counts.
    if (!self || (self->m_steps.shown && !self->m_steps.shown())) {
        channel->callHost(QStringLiteral("allowClose"));
        if (self) {
            self->m_handling = false;
        }
        co_return false;
    }
    if (choice == CloseChoice::closeAnyway) {
        co_return true;
    }
    if (choice == CloseChoice::endShift) {
        auto handOver = m_steps.handOver();
        const bool closed = co_await std::move(handOver);
        if (closed) {
            co_return true;
        }
    }
    // Reached by cancel, by no answer, and by a hand-over that did not close the shift.
    channel->callHost(QStringLiteral("cancelClose"));
    co_return false;
}

}  // namespace velora
