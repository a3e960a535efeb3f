#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace velora {

class DisplayScaler;
class KeyboardInsetGuard;
class AppGate;
class ProviderContainer;
class TenantFollower;

// The application screen every later screen lives in, placed by the root
// inside the container of the open database: right to left, Arabic of Iraq,
// then KeyboardInsetGuard, then DisplayScaler around the home. The scale is
// displayScaleProvider's value once it has one, else the booted scale, so the
// first frame already has the stored scale and a later change applies at once.
// Its home is the app gate; beside it lives the tenant follower, which goes
// with this frame (and so with the container).
class PharmacyApp : public QWidget {
    Q_OBJECT
public:
    explicit PharmacyApp(ProviderContainer& container, QWidget* parent = nullptr);

    static QString title() { return QStringLiteral("Velora"); }

    DisplayScaler* scaler() const { return m_scaler; }
    AppGate* gate() const { return m_gate; }
    TenantFollower* follower() const { return m_follower; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    KeyboardInsetGuard* m_guard = nullptr;
    DisplayScaler* m_scaler = nullptr;
    AppGate* m_gate = nullptr;
    TenantFollower* m_follower = nullptr;
};

}  // namespace velora
