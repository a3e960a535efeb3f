/*
 * Carries the catalogue's writes from the screens to the repositories. Each task first checks the
 * right to manage products, then, except for removeAlias, looks up the loaded pharmacy and stops
 * with none or false if there is none. Only after that does it read the repository and await the
 * result. As these are coroutines, a refusal or a repository exception reaches the caller when the
 * task is awaited.
 */
#include "features/catalogue/application/catalogue_writes.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/catalogue/catalogue_providers.h"

namespace velora::catalogue_writes {

namespace {

// Reads the right afresh on each call, so a right withdrawn while a form is open still stops the
// write. It must stay ahead of any repository call.
void requireRight(ProviderContainer& container) {
    if (!container.read(canProvider(Permission::manageProducts)))
        throw CatalogueWriteRefused(refusedMessage());
}

// Without a profile this gives an empty string, not none, so callers pass the result on without a
// test.
QString actorId(ProviderContainer& container) {
    const auto profile = container.read(currentProfileProvider).valueOr(std::nullopt);
    return profile ? profile->id : QString();
}

std::optional<QString> pharmacyId(ProviderContainer& container) {
    const auto pharmacy = container.read(pharmacyProvider).valueOr(std::nullopt);
    if (!pharmacy)
        return std::nullopt;
    return pharmacy->id;
}

}  // namespace

QString refusedMessage() {
    return CategoryFailure::notAllowed().message();
}

QCoro::Task<std::optional<bool>> categoryNameTaken(ProviderContainer& container,
                                                   std::optional<QString> excludedId,
                                                   QString name) {
    requireRight(container);
    const auto pharmacy = pharmacyId(container);
    if (!pharmacy)
        co_return std::nullopt;
    auto repository = container.read(categoryRepositoryProvider);
    auto task = repository->nameTaken(std::move(excludedId), std::move(name), *pharmacy);
    const bool taken = co_await std::move(task);
    co_return taken;
}

QCoro::Task<std::optional<QString>> saveCategory(ProviderContainer& container,
                                                 CategoryDraft draft) {
    // The draft's name is not checked against other categories here; a caller that wants that
    // answer awaits categoryNameTaken first.
    requireRight(container);
    const auto pharmacy = pharmacyId(container);
    if (!pharmacy)
        co_return std::nullopt;
    auto repository = container.read(categoryRepositoryProvider);
    CategorySaveOptions options;
    options.id = draft.id;
    options.colorHex = draft.colorHex;
    options.note = draft.note;
    auto task = repository->save(draft.name, *pharmacy, actorId(container), std::move(options));
    const QString id = co_await std::move(task);
    co_return id;
}

QCoro::Task<bool> saveDosageForms(ProviderContainer& container, QList<FormEntry> entries) {
    requireRight(container);
    const auto pharmacy = pharmacyId(container);
    if (!pharmacy)
        co_return false;
    auto repository = container.read(dosageFormRepositoryProvider);
    // Hands over the whole list in its given order, not a single change. True is returned only
    // once the save has been awaited without an exception.
    auto task = repository->saveAll(actorId(container), std::move(entries), *pharmacy);
    co_await std::move(task);
    co_return true;
}

QCoro::Task<std::optional<bool>> addAlias(ProviderContainer& container, QString alias,
                                          QString genericName) {
    requireRight(container);
    const auto pharmacy = pharmacyId(container);
    if (!pharmacy)
        co_return std::nullopt;
    auto repository = container.read(genericAliasRepositoryProvider);
    // Actor, alias and generic name are neighbouring strings, so the compiler will not notice if
    // they are swapped.
    auto task = repository->addAlias(actorId(container), std::move(alias), std::move(genericName),
                                     *pharmacy);
    const bool added = co_await std::move(task);
    co_return added;
}

// Needs the right but no pharmacy: none is read or passed on, so there is no "not done" result to
// return.
QCoro::Task<> removeAlias(ProviderContainer& container, QString alias, QString genericName) {
    requireRight(container);
    auto repository = container.read(genericAliasRepositoryProvider);
    auto task =
        repository->removeAlias(actorId(container), std::move(alias), std::move(genericName));
    co_await std::move(task);
}

}  // namespace velora::catalogue_writes
