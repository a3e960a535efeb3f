/*
 * Keeps the state behind the account section and the deletion dialog. Each holder listens to the
 * providers it depends on and, in refresh(), rebuilds its whole view from their current values
 * plus its own members, then publishes it through setState(). The cancel and the deletion run as
 * unawaited coroutines that change those members when they finish and call refresh() again.
 */
#include "features/account/application/account_view.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/pharmacy/pharmacy_profile_providers.h"
#include "data/session/auth_providers.h"
#include "data/session/auth_repository.h"
#include "data/session/session_actions.h"

#include <QPointer>

namespace velora {

namespace {

// A provider without a value and a value without a person both come back as nullopt. The value
// stays in a local while the pointer taken from it is in use.
std::optional<Profile> accountViewProfile(ProviderContainer& container) {
    const auto value = container.read(currentProfileProvider);
    const auto* held = value.valueOrNull();
    return held ? *held : std::nullopt;
}

}  // namespace

AccountViewHolder::AccountViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<AccountView>(AccountView{}, parent), m_container(container) {
    container.listen(currentProfileProvider, this, [this](const auto&) { refresh(); });
    container.listen(pendingPharmacyDeletionProvider, this, [this](const auto&) { refresh(); });
    refresh();
}

void AccountViewHolder::refresh() {
    AccountView v;
    v.profile = accountViewProfile(m_container);
    v.owner = v.profile && v.profile->role == u"owner";
    const auto signedIn = m_container.read(authRepositoryProvider)->signedInAccountId();
    v.ownDevice = v.profile && signedIn && *signedIn == v.profile->id;
    const auto pendingValue = m_container.read(pendingPharmacyDeletionProvider);
    const auto* pending = pendingValue.valueOrNull();
    // Loading, "nothing pending" and "pending" are told apart here. A pending deletion may still
    // lack its date: pendingDeletion is then set with none inside, and the section shows its card
    // all the same.
    if (v.owner && pending && pending->has_value())
        v.pendingDeletion = **pending;
    v.cancelling = m_cancelling;
    setState(std::move(v));
}

void AccountViewHolder::cancelDeletion() {
    if (m_cancelling)
        return;
    // Set before refresh(), so the published state already shows the cancel running and a second
    // call returns above.
    m_cancelling = true;
    refresh();
    // The lambda captures nothing because it is gone before the coroutine ends; parameters are
    // copied into the coroutine's frame instead. The QPointer turns null if the holder is
    // destroyed during the wait.
    auto run = [](QPointer<AccountViewHolder> self, ProviderContainer* container) -> QCoro::Task<> {
        auto task = container->read(sessionActionsProvider).cancelPharmacyDeletion();
        co_await std::move(task);
        if (!self)
            co_return;
        // Cleared before the invalidation, so a refresh triggered by it no longer reports a
        // running cancel.
        self->m_cancelling = false;
        container->invalidate(pendingPharmacyDeletionProvider);
        self->refresh();
    };
    runUnawaited(run(this, &m_container));
}

DeleteAccountViewHolder::DeleteAccountViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<DeleteAccountView>(DeleteAccountView{}, parent), m_container(container) {
    connect(&container.read(sessionActionsProvider), &StateHolderBase::changed, this,
            [this] { refresh(); });
    container.listen(pharmacyProfileProvider, this, [this](const auto&) { refresh(); });
    container.listen(currentProfileProvider, this, [this](const auto&) { refresh(); });
    refresh();
}

void DeleteAccountViewHolder::refresh() {
    DeleteAccountView v;
    // Busy follows the shared session actions, so an action started elsewhere counts too.
    v.busy = std::holds_alternative<ActionBusy>(m_container.read(sessionActionsProvider).state());
    const auto pharmacy = m_container.read(pharmacyProfileProvider);
    const auto* held = pharmacy.valueOrNull();
    v.pharmacyName = held && held->has_value() ? (*held)->name : QString();
    v.fullName = accountViewProfile(m_container).value_or(Profile{}).fullName;
    v.error = m_error;
    v.deleted = m_deleted;
    v.pending = m_pending;
    setState(std::move(v));
}

void DeleteAccountViewHolder::remove(const QString& password) {
    // Dropping the old error first lets the dialog show the same text again when this attempt
    // fails the same way.
    m_error.reset();
    refresh();
    auto run = [](QPointer<DeleteAccountViewHolder> self, ProviderContainer* container,
                  QString password) -> QCoro::Task<> {
        auto task = container->read(sessionActionsProvider).deleteAccount(password);
        const DeletionOutcome outcome = co_await std::move(task);
        if (!self)
            co_return;
        if (outcome.result.ok()) {
            // A pharmacy's deletion leads to the pending view with its purge date; any other
            // success sets m_deleted, which closes the dialog.
            if (outcome.deletion && outcome.deletion->kind == AccountDeletionKind::pharmacy)
                self->m_pending = outcome.deletion->purgeAfter;
            else
                self->m_deleted = true;
            self->refresh();
            co_return;
        }
        const auto failure = outcome.result.failure;
        self->m_error =
            failure == AuthFailure::wrongCredentials ? QStringLiteral("كلمة المرور غير صحيحة.")
            : failure == AuthFailure::offline
                ? QStringLiteral("حذف الحساب يحتاج اتصالاً بالإنترنت. اتصل ثم أعد المحاولة.")
                : QStringLiteral("تعذّر حذف الحساب. أعد المحاولة، وإن تكرّر راجع الدعم.");
        self->refresh();
    };
    runUnawaited(run(this, &m_container, password));
}

}  // namespace velora
