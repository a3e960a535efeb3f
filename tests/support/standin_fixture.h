#pragma once

// The backend stand-in on a loopback port and backend clients over it, their
// sessions sealed with the test's own machine id: the ground of the suites
// that talk to the backend (the round trips, sync, the account and session
// suites). `Base` is MigratedDbTest or a suite's own ground derived from it.
// Only a suite whose folder links velora_backend_standin (in LINKS) includes
// this header.

#include "backend_standin.h"
#include "core/backend/backend_client.h"
#include "core/security/secretbox_key_protector.h"
#include "core/utils/clock.h"
#include "support/migrated_db.h"
#include "support/wait.h"

#include <QFile>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace velora::testing {

template <class Base = MigratedDbTest>
class StandinFixture : public Base {
protected:
    // The owner the suites sign up.
    static inline const QString kOwnerEmail = QStringLiteral("9647701234567@login.velora.invalid");
    static inline const QString kOwnerPassword = QStringLiteral("owner-secret-1");

    // The stand-in's options; by default the anonymous key "anon" and an
    // empty store.
    static standin::BackendStandin::Options standinOptions(
        std::string anonKey = "anon", standin::StandinStore::Options store = {}) {
        standin::BackendStandin::Options options;
        options.store = store;
        options.anonKey = std::move(anonKey);
        return options;
    }

    explicit StandinFixture(standin::BackendStandin::Options options = standinOptions())
        : m_standinOptions(std::move(options)) {}

    void SetUp() override {
        Base::SetUp();
        m_standin = std::make_unique<standin::BackendStandin>(m_standinOptions);
        m_standin->start();
        QFile id(machineIdPath());
        ASSERT_TRUE(id.open(QIODevice::WriteOnly));
        id.write("0123456789abcdef0123456789abcdef\n");
        id.close();
    }
    // A suite ends what it made over the client first, then calls this.
    void TearDown() override {
        m_client.reset();
        m_standin->stop();
        Base::TearDown();
    }

    QString machineIdPath() const { return this->m_dir.filePath(QStringLiteral("machine-id")); }

    // A client of the stand-in whose session is sealed in `folder`, below the
    // test's folder, with the test's machine id.
    std::unique_ptr<backend::BackendClient> standinClient(
        Clock& clock, const QString& folder = QStringLiteral("session")) {
        auto seal = std::make_shared<security::SecretboxKeyProtector>(
            security::SecretboxKeyProtector::Options{machineIdPath(), 4242u});
        return std::make_unique<backend::BackendClient>(
            QString::fromStdString(m_standin->url()),
            QString::fromStdString(m_standinOptions.anonKey), this->m_dir.filePath(folder), seal,
            clock);
    }

    // Signs the owner up through `client`, creates the pharmacy "صيدلية النور"
    // and refreshes the session, so that its claims name the pharmacy.
    void createOwnerPharmacy(backend::BackendClient& client) {
        await(client.signUp(kOwnerEmail, kOwnerPassword));
        nlohmann::ordered_json params = {{"p_name", "صيدلية النور"},    {"p_owner_name", "Owner"},
                                         {"p_license_no", nullptr},     {"p_city", "Baghdad"},
                                         {"p_day_start_time", "06:00"}, {"p_cash_rounding", 250}};
        await(client.call(QStringLiteral("fn_create_pharmacy"), params));
        await(client.refreshSession());
    }

    // The id of the stand-in's first row of `table` ("pharmacies", "profiles",
    // "warehouses").
    QString standinFirstId(const char* table) {
        return QString::fromStdString(
            m_standin->store().rows(table).at(0)["id"].template get<std::string>());
    }

    standin::BackendStandin::Options m_standinOptions;
    std::unique_ptr<standin::BackendStandin> m_standin;
    std::unique_ptr<backend::BackendClient> m_client;
};

}  // namespace velora::testing
