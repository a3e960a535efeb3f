/*
 * Derives one session state from the stored profile and terminal, the cloud user, the local staff
 * rows and the unlock flag, and offers it as a provider beside the staff list, the PIN lockout and
 * the session actions. computeSession is a ladder of early returns: the first condition that holds
 * decides the state, so the order of its checks is part of the result. It keeps no state of its
 * own and is computed again when a value it watches changes.
 */
#include "data/session/auth_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/app_session_providers.h"
#include "core/session/session_providers.h"
#include "core/session/session_sync.h"

namespace velora {

namespace {

// The coroutine owns its share of the repository, so the repository outlives the suspended read.
QCoro::Task<std::optional<QDateTime>> lockoutOf(std::shared_ptr<AuthRepository> repository,
                                                QString profileId) {
    auto read = repository->lockedUntil(profileId);
    co_return co_await std::move(read);
}

// A reload that still holds an earlier value or an error does not count, so the session does not
// fall back to starting.
template <class T>
bool firstLoad(const AsyncValue<T>& value) {
    return value.isLoading() && !value.hasValue() && !value.hasError();
}

// Not loaded yet and loaded as empty both come out as nullopt; callers that must tell them apart
// ask firstLoad first.
template <class T>
std::optional<T> current(const AsyncValue<std::optional<T>>& value) {
    const auto* held = value.valueOrNull();
    return held ? *held : std::nullopt;
}

AppSession computeSession(Ref& ref) {
    const auto profile = ref.watch(activeProfileIdProvider);
    const auto terminal = ref.watch(provisionedTerminalIdProvider);
    const auto staffValue = ref.watch(localStaffProvider);
    if (firstLoad(profile) || firstLoad(terminal)) {
        return SessionStarting{};
    }
    const std::optional<QString> p = current(profile);
    const std::optional<QString> u = ref.watch(cloudUserIdProvider);
    const QList<StaffMember> staff = staffValue.valueOr({});
    if (!p && !u) {
        return SessionNeedsSignIn{false};
    }
    // The stored profile wins over the cloud user: after a colleague unlocks with a PIN, the two
    // ids can differ.
    const QString key = p ? *p : *u;
    const StaffMember* member = nullptr;
    for (const StaffMember& candidate : staff) {
        if (candidate.id == key) {
            member = &candidate;
            break;
        }
    }
    if (!member) {
        const SessionSyncState sync = ref.watch(sessionSyncStateProvider);
        if (!u) {
            return SessionNeedsSignIn{false};
        }
        if (!ref.watch(accessClaimsProvider).hookPresent) {
            return SessionHookMissing{};
        }
        // The member's row is still absent although a pull has finished, so waiting longer would
        // not bring it.
        if (sync.noTenant || sync.pulledOnce) {
            return SessionNeedsPharmacy{};
        }
        return SessionSyncing{sync.serverReached};
    }
    const bool isUnlocked = ref.watch(sessionUnlockedProvider).isUnlocked();
    if (!isUnlocked) {
        // A signed-in member without a PIN skips the lock screen and is asked to choose one.
        if (!u || member->hasPin) {
            QList<StaffMember> withPin;
            for (const StaffMember& candidate : staff) {
                if (candidate.hasPin) {
                    withPin.append(candidate);
                }
            }
            if (withPin.isEmpty()) {
                return SessionNeedsSignIn{true};
            }
            return SessionLocked{withPin, p};
        }
        return SessionNeedsPin{member->id, member->fullName};
    }
    if (!member->hasPin) {
        return SessionNeedsPin{member->id, member->fullName};
    }
    if (current(terminal)) {
        return SessionReady{};
    }
    const std::optional<Pharmacy> pharmacy = current(ref.watch(pharmacyProvider));
    if (!pharmacy) {
        return SessionStarting{};
    }
    const QStringList codes = ref.watch(usedTerminalCodesProvider).valueOr({});
    return SessionNeedsTerminal{pharmacy->id, pharmacy->name, member->id, member->role, codes};
}

}  // namespace

const StreamProvider<QList<StaffMember>> localStaffProvider{
    QStringLiteral("localStaffProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(authRepositoryProvider)->watchStaff(); })};

const FutureProviderFamily<std::optional<QDateTime>, QString> pinLockoutProvider{
    QStringLiteral("pinLockoutProvider"), [](Ref ref, const QString& profileId) {
        std::shared_ptr<AuthRepository> repository = ref.watch(authRepositoryProvider);
        return lockoutOf(std::move(repository), profileId);
    }};

const Provider<AppSession> appSessionProvider{QStringLiteral("appSessionProvider"), computeSession};

const StateHolderProvider<SessionActions> sessionActionsProvider{
    QStringLiteral("sessionActionsProvider"),
    [](Ref& ref) { return std::make_unique<SessionActions>(ref.container()); }};

}  // namespace velora
