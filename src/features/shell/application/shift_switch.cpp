#include "features/shell/application/shift_switch.h"

#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"

namespace velora {

QCoro::Task<> askShiftSwitch(QWidget*, ProviderContainer* container, QString, QString) {
    container->read(sessionUnlockedProvider).lock();
    co_return;
}

QString roleLabelOf(const QString& role) {
    if (role == QLatin1String("owner")) {
        return QStringLiteral("الحساب الرئيسي");
    }
    if (role == QLatin1String("manager")) {
        return QStringLiteral("مدير");
    }
    if (role == QLatin1String("pharmacist")) {
        return QStringLiteral("صيدلي");
    }
    if (role == QLatin1String("cashier")) {
        return QStringLiteral("كاشير");
    }
    return QStringLiteral("—");
}

}  // namespace velora
