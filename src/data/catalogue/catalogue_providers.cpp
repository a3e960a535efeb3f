/*
 * Builds the catalogue's repositories over the shared database and clock, and turns their live
 * queries into streams for screens to listen to. Repository providers hand out shared objects.
 * Stream providers watch one of those and run a query on it, in most cases through
 * fromWatchedQuery. The main catalogue stream also depends on the active warehouse and has to
 * settle that before it can query. The import repository is put together from the editor and
 * category repositories provided here.
 */
#include "data/catalogue/catalogue_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

// The database is passed as a shared pointer, but the clock goes in by reference and the
// repository keeps only its address, so the clock must outlive every repository built here.
const Provider<std::shared_ptr<CatalogueRepository>> catalogueRepositoryProvider{
    QStringLiteral("catalogueRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<CatalogueRepository>(ref.watch(databaseProvider),
                                                     *ref.watch(clockProvider));
    }};

// Waits for the first settled warehouse as settledWarehouseId does, without a
// coroutine: while the warehouse is (re)loading the body subscribes to
// nothing and is run again when it settles; a failed read counts as none.
const StreamProvider<CatalogueList> catalogueProvider{
    QStringLiteral("catalogueProvider"), [](Ref& ref, Emitter<CatalogueList> out) {
        auto repository = ref.watch(catalogueRepositoryProvider);
        const auto warehouse = ref.watch(activeWarehouseIdProvider);
        // This test comes before the value is read, so a warehouse still loading emits nothing;
        // without it, listeners could take an empty list for the settled catalogue.
        if (stayLoading(warehouse))
            return;
        const auto held = currentOrNone(warehouse);  // a failed read counts as none
        if (!held) {
            // Without a warehouse an empty list is still emitted, so listeners get a value instead
            // of waiting in the loading state.
            out(CatalogueList{});
            return;
        }
        const QString warehouseId = *held;
        // fromWatchedQuery gives a provider body, called at once with this provider's own ref and
        // emitter. The lambda copies the repository pointer and the warehouse id, so it does not
        // depend on locals that end with this run.
        auto watchCatalogue = fromWatchedQuery(
            [repository, warehouseId](Ref&) { return repository->watchCatalogue(warehouseId); });
        watchCatalogue(ref, out);
    }};

const Provider<std::shared_ptr<CategoryRepository>> categoryRepositoryProvider{
    QStringLiteral("categoryRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<CategoryRepository>(ref.watch(databaseProvider),
                                                    *ref.watch(clockProvider));
    }};

const StreamProvider<QList<CategorySummary>> categoriesProvider{
    QStringLiteral("categoriesProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(categoryRepositoryProvider)->watchCategories();
    }),
    Lifetime::AutoDispose};

const StreamProvider<std::int64_t> unfiledProductCountProvider{
    QStringLiteral("unfiledProductCountProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(categoryRepositoryProvider)->watchUnfiledCount();
    }),
    Lifetime::AutoDispose};

const StreamProvider<FormCounts> catalogueFormCountsProvider{
    QStringLiteral("catalogueFormCountsProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(categoryRepositoryProvider)->watchFormCounts();
    }),
    Lifetime::AutoDispose};

const Provider<std::shared_ptr<GenericAliasRepository>> genericAliasRepositoryProvider{
    QStringLiteral("genericAliasRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<GenericAliasRepository>(ref.watch(databaseProvider),
                                                        *ref.watch(clockProvider));
    }};

const StreamProvider<QList<GenericAliases>> genericAliasesProvider{
    QStringLiteral("genericAliasesProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(genericAliasRepositoryProvider)->watchGenerics();
    }),
    Lifetime::AutoDispose};

const Provider<std::shared_ptr<DosageFormRepository>> dosageFormRepositoryProvider{
    QStringLiteral("dosageFormRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<DosageFormRepository>(ref.watch(databaseProvider),
                                                      *ref.watch(clockProvider));
    }};

const StreamProvider<QList<FormEntry>> dosageFormCatalogueProvider{
    QStringLiteral("dosageFormCatalogueProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(dosageFormRepositoryProvider)->watchCatalogue();
    }),
    Lifetime::KeepAlive};

const Provider<std::shared_ptr<ProductEditorRepository>> productEditorRepositoryProvider{
    QStringLiteral("productEditorRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ProductEditorRepository>(ref.watch(databaseProvider),
                                                         *ref.watch(clockProvider));
    }};

// A family keyed by product id: the key a listener asks with is passed on to the query, so each
// product's blocker is watched separately.
const StreamProviderFamily<std::optional<QString>, QString> productDeleteBlockerProvider{
    QStringLiteral("productDeleteBlockerProvider"),
    fromWatchedQuery([](Ref& ref, const QString& productId) {
        return ref.watch(productEditorRepositoryProvider)->watchDeleteBlocker(productId);
    })};

const Provider<std::shared_ptr<CatalogueImportRepository>> catalogueImportRepositoryProvider{
    QStringLiteral("catalogueImportRepositoryProvider"), [](Ref& ref) {
        // The editor and category repositories come from their providers, so an import writes
        // through the same instances that the rest of the program gets.
        return std::make_shared<CatalogueImportRepository>(
            ref.watch(databaseProvider), ref.watch(productEditorRepositoryProvider),
            ref.watch(categoryRepositoryProvider), *ref.watch(clockProvider));
    }};

}  // namespace velora
