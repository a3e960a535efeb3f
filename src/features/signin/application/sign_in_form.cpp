/*
 * Holds the sign-in texts and the outcome of signing in, which may be a list of accounts to choose
 * from. A list stays valid only for the texts that produced it: run records them in choiceKey, and
 * each text change goes through dropStaleChoices. Picking an account is another submit, with the
 * email set.
 */
#include "features/signin/application/sign_in_form.h"

#include "core/providers/provider_container.h"
#include "data/session/auth_providers.h"
#include "data/session/session_actions.h"

namespace velora {

SignInForm::SignInForm(SessionActions& actions, QObject* parent)
    : StateHolder<SignInFormState>({}, parent), m_actions(&actions) {
    connect(&actions, &StateHolderBase::changed, this, &StateHolderBase::changed);
}

SignInForm::SignInForm(ProviderContainer& container, QObject* parent)
    : SignInForm(container.read(sessionActionsProvider), parent) {}

bool SignInForm::isBusy() const {
    return m_actions && std::holds_alternative<ActionBusy>(m_actions->state());
}

void SignInForm::dropStaleChoices(SignInFormState& next) const {
    // The pair is (password, phone), in that order. With the key ("abc", "0999"), changing the
    // phone to "0998" removes key and result together, and typing the old phone back does not
    // restore them. Without a key nothing is removed, so a plain failure survives typing.
    if (next.choiceKey &&
        (next.choiceKey->first != next.password || next.choiceKey->second != next.phone)) {
        next.choiceKey.reset();
        next.lastResult.reset();
    }
}

void SignInForm::setPhone(const QString& phone) {
    SignInFormState next = state();
    next.phone = phone;
    dropStaleChoices(next);
    setState(std::move(next));
}

void SignInForm::setPassword(const QString& password) {
    SignInFormState next = state();
    next.password = password;
    dropStaleChoices(next);
    setState(std::move(next));
}

void SignInForm::toggleShowPassword() {
    SignInFormState next = state();
    next.showPassword = !next.showPassword;
    setState(std::move(next));
}

QCoro::Task<> SignInForm::submit(std::optional<QString> email) {
    if (isBusy() || !m_actions) {
        return []() -> QCoro::Task<> { co_return; }();
    }
    // The texts as they are now; the failure note and the list go at once.
    const QString password = state().password;
    const QString phone = state().phone;
    SignInFormState next = state();
    next.lastResult.reset();
    next.choiceKey.reset();
    setState(std::move(next));
    return run(QPointer<SignInForm>(this), m_actions, std::move(email), password, phone);
}

QCoro::Task<> SignInForm::run(QPointer<SignInForm> self, QPointer<SessionActions> actions,
                              std::optional<QString> email, QString password, QString phone) {
    auto task = actions->signIn(std::move(email), password, phone);
    AuthResult result = co_await std::move(task);
    if (!self) {
        co_return;
    }
    SignInFormState next = self->state();
    // Read before the move below, after which result.choices can no longer be relied on.
    const bool offered = !result.choices.isEmpty();
    next.lastResult = std::move(result);
    if (offered) {
        // The key holds the texts that were sent, not those in the state now, so the check below
        // can tell them apart.
        next.choiceKey = std::make_pair(password, phone);
    } else {
        next.choiceKey.reset();
    }
    // Typing while the call ran already left the texts of this list behind.
    self->dropStaleChoices(next);
    self->setState(std::move(next));
}

}  // namespace velora
