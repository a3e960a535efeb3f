#pragma once

#include <QString>

#include <stdexcept>

namespace velora {

// A refused save of the pharmacy's settings, with the one Arabic message the
// settings page shows unchanged. Nothing was written.
class SettingsFailure : public std::runtime_error {
public:
    explicit SettingsFailure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

    // The pharmacy's row has not been downloaded yet: "لم تصل بيانات الصيدلية بعد".
    static SettingsFailure noPharmacyRow();
    // The person lacks manageSettings: "تغيير إعدادات الصيدلية يحتاج صلاحية «…»".
    static SettingsFailure notPermitted();

    friend bool operator==(const SettingsFailure& a, const SettingsFailure& b) {
        return a.m_message == b.m_message;
    }

private:
    QString m_message;
};

}  // namespace velora
