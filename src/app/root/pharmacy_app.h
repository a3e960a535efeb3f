#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace velora {

class DisplayScaler;
class KeyboardInsetGuard;
class ProviderContainer;

// The application screen every later screen lives in, placed by the root
// inside the container of the open database: right to left, Arabic of Iraq,
// then KeyboardInsetGuard, then DisplayScaler around the home. The scale is
// displayScaleProvider's value once it has one, else the booted scale, so the
// first frame already has the stored scale and a later change applies at once.
// Until the sign-in gate exists the home is a placeholder naming the open
// database.
class PharmacyApp : public QWidget {
    Q_OBJECT
public:
    PharmacyApp(ProviderContainer& container, QString fileName, std::optional<QString> pharmacyId,
                QWidget* parent = nullptr);

    static QString title() { return QStringLiteral("Velora"); }

    DisplayScaler* scaler() const { return m_scaler; }
    QWidget* home() const { return m_home; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    KeyboardInsetGuard* m_guard = nullptr;
    DisplayScaler* m_scaler = nullptr;
    QWidget* m_home = nullptr;
};

}  // namespace velora
