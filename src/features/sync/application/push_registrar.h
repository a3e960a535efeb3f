#pragma once

#include "core/providers/provider.h"
#include "core/providers/provider_container.h"
#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "data/preferences/push_prefs_repository.h"
#include "kit/theme/tone.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velora {

// Where this device's notifications stand.
enum class PushStatus {
    unsupported,
    notOwner,
    disabled,
    noPermission,
    awaitingService,
    active,
    awaitingNetwork,
    unknown,
};

QString pushStatusText(PushStatus status);
Tone pushStatusTone(PushStatus status);

// The platform's push facility. This build has none: the unsupported bridge
// refuses every permission and does nothing else.
class PushBridge {
public:
    virtual ~PushBridge() = default;
    virtual QCoro::Task<bool> requestPermission() = 0;
};

class UnsupportedPushBridge : public PushBridge {
public:
    QCoro::Task<bool> requestPermission() override;
};

extern const Provider<std::shared_ptr<PushBridge>> pushBridgeProvider;

// Registers this device for the pharmacy's notifications as the preferences
// say. On this build no device is ever registered: switching on asks the
// bridge, which refuses, so the state becomes noPermission and nothing is
// stored.
class PushRegistrar : public StateHolder<PushStatus> {
    Q_OBJECT
public:
    explicit PushRegistrar(ProviderContainer& container, QObject* parent = nullptr);

    QCoro::Task<> setEnabled(bool on);
    QCoro::Task<> setShowFigures(bool on);
    QCoro::Task<PushStatus> sync();
    // Sign-out: removes this device's registration (here: only the bridge).
    QCoro::Task<> unregisterForSignOut();

private:
    ProviderContainer& m_container;
};

extern const StateHolderProvider<PushRegistrar> pushRegistrarProvider;

// What the notifications section shows.
struct PushSettingsView {
    // Above the card: the information note for notOwner, the warning note
    // for noPermission.
    std::optional<QString> infoNote;
    std::optional<QString> warnNote;
    bool enabled = false;
    bool showFigures = true;
    bool showFiguresEnabled = false;
    QString statusText;
    Tone statusTone = Tone::muted;
    friend bool operator==(const PushSettingsView&, const PushSettingsView&) = default;
};

namespace push_settings_view {
// `prefs` none while they load (enabled off, figures on).
PushSettingsView of(const std::optional<PushPrefs>& prefs, PushStatus status);
}  // namespace push_settings_view

// The notifications section's state: the preferences and the registrar's
// status, and the two switches.
class PushSettingsViewHolder : public StateHolder<PushSettingsView> {
    Q_OBJECT
public:
    explicit PushSettingsViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setEnabled(bool on);
    void setShowFigures(bool on);

private:
    void refresh();
    ProviderContainer& m_container;
};

}  // namespace velora
