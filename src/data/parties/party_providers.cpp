/*
 * Wires the party repository into the provider graph: one shared repository feeds two live lists
 * and two per-party reads. The lists wrap watched queries, while the families turn a PartyKey into
 * a single repository read through the small coroutines below. All four reach the repository with
 * ref.watch, so they follow it when the database or the clock provider changes.
 */
#include "data/parties/party_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

namespace {

// The repository and the key are taken by value, so the coroutine frame owns both until the read
// finishes. A reference to the caller's key could dangle once the coroutine suspends.
QCoro::Task<QList<PartyInvoice>> partyProvidersInvoices(std::shared_ptr<PartyRepository> repository,
                                                        PartyKey key) {
    auto task = repository->invoices(key.kind, key.id);
    co_return co_await std::move(task);
}

QCoro::Task<QList<StatementEntry>> partyProvidersStatement(
    std::shared_ptr<PartyRepository> repository, PartyKey key) {
    auto task = repository->statement(key.kind, key.id);
    co_return co_await std::move(task);
}

}  // namespace

const Provider<std::shared_ptr<PartyRepository>> partyRepositoryProvider{
    QStringLiteral("partyRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<PartyRepository>(ref.watch(databaseProvider),
                                                 *ref.watch(clockProvider));
    }};

const StreamProvider<QList<CustomerSummary>> customerSummariesProvider{
    QStringLiteral("customerSummariesProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(partyRepositoryProvider)->watchCustomers(); }),
    Lifetime::AutoDispose};

const StreamProvider<QList<SupplierSummary>> supplierSummariesProvider{
    QStringLiteral("supplierSummariesProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(partyRepositoryProvider)->watchSuppliers(); }),
    Lifetime::AutoDispose};

const FutureProviderFamily<QList<PartyInvoice>, PartyKey> partyInvoicesProvider{
    QStringLiteral("partyInvoicesProvider"), [](Ref ref, const PartyKey& key) {
        return partyProvidersInvoices(ref.watch(partyRepositoryProvider), key);
    }};

const FutureProviderFamily<QList<StatementEntry>, PartyKey> partyStatementProvider{
    QStringLiteral("partyStatementProvider"), [](Ref ref, const PartyKey& key) {
        return partyProvidersStatement(ref.watch(partyRepositoryProvider), key);
    }};

}  // namespace velora
