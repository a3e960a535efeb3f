/*
 * Merges the state of the session actions with three remembered fields of its own into the one
 * OnboardingView the screen draws. refresh() rebuilds that view whenever the session actions
 * change and after the local fields change. claim() and create() check their input, start a
 * coroutine nobody awaits, and store a refusal when it resumes. The busy flag comes from the
 * session actions alone, and it is what turns away a second start.
 */
#include "features/onboarding/application/onboarding_view.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "data/session/auth_providers.h"
#include "data/session/auth_repository.h"
#include "data/session/session_actions.h"
#include "features/onboarding/application/onboarding_texts.h"

#include <QPointer>

namespace velora {

OnboardingViewHolder::OnboardingViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<OnboardingView>(OnboardingView{}, parent), m_container(container) {
    connect(&container.read(sessionActionsProvider), &StateHolderBase::changed, this,
            [this] { refresh(); });
    // An action may already be running when the holder is created, and no change signal would
    // report that.
    refresh();
}

bool OnboardingViewHolder::codeReady(const QString& code) {
    return AuthRepository::normaliseClaimCode(code).has_value();
}

// Starts from a default view, so busy, waiting and step fall back to false, false and 0 as soon as
// the action is no longer ActionBusy.
void OnboardingViewHolder::refresh() {
    OnboardingView v;
    const ActionState& action = m_container.read(sessionActionsProvider).state();
    if (const auto* busy = std::get_if<ActionBusy>(&action)) {
        v.busy = true;
        v.waitingForConnection = busy->waitingForConnection;
        v.busyStep = busy->step;
    }
    v.codeShown = m_codeShown;
    v.claimMessage = m_claimMessage;
    v.createFailure = m_createFailure;
    setState(std::move(v));
}

void OnboardingViewHolder::claim(const QString& typed) {
    if (state().busy)
        return;
    // Until the code field shows, the typed text is ignored and the claim goes out without a code.
    // Afterwards text that does not normalise stops the claim; text that does is passed on as
    // typed, not in its normalised form.
    const std::optional<QString> code = m_codeShown ? std::optional<QString>(typed) : std::nullopt;
    if (m_codeShown && !AuthRepository::normaliseClaimCode(code))
        return;
    m_claimMessage.reset();
    m_createFailure.reset();
    refresh();
    // The lambda captures nothing on purpose: parameters are copied into the coroutine frame,
    // while captures would live in the lambda object, which is gone once claim() returns.
    auto run = [](QPointer<OnboardingViewHolder> self, SessionActions* actions,
                  std::optional<QString> code) -> QCoro::Task<> {
        auto claiming = actions->claimInvitation(code);
        const AuthResult result = co_await std::move(claiming);
        // The holder may have been destroyed during the wait, which leaves the QPointer null.
        // After a success there is no message to store.
        if (!self || result.ok())
            co_return;
        const bool sent = code.has_value();
        self->m_claimMessage = onboarding::claimMessage(result, sent);
        if (onboarding::claimRevealsCode(result, sent))
            self->m_codeShown = true;
        self->refresh();
    };
    runUnawaited(run(this, &m_container.read(sessionActionsProvider), code));
}

void OnboardingViewHolder::create(std::int64_t cashRounding, const QString& city,
                                  const QString& dayStart, const QString& licence,
                                  const QString& name, const QString& owner) {
    if (state().busy || !onboarding::canCreate(name, owner, dayStart))
        return;
    m_createFailure.reset();
    refresh();
    auto run = [](QPointer<OnboardingViewHolder> self, SessionActions* actions,
                  std::int64_t rounding, QString city, QString dayStart, QString licence,
                  QString name, QString owner) -> QCoro::Task<> {
        auto creating = actions->createPharmacy(rounding, city, dayStart, licence, name, owner);
        const AuthResult result = co_await std::move(creating);
        if (!self)
            co_return;
        self->m_createFailure = result.ok()
                                    ? std::nullopt
                                    : std::optional<QString>(onboarding::createFailureText(result));
        self->refresh();
    };
    // Only the day start is trimmed here. canCreate accepted it in trimmed form, so " 08:00 "
    // passes the check and is sent as "08:00".
    runUnawaited(run(this, &m_container.read(sessionActionsProvider), cashRounding, city,
                     dayStart.trimmed(), licence, name, owner));
}

void OnboardingViewHolder::forgetCreateFailure() {
    m_createFailure.reset();
    refresh();
}

void OnboardingViewHolder::stopWaiting() {
    m_container.read(sessionActionsProvider).stopWaiting();
}

void OnboardingViewHolder::signOut() {
    runUnawaited(m_container.read(sessionActionsProvider).signOut());
}

}  // namespace velora
