#pragma once

#include "core/backend/backend_client.h"
#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace velora {

// Why an invitation or its withdrawal did not go through. `alreadyClaimed`:
// a withdrawal matched no open invitation, because it was claimed meanwhile.
enum class InviteFailure {
    badPhone,
    duplicate,
    alreadyStaff,
    notOwner,
    alreadyClaimed,
    offline,
    unknown
};

// The answer of invite and revoke: no failure means success.
struct InviteResult {
    std::optional<InviteFailure> failure;
    std::optional<QString> detail;
    std::optional<QString> claimCode;
    std::optional<QDateTime> expiresAt;

    static InviteResult failed(InviteFailure failure,
                               std::optional<QString> detail = std::nullopt) {
        InviteResult result;
        result.failure = failure;
        result.detail = std::move(detail);
        return result;
    }

    bool ok() const { return !failure.has_value(); }
    // The Arabic text of the result.
    QString message() const;
};

// One pending invitation as the users page lists it.
struct StaffInvite {
    QString id;
    QString phone;     // "" when absent
    QString fullName;  // "" when absent
    std::optional<QString> claimCode;
    QDateTime expiresAt;

    // An absent or unreadable expiry becomes `now`.
    static StaffInvite fromRow(const nlohmann::ordered_json& row, const QDateTime& now);
    // Whole days to the expiry: whole hours when above zero, divided by 24.
    int daysLeft(const QDateTime& now) const;

    friend bool operator==(const StaffInvite&, const StaffInvite&) = default;
};

// Invitations live on the backend only ("staff_invites"); every operation
// needs a connection, never throws, and logs on "invites".
class StaffInviteRepository {
public:
    StaffInviteRepository(backend::BackendClient* backend, Clock& clock)
        : m_backend(backend), m_clock(&clock) {}

    QCoro::Task<InviteResult> invite(QString fullName, QString invitedBy, QString pharmacyId,
                                     QString phone, QString role) const;
    // The live invitations of the pharmacy, newest first; empty on any error.
    QCoro::Task<QList<StaffInvite>> pending(QString pharmacyId) const;
    // Withdraws an open invitation; `alreadyClaimed` when none matched.
    QCoro::Task<InviteResult> revoke(QString inviteId) const;

private:
    backend::BackendClient* m_backend;
    Clock* m_clock;
};

}  // namespace velora
