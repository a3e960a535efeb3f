/*
 * Runs the account, PIN, onboarding and terminal actions of the session and publishes their
 * progress as an ActionState. An action typically sets busy, awaits the repository with its
 * exceptions caught, then unlocks or locks the session and sets done, failed or idle. Onboarding
 * goes on to refresh stale claims and pull the new tenant, and stopWaiting can break off its wait
 * for the connection. The holder may be destroyed during an await, so methods that use members
 * afterwards check a QPointer first and otherwise just return what they have.
 */
#include "data/session/session_actions.h"

#include "core/database/database_error.h"
#include "core/database/seeder.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/session_providers.h"
#include "core/session/session_sync.h"
#include "core/sync/sync_backoff.h"
#include "core/utils/async.h"
#include "core/utils/error_text.h"
#include "core/utils/logger.h"
#include "data/session/auth_repository.h"
#include "data/session/auth_repository_providers.h"

#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>

#include <algorithm>

namespace velora {

namespace {

const Logger& sessionActionsLog() {
    static const Logger logger(QStringLiteral("auth"));
    return logger;
}

// A task's value or what it threw, so that the caller may await after a
// failure (nothing may be awaited inside a catch block).
template <class T>
struct Caught {
    // After caught() has finished, exactly one of the two is set, so a null error means that the
    // value can be read.
    std::optional<T> value;
    std::exception_ptr error;
};

// Turns a throw into data. The exception pointer keeps the exception alive after the catch block
// ends, so the caller can log it or rethrow it to learn its type.
template <class T>
QCoro::Task<Caught<T>> caught(QCoro::Task<T> task) {
    Caught<T> out;
    try {
        out.value.emplace(co_await std::move(task));
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

// The counterpart of Caught for tasks without a value; a null error means success.
struct Escaped {
    std::exception_ptr error;
};

QCoro::Task<Escaped> caughtVoid(QCoro::Task<> task) {
    Escaped out;
    try {
        co_await std::move(task);
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

// Waits `ms` of the clock's time (a test clock's time passes when a test
// moves it), or until `wake` is called.
QCoro::Task<> clockDelay(Clock* clock, std::int64_t ms, QObject* context,
                         std::function<void()>* wake = nullptr) {
    // Shared between this frame and the copies of finish held by the timer and by wake, since
    // either copy may outlast the other.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // The timer and wake can both fire. The first one finishes the promise and sets this flag, and
    // the later one does nothing.
    auto done = std::make_shared<bool>(false);
    const auto finish = [promise, done] {
        if (!*done) {
            *done = true;
            promise->finish();
        }
    };
    auto timer = clock->callAfter(ms, context, finish);
    if (wake) {
        *wake = finish;
    }
    // `wake` lives in `context`, which may be gone by the time this resumes.
    const QPointer<QObject> alive(context);
    // The promise is finished by whichever comes first, so the caller can't tell from here whether
    // the time ran out or it was woken; it has to check a flag of its own.
    co_await future;
    if (wake && alive) {
        *wake = nullptr;
    }
}

// Holds the pull function in the coroutine frame while its task runs, and drops the status it
// answers. An exception is not caught here.
QCoro::Task<> discardPull(SessionPull pull) {
    auto task = pull();
    co_await std::move(task);
}

// Keeps the repository alive while the lock event is written in the
// background.
QCoro::Task<> recordLockOf(std::shared_ptr<AuthRepository> repository) {
    auto record = repository->recordLock();
    co_await std::move(record);
}

// Rethrows in order to test the type, as an exception_ptr can't be inspected directly. The pointer
// must not be null.
bool isLocalError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const db::DatabaseError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Keeps a plain pointer to the container without owning it, so the container has to outlive this
// holder.
SessionActions::SessionActions(ProviderContainer& container)
    : StateHolder<ActionState>(ActionIdle{}), m_container(&container) {}

// Read anew for each action instead of being stored, so that a repository rebuilt by its provider
// is picked up.
std::shared_ptr<AuthRepository> SessionActions::repository() {
    return m_container->read(authRepositoryProvider);
}

SessionUnlocked& SessionActions::unlocked() {
    return m_container->read(sessionUnlockedProvider);
}

// The error's text goes to the log alone; the result carries just the kind, without detail.
AuthResult SessionActions::failLocally(const QString& what, const std::exception_ptr& error) {
    sessionActionsLog().severe(what, error);
    setState(ActionFailed{});
    return AuthResult::fail(AuthFailure::localError);
}

// Sorts by type: a database error becomes localError without text, while anything else becomes
// unknown with the error's text as detail. Both leave the state failed.
AuthResult SessionActions::failOn(const QString& what, const std::exception_ptr& error) {
    if (isLocalError(error)) {
        return failLocally(what, error);
    }
    sessionActionsLog().severe(what, error);
    setState(ActionFailed{});
    return AuthResult::fail(AuthFailure::unknown, errorTextOf(error));
}

// Ends an action whose success also opens the session. A result with choices is not ok and would
// end as failed here, which is why signIn sorts its results itself.
AuthResult SessionActions::unlockOn(const AuthResult& result) {
    if (result.ok()) {
        unlocked().unlock();
        setState(ActionDone{});
    } else {
        setState(ActionFailed{});
    }
    return result;
}

// The shared start of most actions: sets busy, runs `start` on the repository and catches what it
// throws. An empty answer after a throw means the failure is already logged and the state already
// failed. With a value the state is still busy, so the caller must set the final state. If the
// holder is gone, the value is returned as it is and nothing else is touched.
template <class T, class Start>
QCoro::Task<std::optional<T>> SessionActions::attempt(ActionBusy busy, QString what, Start start) {
    QPointer<SessionActions> self(this);
    setState(busy);
    // Held in the frame so that the repository lives until the call ends, even if its provider
    // lets go of it meanwhile.
    const std::shared_ptr<AuthRepository> repo = repository();
    auto started = start(*repo);
    auto task = caught(std::move(started));
    Caught<T> outcome = co_await std::move(task);
    if (!self) {
        co_return std::move(outcome.value);
    }
    if (outcome.error) {
        // Every exception counts as local here, whatever its type; setPin and provisionTerminal
        // use failOn to tell them apart.
        failLocally(what, outcome.error);
        co_return std::nullopt;
    }
    co_return std::move(outcome.value);
}

// Nobody waits for this pull, so its outcome does not change the result or state of the action
// that started it.
void SessionActions::pullInBackground() {
    SessionPull pull = m_container->read(sessionPullProvider);
    runUnawaited(discardPull(std::move(pull)));
}

QCoro::Task<AuthResult> SessionActions::signIn(std::optional<QString> email, QString password,
                                               QString phone) {
    QPointer<SessionActions> self(this);
    auto attempted =
        attempt<AuthResult>(ActionBusy{0}, QStringLiteral("Sign-in failed on this device"),
                            [phone, password, email](AuthRepository& repo) {
                                return repo.signIn(phone, password, email);
                            });
    const std::optional<AuthResult> answer = co_await std::move(attempted);
    if (!self || !answer) {
        // Covers two cases: the holder is gone but the repository did answer, which is passed on,
        // or there is no answer and localError stands in for it.
        co_return answer.value_or(AuthResult::fail(AuthFailure::localError));
    }
    const AuthResult result = *answer;
    if (result.ok()) {
        unlocked().unlock();
        setState(ActionDone{});
    } else if (!result.choices.isEmpty()) {
        // Several accounts matched, which is neither success nor failure. The session stays as it
        // was and the state returns to idle, so that sign-in can be run again with the email of
        // one choice.
        setState(ActionIdle{});
    } else {
        setState(ActionFailed{});
    }
    co_return result;
}

QCoro::Task<AuthResult> SessionActions::signUp(std::optional<QString> code, QString password,
                                               std::optional<QString> pharmacyId, QString phone) {
    QPointer<SessionActions> self(this);
    auto attempted =
        attempt<AuthResult>(ActionBusy{0}, QStringLiteral("Sign-up failed on this device"),
                            [phone, password, code, pharmacyId](AuthRepository& repo) {
                                return repo.signUp(phone, password, code, pharmacyId);
                            });
    const std::optional<AuthResult> answer = co_await std::move(attempted);
    if (!self || !answer) {
        co_return answer.value_or(AuthResult::fail(AuthFailure::localError));
    }
    // A successful sign-up unlocks the session at once, with no separate sign-in.
    co_return unlockOn(*answer);
}

QCoro::Task<AuthResult> SessionActions::unlock(QString pin, QString profileId) {
    QPointer<SessionActions> self(this);
    auto attempted = attempt<AuthResult>(
        ActionBusy{0}, QStringLiteral("Unlocking failed on this device"),
        [pin, profileId](AuthRepository& repo) { return repo.unlock(pin, profileId); });
    const std::optional<AuthResult> answer = co_await std::move(attempted);
    if (!self || !answer) {
        co_return answer.value_or(AuthResult::fail(AuthFailure::localError));
    }
    co_return unlockOn(*answer);
}

// Does not go through attempt, because an error from outside the database should reach the caller
// as unknown with its text. Success sets done but does not unlock the session.
QCoro::Task<AuthResult> SessionActions::setPin(QString pin, QString profileId) {
    QPointer<SessionActions> self(this);
    setState(ActionBusy{0});
    const std::shared_ptr<AuthRepository> repo = repository();
    auto started = repo->setPin(pin, profileId);
    auto task = caught(std::move(started));
    Caught<AuthResult> outcome = co_await std::move(task);
    if (!self) {
        co_return outcome.value.value_or(AuthResult::fail(AuthFailure::localError));
    }
    if (outcome.error) {
        co_return failOn(QStringLiteral("Setting a PIN failed"), outcome.error);
    }
    // With no error caught the value is set, so it can be dereferenced without a check.
    const AuthResult result = *outcome.value;
    setState(result.ok() ? ActionState(ActionDone{}) : ActionState(ActionFailed{}));
    co_return result;
}

void SessionActions::lock() {
    std::shared_ptr<AuthRepository> repo = repository();
    // The write is started but not awaited, so a slow database can't delay the lock on the next
    // line.
    runUnawaited(recordLockOf(std::move(repo)));
    unlocked().lock();
    setState(ActionIdle{});
}

// A failed write is logged and the session is locked all the same; failing to store whom to show
// must not leave it open.
QCoro::Task<> SessionActions::returnToPin(QStringList profileIds) {
    QPointer<SessionActions> self(this);
    const std::shared_ptr<AuthRepository> repo = repository();
    auto started = repo->returnToPin(profileIds);
    auto task = caughtVoid(std::move(started));
    const std::exception_ptr error = (co_await std::move(task)).error;
    if (error) {
        sessionActionsLog().severe(QStringLiteral("Choosing whom the lock screen shows failed"),
                                   error);
    }
    if (!self) {
        co_return;
    }
    unlocked().lock();
    setState(ActionIdle{});
}

// Runs the push step first and the repository's sign-out second. An error in either is logged and
// does not stop the next step, so the session still ends up locked and the state idle.
QCoro::Task<> SessionActions::signOut() {
    QPointer<SessionActions> self(this);
    const SessionPushSignOut push = m_container->read(sessionPushSignOutProvider);
    auto pushing = push();
    auto unregister = caughtVoid(std::move(pushing));
    const std::exception_ptr pushError = (co_await std::move(unregister)).error;
    if (pushError) {
        sessionActionsLog().warning(QStringLiteral("Push sign-out step failed"), pushError);
    }
    if (!self) {
        co_return;
    }
    const std::shared_ptr<AuthRepository> repo = repository();
    auto started = repo->signOut();
    auto task = caughtVoid(std::move(started));
    const std::exception_ptr error = (co_await std::move(task)).error;
    if (error) {
        sessionActionsLog().severe(QStringLiteral("Signing out failed on this device"), error);
    }
    if (!self) {
        co_return;
    }
    unlocked().lock();
    setState(ActionIdle{});
}

QCoro::Task<AuthResult> SessionActions::createPharmacy(std::int64_t cashRounding,
                                                       std::optional<QString> city,
                                                       QString dayStartTime,
                                                       std::optional<QString> licenseNo,
                                                       QString name, QString ownerName) {
    QPointer<SessionActions> self(this);
    // Onboarding counts its steps in ActionBusy: creating the pharmacy is step 1 and the download
    // that follows is step 2.
    auto attempted = attempt<AuthResult>(
        ActionBusy{1}, QStringLiteral("Creating a pharmacy failed on this device"),
        [name, ownerName, licenseNo, city, dayStartTime, cashRounding](AuthRepository& repo) {
            return repo.createPharmacy(name, ownerName, licenseNo, city, dayStartTime,
                                       cashRounding);
        });
    const std::optional<AuthResult> answer = co_await std::move(attempted);
    if (!self || !answer) {
        co_return answer.value_or(AuthResult::fail(AuthFailure::localError));
    }
    auto finishing = finishOnboarding(*answer, 2);
    co_return co_await std::move(finishing);
}

QCoro::Task<AuthResult> SessionActions::claimInvitation(std::optional<QString> code) {
    QPointer<SessionActions> self(this);
    auto attempted = attempt<AuthResult>(
        ActionBusy{0}, QStringLiteral("Claiming an invitation failed on this device"),
        [code](AuthRepository& repo) { return repo.claimInvitation(code); });
    const std::optional<AuthResult> answer = co_await std::move(attempted);
    if (!self || !answer) {
        co_return answer.value_or(AuthResult::fail(AuthFailure::localError));
    }
    // Without a step of its own, the download goes on under the step 0 set above.
    auto finishing = finishOnboarding(*answer, std::nullopt);
    co_return co_await std::move(finishing);
}

// Adds the download to a successful onboarding answer. The answer itself is returned unchanged in
// each case; a wait that was broken off shows in the state alone, which becomes idle instead of
// done.
QCoro::Task<AuthResult> SessionActions::finishOnboarding(AuthResult result,
                                                         std::optional<int> downloadStep) {
    QPointer<SessionActions> self(this);
    if (result.ok()) {
        if (downloadStep) {
            setState(ActionBusy{*downloadStep});
        }
        auto download = downloadTheNewTenant(result.claimsStale);
        const bool downloaded = co_await std::move(download);
        if (!self) {
            co_return result;
        }
        if (!downloaded) {
            setState(ActionIdle{});
            co_return result;
        }
    }
    setState(result.ok() ? ActionState(ActionDone{}) : ActionState(ActionFailed{}));
    co_return result;
}

// Answers false when the claims are still stale because the person stopped waiting, or when the
// holder went away during the refresh. True means that the action may end as done, even if no
// tenant data arrived.
QCoro::Task<bool> SessionActions::downloadTheNewTenant(bool claimsStale) {
    QPointer<SessionActions> self(this);
    // Clears a stop left over from an earlier onboarding, which would otherwise end this wait at
    // the first offline answer.
    m_stopWaiting = false;
    if (claimsStale) {
        // The backend has the pharmacy; only the token does not say so yet.
        // Going back to onboarding would only meet "exists" or a spent code,
        // so the refresh is retried, on the screen's word that it waits for
        // the connection, until it succeeds or the person steps back.
        Clock* clock = m_container->read(clockProvider);
        sync::SyncBackoff backoff(kRefreshFirstWaitMs, kRefreshLongestWaitMs);
        for (;;) {
            const std::shared_ptr<AuthRepository> repo = repository();
            auto refresh = repo->refreshClaims();
            const ClaimsRefresh refreshed = co_await std::move(refresh);
            if (!self) {
                co_return false;
            }
            if (refreshed == ClaimsRefresh::refreshed) {
                sessionActionsLog().info(QStringLiteral("Refreshed the claims after onboarding"));
                // Takes back the waiting flag but keeps the step: step 2 waiting becomes step 2
                // downloading. From here on stopWaiting has no effect.
                if (const auto* busy = std::get_if<ActionBusy>(&state())) {
                    setState(ActionBusy{busy->step, false});
                }
                break;
            }
            // A refused or missing session won't be mended by waiting for the connection, so the
            // loop ends here and the pull is skipped. The backend change stands, hence true.
            if (refreshed != ClaimsRefresh::offline) {
                sessionActionsLog().warning(QStringLiteral(
                    "The claims could not be refreshed after onboarding; the backend session "
                    "has ended"));
                co_return true;
            }
            // Catches a stop asked for while a repeated refresh was running. The state still says
            // waiting then, but there is no delay to wake, so without this check another full wait
            // would begin.
            if (m_stopWaiting) {
                co_return false;
            }
            // Carries the current step over, so that the screen stays on it while the wait is
            // shown.
            const int step = std::holds_alternative<ActionBusy>(state())
                                 ? std::get<ActionBusy>(state()).step
                                 : 0;
            setState(ActionBusy{step, true});
            // The delay puts its wake function in m_wakeWait and clears it on resuming, so that
            // member is set just while a wait is running.
            auto delay = clockDelay(clock, backoff.next(), this, &m_wakeWait);
            co_await std::move(delay);
            if (!self) {
                co_return false;
            }
            // Tells a wake by stopWaiting from a wait that ran its course; the latter goes round
            // for another refresh.
            if (m_stopWaiting) {
                sessionActionsLog().info(
                    QStringLiteral("Stopped waiting for the connection after onboarding"));
                co_return false;
            }
        }
    }
    // Pulls at most twice. Any status but noTenant ends the loop at once, including a pull that
    // failed for another reason, because the tenant is then no longer the open question.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const SessionPull pull = m_container->read(sessionPullProvider);
        auto task = pull();
        const SessionPullStatus status = co_await std::move(task);
        if (!self) {
            co_return true;
        }
        if (status != SessionPullStatus::noTenant) {
            co_return true;
        }
    }
    // Reached after two noTenant answers. It still returns true, as the onboarding itself went
    // through.
    sessionActionsLog().warning(
        QStringLiteral("Onboarded, but the server still reports no tenant. The claims were "
                       "probably not reissued — a restart re-reads them."));
    co_return true;
}

// Acts only while the state says that onboarding waits for the connection; at any other time it
// does nothing, so a late press can't disturb another action.
void SessionActions::stopWaiting() {
    const auto* busy = std::get_if<ActionBusy>(&state());
    if (!busy || !busy->waitingForConnection) {
        return;
    }
    // Set before waking, because the resumed coroutine reads this flag to decide whether to leave
    // the loop.
    m_stopWaiting = true;
    if (m_wakeWait) {
        // Called through a copy: resuming the wait clears m_wakeWait, which must not destroy the
        // function while it is running.
        const std::function<void()> wake = m_wakeWait;
        wake();
    }
}

// A plain lookup that leaves the action state alone. It catches nothing, so an exception reaches
// the caller.
QCoro::Task<CodeLookup> SessionActions::invitationForCode(QString code) {
    const std::shared_ptr<AuthRepository> repo = repository();
    auto task = repo->invitationForCode(code);
    co_return co_await std::move(task);
}

QCoro::Task<AuthResult> SessionActions::provisionTerminal(QString code, QString name,
                                                          QString pharmacyId, QString profileId) {
    // Checked after trimming and upper-casing: " ab1 " becomes "AB1" and passes, while "A" is too
    // short and "AB-1" has a character outside the set. A refusal returns before busy is set, so
    // the state stays as it was.
    static const QRegularExpression shape(QStringLiteral("^[A-Z0-9]{2,6}$"));
    const QString normalised = code.trimmed().toUpper();
    if (!shape.match(normalised).hasMatch()) {
        co_return AuthResult::fail(AuthFailure::unknown, QStringLiteral("code_format"));
    }
    QPointer<SessionActions> self(this);
    setState(ActionBusy{0});
    // A name that is blank after trimming falls back to the normalised code.
    const QString terminalName = name.trimmed().isEmpty() ? normalised : name.trimmed();
    // Owned by this frame, so that the seeder lives until its provisioning task has ended.
    auto seeder = std::make_shared<Seeder>(m_container->read(databaseProvider),
                                           *m_container->read(clockProvider));
    auto started = seeder->provision(pharmacyId, profileId, normalised, terminalName);
    auto task = caught(std::move(started));
    Caught<QString> outcome = co_await std::move(task);
    if (!self) {
        co_return outcome.value ? AuthResult::success() : AuthResult::fail(AuthFailure::localError);
    }
    if (outcome.error) {
        // Copied out of the catch block so that the refusal can be handled after it. A refusal is
        // an expected answer: it is logged as a warning and returned as notPermitted with the role
        // as detail. Other errors go to failOn.
        std::optional<ProvisioningRefused> refused;
        try {
            std::rethrow_exception(outcome.error);
        } catch (const ProvisioningRefused& e) {
            refused = e;
        } catch (...) {
        }
        if (refused) {
            sessionActionsLog().warning(QStringLiteral("Provisioning refused: ") +
                                        refused->toString());
            setState(ActionFailed{});
            co_return AuthResult::fail(AuthFailure::notPermitted, refused->role());
        }
        co_return failOn(QStringLiteral("Provisioning failed"), outcome.error);
    }
    sessionActionsLog().info(QStringLiteral("Provisioned terminal ") + normalised +
                             QStringLiteral(" (") + *outcome.value + QStringLiteral(")"));
    setState(ActionDone{});
    co_return AuthResult::success();
}

// What follows depends on the kind of deletion. For a pharmacy the session stays open, the pending
// purge date is read again and a pull is started. For a staff member or an account the session is
// locked.
QCoro::Task<DeletionOutcome> SessionActions::deleteAccount(QString password) {
    QPointer<SessionActions> self(this);
    auto attempted = attempt<DeletionOutcome>(
        ActionBusy{0}, QStringLiteral("Deleting the account failed on this device"),
        [password](AuthRepository& repo) { return repo.deleteAccount(password); });
    const std::optional<DeletionOutcome> answer = co_await std::move(attempted);
    if (!self || !answer) {
        // DeletionOutcome needs its own fallback: no deletion, and localError as the result.
        co_return answer.value_or(
            DeletionOutcome{std::nullopt, AuthResult::fail(AuthFailure::localError)});
    }
    const DeletionOutcome result = *answer;
    // Both are checked because an ok result may come without a deletion; that still ends as done,
    // but nothing is locked or invalidated.
    if (result.result.ok() && result.deletion) {
        if (result.deletion->kind == AccountDeletionKind::pharmacy) {
            m_container->invalidate(pendingPharmacyDeletionProvider);
            pullInBackground();
        } else {
            unlocked().lock();
        }
    }
    setState(result.result.ok() ? ActionState(ActionDone{}) : ActionState(ActionFailed{}));
    co_return result;
}

QCoro::Task<AuthResult> SessionActions::cancelPharmacyDeletion() {
    QPointer<SessionActions> self(this);
    auto attempted = attempt<AuthResult>(
        ActionBusy{0}, QStringLiteral("Cancelling the deletion failed on this device"),
        [](AuthRepository& repo) { return repo.cancelPharmacyDeletion(); });
    const std::optional<AuthResult> answer = co_await std::move(attempted);
    if (!self || !answer) {
        co_return answer.value_or(AuthResult::fail(AuthFailure::localError));
    }
    const AuthResult result = *answer;
    if (result.ok()) {
        // Drops the cached purge date so that its readers see the cancellation, then pulls in the
        // background; done is set without waiting for either.
        m_container->invalidate(pendingPharmacyDeletionProvider);
        pullInBackground();
        setState(ActionDone{});
    } else {
        setState(ActionFailed{});
    }
    co_return result;
}

}  // namespace velora
