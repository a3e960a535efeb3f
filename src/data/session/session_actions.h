#pragma once

#include "core/providers/state_holder.h"
#include "data/session/auth_result.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <variant>

namespace velora {

class AuthRepository;
class ProviderContainer;
class SessionUnlocked;

struct ActionIdle {
    bool operator==(const ActionIdle&) const = default;
};
// step 0 for every action but pharmacy creation: 1 while the pharmacy is
// created, 2 while its data is downloaded.
struct ActionBusy {
    int step = 0;
    bool operator==(const ActionBusy&) const = default;
};
struct ActionDone {
    bool operator==(const ActionDone&) const = default;
};
// The failure itself is in the result the caller received.
struct ActionFailed {
    bool operator==(const ActionFailed&) const = default;
};
using ActionState = std::variant<ActionIdle, ActionBusy, ActionDone, ActionFailed>;

// The one way the sign-in family of screens moves the session: each action
// changes the session's inputs (the unlocked flag, the stored profile, the
// backend session, the stored terminal) and publishes its progress. An error
// of the local database ends the action in ActionFailed with `localError`;
// no action is ever left busy.
class SessionActions : public StateHolder<ActionState> {
    Q_OBJECT

public:
    explicit SessionActions(ProviderContainer& container);

    // Back-off of the claims refresh after onboarding: the first wait and the
    // longest.
    static constexpr std::int64_t kRefreshFirstWaitMs = 2000;
    static constexpr std::int64_t kRefreshLongestWaitMs = 60000;

    QCoro::Task<AuthResult> signIn(std::optional<QString> email, QString password, QString phone);
    QCoro::Task<AuthResult> signUp(std::optional<QString> code, QString password,
                                   std::optional<QString> pharmacyId, QString phone);
    QCoro::Task<AuthResult> unlock(QString pin, QString profileId);
    QCoro::Task<AuthResult> setPin(QString pin, QString profileId);
    void lock();
    QCoro::Task<> returnToPin(QStringList profileIds);
    QCoro::Task<> signOut();
    QCoro::Task<AuthResult> createPharmacy(std::int64_t cashRounding, std::optional<QString> city,
                                           QString dayStartTime, std::optional<QString> licenseNo,
                                           QString name, QString ownerName);
    QCoro::Task<AuthResult> claimInvitation(std::optional<QString> code = std::nullopt);
    QCoro::Task<CodeLookup> invitationForCode(QString code);
    QCoro::Task<AuthResult> provisionTerminal(QString code, QString name, QString pharmacyId,
                                              QString profileId);
    QCoro::Task<DeletionOutcome> deleteAccount(QString password);
    QCoro::Task<AuthResult> cancelPharmacyDeletion();

private:
    std::shared_ptr<AuthRepository> repository();
    SessionUnlocked& unlocked();
    // Ends an action that met an error of its own device: logged, never shown.
    AuthResult failLocally(const QString& what, const std::exception_ptr& error);
    QCoro::Task<> downloadTheNewTenant(bool claimsStale);
    void pullInBackground();

    ProviderContainer* m_container;
};

}  // namespace velora
