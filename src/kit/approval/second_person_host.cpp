/*
 * Holds the state of an approval and turns a checked code into a decision. Profiles, picks and
 * edits change that state and emit changed(), from which a dialog can refresh what it shows.
 * decide() copies what it needs, waits for the check, and touches the host again only if it still
 * exists.
 */
#include "kit/approval/second_person_host.h"

namespace velora {

SecondPersonHost::SecondPersonHost(QString requesterId, VerifyPin verify, QObject* parent)
    : QObject(parent), m_requesterId(std::move(requesterId)), m_verify(std::move(verify)) {}

void SecondPersonHost::setProfiles(const QList<ApproverProfile>& profiles) {
    m_approvers.clear();
    for (const ApproverProfile& p : profiles) {
        if (p.id == m_requesterId) {
            continue;
        }
        m_approvers.append(Approver{p.id, p.fullName, p.roleLabel, p.hasPin});
    }
    // A chosen approver who is no longer allowed is dropped with the code.
    if (m_chosen) {
        bool still = false;
        for (const Approver& a : m_approvers) {
            still = still || (a.id == m_chosen->id && a.hasCode);
        }
        if (!still) {
            // pick() emits changed() itself, hence the return.
            pick(std::nullopt);
            return;
        }
    }
    emit changed();
}

// Stores the host's own entry, not the one passed in; an unknown id or a person without a code
// leaves nobody chosen.
void SecondPersonHost::pick(const std::optional<Approver>& approver) {
    m_chosen.reset();
    if (approver) {
        for (const Approver& a : m_approvers) {
            if (a.id == approver->id && a.hasCode) {
                m_chosen = a;
            }
        }
    }
    // Emptied before codeCleared(), so a field that answers with setCode("") meets an equal value
    // and causes no further signal.
    m_code.clear();
    m_error.clear();
    emit codeCleared();
    emit changed();
}

void SecondPersonHost::setCode(const QString& code) {
    if (code == m_code) {
        return;
    }
    m_code = code;
    m_error.clear();
    emit changed();
}

void SecondPersonHost::setNote(const QString& note) {
    if (note == m_note) {
        return;
    }
    m_note = note;
    m_error.clear();
    emit changed();
}

bool SecondPersonHost::canApprove() const {
    return m_chosen && m_code.size() >= kMinCode;
}

bool SecondPersonHost::canReject() const {
    return canApprove() && !m_note.trimmed().isEmpty();
}

QCoro::Task<std::optional<SecondPersonDecision>> SecondPersonHost::decide(bool approve) {
    if (m_busy || !(approve ? canApprove() : canReject())) {
        co_return std::nullopt;
    }
    // Checked again at the moment of deciding: never the requester, by id.
    if (m_chosen->id == m_requesterId) {
        co_return std::nullopt;
    }
    // Copied before the wait, as the code, the note and the choice can still change while the
    // check runs.
    const QString approverId = m_chosen->id;
    const QString code = m_code;
    const QString note = m_note.trimmed();
    m_busy = true;
    emit changed();
    QPointer<SecondPersonHost> self(this);
    // A local copy keeps the callable alive for the running check, even if the host is deleted
    // meanwhile.
    VerifyPin verify = m_verify;
    auto check = verify(code, approverId);
    const AuthResult result = co_await std::move(check);
    if (!self) {
        co_return std::nullopt;
    }
    m_busy = false;
    if (result.ok()) {
        // From here on only local values are used.
        emit changed();
        SecondPersonDecision decision;
        decision.approved = approve;
        decision.approverId = approverId;
        if (!note.isEmpty()) {
            decision.note = note;
        }
        co_return decision;
    }
    m_error = result.failure == AuthFailure::pinLocked ? kLockedMessage : kWrongMessage;
    emit changed();
    co_return std::nullopt;
}

}  // namespace velora
