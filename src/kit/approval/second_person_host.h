#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "data/session/auth_result.h"
#include "domain/staff/approver_profile.h"
#include "kit/approval/approver.h"

namespace velora {

// What an approval dialog ends with.
struct SecondPersonDecision {
    bool approved = false;
    QString approverId;
    // The trimmed review note; none when empty.
    std::optional<QString> note;
    bool operator==(const SecondPersonDecision&) const = default;
};

// The host side of a second-person approval, for any dialog that shows a
// SecondPerson: it keeps the chosen approver, the code and the review note,
// says when approve and reject may be pressed, and checks the code through
// the PIN check of the session core (which counts wrong codes and locks a
// profile out after repeated ones).
//
// States: idle -> (decide) busy -> idle with an error message, or decided.
// A decide while busy does nothing. Any edit of the code or the note clears
// the message; picking another approver clears the code and the message.
class SecondPersonHost : public QObject {
    Q_OBJECT
public:
    using VerifyPin = std::function<QCoro::Task<AuthResult>(QString pin, QString profileId)>;

    static constexpr int kMinCode = 4;
    static inline const QString kLockedMessage =
        QStringLiteral("أُوقف الرمز مؤقتاً بعد محاولات خاطئة — حاول بعد قليل");
    static inline const QString kWrongMessage = QStringLiteral("الرمز غير صحيح");

    SecondPersonHost(QString requesterId, VerifyPin verify, QObject* parent = nullptr);

    // The people allowed to approve (active, holding the permission, by
    // name); the requester's own profile is dropped by id.
    void setProfiles(const QList<ApproverProfile>& profiles);
    QList<Approver> approvers() const { return m_approvers; }
    QString requesterId() const { return m_requesterId; }

    // A tile was tapped (none: the chosen one was tapped again).
    void pick(const std::optional<Approver>& approver);
    std::optional<Approver> chosen() const { return m_chosen; }

    void setCode(const QString& code);
    QString code() const { return m_code; }
    void setNote(const QString& note);

    bool canApprove() const;
    bool canReject() const;
    bool isBusy() const { return m_busy; }
    QString error() const { return m_error; }

    // Checks the code and, when it is right, yields the decision; none when
    // the check failed (see error()), a check was already running or the
    // buttons were not enabled. `approve` false rejects.
    QCoro::Task<std::optional<SecondPersonDecision>> decide(bool approve);

signals:
    void changed();
    // The code field is to be emptied (another approver was picked).
    void codeCleared();

private:
    QString m_requesterId;
    VerifyPin m_verify;
    QList<Approver> m_approvers;
    std::optional<Approver> m_chosen;
    QString m_code;
    QString m_note;
    QString m_error;
    bool m_busy = false;
};

}  // namespace velora
