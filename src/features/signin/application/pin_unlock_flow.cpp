/*
 * Keeps the lock screen's pick, error and lockout countdown in one PinUnlockState and sends PINs
 * to SessionActions. watchLockout subscribes to the picked person's lockout; onLockout stores what
 * arrives and starts or stops the ticker, and onTick rearms it until the end time has passed.
 * Being locked out is judged by comparing that end with the container's clock, not by a stored
 * flag. A failed submit invalidates the provider, so a new lockout comes back the same way.
 */
#include "features/signin/application/pin_unlock_flow.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "data/session/auth_providers.h"
#include "data/session/session_actions.h"
#include "features/signin/application/signin_texts.h"

namespace velora {

namespace {
// The last person wins only while still listed. An unknown or absent id falls back to the first
// entry, and an empty list gives an empty id, for which watchLockout subscribes to nothing.
QString firstChoice(const QList<StaffMember>& staff, const std::optional<QString>& last) {
    if (last) {
        for (const StaffMember& member : staff) {
            if (member.id == *last) {
                return *last;
            }
        }
    }
    return staff.isEmpty() ? QString() : staff.first().id;
}
}  // namespace

PinUnlockFlow::PinUnlockFlow(ProviderContainer& container, QList<StaffMember> staff,
                             std::optional<QString> lastProfileId, QObject* parent)
    : StateHolder<PinUnlockState>({}, parent),
      m_container(container),
      m_staff(std::move(staff)),
      m_actions(&container.read(sessionActionsProvider)) {
    // The pick must be in the state before watchLockout, which reads it from there and asks for an
    // immediate first call of onLockout.
    PinUnlockState first;
    first.profileId = firstChoice(m_staff, lastProfileId);
    setState(first);
    // isBusy is read from the actions, not from this state, so their changes are passed on to make
    // watchers read it again.
    connect(m_actions, &StateHolderBase::changed, this, &StateHolderBase::changed);
    watchLockout();
}

PinUnlockFlow::~PinUnlockFlow() = default;

bool PinUnlockFlow::isBusy() const {
    return m_actions && std::holds_alternative<ActionBusy>(m_actions->state());
}

bool PinUnlockFlow::isLockedOut() const {
    const std::optional<QDateTime>& until = state().lockedUntil;
    return until && *until > m_container.read(clockProvider)->now();
}

QString PinUnlockFlow::padMessage() const {
    if (isLockedOut()) {
        const qint64 left = m_container.read(clockProvider)->now().msecsTo(*state().lockedUntil);
        return signin::lockoutText(left);
    }
    return state().error;
}

void PinUnlockFlow::watchLockout() {
    const QString id = state().profileId;
    if (id.isEmpty()) {
        return;
    }
    m_lockout = m_container.listen(pinLockoutProvider(id),
                                   [this](const AsyncValue<std::optional<QDateTime>>& value) {
                                       // A value already held is kept while a reload runs; only a
                                       // first load counts as loading.
                                       onLockout(value.valueOr(std::nullopt),
                                                 value.isLoading() && !value.hasValue());
                                   },
                                   {.fireImmediately = true});
}

void PinUnlockFlow::refreshLockout() {
    if (!state().profileId.isEmpty()) {
        m_container.invalidate(pinLockoutProvider(state().profileId));
    }
}

void PinUnlockFlow::onLockout(std::optional<QDateTime> until, bool loading) {
    PinUnlockState next = state();
    // While the lockout loads nobody is locked out.
    next.lockedUntil = loading ? std::nullopt : until;
    setState(std::move(next));
    if (isLockedOut()) {
        // A running ticker is left alone, so a refreshed lockout does not restart its second.
        if (!m_ticker) {
            arm();
        }
    } else {
        stopTicker();
    }
}

void PinUnlockFlow::arm() {
    Clock* clock = m_container.read(clockProvider);
    m_ticker = clock->callAfter(1000, this, [this] { onTick(); });
}

void PinUnlockFlow::onTick() {
    // The timer serves one tick, so it is dropped first; a leftover one would keep onLockout from
    // arming again. With 2500 ms left at arming, the ticks at 1000 and 2000 count on and the one
    // at 3000 ends the lockout.
    m_ticker.reset();
    if (!isLockedOut()) {
        // The lockout has passed: the error goes and the lockout is read
        // again, which enables the pad.
        PinUnlockState next = state();
        next.error.clear();
        next.lockedUntil.reset();
        setState(std::move(next));
        refreshLockout();
        return;
    }
    PinUnlockState next = state();
    ++next.tick;
    setState(std::move(next));
    arm();
}

void PinUnlockFlow::stopTicker() {
    m_ticker.reset();
}

void PinUnlockFlow::select(const QString& profileId) {
    if (isBusy() || profileId == state().profileId) {
        return;
    }
    stopTicker();
    PinUnlockState next = state();
    next.profileId = profileId;
    next.error.clear();
    next.lockedUntil.reset();
    setState(std::move(next));
    emit clearPad();
    watchLockout();
}

void PinUnlockFlow::setStaff(QList<StaffMember> staff, std::optional<QString> lastProfileId) {
    m_staff = std::move(staff);
    for (const StaffMember& member : m_staff) {
        if (member.id == state().profileId) {
            // The list is not part of the state, so setState is not involved and the change is
            // signalled directly.
            emit changed();
            return;
        }
    }
    stopTicker();
    // Dropped by hand because watchLockout returns early when the new pick is empty, which would
    // leave the old person's subscription in place.
    m_lockout = {};
    PinUnlockState next = state();
    next.profileId = firstChoice(m_staff, lastProfileId);
    next.error.clear();
    next.lockedUntil.reset();
    setState(std::move(next));
    emit clearPad();
    watchLockout();
}

QCoro::Task<> PinUnlockFlow::submit(QString pin) {
    if (isBusy() || !m_actions || !padEnabled()) {
        return []() -> QCoro::Task<> { co_return; }();
    }
    PinUnlockState next = state();
    next.error.clear();
    setState(std::move(next));
    return run(QPointer<PinUnlockFlow>(this), m_actions, std::move(pin), state().profileId);
}

QCoro::Task<> PinUnlockFlow::run(QPointer<PinUnlockFlow> self, QPointer<SessionActions> actions,
                                 QString pin, QString profileId) {
    auto task = actions->unlock(pin, profileId);
    const AuthResult result = co_await std::move(task);
    // The flow may have been destroyed during the wait, which is why run is static and works
    // through guarded pointers.
    if (!self) {
        co_return;
    }
    if (result.ok()) {
        emit self->clearPad();
        co_return;
    }
    PinUnlockState next = self->state();
    next.error = signin::unlockFailureText(result);
    self->setState(std::move(next));
    // A lockout begun by this attempt shows at once.
    self->refreshLockout();
}

}  // namespace velora
