#pragma once

#include "core/providers/state_holder.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>

namespace velora {

// One row of the lock screen: an active local profile.
struct StaffMember {
    QString id;
    QString fullName;
    QString role = QStringLiteral("cashier");
    bool hasPin = false;

    bool operator==(const StaffMember&) const = default;
};

// Where the device stands between launch and a working till. Derived again
// from its inputs whenever one of them changes; never stored.
struct SessionStarting {
    bool operator==(const SessionStarting&) const = default;
};
struct SessionNeedsSignIn {
    bool noPinOnDevice = false;
    bool operator==(const SessionNeedsSignIn&) const = default;
};
struct SessionHookMissing {
    bool operator==(const SessionHookMissing&) const = default;
};
struct SessionNeedsPharmacy {
    bool operator==(const SessionNeedsPharmacy&) const = default;
};
struct SessionSyncing {
    bool serverReached = false;
    bool operator==(const SessionSyncing&) const = default;
};
struct SessionLocked {
    QList<StaffMember> staff;
    std::optional<QString> lastProfileId;
    bool operator==(const SessionLocked&) const = default;
};
struct SessionNeedsTerminal {
    QString pharmacyId;
    QString pharmacyName;
    QString profileId;
    QString role;
    QStringList usedCodes;
    bool operator==(const SessionNeedsTerminal&) const = default;
};
struct SessionNeedsPin {
    QString profileId;
    QString fullName;
    bool operator==(const SessionNeedsPin&) const = default;
};
struct SessionReady {
    bool operator==(const SessionReady&) const = default;
};

using AppSession = std::variant<SessionStarting, SessionNeedsSignIn, SessionHookMissing,
                                SessionNeedsPharmacy, SessionSyncing, SessionLocked,
                                SessionNeedsTerminal, SessionNeedsPin, SessionReady>;

// The state's name ("SessionLocked"), for logs and test output.
QString appSessionName(const AppSession& session);

// The in-memory unlocked flag of the session: false when made, so every
// launch and every pharmacy switch starts locked.
class SessionUnlocked : public StateHolder<bool> {
    Q_OBJECT

public:
    explicit SessionUnlocked(bool initial = false) : StateHolder<bool>(initial) {}
    bool isUnlocked() const { return state(); }
    void unlock() { setState(true); }
    void lock() { setState(false); }
};

// The row counts the first-sync screen shows while the first pull writes.
struct FirstSyncCounts {
    std::int64_t batches = 0;
    std::int64_t permissions = 0;
    std::int64_t products = 0;
    std::int64_t staff = 0;
    bool operator==(const FirstSyncCounts&) const = default;
};

}  // namespace velora
