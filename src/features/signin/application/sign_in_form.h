#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

#include "core/providers/state_holder.h"
#include "data/session/auth_result.h"

namespace velora {

class ProviderContainer;
class SessionActions;

struct SignInFormState {
    QString phone;
    QString password;
    bool showPassword = false;
    // The outcome of the last submit; none before the first and while one runs.
    std::optional<AuthResult> lastResult;
    // The (password, phone) that produced the current choice list.
    std::optional<std::pair<QString, QString>> choiceKey;

    std::optional<AuthFailure> failure() const {
        return lastResult ? lastResult->failure : std::nullopt;
    }
    QList<SignInChoice> choices() const {
        return lastResult ? lastResult->choices : QList<SignInChoice>{};
    }
    // The phone is not blank after trimming, the password not empty (never
    // trimmed).
    bool filled() const { return !phone.trimmed().isEmpty() && !password.isEmpty(); }
    bool operator==(const SignInFormState&) const = default;
};

// What the sign-in screen holds between redraws: the two texts, the eye flag,
// the last outcome and the key of an offered choice list. Typing that moves
// away from the texts a choice list was offered for removes the list; other
// typing leaves a failure in place until the next submit.
class SignInForm : public StateHolder<SignInFormState> {
    Q_OBJECT
public:
    explicit SignInForm(SessionActions& actions, QObject* parent = nullptr);
    // Over the container's session actions.
    explicit SignInForm(ProviderContainer& container, QObject* parent = nullptr);

    void setPhone(const QString& phone);
    void setPassword(const QString& password);
    void toggleShowPassword();

    bool isBusy() const;
    // The button, Enter and the tiles: filled and nothing running.
    bool canSubmit() const { return state().filled() && !isBusy(); }

    // Signs in with the texts as they are now; `email` picks one account of
    // a choice list. Does nothing while an action runs.
    QCoro::Task<> submit(std::optional<QString> email = std::nullopt);

private:
    static QCoro::Task<> run(QPointer<SignInForm> self, QPointer<SessionActions> actions,
                             std::optional<QString> email, QString password, QString phone);
    void dropStaleChoices(SignInFormState& next) const;

    QPointer<SessionActions> m_actions;
};

}  // namespace velora
