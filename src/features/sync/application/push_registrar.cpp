/*
 * Keeps the notification switches, the stored preferences and the shown status in step. A switch
 * in the settings view starts a coroutine on the registrar, which stores the preference and then
 * calls sync to set the status; switching on first needs the bridge's permission. The view holder
 * listens to both the preferences and the registrar, and rebuilds its whole view from them on a
 * change, so the switches never write to the view directly.
 */
#include "features/sync/application/push_registrar.h"

#include "core/providers/async_helpers.h"
#include "core/utils/async.h"

#include <QPointer>

namespace velora {

QString pushStatusText(PushStatus status) {
    switch (status) {
        case PushStatus::unsupported:
            return QStringLiteral("غير متاح على هذا الجهاز");
        case PushStatus::notOwner:
            return QStringLiteral("لحساب المالك أو المدير فقط");
        case PushStatus::disabled:
            return QStringLiteral("متوقف");
        case PushStatus::noPermission:
            return QStringLiteral("الإشعارات متوقفة في إعدادات الهاتف");
        case PushStatus::awaitingService:
            return QStringLiteral("بانتظار الاتصال بخدمة Google");
        case PushStatus::active:
            return QStringLiteral("مفعّل — يصل إلى هذا الهاتف");
        case PushStatus::awaitingNetwork:
            return QStringLiteral("بانتظار الاتصال بالإنترنت");
        case PushStatus::unknown:
            return QStringLiteral("…");
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new status has no text.
    return QStringLiteral("…");
}

Tone pushStatusTone(PushStatus status) {
    switch (status) {
        case PushStatus::noPermission:
        case PushStatus::awaitingService:
        case PushStatus::awaitingNetwork:
            return Tone::warn;
        case PushStatus::active:
            return Tone::ok;
        // Covers unsupported, notOwner, disabled and unknown; a status added later also lands here
        // unless it gets its own case.
        default:
            return Tone::muted;
    }
}

QCoro::Task<bool> UnsupportedPushBridge::requestPermission() {
    co_return false;
}

const Provider<std::shared_ptr<PushBridge>> pushBridgeProvider{
    QStringLiteral("pushBridgeProvider"),
    [](Ref&) -> std::shared_ptr<PushBridge> { return std::make_shared<UnsupportedPushBridge>(); }};

PushRegistrar::PushRegistrar(ProviderContainer& container, QObject* parent)
    : StateHolder<PushStatus>(PushStatus::unknown, parent), m_container(container) {}

QCoro::Task<> PushRegistrar::setEnabled(bool on) {
    // The registrar may be destroyed while a co_await is suspended, so self is checked after each
    // wait before any member is touched.
    QPointer<PushRegistrar> self(this);
    if (on) {
        const auto bridge = m_container.read(pushBridgeProvider);
        const bool granted = co_await bridge->requestPermission();
        if (!self)
            co_return;
        // A refusal ends here, before the save, so the stored preference keeps its earlier value
        // and only the status changes.
        if (!granted) {
            setState(PushStatus::noPermission);
            co_return;
        }
    }
    const PushPrefsRepository repository = m_container.read(pushPrefsRepositoryProvider);
    co_await repository.save(PushPrefsRepository::kEnabled, on);
    if (!self)
        co_return;
    co_await sync();
}

// Asks for no permission, unlike setEnabled, because it only changes what is stored about figures.
QCoro::Task<> PushRegistrar::setShowFigures(bool on) {
    QPointer<PushRegistrar> self(this);
    const PushPrefsRepository repository = m_container.read(pushPrefsRepositoryProvider);
    co_await repository.save(PushPrefsRepository::kShowFigures, on);
    if (!self)
        co_return;
    co_await sync();
}

QCoro::Task<PushStatus> PushRegistrar::sync() {
    // Replaces whatever status stood before, so a noPermission left by a refused switch-on gives
    // way to unsupported after the next completed save.
    setState(PushStatus::unsupported);
    co_return PushStatus::unsupported;
}

// Leaves both the status and the stored preferences as they are.
QCoro::Task<> PushRegistrar::unregisterForSignOut() {
    (void)m_container.read(pushBridgeProvider);
    co_return;
}

const StateHolderProvider<PushRegistrar> pushRegistrarProvider{
    QStringLiteral("pushRegistrarProvider"),
    [](Ref& ref) { return std::make_unique<PushRegistrar>(ref.container()); }};

namespace push_settings_view {

PushSettingsView of(const std::optional<PushPrefs>& prefs, PushStatus status) {
    // Until the preferences have loaded, their defaults stand in, while the status and its notes
    // already show.
    const PushPrefs shown = prefs.value_or(PushPrefs{});
    PushSettingsView v;
    if (status == PushStatus::notOwner)
        v.infoNote = QStringLiteral(
            "تصل إشعارات الصيدلية إلى حساب المالك أو المدير فقط. هذا الحساب ليس حساب مالك ولا "
            "مدير، فلن تصل إلى هذا الهاتف.");
    if (status == PushStatus::noPermission)
        v.warnNote = QStringLiteral(
            "الإشعارات متوقفة لتطبيق Velora في إعدادات الهاتف. فعّلها من إعدادات الهاتف ← "
            "التطبيقات ← Velora ← الإشعارات، ثم شغّل المفتاح هنا مرة أخرى.");
    v.enabled = shown.enabled;
    v.showFigures = shown.showFigures;
    // The figures switch can be used only while notifications are on, yet it still shows its
    // stored value when they are off.
    v.showFiguresEnabled = shown.enabled;
    v.statusText = pushStatusText(status);
    v.statusTone = pushStatusTone(status);
    return v;
}

}  // namespace push_settings_view

PushSettingsViewHolder::PushSettingsViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<PushSettingsView>(PushSettingsView{}, parent), m_container(container) {
    // The new value is ignored because refresh reads both sources again, so either signal gives a
    // complete view.
    container.listen(pushPrefsProvider, this, [this](const auto&) { refresh(); });
    connect(&container.read(pushRegistrarProvider), &StateHolderBase::changed, this,
            [this] { refresh(); });
    // Neither listener is relied on for the first view; without this call the status text could
    // stay empty until something changes.
    refresh();
}

void PushSettingsViewHolder::refresh() {
    setState(push_settings_view::of(currentOrNone(m_container.read(pushPrefsProvider)),
                                    m_container.read(pushRegistrarProvider).state()));
}

void PushSettingsViewHolder::setEnabled(bool on) {
    // Returns without waiting for the save. After a refusal the view gets the noPermission warning
    // while its switch still follows the stored preference.
    runUnawaited(m_container.read(pushRegistrarProvider).setEnabled(on));
}

void PushSettingsViewHolder::setShowFigures(bool on) {
    runUnawaited(m_container.read(pushRegistrarProvider).setShowFigures(on));
}

}  // namespace velora
