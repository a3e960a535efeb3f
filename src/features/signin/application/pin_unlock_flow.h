#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "core/session/app_session.h"

namespace velora {

class ClockTimer;
class ProviderContainer;
class SessionActions;

struct PinUnlockState {
    QString profileId;
    // The text of the last failed attempt; empty for none.
    QString error;
    // The end of the selected person's lockout as last read; none while it
    // is loading or when nobody is locked out.
    std::optional<QDateTime> lockedUntil;
    // Moves once a second while a lockout counts down, so watchers redraw.
    int tick = 0;
    bool operator==(const PinUnlockState&) const = default;
};

// The lock screen's state: who is picked, the last error, and the picked
// person's lockout with its one-second countdown on the container's clock.
class PinUnlockFlow : public StateHolder<PinUnlockState> {
    Q_OBJECT
public:
    PinUnlockFlow(ProviderContainer& container, QList<StaffMember> staff,
                  std::optional<QString> lastProfileId, QObject* parent = nullptr);
    ~PinUnlockFlow() override;

    const QList<StaffMember>& staff() const { return m_staff; }
    bool isBusy() const;
    bool isLockedOut() const;
    // What the pad shows and whether it takes digits.
    QString padMessage() const;
    bool padEnabled() const { return !isLockedOut() && !isBusy(); }
    bool isTicking() const { return static_cast<bool>(m_ticker); }

    // Picks another person: stops the countdown, forgets the error and
    // clears the pad. Ignored while an action runs.
    void select(const QString& profileId);
    // The people listed now (after a pull, say). The pick, its error and its
    // countdown stay while the picked person is still listed; otherwise the
    // pick starts over as on opening (who unlocked last, else the first) and
    // the pad is cleared.
    void setStaff(QList<StaffMember> staff, std::optional<QString> lastProfileId);
    // The pad is complete.
    QCoro::Task<> submit(QString pin);

signals:
    void clearPad();

private:
    static QCoro::Task<> run(QPointer<PinUnlockFlow> self, QPointer<SessionActions> actions,
                             QString pin, QString profileId);
    void watchLockout();
    void refreshLockout();
    void onLockout(std::optional<QDateTime> until, bool loading);
    void arm();
    void onTick();
    void stopTicker();

    ProviderContainer& m_container;
    QList<StaffMember> m_staff;
    QPointer<SessionActions> m_actions;
    ProviderSubscription m_lockout;
    std::unique_ptr<ClockTimer> m_ticker;
};

}  // namespace velora
