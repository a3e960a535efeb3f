#pragma once

#include "core/auth/login_event_log.h"
#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"
#include "core/session/app_session.h"
#include "core/utils/clock.h"
#include "data/session/auth_result.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

namespace backend {
class BackendClient;
}

// The one place where the device talks to the backend's account service
// about accounts, and where a PIN is checked. Expected failures come back as
// results; errors of the local database are thrown to the caller. Logs go to
// "auth"; no record, detail or stored row ever carries a password.
class AuthRepository {
public:
    AuthRepository(std::shared_ptr<db::ConnectionPool> database, backend::BackendClient* backend,
                   Clock& clock);

    // Backend accounts.
    QCoro::Task<AuthResult> signIn(QString phone, QString password,
                                   std::optional<QString> email = std::nullopt);
    QCoro::Task<AuthResult> signUp(QString phone, QString password,
                                   std::optional<QString> code = std::nullopt,
                                   std::optional<QString> pharmacyId = std::nullopt);
    QCoro::Task<AuthResult> createPharmacy(QString name, QString ownerName,
                                           std::optional<QString> licenseNo,
                                           std::optional<QString> city, QString dayStartTime,
                                           std::int64_t cashRounding);
    static std::optional<QString> normaliseClaimCode(const std::optional<QString>& code);
    QCoro::Task<AuthResult> claimInvitation(std::optional<QString> code = std::nullopt);
    QCoro::Task<CodeLookup> invitationForCode(QString code);
    QCoro::Task<DeletionOutcome> deleteAccount(QString password);
    QCoro::Task<std::optional<QDateTime>> pendingPharmacyDeletion();
    QCoro::Task<AuthResult> cancelPharmacyDeletion();
    QCoro::Task<> signOut();
    // Refreshes the backend session so that the token carries what the
    // backend changed; never throws.
    QCoro::Task<ClaimsRefresh> refreshClaims();
    std::optional<QString> signedInAccountId() const;

    // Local PIN sign-in.
    QCoro::Task<AuthResult> unlock(QString pin, QString profileId);
    QCoro::Task<AuthResult> verifyPin(QString pin, QString profileId);
    QCoro::Task<AuthResult> setPin(QString pin, QString profileId);
    QCoro::Task<std::int64_t> failedAttempts(QString profileId);
    QCoro::Task<std::optional<QDateTime>> lockedUntil(QString profileId);
    QCoro::Task<> recordLock();
    QCoro::Task<> returnToPin(QStringList profileIds);
    // Active profiles by full name, live.
    std::shared_ptr<db::WatchedQuery<QList<StaffMember>>> watchStaff();

    // The lockout a wrong PIN starts once `count` wrong PINs are counted.
    static std::optional<std::int64_t> lockoutSecondsAfter(std::int64_t count);

private:
    QCoro::Task<AuthResult> checkPin(QString pin, QString profileId, bool forApproval);
    QCoro::Task<AuthResult> signInWith(QStringList candidates, QString password);
    struct Lookup {
        QList<SignInChoice> accounts;
        bool limited = false;
    };
    QCoro::Task<Lookup> pharmaciesFor(QString phone, QString password);
    QCoro::Task<nlohmann::ordered_json> claim(QString code);
    QCoro::Task<std::int64_t> recordFailure(QString profileId);
    QCoro::Task<> clearFailures(QString profileId);
    QCoro::Task<> writePin(QString profileId, QString hash);
    QCoro::Task<std::optional<QString>> state(QString key);
    QCoro::Task<> putState(QString key, std::optional<QString> value);
    QCoro::Task<bool> onboardedHere(QString kind, QString key);
    QCoro::Task<> recordOnboarded(QString kind, QString key, std::optional<QString> pharmacyId);
    LoginEventLog& events();

    std::shared_ptr<db::ConnectionPool> m_database;
    backend::BackendClient* m_backend;
    Clock* m_clock;
    std::unique_ptr<LoginEventLog> m_events;
    std::optional<QString> m_lastSignedOut;
};

}  // namespace velora
