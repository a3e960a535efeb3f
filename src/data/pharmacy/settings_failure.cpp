/*
 * Builds the two fixed refusals of a settings save; the one for a missing right takes the
 * permission's name from permissions::label, so it follows that wording.
 */
#include "data/pharmacy/settings_failure.h"

#include "domain/staff/permission.h"

namespace velora {

SettingsFailure SettingsFailure::noPharmacyRow() {
    return SettingsFailure(QStringLiteral("لم تصل بيانات الصيدلية بعد"));
}

SettingsFailure SettingsFailure::notPermitted() {
    return SettingsFailure(QStringLiteral("تغيير إعدادات الصيدلية يحتاج صلاحية «") +
                           permissions::label(Permission::manageSettings) + QStringLiteral("»"));
}

}  // namespace velora
