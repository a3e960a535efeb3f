/*
 * Starts sign-out and the return to the PIN screen without waiting for them, and mirrors two
 * container providers into StateHolders. The commands hand nothing back, so a caller learns the
 * outcome by watching the session, which AppSessionHolder follows.
 */
#include "features/signin/application/session_commands.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "data/session/auth_providers.h"
#include "data/session/session_actions.h"

namespace velora {

namespace session_commands {

void signOut(ProviderContainer& container) {
    runUnawaited(container.read(sessionActionsProvider).signOut());
}

void returnToPin(ProviderContainer& container, QStringList profileIds) {
    runUnawaited(container.read(sessionActionsProvider).returnToPin(std::move(profileIds)));
}

}  // namespace session_commands

AppSessionHolder::AppSessionHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<AppSession>(container.read(appSessionProvider), parent) {
    container.listen(appSessionProvider, this,
                     [this](const AppSession& session) { setState(session); },
                     {.fireImmediately = true});
}

LocalStaffHolder::LocalStaffHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<QList<StaffMember>>({}, parent) {
    // Without a value valueOr gives an empty list, so a watcher cannot tell loading from nobody
    // being saved.
    container.listen(
        localStaffProvider, this,
        [this](const AsyncValue<QList<StaffMember>>& staff) { setState(staff.valueOr({})); },
        {.fireImmediately = true});
}

}  // namespace velora
