#include "features/shell/application/shift_switch.h"

namespace velora {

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
