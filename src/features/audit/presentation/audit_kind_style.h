#pragma once

#include "domain/audit/audit_kinds.h"
#include "kit/theme/audit_roles.h"

namespace velora {

// The tint and ink of an audit kind, shared by the detail pane, the list
// rows and the filter chips.
inline const ColourRole& auditKindRole(AuditType type) {
    switch (type) {
        case AuditType::reopen:
            return AuditRoles::reopen;
        case AuditType::price:
            return AuditRoles::price;
        case AuditType::refund:
            return AuditRoles::refund;
        case AuditType::login:
            return AuditRoles::login;
        case AuditType::discount:
            return AuditRoles::discount;
        case AuditType::override:
            return AuditRoles::override;
    }
    return AuditRoles::login;
}

}  // namespace velora
