/*
 * Builds the widget frame of one open database, nested as guard, scaler, close guard and gate, and
 * keeps the scaler in step with the stored display scale. The container is used throughout, so it
 * must outlive this widget.
 */
#include "app/root/pharmacy_app.h"

#include "app/root/feature_links.h"
#include "app/root/shut_down.h"
#include "core/providers/provider_container.h"
#include "core/session/tenant_follower.h"
#include "core/window/window_channel.h"
#include "data/boot/boot_providers.h"
#include "data/preferences/display_scale_providers.h"
#include "features/gate/presentation/app_gate.h"
#include "features/shifts/presentation/window_close_guard.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/keyboard_inset_guard.h"

#include <QLocale>
#include <QPointer>

namespace velora {

PharmacyApp::PharmacyApp(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    // Has to come before AppGate is created, because the gate's home factory is set in this call.
    installFeatureLinks();
    setWindowTitle(title());
    setLocale(QLocale(QLocale::Arabic, QLocale::Iraq));
    setLayoutDirection(Qt::RightToLeft);

    m_guard = new KeyboardInsetGuard(this);
    m_scaler = new DisplayScaler(container.read(bootDisplayScaleProvider), m_guard);
    m_guard->setChild(m_scaler);
    m_follower = new TenantFollower(container, this);
    m_gate = new AppGate(container);
    // The close guard is the home, around the gate, in every session state.
    m_scaler->setChild(new WindowCloseGuard(container, m_gate, WindowChannel::instance(),
                                            [] { return shutdown::runFlush(); }));

    // The callback checks this pointer because the scaler may already be destroyed when a value
    // arrives.
    QPointer<DisplayScaler> scaler = m_scaler;
    const int booted = container.read(bootDisplayScaleProvider);
    container.listen(displayScaleProvider, m_scaler,
                     [scaler, booted](const AsyncValue<int>& scale) {
                         if (scaler) {
                             // While the provider has no value, the booted scale stands in: with
                             // 125 booted and nothing loaded, percent is 125, equals the current
                             // scale, and setScale is skipped.
                             const int percent = scale.valueOr(booted);
                             if (percent != scaler->scale()) {
                                 scaler->setScale(percent);
                             }
                         }
                     },
                     {.fireImmediately = true});
}

void PharmacyApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the guard, so it is resized by hand.
    m_guard->setGeometry(rect());
}

}  // namespace velora
