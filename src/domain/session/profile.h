#pragma once

#include <QString>

namespace velora {

// The staff member at the till, from their `profiles` row.
struct Profile {
    QString id;
    QString pharmacyId;
    QString fullName;                          // "" when null
    QString role = QStringLiteral("cashier");  // a profile without a role is a cashier

    bool isManager() const {
        return role == QLatin1String("owner") || role == QLatin1String("manager");
    }

    bool operator==(const Profile&) const = default;
};

}  // namespace velora
