/*
 * Holds the sign-up texts, looks up an invitation code as it is typed and creates the account.
 * setCode starts resolve once the code is long enough, and resolve fills preview or codeFailure. A
 * nonblank code blocks canSubmit until its preview has arrived, and submit takes the pharmacy from
 * that preview; a blank code signs up without one. Success is told by the created signal, failure
 * by lastResult.
 */
#include "features/signin/application/sign_up_form.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "data/session/auth_providers.h"
#include "data/session/session_actions.h"

namespace velora {

SignUpForm::SignUpForm(SessionActions& actions, QObject* parent)
    : StateHolder<SignUpFormState>({}, parent), m_actions(&actions) {
    connect(&actions, &StateHolderBase::changed, this, &StateHolderBase::changed);
}

SignUpForm::SignUpForm(ProviderContainer& container, QObject* parent)
    : SignUpForm(container.read(sessionActionsProvider), parent) {}

bool SignUpForm::isBusy() const {
    return m_actions && std::holds_alternative<ActionBusy>(m_actions->state());
}

// Works on a copy and publishes it with one setState, so several fields change in a single step.
// The callback runs before this returns, which lets callers capture by reference.
void SignUpForm::update(const std::function<void(SignUpFormState&)>& change) {
    SignUpFormState next = state();
    change(next);
    setState(std::move(next));
}

void SignUpForm::setPhone(const QString& phone) {
    update([&](SignUpFormState& s) { s.phone = phone; });
}

void SignUpForm::setPassword(const QString& password) {
    update([&](SignUpFormState& s) { s.password = password; });
}

void SignUpForm::setConfirmation(const QString& confirmation) {
    update([&](SignUpFormState& s) { s.confirmation = confirmation; });
}

void SignUpForm::toggleShowPassword() {
    update([](SignUpFormState& s) { s.showPassword = !s.showPassword; });
}

void SignUpForm::setCode(const QString& code) {
    if (code == state().code) {
        return;
    }
    update([&](SignUpFormState& s) {
        s.code = code;
        s.preview.reset();
        s.codeFailure.reset();
        s.checking = false;
        // Raised even for a short or blank code, so an answer still under way is outdated too.
        // Typing from empty, the eighth character starts lookup 8; a ninth makes the number 9, and
        // resolve drops the answer for 8.
        ++s.lookupNumber;
    });
    const QString typed = state().typedCode();
    // The code is measured trimmed and upper-cased: " ab12cd34 " becomes "AB12CD34", 8 characters,
    // and is looked up.
    if (typed.size() >= kCodeLength && m_actions) {
        update([](SignUpFormState& s) { s.checking = true; });
        runUnawaited(resolve(QPointer<SignUpForm>(this), m_actions, state().lookupNumber, typed));
    }
}

QCoro::Task<> SignUpForm::resolve(QPointer<SignUpForm> self, QPointer<SessionActions> actions,
                                  int number, QString code) {
    auto task = actions->invitationForCode(code);
    CodeLookup answer = co_await std::move(task);
    // An outdated answer leaves checking untouched, since that flag now belongs to a newer code.
    if (!self || self->state().lookupNumber != number) {
        co_return;
    }
    SignUpFormState next = self->state();
    next.checking = false;
    if (const auto* preview = std::get_if<InvitationPreview>(&answer)) {
        next.preview = *preview;
    } else {
        next.codeFailure = std::get<AuthResult>(answer).failure.value_or(AuthFailure::unknown);
    }
    self->setState(std::move(next));
}

QCoro::Task<> SignUpForm::submit() {
    if (!canSubmit() || !m_actions) {
        return []() -> QCoro::Task<> { co_return; }();
    }
    const SignUpFormState now = state();
    // The two passwords are compared only here, so mismatch stays set while typing, until a later
    // submit finds them equal.
    if (now.password != now.confirmation) {
        update([](SignUpFormState& s) {
            s.mismatch = true;
            s.lastResult.reset();
        });
        return []() -> QCoro::Task<> { co_return; }();
    }
    update([](SignUpFormState& s) {
        s.mismatch = false;
        s.lastResult.reset();
    });
    std::optional<QString> code;
    std::optional<QString> pharmacyId;
    if (now.preview) {
        code = now.typedCode();
        pharmacyId = now.preview->pharmacyId;
    }
    return run(QPointer<SignUpForm>(this), m_actions, code, now.password, pharmacyId, now.phone);
}

QCoro::Task<> SignUpForm::run(QPointer<SignUpForm> self, QPointer<SessionActions> actions,
                              std::optional<QString> code, QString password,
                              std::optional<QString> pharmacyId, QString phone) {
    auto task = actions->signUp(std::move(code), password, std::move(pharmacyId), phone);
    AuthResult result = co_await std::move(task);
    if (!self) {
        co_return;
    }
    if (result.ok()) {
        emit self->created();
        co_return;
    }
    SignUpFormState next = self->state();
    next.lastResult = std::move(result);
    self->setState(std::move(next));
}

}  // namespace velora
