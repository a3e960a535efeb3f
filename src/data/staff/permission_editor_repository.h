#pragma once

#include "core/backend/backend_client.h"
#include "domain/staff/permission.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace velora {

enum class PermissionEditFailure {
    notPermitted,
    roleGated,
    badCeiling,
    cannotDiscount,
    offline,
    unknown
};

// The outcome of one permission edit; `detail` is logged, never shown.
struct PermissionEditResult {
    std::optional<PermissionEditFailure> failure;
    std::optional<QString> detail;

    bool ok() const { return !failure.has_value(); }
    QString message() const;
};

// Permission edits as backend function calls. The local permission tables
// are pull-only, so nothing is written here: an accepted edit shows once the
// pull brings the rows back. Every operation answers, never throws, and logs
// on "permissions".
class PermissionEditorRepository {
public:
    explicit PermissionEditorRepository(backend::BackendClient* backend) : m_backend(backend) {}

    QCoro::Task<PermissionEditResult> setRolePermission(QString role, Permission permission,
                                                        bool allowed) const;
    // None takes the person back to their role's default.
    QCoro::Task<PermissionEditResult> setProfilePermission(QString profileId, Permission permission,
                                                           std::optional<bool> allowed) const;
    // Exactly one of role and profile; a none percentage (a person only) asks
    // for the role's ceiling again.
    QCoro::Task<PermissionEditResult> setDiscountCeiling(std::optional<QString> role,
                                                         std::optional<QString> profileId,
                                                         std::optional<int> pct) const;

private:
    QCoro::Task<PermissionEditResult> call(QString function, nlohmann::ordered_json params,
                                           QString description) const;

    backend::BackendClient* m_backend;
};

}  // namespace velora
