/*
 * Runs the choice of a PIN in two rounds on one pad: complete is called with each full entry, and
 * whether firstPin is set tells it which round it is in. An accepted first entry is kept, a
 * matching second goes to SessionActions through save, and each refusal passes through fail, which
 * returns to the first round.
 */
#include "features/signin/application/set_pin_flow.h"

#include "core/auth/pin_hash.h"
#include "core/providers/provider_container.h"
#include "data/session/auth_providers.h"
#include "data/session/session_actions.h"
#include "features/signin/application/signin_texts.h"

namespace velora {

SetPinFlow::SetPinFlow(SessionActions& actions, QString profileId, QObject* parent)
    : StateHolder<SetPinState>({}, parent), m_actions(&actions), m_profileId(std::move(profileId)) {
    connect(&actions, &StateHolderBase::changed, this, &StateHolderBase::changed);
}

SetPinFlow::SetPinFlow(ProviderContainer& container, QString profileId, QObject* parent)
    : SetPinFlow(container.read(sessionActionsProvider), std::move(profileId), parent) {}

bool SetPinFlow::isBusy() const {
    return m_actions && std::holds_alternative<ActionBusy>(m_actions->state());
}

void SetPinFlow::fail(const QString& error) {
    // Compared before the state is overwritten. Two weak entries in a row with the same text are a
    // repeat; after a mismatch, an accepted first entry clears the error, so a second mismatch is
    // not.
    const bool repeated = !error.isEmpty() && error == state().error;
    SetPinState next = state();
    next.firstPin.reset();
    next.error = error;
    setState(std::move(next));
    if (repeated) {
        emit clearPad();
    }
}

QCoro::Task<> SetPinFlow::complete(QString pin) {
    if (isBusy() || !m_actions) {
        return []() -> QCoro::Task<> { co_return; }();
    }
    if (!state().confirming()) {
        // Weakness is tested in the first round alone, as the second entry must equal the first.
        if (const std::optional<PinWeakness> weakness = PinHash::weakness(pin)) {
            fail(signin::weaknessText(*weakness));
        } else {
            SetPinState next;
            next.firstPin = pin;
            setState(std::move(next));
            emit clearPad();
        }
        return []() -> QCoro::Task<> { co_return; }();
    }
    if (pin != *state().firstPin) {
        fail(QStringLiteral("الرمزان غير متطابقين. ابدأ من جديد."));
        return []() -> QCoro::Task<> { co_return; }();
    }
    return save(QPointer<SetPinFlow>(this), m_actions, std::move(pin), m_profileId);
}

QCoro::Task<> SetPinFlow::save(QPointer<SetPinFlow> self, QPointer<SessionActions> actions,
                               QString pin, QString profileId) {
    auto task = actions->setPin(pin, profileId);
    const AuthResult result = co_await std::move(task);
    // On success the session moves on and the screen goes.
    if (!self || result.ok()) {
        co_return;
    }
    self->fail(signin::setPinFailureText(result));
}

}  // namespace velora
