/*
 * Mirrors the session actions' busy state for the provisioning screen and starts the registration.
 * Progress comes back through the change signal of the session actions, not from the running task,
 * so the screen is also busy while another session action runs. A failed result is turned into
 * text and emitted once.
 */
#include "features/provisioning/application/provision_view.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "data/session/auth_providers.h"
#include "data/session/session_actions.h"
#include "features/provisioning/application/provision_rules.h"

#include <QPointer>

namespace velora {

ProvisionViewHolder::ProvisionViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<ProvisionView>(ProvisionView{}, parent), m_container(container) {
    connect(&container.read(sessionActionsProvider), &StateHolderBase::changed, this,
            [this] { refresh(); });
    refresh();
}

void ProvisionViewHolder::refresh() {
    setState(ProvisionView{.busy = std::holds_alternative<ActionBusy>(
                               m_container.read(sessionActionsProvider).state())});
}

void ProvisionViewHolder::provision(const QString& code, const QString& name,
                                    const QString& pharmacyId, const QString& profileId) {
    // Captures nothing: the coroutine outlives this call, so what it needs is copied into its
    // parameters.
    auto run = [](QPointer<ProvisionViewHolder> self, SessionActions* actions, QString code,
                  QString name, QString pharmacyId, QString profileId) -> QCoro::Task<> {
        auto provisioning = actions->provisionTerminal(code, name, pharmacyId, profileId);
        const AuthResult result = co_await std::move(provisioning);
        // The holder may have been destroyed during the wait, so the guarded pointer is tested
        // before the signal is emitted.
        if (!self || result.ok())
            co_return;
        emit self->refused(provisioning::failureText(result));
    };
    runUnawaited(
        run(this, &m_container.read(sessionActionsProvider), code, name, pharmacyId, profileId));
}

}  // namespace velora
