#pragma once

// The ground of the self-update suites: a signing key pair made at run time
// (none is ever stored), manifests signed with it, a loopback release host
// and the "update" log lines.

#include "core/update/update_service.h"
#include "core/utils/logger.h"
#include "release_sign.h"
#include "support/print_to.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velora::update_test {

using json = nlohmann::ordered_json;

inline const QByteArray kContext = QByteArrayLiteral("velora-release-manifest:1");

struct KeyPair {
    QByteArray publicKey;
    QByteArray secretKey;

    static KeyPair make() {
        if (sodium_init() < 0) {
            throw std::runtime_error("sodium_init");
        }
        KeyPair pair;
        pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.publicKey.data()),
                            reinterpret_cast<unsigned char*>(pair.secretKey.data()));
        return pair;
    }
    QString publicHex() const { return QString::fromLatin1(publicKey.toHex()); }
    ManifestKey key() const { return {publicHex(), kContext}; }
    QByteArray sign(const QByteArray& payload) const {
        return releasesign::signEnvelope(payload, secretKey, kContext);
    }
};

inline QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline json releaseJson(int build, const QByteArray& installer = QByteArrayLiteral("installer"),
                        const std::string& file = "dl/velora-41.exe") {
    return {{"version", "1.0.6"},       {"build", build},
            {"min_build", 0},           {"file", file},
            {"size", installer.size()}, {"sha256", sha256Hex(installer).toStdString()},
            {"notes", "إصلاحات"}};
}

inline json payloadJson(json platforms) {
    return {{"format", 1},
            {"published_at", "2026-12-17T03:00:00Z"},
            {"platforms", std::move(platforms)}};
}

inline QByteArray bytesOf(const json& value) {
    return QByteArray::fromStdString(value.dump());
}

// A release host on 127.0.0.1: the routes are set before it listens.
class LoopbackHost {
public:
    explicit LoopbackHost(const std::function<void(httplib::Server&, LoopbackHost&)>& routes) {
        routes(m_server, *this);
        // One request per connection: the client's connections close with
        // its answer instead of holding the host's teardown for the
        // keep-alive time (the client itself goes only once the event loop
        // runs again).
        m_server.set_keep_alive_max_count(1);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0) {
            throw std::runtime_error("no loopback port for the release host");
        }
        m_thread = std::thread([this] {
            m_server.listen_after_bind();
            m_listenEnded = true;
        });
        // stop() ends only a server that is already listening: one stopped
        // before its thread got there would wait in accept() for good, and the
        // join with it. A host that is never asked anything is torn down at
        // once, so it must be listening before it is handed out.
        while (!m_server.is_running() && !m_listenEnded) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~LoopbackHost() {
        stopping = true;
        m_server.stop();
        m_thread.join();
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(m_port) + path);
    }
    QUrl manifestUrl() const { return url(QStringLiteral("/velora/manifest.json")); }
    // Sleeps in short steps until `ms` have passed or the host stops.
    void pause(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stopping && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::atomic<int> hits{0};
    std::atomic<bool> stopping{false};

private:
    httplib::Server m_server;
    int m_port = 0;
    std::atomic<bool> m_listenEnded{false};
    std::thread m_thread;
};

// The "update" log lines of one test.
class UpdateLog {
public:
    UpdateLog() {
        logging::setListener([this](const LogRecord& record) {
            if (record.logger == QStringLiteral("update")) {
                const std::lock_guard lock(m_mutex);
                m_records.push_back(record);
            }
        });
    }
    ~UpdateLog() { logging::setListener({}); }
    QStringList messages() const {
        const std::lock_guard lock(m_mutex);
        QStringList all;
        for (const LogRecord& record : m_records) {
            all << record.message;
        }
        return all;
    }
    std::vector<LogRecord> records() const {
        const std::lock_guard lock(m_mutex);
        return m_records;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<LogRecord> m_records;
};

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace velora::update_test
