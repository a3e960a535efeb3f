#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/staff/permission_editor_repository.h"
#include "data/staff/staff_invitation_repository.h"
#include "data/staff/staff_repository.h"

#include <QList>
#include <QString>

#include <memory>

namespace velora {

// The staff directory over the open database, kept with the container.
extern const Provider<std::shared_ptr<StaffRepository>> staffRepositoryProvider;
// Every profile for the current business date (disposed with its last reader).
extern const StreamProvider<QList<staff::StaffMember>> staffMembersProvider;
// Role -> the badge groups its allowed rows name (disposed).
extern const StreamProvider<RolePermissionGroups> rolePermissionsProvider;
// Role -> permission wire name -> allowed (disposed).
extern const StreamProvider<PermissionMatrix> rolePermissionMatrixProvider;
// Role -> discount ceiling for roles holding apply_discount with one (disposed).
extern const StreamProvider<CeilingMap> roleDiscountCeilingsProvider;

// Invitations and permission edits over the backend client, kept.
extern const Provider<std::shared_ptr<StaffInviteRepository>> staffInviteRepositoryProvider;
extern const Provider<std::shared_ptr<PermissionEditorRepository>>
    permissionEditorRepositoryProvider;
// The pending invitations of a pharmacy, read once per creation (disposed).
extern const FutureProviderFamily<QList<StaffInvite>, QString> pendingInvitesProvider;

}  // namespace velora
