#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>

#include <optional>

#include "core/providers/state_holder.h"
#include "data/session/auth_result.h"

namespace velora {

class ProviderContainer;
class SessionActions;

struct SignUpFormState {
    QString phone;
    QString password;
    QString confirmation;
    QString code;
    bool showPassword = false;
    std::optional<AuthResult> lastResult;
    std::optional<InvitationPreview> preview;
    std::optional<AuthFailure> codeFailure;
    bool checking = false;
    // Counts the changes of the code; an answer is taken only while it is
    // what it was when its lookup started.
    int lookupNumber = 0;
    bool mismatch = false;

    QString typedCode() const { return code.trimmed().toUpper(); }
    bool codeSettled() const { return code.trimmed().isEmpty() || preview.has_value(); }
    bool complete() const {
        return !phone.trimmed().isEmpty() && !password.isEmpty() && !confirmation.isEmpty() &&
               codeSettled();
    }
    std::optional<AuthFailure> failure() const {
        return lastResult ? lastResult->failure : std::nullopt;
    }
    bool operator==(const SignUpFormState&) const = default;
};

// What the sign-up screen holds: the four texts, the eye flag, the live
// invitation lookup and the outcome of the last submit. Lookups may overlap;
// only the answer for the code as it stands now is taken.
class SignUpForm : public StateHolder<SignUpFormState> {
    Q_OBJECT
public:
    static constexpr int kCodeLength = 8;

    explicit SignUpForm(SessionActions& actions, QObject* parent = nullptr);
    // Over the container's session actions.
    explicit SignUpForm(ProviderContainer& container, QObject* parent = nullptr);

    void setPhone(const QString& phone);
    void setPassword(const QString& password);
    void setConfirmation(const QString& confirmation);
    // Every change of the code forgets the last lookup; a full code starts a
    // new one.
    void setCode(const QString& code);
    void toggleShowPassword();

    bool isBusy() const;
    bool canSubmit() const { return state().complete() && !isBusy(); }
    QCoro::Task<> submit();

signals:
    // The account was made: the screen closes.
    void created();

private:
    static QCoro::Task<> resolve(QPointer<SignUpForm> self, QPointer<SessionActions> actions,
                                 int number, QString code);
    static QCoro::Task<> run(QPointer<SignUpForm> self, QPointer<SessionActions> actions,
                             std::optional<QString> code, QString password,
                             std::optional<QString> pharmacyId, QString phone);
    void update(const std::function<void(SignUpFormState&)>& change);

    QPointer<SessionActions> m_actions;
};

}  // namespace velora
