/*
 * Wires the purchasing repositories into the provider container and exposes their reads as
 * providers. Most values are watched queries of a repository handed to fromWatchedQuery, or
 * one-off reads keyed by an argument. The last-cost provider runs its own loop instead: it reads
 * once at the start, then checks the row changes of later commits and reads again when one may
 * have moved a cost. Its coroutines share one run record, so that a burst of commits does not pile
 * up overlapping reads.
 */
#include "data/purchasing/purchasing_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "domain/purchasing/opening_balance.h"

#include <QPointer>

namespace velora {

namespace {

// What one life of lastCostByProductProvider holds: whether a read runs and
// whether another commit asked for one meanwhile.
struct PurchasingLastCostRun {
    bool reading = false;
    bool again = false;
};

// Reads the costs and repeats while a commit has asked for another pass. The shared pointers are
// taken by value, so the coroutine frame keeps the repository and the run record alive while it is
// suspended.
QCoro::Task<> purchasingReadLastCosts(std::shared_ptr<PurchaseLookupRepository> repository,
                                      Emitter<QHash<QString, std::int64_t>> emitter,
                                      std::shared_ptr<PurchasingLastCostRun> run) {
    // Set before the first co_await, so that a check finishing during the read sees it and does
    // not start a second loop.
    run->reading = true;
    do {
        // Cleared before the read starts, not after it: a request that arrives during the read
        // must survive until the loop test. Three commits landing during one read set the flag
        // three times but cost one further read.
        run->again = false;
        try {
            auto read = repository->lastCostByProduct();
            QHash<QString, std::int64_t> costs = co_await std::move(read);
            emitter(std::move(costs));
        } catch (...) {
            // A failed read is reported as the provider's error and the loop goes on to its test,
            // so the reading flag is still cleared at the end and a later commit can try again.
            emitter.error(std::current_exception());
        }
    } while (run->again && emitter.active());
    // No co_await stands between the loop test and this line, so a request cannot slip in between
    // them and be left waiting.
    run->reading = false;
}

// Decides whether one commit calls for a new read, and either starts it or leaves the request with
// the read already running.
QCoro::Task<> purchasingCheckLastCosts(std::shared_ptr<PurchaseLookupRepository> repository,
                                       Emitter<QHash<QString, std::int64_t>> emitter,
                                       std::shared_ptr<PurchasingLastCostRun> run,
                                       db::RowChangesPtr changes) {
    bool moves = true;
    try {
        auto check = repository->movesLastCosts(changes);
        moves = co_await std::move(check);
    } catch (...) {
        // A check that fails counts as a change: a needless read is cheaper than a stale cost in
        // the picker.
        moves = true;
    }
    // The emitter is tested after the await because the provider may have been dropped while the
    // check was suspended.
    if (!moves || !emitter.active())
        co_return;
    // The running loop picks this request up when its current read ends, so results are emitted
    // one after another and an older one cannot overwrite a newer one.
    if (run->reading) {
        run->again = true;
        co_return;
    }
    auto read = purchasingReadLastCosts(repository, emitter, run);
    co_await std::move(read);
}

}  // namespace

const Provider<std::shared_ptr<PurchaseRepository>> purchaseRepositoryProvider{
    QStringLiteral("purchaseRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<PurchaseRepository>(ref.watch(databaseProvider),
                                                    *ref.watch(clockProvider));
    }};

const Provider<std::shared_ptr<OpeningBalanceAccessRepository>>
    openingBalanceAccessRepositoryProvider{
        QStringLiteral("openingBalanceAccessRepositoryProvider"), [](Ref& ref) {
            return std::make_shared<OpeningBalanceAccessRepository>(ref.watch(databaseProvider),
                                                                    *ref.watch(clockProvider));
        }};

const StreamProvider<bool> openingBalanceUnlockedProvider{
    QStringLiteral("openingBalanceUnlockedProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(openingBalanceAccessRepositoryProvider)->watch();
    })};

const StreamProvider<bool> openingBalanceInProgressProvider{
    QStringLiteral("openingBalanceInProgressProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(openingBalanceAccessRepositoryProvider)->watchInProgress();
    })};

const StreamProvider<bool> hasReceivedDeliveryProvider{
    QStringLiteral("hasReceivedDeliveryProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(purchaseRepositoryProvider)->watchHasReceivedDelivery();
    })};

// The opening figures follow a burst of saves (opening stock is entered line
// after line): they are read again at most every 300 ms.
constexpr std::int64_t kOpeningFiguresIntervalMs = 300;

const StreamProvider<OpeningProgress> openingProgressProvider{
    QStringLiteral("openingProgressProvider"), fromWatchedQuery([](Ref& ref) {
        auto query = ref.watch(purchaseRepositoryProvider)->watchOpeningProgress();
        // The limit is set on the query before it is handed back to be watched.
        query->throttle(kOpeningFiguresIntervalMs, *ref.watch(clockProvider));
        return query;
    })};

const StreamProvider<QHash<QString, std::int64_t>> openingQtyByProductProvider{
    QStringLiteral("openingQtyByProductProvider"), fromWatchedQuery([](Ref& ref) {
        auto query = ref.watch(purchaseRepositoryProvider)->watchOpeningQtyByProduct();
        query->throttle(kOpeningFiguresIntervalMs, *ref.watch(clockProvider));
        return query;
    })};

const Provider<bool> openingBalanceOfferedProvider{
    QStringLiteral("openingBalanceOfferedProvider"), [](Ref& ref) {
        const bool can = ref.watch(canProvider(Permission::manageSettings));
        // Without the permission the answer is settled here, and the three streams below are not
        // watched for such a user.
        if (!can)
            return false;
        return openingBalanceOffered(can,
                                     currentOrNone(ref.watch(openingBalanceInProgressProvider)),
                                     currentOrNone(ref.watch(hasReceivedDeliveryProvider)),
                                     currentOrNone(ref.watch(openingBalanceUnlockedProvider)));
    }};

const Provider<std::shared_ptr<PurchaseLookupRepository>> purchaseLookupRepositoryProvider{
    QStringLiteral("purchaseLookupRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<PurchaseLookupRepository>(ref.watch(databaseProvider));
    }};

const StreamProvider<QList<SupplierRow>> suppliersProvider{
    QStringLiteral("suppliersProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(purchaseLookupRepositoryProvider)->watchSuppliers();
    })};

// Built by hand rather than with fromWatchedQuery, because each commit is first tested against its
// row changes before the costs are read again.
const StreamProvider<QHash<QString, std::int64_t>> lastCostByProductProvider{
    QStringLiteral("lastCostByProductProvider"),
    [](Ref& ref, Emitter<QHash<QString, std::int64_t>> emitter) {
        const auto pool = ref.watch(databaseProvider);
        const auto repository = ref.watch(purchaseLookupRepositoryProvider);
        // One record per build of the provider, shared by the first read and the checks started
        // from the signal.
        auto run = std::make_shared<PurchasingLastCostRun>();
        // Connected before the first read begins, so a commit during that read is noticed. With
        // ref.lifetime() as the context object, Qt drops the connection when that object is
        // destroyed.
        QObject::connect(
            pool.get(), &db::ConnectionPool::rowsChanged, ref.lifetime(),
            [repository, emitter, run](const db::RowChangesPtr& changes) {
                runUnawaited(purchasingCheckLastCosts(repository, emitter, run, changes));
            });
        runUnawaited(purchasingReadLastCosts(repository, emitter, run));
    },
    Lifetime::AutoDispose};

const FutureProviderFamily<QList<PastPurchase>, int> pastPurchasesProvider{
    QStringLiteral("pastPurchasesProvider"), [](Ref ref, const int& limit) {
        return ref.watch(purchaseLookupRepositoryProvider)->pastPurchases(limit);
    }};

const FutureProviderFamily<QList<PurchaseLineRecord>, QString> purchaseLinesToCloneProvider{
    QStringLiteral("purchaseLinesToCloneProvider"), [](Ref ref, const QString& invoiceId) {
        return ref.watch(purchaseLookupRepositoryProvider)->linesToClone(invoiceId);
    }};

// Keyed by supplier and document number together: the same number under two suppliers gives two
// separate entries.
const FutureProviderFamily<QList<SupplierDocPart>, SupplierDocKey> supplierDocPartsProvider{
    QStringLiteral("supplierDocPartsProvider"), [](Ref ref, const SupplierDocKey& key) {
        return ref.watch(purchaseRepositoryProvider)
            ->supplierDocParts(key.supplierId, key.supplierDocNo);
    }};

}  // namespace velora
