#pragma once

// A network printer stand-in on loopback: a QTcpServer that keeps the bytes
// of every connection, one job per connection.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace velora::testing {

class LoopbackPrinter : public QObject {
public:
    LoopbackPrinter() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                const qsizetype index = m_jobs.size();
                m_jobs.append(QByteArray());
                m_open += 1;
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket, index] { m_jobs[index] += socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket, index] {
                    m_jobs[index] += socket->readAll();
                    m_open -= 1;
                    m_finished += 1;
                    socket->deleteLater();
                });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    const QList<QByteArray>& jobs() const { return m_jobs; }
    int finished() const { return m_finished; }

    // Runs the event loop until `count` jobs have been closed by the sender.
    bool waitForJobs(int count, int timeoutMs = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (m_finished < count && timer.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return m_finished >= count;
    }

private:
    QTcpServer m_server;
    QList<QByteArray> m_jobs;
    int m_open = 0;
    int m_finished = 0;
};

}  // namespace velora::testing
