/*
 * Builds the account repository from the open database, the backend client and the clock, and
 * offers its pending pharmacy deletion as a one-shot read that the session actions invalidate once
 * a deletion is asked for or cancelled.
 */
#include "data/session/auth_repository_providers.h"

#include "core/session/root_providers.h"

namespace velora {

namespace {

// Takes the pointer by value so that the coroutine frame keeps the repository alive until the read
// ends.
QCoro::Task<std::optional<QDateTime>> pendingDeletionOf(
    std::shared_ptr<AuthRepository> repository) {
    auto read = repository->pendingPharmacyDeletion();
    co_return co_await std::move(read);
}

}  // namespace

const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider{
    QStringLiteral("authRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<AuthRepository>(
            ref.watch(databaseProvider), ref.watch(supabaseProvider), *ref.watch(clockProvider));
    }};

const FutureProvider<std::optional<QDateTime>> pendingPharmacyDeletionProvider{
    QStringLiteral("pendingPharmacyDeletionProvider"),
    [](Ref ref) {
        std::shared_ptr<AuthRepository> repository = ref.read(authRepositoryProvider);
        return pendingDeletionOf(std::move(repository));
    },
    Lifetime::AutoDispose};

}  // namespace velora
