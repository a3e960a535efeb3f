#pragma once

#include "core/providers/state_holder.h"
#include "core/session/app_session.h"

#include <QList>
#include <QStringList>

namespace velora {

class ProviderContainer;

// The session actions the signed-out screens start without waiting for
// them: the gate follows the session wherever it goes.
namespace session_commands {

// Signs out of this device's session.
void signOut(ProviderContainer& container);
// Back to the PIN screen of `profileIds`.
void returnToPin(ProviderContainer& container, QStringList profileIds);

}  // namespace session_commands

// The session the gate shows a screen for, followed.
class AppSessionHolder : public StateHolder<AppSession> {
    Q_OBJECT
public:
    explicit AppSessionHolder(ProviderContainer& container, QObject* parent = nullptr);
};

// The staff saved on this device (empty while they load), followed.
class LocalStaffHolder : public StateHolder<QList<StaffMember>> {
    Q_OBJECT
public:
    explicit LocalStaffHolder(ProviderContainer& container, QObject* parent = nullptr);
};

}  // namespace velora
