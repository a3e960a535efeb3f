/*
 * Sends one job over a TCP connection of its own. send opens a socket through the connect step,
 * queues the bytes, waits until Qt's buffer is empty and then closes. Failures to connect, write
 * or flush abort the socket and leave as the same retryable exception. Waiting is done by
 * co_await, so the event loop keeps running meanwhile.
 */
#include "data/printing/network_printer_transport.h"

#include <qcoro/qcoroabstractsocket.h>
#include <qcoro/qcorosignal.h>
#include <QDeadlineTimer>
#include <QTcpSocket>

#include <memory>
#include <optional>

namespace velora {

namespace {

// What the operating system says of a connection attempt that ran out of
// time; Qt reports no error of its own for it.
const QString kTimedOut = QStringLiteral("Connection timed out");

QString socketMessage(const QTcpSocket& socket, bool timedOut) {
    if (timedOut || socket.error() == QAbstractSocket::SocketTimeoutError) {
        return kTimedOut;
    }
    return socket.errorString();
}

}  // namespace

NetworkPrinterTransport::NetworkPrinterTransport(QString host, int port,
                                                 std::chrono::milliseconds timeout,
                                                 ConnectStep connect)
    : m_host(std::move(host)),
      m_port(port),
      m_timeout(timeout),
      m_connect(connect ? std::move(connect) : defaultConnect()) {}

NetworkPrinterTransport::ConnectStep NetworkPrinterTransport::defaultConnect() {
    return [](QTcpSocket* socket, QString host, int port,
              std::chrono::milliseconds timeout) -> QCoro::Task<bool> {
        // Waits for the state to settle: connected, or back to unconnected
        // after an error (a refusal comes at once, not after the timeout).
        QDeadlineTimer deadline(timeout);
        socket->connectToHost(host, static_cast<quint16>(port));
        // The state passes through several stages, so each change is checked again. Every wait
        // gets only the time still left, which holds the whole attempt to one timeout.
        while (socket->state() != QAbstractSocket::ConnectedState &&
               socket->state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
            auto changed = qCoro(socket, &QAbstractSocket::stateChanged,
                                 std::chrono::milliseconds(deadline.remainingTime()));
            co_await std::move(changed);
        }
        co_return socket->state() == QAbstractSocket::ConnectedState;
    };
}

QString NetworkPrinterTransport::describe() const {
    return QStringLiteral("شبكة %1:%2").arg(m_host).arg(m_port);
}

QCoro::Task<> NetworkPrinterTransport::send(QByteArray bytes, QString /*jobName*/) {
    auto socket = std::make_unique<QTcpSocket>();
    const QString host = m_host;
    const int port = m_port;
    const auto timeout = m_timeout;
    // A copy, so that the step and whatever it captured outlive the suspension below. After these
    // copies no member is read.
    const ConnectStep connect = m_connect;
    auto unreachable = [&](bool timedOut) {
        return PrinterTransportException(QStringLiteral("لا يمكن الوصول إلى الطابعة %1:%2 — %3")
                                             .arg(host)
                                             .arg(port)
                                             .arg(socketMessage(*socket, timedOut)),
                                         true);
    };

    auto connecting = connect(socket.get(), host, port, timeout);
    const bool connected = co_await std::move(connecting);
    // The socket's own state is checked too, whatever the connect step answered.
    if (!connected || socket->state() != QAbstractSocket::ConnectedState) {
        // UnknownSocketError is what a socket reports before any error has been set, so here it
        // means that the time ran out.
        const bool timedOut = socket->error() == QAbstractSocket::UnknownSocketError;
        socket->abort();
        throw unreachable(timedOut);
    }

    qint64 at = 0;
    // write may take fewer bytes than offered; the next turn goes on from there. Empty input skips
    // both loops.
    while (at < bytes.size()) {
        const qint64 n = socket->write(bytes.constData() + at, bytes.size() - at);
        if (n < 0) {
            socket->abort();
            throw unreachable(false);
        }
        at += n;
    }
    while (socket->bytesToWrite() > 0) {
        // The timeout starts afresh for each wait, so it limits a standstill, not the length of a
        // large job.
        auto flushing = qCoro(socket.get()).waitForBytesWritten(timeout);
        const std::optional<qint64> flushed = co_await std::move(flushing);
        if (!flushed && socket->bytesToWrite() > 0) {
            const bool timedOut = socket->error() == QAbstractSocket::UnknownSocketError;
            socket->abort();
            throw unreachable(timedOut);
        }
    }
    socket->disconnectFromHost();
    // The close may already be complete. The outcome of the wait is ignored, since the bytes have
    // left the buffer by now.
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        auto closing = qCoro(socket.get()).waitForDisconnected(timeout);
        co_await std::move(closing);
    }
    // The socket goes with this frame, on success and on failure alike.
}

}  // namespace velora
