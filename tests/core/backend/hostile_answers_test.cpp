// Answers no honest backend sends: nested deeper than the stack, larger than
// memory, or with token lifetimes that make no sense. Each must end as a
// typed failure (or a sane session), never as a crash or an endless read.
#include "backend_fixture.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace velora::backend {
namespace {

using testing::wait;
using json = nlohmann::ordered_json;

// A loopback HTTP server that answers every request with what `answer` says.
class HostileServer {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        // Streamed after the headers, in chunks, until the client lets go.
        qint64 streamBytes = 0;
        // Sent as Content-Length instead of the body's own length.
        std::optional<qint64> announced;
    };
    std::function<Reply(const QByteArray& path)> answer;

    HostileServer() {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int requests(const QByteArray& path) const {
        const auto it = m_requests.find(path);
        return it == m_requests.end() ? 0 : it->second;
    }
    qint64 streamed() const { return m_streamed; }

private:
    void serve(QTcpSocket* socket) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qint64 length = 0;
            for (const QByteArray& line : buffer->left(end).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (buffer->size() < end + 4 + length)
                return;
            const QByteArray path = buffer->split(' ').value(1).split('?').value(0);
            buffer->clear();
            ++m_requests[path];
            respond(socket, answer(path));
        });
    }

    void respond(QTcpSocket* socket, const Reply& reply) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n" +
                          "Content-Type: application/json\r\nConnection: close\r\n";
        if (reply.announced)
            head += "Content-Length: " + QByteArray::number(*reply.announced) + "\r\n";
        else if (reply.streamBytes == 0)
            head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        socket->write(head + "\r\n" + reply.body);
        if (reply.streamBytes == 0) {
            socket->disconnectFromHost();
            return;
        }
        // An endless list, a chunk whenever the last one has left.
        auto left = std::make_shared<qint64>(reply.streamBytes);
        const QByteArray chunk = QByteArray(64 * 1024, '1').replace(0, 1, "[");
        auto more = [this, socket, left, chunk] {
            if (*left <= 0 || socket->bytesToWrite() > 0)
                return;
            socket->write(chunk);
            *left -= chunk.size();
            m_streamed += chunk.size();
            if (*left <= 0)
                socket->disconnectFromHost();
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    QTcpServer m_server;
    std::map<QByteArray, int> m_requests;
    qint64 m_streamed = 0;
};

// A server on a thread of its own that answers one request with an endless
// body, written as fast as the connection takes it, until the client lets go.
class FloodServer {
public:
    FloodServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listener, 1), 0);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~FloodServer() {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    qint64 written() const { return m_written; }

private:
    void serve() {
        const int socket = ::accept(m_listener, nullptr, nullptr);
        if (socket < 0) {
            return;
        }
        timeval patience{20, 0};  // a client that stops reading for good ends the test
        ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        char request[4096];
        ::recv(socket, request, sizeof request, 0);
        const std::string head =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[";
        ::send(socket, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string chunk(256 * 1024, '1');
        while (true) {
            const ssize_t sent = ::send(socket, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                break;
            }
            m_written += sent;
        }
        ::close(socket);
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<qint64> m_written{0};
};

std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

QByteArray sessionAnswer(const std::string& expiresIn, const std::string& metadata = "{}") {
    return QByteArray::fromStdString(
        R"({"access_token":"a.e30.c","refresh_token":"r","expires_in":)" + expiresIn +
        R"(,"user":{"id":"u1","email":"u1@x.invalid","app_metadata":)" + metadata + "}}");
}

class HostileAnswerTest : public testing::BackendFixture {
protected:
    std::unique_ptr<BackendClient> hostileClient() {
        return std::make_unique<BackendClient>(m_hostile.url(), QString::fromLatin1(kAnonKey),
                                               m_dir.filePath(QStringLiteral("h")), protector(),
                                               m_clock);
    }
    void answerAll(int status, const QByteArray& body) {
        m_hostile.answer = [status, body](const QByteArray&) {
            return HostileServer::Reply{status, body, 0, std::nullopt};
        };
    }

    HostileServer m_hostile;
};

TEST_F(HostileAnswerTest, DeeplyNestedAnswersAreTypedFailures) {
    auto backend = hostileClient();
    const std::string deep = nested(200000);
    const QString fn = QStringLiteral("fn_x");

    answerAll(200, QByteArray::fromStdString(deep));
    EXPECT_THROW(wait(backend->call(fn)), AnswerShapeError);
    // A deep value followed by more keys.
    answerAll(200, QByteArray::fromStdString(R"({"a":)" + deep + R"(,"b":1,"c":2})"));
    EXPECT_THROW(wait(backend->call(fn)), AnswerShapeError);
    // In a refusal, whose members go into the error's text.
    answerAll(400, QByteArray::fromStdString(R"({"code":)" + deep + R"(,"message":"m"})"));
    EXPECT_THROW(wait(backend->call(fn)), RestError);
    answerAll(400, QByteArray::fromStdString(R"({"error":)" + deep + "}"));
    EXPECT_THROW(wait(backend->signInWithPassword(QStringLiteral("a@b.invalid"), "p")), AuthError);
    // In the account's metadata, which the session copies and stores.
    answerAll(200, sessionAnswer("3600", R"({"hook":)" + deep + "}"));
    EXPECT_THROW(wait(backend->signInWithPassword(QStringLiteral("a@b.invalid"), "p")),
                 AnswerShapeError);
    EXPECT_FALSE(backend->currentSession());

    // Ordinary nesting still reads.
    answerAll(200, QByteArray::fromStdString(nested(40)));
    EXPECT_TRUE(wait(backend->call(fn)).is_array());
}

TEST_F(HostileAnswerTest, HugeAnswersEndAtTheLimit) {
    auto backend = hostileClient();
    const QString fn = QStringLiteral("fn_x");

    // Announced as 100 MB: refused on the announcement.
    m_hostile.answer = [](const QByteArray&) {
        return HostileServer::Reply{200, "[", 0, qint64{100} * 1024 * 1024};
    };
    EXPECT_THROW(wait(backend->call(fn)), AnswerShapeError);

    // Without a length, 100 MB streamed until the connection closes: the
    // client stops reading soon after the limit.
    m_hostile.answer = [](const QByteArray&) {
        return HostileServer::Reply{200, {}, qint64{100} * 1024 * 1024, std::nullopt};
    };
    EXPECT_THROW(wait(backend->call(fn)), AnswerShapeError);
    EXPECT_LT(m_hostile.streamed(), 24 * 1024 * 1024);

    // Six megabytes: too much for a function's answer, a fair page of a table.
    std::string rows = "[";
    for (int i = 0; i < 60000; ++i)
        rows += std::string(i ? "," : "") + R"({"id":")" + std::string(80, 'x') + R"("})";
    rows += "]";
    ASSERT_GT(rows.size(), 5u * 1024 * 1024);
    answerAll(200, QByteArray::fromStdString(rows));
    EXPECT_THROW(wait(backend->call(fn)), AnswerShapeError);
    EXPECT_EQ(wait(backend->select(QStringLiteral("products"))).size(), 60000u);
}

// The limit was enforced late: the abort waits on the event loop while Qt's
// network thread goes on reading, and an endless answer from a fast server
// grew to hundreds of megabytes before it stopped. The read buffer ends
// reading at the limit, for a request with a body (started from the event
// queue) as for one without.
TEST_F(HostileAnswerTest, AnEndlessAnswerIsNotReadPastTheLimit) {
    using Ask = std::function<QCoro::Task<nlohmann::ordered_json>(BackendClient&)>;
    struct Case {
        const char* name;
        qint64 limit;
        Ask ask;
    };
    const std::vector<Case> cases = {
        {"call", qint64{4} * 1024 * 1024,
         [](BackendClient& b) { return b.call(QStringLiteral("fn_x")); }},
        {"select", BackendClient::kPageAnswerBytes,
         [](BackendClient& b) { return b.select(QStringLiteral("products")); }},
    };
    for (const auto& [name, limit, ask] : cases) {
        FloodServer flood;
        auto backend = std::make_unique<BackendClient>(flood.url(), QString::fromLatin1(kAnonKey),
                                                       m_dir.filePath(QStringLiteral("f")),
                                                       protector(), m_clock);
        backend->setTimeoutMs(30000);
        EXPECT_THROW(wait(ask(*backend)), AnswerTooLargeError) << name;
        backend.reset();
        // The limit, once in the reply and once on Qt's network side, and what
        // the loopback connection buffers on its way.
        EXPECT_LT(flood.written(), 2 * limit + qint64{24} * 1024 * 1024) << name;
    }
}

TEST_F(HostileAnswerTest, TokenLifetimesAreClamped) {
    auto backend = hostileClient();
    for (const char* lifetime : {"1e300", "9223372036854775807", "18446744073709551615"}) {
        answerAll(200, sessionAnswer(lifetime));
        wait(backend->signInWithPassword(QStringLiteral("a@b.invalid"), "p"));
        const QDateTime expiry = backend->currentSession()->expiresAt;
        ASSERT_TRUE(expiry.isValid()) << lifetime;
        EXPECT_GT(expiry, m_clock.now()) << lifetime;
        EXPECT_LE(expiry, m_clock.now().addDays(1)) << lifetime;
    }

    // A lifetime shorter than the refresh margin: refreshed halfway through
    // its life, not at once and again and again.
    answerAll(200, sessionAnswer("30"));
    wait(backend->signInWithPassword(QStringLiteral("a@b.invalid"), "p"));
    const int signIns = m_hostile.requests("/auth/v1/token");
    m_clock.advance(1000);
    EXPECT_EQ(m_clock.pendingTimers(), 1);  // the refresh is still to come
    m_clock.advance(14500);
    ASSERT_TRUE(testing::waitUntil([&] { return m_hostile.requests("/auth/v1/token") > signIns; }));
    EXPECT_EQ(m_hostile.requests("/auth/v1/token"), signIns + 1);
}

}  // namespace
}  // namespace velora::backend
