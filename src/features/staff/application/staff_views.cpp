/*
 * Gathers what the staff pages and the invitation dialog draw into plain state objects, and runs
 * the changes they ask for. Provider changes and the holders' own fields meet in refresh(), which
 * builds a whole new state and publishes it through setState(), so nothing is patched in place.
 * Changes run as coroutines that can outlast the call: each carries a guarded pointer to its
 * holder and stops touching it once it is gone. Their outcome comes back in the state, or through
 * the revoked signal for a withdrawn invitation.
 */
#include "features/staff/application/staff_views.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/session/session_sync.h"
#include "core/utils/async.h"
#include "data/staff/profile_override_providers.h"
#include "data/staff/staff_providers.h"

#include <QPointer>

namespace velora {

namespace {

// A stream's latest data, or an empty value while it loads or after a failure.
template <class T>
T staffViewsValue(ProviderContainer& container, const StreamProvider<T>& provider) {
    // The read result stays in a local because `held` points into it. For currentProfileProvider T
    // is itself an optional, so a profile still loading and nobody signed in both come out as
    // nullopt.
    const auto value = container.read(provider);
    const T* held = value.valueOrNull();
    return held ? *held : T{};
}

}  // namespace

StaffViewHolder::StaffViewHolder(ProviderContainer& container, bool listInvites, QObject* parent)
    : StateHolder<StaffSources>(StaffSources{}, parent),
      m_container(container),
      m_listInvites(listInvites) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(staffMembersProvider, this, redraw);
    container.listen(roleDiscountCeilingsProvider, this, redraw);
    container.listen(rolePermissionMatrixProvider, this, redraw);
    container.listen(profileDiscountCeilingsProvider, this, redraw);
    container.listen(profileOverridesProvider, this, redraw);
    container.listen(canProvider(Permission::manageStaff), this, redraw);
    // Without `listInvites` m_pendingPharmacy stays empty, so refresh() skips the invitations and
    // revoke() returns at once.
    if (listInvites) {
        container.listen(currentProfileProvider, this, [this](const auto&) {
            // The pharmacy is settled first because refresh() reads the invitations of
            // m_pendingPharmacy.
            listenPending();
            refresh();
        });
        listenPending();
    }
    refresh();
}

void StaffViewHolder::listenPending() {
    const auto profile = staffViewsValue(m_container, currentProfileProvider);
    const std::optional<QString> pharmacy =
        profile ? std::optional<QString>(profile->pharmacyId) : std::nullopt;
    // A profile can change while its pharmacy stays the same; listening again then would stack a
    // second listener on the same invitations.
    if (pharmacy == m_pendingPharmacy)
        return;
    m_pendingPharmacy = pharmacy;
    if (pharmacy) {
        m_container.listen(pendingInvitesProvider(*pharmacy), this,
                           [this](const auto&) { refresh(); });
    }
}

void StaffViewHolder::refresh() {
    StaffSources s;
    s.canManage = m_container.read(canProvider(Permission::manageStaff));
    s.staff = staffViewsValue(m_container, staffMembersProvider);
    s.matrix = staffViewsValue(m_container, rolePermissionMatrixProvider);
    s.overrides = staffViewsValue(m_container, profileOverridesProvider);
    s.roleCeilings = staffViewsValue(m_container, roleDiscountCeilingsProvider);
    s.personal = staffViewsValue(m_container, profileDiscountCeilingsProvider);
    // `pendingInvites` stays nullopt unless the list has really loaded, so an empty list means
    // that there are none waiting.
    if (s.canManage && m_pendingPharmacy) {
        const auto value = m_container.read(pendingInvitesProvider(*m_pendingPharmacy));
        if (const auto* invites = value.valueOrNull())
            s.pendingInvites = *invites;
    }
    s.error = m_error;
    setState(std::move(s));
}

QDateTime StaffViewHolder::now() const {
    return (*m_container.read(clockProvider)).now();
}

// The error is kept outside the state because refresh() starts from a blank StaffSources each
// time. Passing nullopt dismisses the message.
void StaffViewHolder::setError(std::optional<QString> error) {
    m_error = std::move(error);
    refresh();
}

void StaffViewHolder::revoke(const QString& inviteId) {
    if (!m_pendingPharmacy)
        return;
    // The lambda captures nothing on purpose: captures would die with the lambda object when
    // revoke() returns, while parameters are copied into the coroutine and last until it ends. The
    // shared pointer keeps the repository alive across the wait in the same way.
    auto run = [](QPointer<StaffViewHolder> self, ProviderContainer* container,
                  std::shared_ptr<StaffInviteRepository> repository, QString inviteId,
                  QString pharmacyId) -> QCoro::Task<> {
        auto task = repository->revoke(inviteId);
        const InviteResult result = co_await std::move(task);
        if (!self)
            co_return;
        // Invalidated after a refusal as well as a success, so the list is read anew either way.
        // The pharmacy is the one from the time of the call, even if another has been signed in
        // since.
        container->invalidate(pendingInvitesProvider(pharmacyId));
        emit self->revoked(result.ok() ? QStringLiteral("أُلغيت الدعوة") : result.message(),
                           !result.ok());
    };
    runUnawaited(run(this, &m_container, m_container.read(staffInviteRepositoryProvider), inviteId,
                     *m_pendingPharmacy));
}

// Awaits a change to an account and turns a StaffFailure into the page's error. After a success
// `refused` is still empty, so setError() also clears the message of an earlier refusal.
void StaffViewHolder::change(QCoro::Task<> task) {
    auto run = [](QPointer<StaffViewHolder> self, QCoro::Task<> change) -> QCoro::Task<> {
        std::optional<QString> refused;
        try {
            co_await std::move(change);
        } catch (const StaffFailure& failure) {
            refused = failure.message();
        }
        if (self)
            self->setError(refused);
    };
    runUnawaited(run(this, std::move(task)));
}

void StaffViewHolder::setActive(const QString& profileId, bool active) {
    const auto profile = staffViewsValue(m_container, currentProfileProvider);
    if (!profile)
        return;
    // The signed-in person's id comes before the target's here, while setRole() passes it last.
    change(m_container.read(staffRepositoryProvider)->setActive(active, profile->id, profileId));
}

void StaffViewHolder::setRole(const QString& profileId, const QString& role) {
    const auto profile = staffViewsValue(m_container, currentProfileProvider);
    if (!profile)
        return;
    change(m_container.read(staffRepositoryProvider)->setRole(profileId, role, profile->id));
}

InviteViewHolder::InviteViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<InviteView>(InviteView{}, parent), m_container(container) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(sessionSyncStateProvider, this, redraw);
    container.listen(currentProfileProvider, this, redraw);
    // InviteView holds nothing about roles, so a change of them is announced by its own signal
    // instead of a new state.
    container.listen(rolePermissionsProvider, this, [this](const auto&) { emit rolesChanged(); });
    refresh();
}

void InviteViewHolder::refresh() {
    InviteView v;
    v.online = m_container.read(sessionSyncStateProvider).serverReached;
    v.sending = m_sending;
    v.error = m_error;
    v.sent = m_sent;
    setState(std::move(v));
}

// Filters the full list of groups by what the role holds, which gives the list's order whatever
// order the role's own data has: with A, B, C in the list and a role holding C and A, the result
// is A, C. A known role without groups gives an empty list, not nullopt.
std::optional<QList<PermissionGroup>> InviteViewHolder::groupsOf(const QString& role) const {
    const auto value = m_container.read(rolePermissionsProvider);
    const auto* groups = value.valueOrNull();
    if (!groups || !groups->contains(role))
        return std::nullopt;
    QList<PermissionGroup> held;
    for (PermissionGroup group : permission_groups::all()) {
        if (groups->value(role).contains(group))
            held.append(group);
    }
    return held;
}

void InviteViewHolder::clearError() {
    // Called on each edit of a field, so without an error it returns before publishing a state
    // that would be no different.
    if (!m_error)
        return;
    m_error.reset();
    refresh();
}

void InviteViewHolder::send(const QString& name, const QString& phone, const QString& role) {
    if (m_sending)
        return;
    const auto value = m_container.read(currentProfileProvider);
    const auto* held = value.valueOrNull();
    // Two levels can be empty: the provider may have no value yet, and the value may hold no
    // profile.
    if (!held || !held->has_value())
        return;
    const Profile profile = **held;
    // Set before the coroutine starts, so a second press during the sending meets the guard at the
    // top and cannot send the invitation twice.
    m_sending = true;
    refresh();
    auto run = [](QPointer<InviteViewHolder> self,
                  std::shared_ptr<StaffInviteRepository> repository, QString name,
                  QString invitedBy, QString pharmacyId, QString phone,
                  QString role) -> QCoro::Task<> {
        auto task = repository->invite(name, invitedBy, pharmacyId, phone, role);
        const InviteResult result = co_await std::move(task);
        if (!self)
            co_return;
        // Cleared on both outcomes, so that after a refusal the form can send again.
        self->m_sending = false;
        if (result.ok())
            self->m_sent = result;
        else
            self->m_error = result.message();
        self->refresh();
    };
    runUnawaited(run(this, m_container.read(staffInviteRepositoryProvider), name, profile.id,
                     profile.pharmacyId, phone, role));
}

}  // namespace velora
