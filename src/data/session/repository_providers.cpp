/*
 * Wires the repositories of the catalogue, sales, returns, receipts, parked bills and shifts to
 * the open database, and builds live values on top of them. Most repositories also take the clock,
 * and a provider that watches its inputs is built again when they change. The catalogue and shift
 * summary streams first settle which warehouse or shift they are about, then hand over to a
 * watched query for that id; the drawer values follow the business date instead.
 */
#include "data/session/repository_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

namespace {
// Has static storage, so the pointer that inventoryRepositoryProvider gives out stays valid for
// the whole run and no reader owns it.
constexpr InventoryRepository kInventory;
}  // namespace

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
        // Emitting nothing keeps readers in loading; the watch above is what brings the body back
        // when the warehouse settles.
        if (stayLoading(warehouse))
            return;
        const auto held = currentOrNone(warehouse);  // a failed read counts as none
        if (!held) {
            // An explicit empty list ends the loading state, which a bare return would leave in
            // place.
            out(CatalogueList{});
            return;
        }
        const QString warehouseId = *held;
        // fromWatchedQuery gives back a provider body, so it is called here with this provider's
        // own ref and emitter. The id is captured by value because the query can start after this
        // body has returned.
        auto watchCatalogue = fromWatchedQuery(
            [repository, warehouseId](Ref&) { return repository->watchCatalogue(warehouseId); });
        watchCatalogue(ref, out);
    }};

const Provider<const InventoryRepository*> inventoryRepositoryProvider{
    QStringLiteral("inventoryRepositoryProvider"), [](Ref&) { return &kInventory; }};

const Provider<std::shared_ptr<ShiftRepository>> shiftRepositoryProvider{
    QStringLiteral("shiftRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ShiftRepository>(ref.watch(databaseProvider),
                                                 *ref.watch(clockProvider));
    }};

const Provider<std::shared_ptr<SalesRepository>> salesRepositoryProvider{
    QStringLiteral("salesRepositoryProvider"), [](Ref& ref) {
        // The inventory pointer can be dereferenced without a check, since its provider answers
        // the address of a static object.
        return std::make_shared<SalesRepository>(ref.watch(databaseProvider),
                                                 *ref.watch(inventoryRepositoryProvider),
                                                 *ref.watch(clockProvider));
    }};

const Provider<std::shared_ptr<ReturnsRepository>> returnsRepositoryProvider{
    QStringLiteral("returnsRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ReturnsRepository>(ref.watch(databaseProvider),
                                                   *ref.watch(clockProvider));
    }};

const Provider<std::shared_ptr<ReceiptLedgerRepository>> receiptLedgerRepositoryProvider{
    QStringLiteral("receiptLedgerRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ReceiptLedgerRepository>(ref.watch(databaseProvider));
    }};

const Provider<std::shared_ptr<ParkedBillsRepository>> parkedBillsRepositoryProvider{
    QStringLiteral("parkedBillsRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ParkedBillsRepository>(ref.watch(databaseProvider),
                                                       *ref.watch(clockProvider));
    }};

// Watching the business date inside the query's body means that a new day replaces the query,
// rather than leaving the balance on yesterday's date.
const StreamProvider<std::int64_t> drawerBalanceProvider{
    QStringLiteral("drawerBalanceProvider"), fromWatchedQuery([](Ref& ref) {
        auto repository = ref.watch(shiftRepositoryProvider);
        return repository->watchDrawerBalance(ref.watch(businessDateProvider));
    }),
    Lifetime::AutoDispose};

const FutureProvider<DrawerOpening> drawerOpeningProvider{
    QStringLiteral("drawerOpeningProvider"),
    [](Ref ref) -> QCoro::Task<DrawerOpening> {
        // Both watches come before the first suspension, and the repository pointer stays in the
        // coroutine frame, so it outlives the read.
        auto repository = ref.watch(shiftRepositoryProvider);
        const QString businessDate = ref.watch(businessDateProvider);
        auto task = repository->drawerOpening(businessDate);
        const DrawerOpening opening = co_await std::move(task);
        co_return opening;
    },
    Lifetime::AutoDispose};

const StreamProvider<std::optional<ShiftSummary>> openShiftSummaryProvider{
    QStringLiteral("openShiftSummaryProvider"),
    [](Ref& ref, Emitter<std::optional<ShiftSummary>> out) {
        auto repository = ref.watch(shiftRepositoryProvider);
        const auto shiftValue = ref.watch(openShiftProvider);
        if (stayLoadingUntilFirst(shiftValue))
            return;  // run again once the shift is first read
        const auto shift = currentOrNone(shiftValue);
        // No open shift is an answer in its own right and is emitted as none, unlike the loading
        // case above, which stays silent.
        if (!shift) {
            out(std::nullopt);
            return;
        }
        // The query is bound to this one shift; when another shift opens or this one closes, the
        // watch on openShiftProvider runs the body again.
        const QString shiftId = shift->id;
        auto watchSummary = fromWatchedQuery(
            [repository, shiftId](Ref&) { return repository->watchSummary(shiftId); });
        watchSummary(ref, out);
    }};

}  // namespace velora
