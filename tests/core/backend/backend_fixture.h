#pragma once

#include "backend_standin.h"
#include "core/backend/backend_client.h"
#include "core/security/secretbox_key_protector.h"
#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/qt_app.h"
#include "support/wait.h"

#include <functional>
#include <memory>
#include <vector>

namespace velora::backend::testing {

using json = nlohmann::ordered_json;

inline QCoreApplication& application() {
    velora::testing::ensureCoreApp();
    return *QCoreApplication::instance();
}

// Runs the event loop until `task` is done; rethrows what it threw.
// (QCoro::waitFor never returns when the task throws.)
template <typename T>
T wait(QCoro::Task<T> task) {
    // Held jointly by the waiting function and the runner, so a task that ends after the time-out
    // still writes to live memory. A void task stores a bool, as an optional cannot hold void.
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
        bool done = false;
    };
    auto outcome = std::make_shared<Outcome>();
    auto runner = [](QCoro::Task<T> awaited, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(awaited);
                out->value = true;
            } else {
                T value = co_await std::move(awaited);
                out->value = std::move(value);
            }
        } catch (...) {
            // Kept here and rethrown by the caller, because an exception left in the runner's own
            // task would go unseen: nobody awaits that task.
            out->error = std::current_exception();
        }
        // Set last on both paths, so whoever sees it finds the value or the error in place.
        out->done = true;
    };
    // Runs at once up to the first suspension; a task that is ready by then skips the loop below.
    runner(std::move(task), outcome);
    QElapsedTimer timer;
    timer.start();
    // The limit is 20 seconds of real time, whatever the test clock says. Each pass handles events
    // for at most 20 ms before the conditions are checked again.
    while (!outcome->done && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (!outcome->done) {
        // Gives up waiting but does not cancel the task.
        throw std::runtime_error("task did not finish");
    }
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome->value);
    }
}

// Spins the event loop until `done` holds.
inline bool waitUntil(const std::function<bool()>& done) {
    return velora::testing::waitUntil(done);
}

inline QString email(const QString& phone) {
    return phone + QStringLiteral("@login.velora.invalid");
}

// A stand-in on an ephemeral loopback port, a test clock, and clients that
// keep their sealed session in a temporary folder under a test machine id.
class BackendFixture : public ::testing::Test {
protected:
    static constexpr const char* kAnonKey = "anon-key-for-tests";

    explicit BackendFixture(standin::StandinStore::Options store = {}) {
        // Sockets and the event loop need the application object, so it comes before the server.
        application();
        standin::BackendStandin::Options options;
        options.store = store;
        options.anonKey = kAnonKey;
        m_standin = std::make_unique<standin::BackendStandin>(options);
        m_standin->start();
        QFile id(m_dir.filePath(QStringLiteral("machine-id")));
        // EXPECT and not ASSERT, since a fatal assertion returns and gtest does not allow that in
        // a constructor. The file is closed, and so flushed, when the constructor ends.
        EXPECT_TRUE(id.open(QIODevice::WriteOnly));
        id.write("0123456789abcdef0123456789abcdef\n");
    }

    standin::BackendStandin& standin() { return *m_standin; }

    // The argument is the path of an id file, not the id; empty means the fixture's own. Equal
    // paths give equal options, so one client can open what another sealed.
    std::shared_ptr<security::KeyProtector> protector(const QString& machine = {}) {
        return std::make_shared<security::SecretboxKeyProtector>(
            security::SecretboxKeyProtector::Options{
                machine.isEmpty() ? m_dir.filePath(QStringLiteral("machine-id")) : machine, 4242u});
    }

    std::unique_ptr<BackendClient> client(const QString& folder = QStringLiteral("a"),
                                          std::shared_ptr<security::KeyProtector> seal = nullptr) {
        auto made = std::make_unique<BackendClient>(
            QString::fromStdString(m_standin->url()), QString::fromLatin1(kAnonKey),
            m_dir.filePath(folder), seal ? seal : protector(), m_clock);
        // The client is its own context object, so the connection ends with it. The lambda uses
        // the fixture's list, so a client must not outlive the fixture.
        QObject::connect(made.get(), &BackendClient::authStateChanged, made.get(),
                         [this](const AuthStateEvent& event) { m_events.push_back(event.change); });
        return made;
    }

    // Signs up `phone`, creates a pharmacy and refreshes the claims.
    void owner(BackendClient& backend, const QString& phone = QStringLiteral("9647701234567")) {
        wait(backend.signUp(email(phone), QStringLiteral("owner-secret-1")));
        createPharmacy(backend);
    }

    void createPharmacy(BackendClient& backend) {
        json params = {{"p_name", "صيدلية النور"},    {"p_owner_name", "Owner One"},
                       {"p_license_no", nullptr},     {"p_city", "Baghdad"},
                       {"p_day_start_time", "06:00"}, {"p_cash_rounding", 250}};
        wait(backend.call(QStringLiteral("fn_create_pharmacy"), params));
        // The token in hand was issued before the pharmacy existed; a fresh one is needed for its
        // claims to reflect it.
        wait(backend.refreshSession());
    }

    // Decodes the middle one of the token's three dot-separated parts and does not check the
    // signature. Without a session that part is empty and the parse throws.
    static json claims(const BackendClient& backend) {
        const QStringList parts = backend.accessToken().value_or(QString()).split(QLatin1Char('.'));
        const QByteArray payload =
            QByteArray::fromBase64(parts.value(1).toLatin1(),
                                   QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        return json::parse(payload.toStdString());
    }

    QTemporaryDir m_dir;
    TestClock m_clock;
    std::unique_ptr<standin::BackendStandin> m_standin;
    // Clients constructed directly, not through client(), add nothing here.
    std::vector<AuthChange> m_events;
};

}  // namespace velora::backend::testing
