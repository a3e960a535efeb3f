#pragma once

#include <functional>

#include "core/providers/provider_subscription.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace velora {

class ShellPreferences;
class AppShell;
class BarcodeWedgeListener;
class OwnerPushHost;
class ProviderContainer;

// The root of the signed-in interface. On every change of what it watches it
// chooses the body: the launcher while at home, else the simple sell screen
// when posting is possible on sell in the simple mode, else the shell with
// the page switch (and the cart panel only while posting is possible). It
// holds the one wedge listener, which hands every scan to the scan router
// whatever shows, owns the back key, and sets the process-wide money grouping
// and dosage-form catalogue from the current pharmacy.
class PosHome : public QWidget {
    Q_OBJECT
public:
    enum class Body { launcher, simpleSell, shell };

    explicit PosHome(ProviderContainer& container, QWidget* parent = nullptr);
    ~PosHome() override;

    Body body() const { return m_body; }
    QWidget* bodyWidget() const;
    BarcodeWedgeListener* listener() const { return m_listener; }

    // The back action; false when it is let through (the launcher shows).
    bool back();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();

    ProviderContainer& m_container;
    ShellPreferences* m_prefs;
    OwnerPushHost* m_push;
    BarcodeWedgeListener* m_listener;
    Body m_body = Body::shell;
    bool m_built = false;
    bool m_pending = false;
    QPointer<AppShell> m_shell;
    std::vector<ProviderSubscription> m_subscriptions;
};

// What the sign-in gate shows once a person has unlocked the terminal.
QWidget* buildHome(ProviderContainer& container);

}  // namespace velora
