#pragma once

#include "core/providers/state_holder.h"
#include "data/session/auth_result.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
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
    // Onboarding succeeded on the backend, but the device cannot reach it to
    // refresh its session: the action retries on its own until the
    // connection comes back or stopWaiting() is called.
    bool waitingForConnection = false;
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

    // Back-off of the claims refresh after onboarding, as the sync engine's:
    // the doubling cap starts at the first wait and stops at the longest;
    // each wait is half that cap fixed and half random.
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
    // The way back while onboarding waits for the connection: the retries
    // stop and the action ends idle. What the backend did stays done; a later
    // create or claim of the same pharmacy finds it and refreshes again.
    void stopWaiting();

private:
    std::shared_ptr<AuthRepository> repository();
    SessionUnlocked& unlocked();
    // Ends an action that met an error of its own device: logged, never shown.
    AuthResult failLocally(const QString& what, const std::exception_ptr& error);
    // Ends an action that met any other error: failLocally for one of the
    // device, else logged and answered as unknown with the error's text.
    AuthResult failOn(const QString& what, const std::exception_ptr& error);
    // Ends an action that unlocks the session when it succeeds.
    AuthResult unlockOn(const AuthResult& result);
    // Shows `busy`, then awaits start(repository). The repository's answer,
    // or none when the action has ended: this device failed (logged as
    // `what`, ActionFailed) or the holder went away meanwhile. The caller
    // checks its own pointer to the holder after awaiting.
    template <class T, class Start>
    QCoro::Task<std::optional<T>> attempt(ActionBusy busy, QString what, Start start);
    // Ends a pharmacy creation or an invitation claim: after a success the
    // pharmacy's data is downloaded (under `downloadStep`, when given), and
    // the action ends idle when the person stopped waiting for the
    // connection.
    QCoro::Task<AuthResult> finishOnboarding(AuthResult result, std::optional<int> downloadStep);
    // False when stopWaiting() ended the wait for the connection.
    QCoro::Task<bool> downloadTheNewTenant(bool claimsStale);
    void pullInBackground();

    ProviderContainer* m_container;
    bool m_stopWaiting = false;
    // Ends the current wait between two refreshes early.
    std::function<void()> m_wakeWait;
};

}  // namespace velora
