/*
 * Wires the staff repositories and their live queries into the provider container. The repository
 * providers build shared objects from the database, clock and backend client, and the stream
 * providers watch staffRepositoryProvider and expose one of its queries each. Pending invitations
 * are a one-time read per pharmacy id instead of a stream, because they come from the backend and
 * not from the local database.
 */
#include "data/staff/staff_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<std::shared_ptr<StaffRepository>> staffRepositoryProvider{
    QStringLiteral("staffRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<StaffRepository>(ref.watch(databaseProvider),
                                                 *ref.watch(clockProvider));
    }};

const StreamProvider<QList<staff::StaffMember>> staffMembersProvider{
    QStringLiteral("staffMembersProvider"), fromWatchedQuery([](Ref& ref) {
        auto repository = ref.watch(staffRepositoryProvider);
        // Watching the business date ties the query to it: when the date changes, the list is
        // built again for the new day.
        return repository->watchStaff(ref.watch(businessDateProvider));
    }),
    Lifetime::AutoDispose};

const StreamProvider<RolePermissionGroups> rolePermissionsProvider{
    QStringLiteral("rolePermissionsProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(staffRepositoryProvider)->watchRolePermissions();
    }),
    Lifetime::AutoDispose};

const StreamProvider<PermissionMatrix> rolePermissionMatrixProvider{
    QStringLiteral("rolePermissionMatrixProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(staffRepositoryProvider)->watchRolePermissionMatrix();
    }),
    Lifetime::AutoDispose};

const StreamProvider<CeilingMap> roleDiscountCeilingsProvider{
    QStringLiteral("roleDiscountCeilingsProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(staffRepositoryProvider)->watchDiscountCeilings();
    }),
    Lifetime::AutoDispose};

const Provider<std::shared_ptr<StaffInviteRepository>> staffInviteRepositoryProvider{
    QStringLiteral("staffInviteRepositoryProvider"), [](Ref& ref) {
        // The repository keeps a pointer to the clock, not a copy, so the clock must outlive it.
        return std::make_shared<StaffInviteRepository>(ref.watch(supabaseProvider),
                                                       *ref.watch(clockProvider));
    }};

const Provider<std::shared_ptr<PermissionEditorRepository>> permissionEditorRepositoryProvider{
    QStringLiteral("permissionEditorRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<PermissionEditorRepository>(ref.watch(supabaseProvider));
    }};

namespace {
// Takes the shared pointer by value, so the coroutine frame keeps the repository alive until
// pending has finished, even if the provider lets go of it meanwhile.
QCoro::Task<QList<StaffInvite>> readPending(std::shared_ptr<StaffInviteRepository> repository,
                                            QString pharmacyId) {
    auto task = repository->pending(pharmacyId);
    co_return co_await std::move(task);
}
}  // namespace

const FutureProviderFamily<QList<StaffInvite>, QString> pendingInvitesProvider{
    QStringLiteral("pendingInvitesProvider"), [](Ref ref, const QString& pharmacyId) {
        // A failed read arrives as an empty list, since pending catches its request errors itself.
        return readPending(ref.watch(staffInviteRepositoryProvider), pharmacyId);
    }};

}  // namespace velora
