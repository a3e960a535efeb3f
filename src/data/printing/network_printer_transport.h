#pragma once

#include <QString>

#include <chrono>
#include <functional>

#include "data/printing/printer_transport.h"

class QTcpSocket;

namespace velora {

// Raw bytes over TCP to a network printer (port 9100 by default).
class NetworkPrinterTransport : public PrinterTransport {
public:
    // Opens the socket's connection to host and port within the timeout;
    // true once connected. The default asks Qt; tests put a step of their own
    // in its place.
    using ConnectStep = std::function<QCoro::Task<bool>(QTcpSocket* socket, QString host, int port,
                                                        std::chrono::milliseconds timeout)>;
    static constexpr std::chrono::milliseconds kDefaultTimeout{6000};

    NetworkPrinterTransport(QString host, int port,
                            std::chrono::milliseconds timeout = kDefaultTimeout,
                            ConnectStep connect = {});

    const QString& host() const { return m_host; }
    int port() const { return m_port; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // Connects, writes every byte, flushes and closes. A socket error (a
    // refused connection, an unknown host, the timeout) becomes a retryable
    // PrinterTransportException "لا يمكن الوصول إلى الطابعة host:port — …".
    QCoro::Task<> send(QByteArray bytes, QString jobName) override;
    // "شبكة host:port"
    QString describe() const override;

    static ConnectStep defaultConnect();

private:
    QString m_host;
    int m_port;
    std::chrono::milliseconds m_timeout;
    ConnectStep m_connect;
};

}  // namespace velora
