#pragma once

#include "core/providers/state_holder.h"
#include "data/staff/staff_invitation_repository.h"
#include "data/staff/staff_repository.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velora {

class ProviderContainer;

// What the users and permissions pages are drawn from, as the providers hold
// it now (empty while a list loads or after a failure).
struct StaffSources {
    bool canManage = false;
    QList<staff::StaffMember> staff;
    PermissionMatrix matrix;     // by role
    PermissionMatrix overrides;  // by person
    CeilingMap roleCeilings;
    CeilingMap personal;
    // The pending invitations of the signed-in person's pharmacy; none while
    // they load, without a pharmacy or without the right to manage staff.
    std::optional<QList<StaffInvite>> pendingInvites;
    // The last refused change of an account, shown until dismissed.
    std::optional<QString> error;
};

// The staff pages' state: the staff and their permissions as listed, and the
// changes the users page makes to an account or an invitation.
class StaffViewHolder : public StateHolder<StaffSources> {
    Q_OBJECT
public:
    // The pending invitations are read only when `listInvites` (the users
    // page); the permissions page does without them.
    StaffViewHolder(ProviderContainer& container, bool listInvites, QObject* parent = nullptr);

    // The time of the device's clock, for the days an invitation has left.
    QDateTime now() const;
    // The signed-in person's pharmacy is known: invitations can be listed.
    bool hasPharmacy() const { return m_pendingPharmacy.has_value(); }

    // Withdraws an invitation; `revoked` tells how it went.
    void revoke(const QString& inviteId);
    // Switches an account on or off, or gives it another role; a refusal
    // becomes the error.
    void setActive(const QString& profileId, bool active);
    void setRole(const QString& profileId, const QString& role);
    void setError(std::optional<QString> error);

signals:
    // An invitation was withdrawn (`warning` false), or the withdrawal's
    // refusal in its own words.
    void revoked(const QString& text, bool warning);

private:
    void listenPending();
    void refresh();
    void change(QCoro::Task<> task);

    ProviderContainer& m_container;
    bool m_listInvites;
    std::optional<QString> m_pendingPharmacy;
    std::optional<QString> m_error;
};

// What the invitation dialog shows of its sources and its sending.
struct InviteView {
    bool online = false;  // the backend was reached: an invitation can go
    bool sending = false;
    std::optional<QString> error;      // the last refusal, until the fields change
    std::optional<InviteResult> sent;  // the invitation went: its code is handed over
};

// The invitation dialog's state: the chosen role's permission groups, the
// connection, and the sending.
class InviteViewHolder : public StateHolder<InviteView> {
    Q_OBJECT
public:
    explicit InviteViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    // The permission groups `role` holds, in their order; none while the
    // roles load or for a role they do not name.
    std::optional<QList<PermissionGroup>> groupsOf(const QString& role) const;
    // The fields changed: the last refusal goes.
    void clearError();
    void send(const QString& name, const QString& phone, const QString& role);

signals:
    void rolesChanged();

private:
    void refresh();

    ProviderContainer& m_container;
    bool m_sending = false;
    std::optional<QString> m_error;
    std::optional<InviteResult> m_sent;
};

}  // namespace velora
