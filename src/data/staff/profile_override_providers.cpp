/*
 * Offers the per-person permission overrides and discount ceilings as live streams. Both providers
 * watch staffRepositoryProvider and pass the repository's watched query through fromWatchedQuery,
 * so they hold no data or logic of their own.
 */
#include "data/staff/profile_override_providers.h"

#include "core/providers/from_watched_query.h"
#include "data/staff/staff_providers.h"

namespace velora {

const StreamProvider<PermissionMatrix> profileOverridesProvider{
    QStringLiteral("profileOverridesProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(staffRepositoryProvider)->watchProfileOverrides();
    }),
    Lifetime::AutoDispose};

const StreamProvider<CeilingMap> profileDiscountCeilingsProvider{
    QStringLiteral("profileDiscountCeilingsProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(staffRepositoryProvider)->watchProfileDiscountCeilings();
    }),
    Lifetime::AutoDispose};

}  // namespace velora
