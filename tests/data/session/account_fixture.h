#pragma once

// A migrated encrypted database, the backend stand-in on a loopback port, a
// backend client over it and a test clock: the ground of the account and
// session tests.

#include "core/backend/backend_client.h"
#include "core/database/synced_transaction.h"
#include "core/utils/logger.h"
#include "data/session/auth_repository.h"
#include "domain/staff/phone_number.h"
#include "support/migrated_db.h"
#include "support/standin_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <vector>

namespace velora::testing {

using json = nlohmann::ordered_json;

class AccountFixture : public StandinFixture<> {
protected:
    static constexpr const char* kAnonKey = "anon-key-for-tests";
    static inline const QString kPhone = QStringLiteral("07701234567");
    static inline const QString kPassword = QStringLiteral("owner-secret-1");

    explicit AccountFixture(standin::StandinStore::Options store = {})
        : StandinFixture(standinOptions(kAnonKey, store)) {}

    void SetUp() override {
        StandinFixture::SetUp();
        m_client = standinClient(m_clock);
        logging::setRootLevel(LogLevel::Fine);
        logging::setListener([this](const LogRecord& record) {
            std::lock_guard lock(m_logMutex);
            if (qEnvironmentVariableIsSet("VELORA_TEST_LOG")) {
                fprintf(stderr, "%s\n", qPrintable(logging::formatLine(record)));
            }
            m_log.push_back(record);
        });
    }

    void TearDown() override {
        logging::setListener({});
        m_repository.reset();
        StandinFixture::TearDown();
    }

    AuthRepository& repository() {
        if (!m_repository) {
            m_repository = std::make_shared<AuthRepository>(m_pool, m_client.get(), m_clock);
        }
        return *m_repository;
    }

    void sql(std::vector<std::string> statements) {
        await(db::applyTransaction(pool(), [statements](db::Connection& c) {
            for (const auto& s : statements) {
                c.exec(s);
            }
        }));
    }

    std::optional<QString> stateOf(const QString& key) {
        const auto v = value("SELECT value FROM device_state WHERE id = ?", {key});
        if (const auto* text = std::get_if<QString>(&v)) {
            return *text;
        }
        return std::nullopt;
    }

    void seedPharmacy(const char* id = "ph") {
        sql({std::string("INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('") +
             id + "', 'صيدلية النور', '2026-01-01', '2026-01-01')"});
    }
    void seedProfile(const QString& id, const char* role, const std::optional<QString>& pinHash,
                     int active = 1, const char* name = "أمل") {
        const std::string hash = pinHash ? "'" + pinHash->toStdString() + "'" : std::string("NULL");
        sql(
            {"INSERT INTO profiles (id, pharmacy_id, full_name, role, pin_hash, is_active, "
             "created_at, updated_at) VALUES ('" +
             id.toStdString() + "', 'ph', '" + name + "', '" + role + "', " + hash + ", " +
             std::to_string(active) + ", '2026-01-01', '2026-01-01')"});
    }

    // Signs up `phone` on the stand-in directly (no device_state written).
    void account(const QString& phone = kPhone, const QString& password = kPassword) {
        auto task = m_client->signUp(*PhoneNumber::toLoginEmail(phone), password);
        await(std::move(task));
    }

    // Another owner's pharmacy on the stand-in, created through this device's
    // repository, with an invitation of `phone` as a cashier. Answers the
    // claim code; nobody is signed in afterwards.
    QString invitationFor(const QString& phone,
                          const QString& ownerPhone = QStringLiteral("07709998887")) {
        account(ownerPhone);
        auto create =
            repository().createPharmacy(QStringLiteral("صيدلية الدعوة"), QStringLiteral("سعاد"), {},
                                        {}, QStringLiteral("06:00"), 250);
        EXPECT_TRUE(await(std::move(create)).ok());
        const json pharmacies = m_standin->store().rows("pharmacies");
        json row = {
            {"pharmacy_id", pharmacies.back()["id"]},
            {"invited_by", m_client->userId().value_or(QString()).toStdString()},
            {"phone", ("+" + PhoneNumber::normalise(phone).value_or(QString())).toStdString()},
            {"full_name", "موظف مدعو"},
            {"role", "cashier"}};
        auto insert =
            m_client->insert(QStringLiteral("staff_invites"), row, QStringLiteral("claim_code"));
        const json invite = await(std::move(insert));
        auto out = m_client->signOut();
        await(std::move(out));
        return QString::fromStdString(invite.at("claim_code").get<std::string>());
    }

    bool logMentions(const QString& text) {
        std::lock_guard lock(m_logMutex);
        for (const LogRecord& record : m_log) {
            if (record.message.contains(text) || record.error.value_or(QString()).contains(text)) {
                return true;
            }
        }
        return false;
    }

    // Runs the event loop until `done` holds, then lets what that queued run;
    // a wait that runs out stops the test at the caller's line.
    template <class F>
    void settle(F done, std::source_location where = std::source_location::current()) {
        velora::testing::waitOrStop(done, 10000, where);
        velora::testing::drainEvents(10);
    }
    // Lets the event loop run for the whole bound, for a check that nothing
    // comes of what the test did.
    static void settleQuietly() {
        velora::testing::waitUntil([] { return false; });
        velora::testing::drainEvents(10);
    }

    TestClock m_clock;
    std::shared_ptr<AuthRepository> m_repository;
    std::mutex m_logMutex;
    std::vector<LogRecord> m_log;
};

}  // namespace velora::testing
