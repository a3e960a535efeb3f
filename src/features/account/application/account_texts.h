#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velora {

// The warnings of the account deletion, by who deletes.
QString staffDeletionWarning(const QString& fullName);
QString ownerDeletionWarning(const QString& pharmacyName);
// "DD/MM/YYYY" of the purge time; "غضون 30 يوماً" without one.
QString deletionDate(const std::optional<QDateTime>& purgeAfter);
// The role as the account section names it; "—" for none or any other text.
QString accountRoleLabel(const std::optional<QString>& role);

}  // namespace velora
