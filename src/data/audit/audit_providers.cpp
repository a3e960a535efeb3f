/*
 * Connects the audit repository to the provider container. The two stream providers hand
 * rereadOnChanges a list of tables and a function that runs the query, while the people and till
 * lists are plain one-shot reads. The providers that query all watch auditLogRepositoryProvider,
 * which in turn watches the open database.
 */
#include "data/audit/audit_providers.h"

#include "core/providers/async_helpers.h"
#include "core/session/session_providers.h"
#include "core/sync/sync_providers.h"
#include "data/session/reread_on_changes.h"

namespace velora {

const Provider<std::shared_ptr<AuditLogRepository>> auditLogRepositoryProvider{
    QStringLiteral("auditLogRepositoryProvider"),
    [](Ref& ref) { return std::make_shared<AuditLogRepository>(ref.watch(databaseProvider)); }};

const StreamProviderFamily<std::vector<AuditEvent>, AuditRange> auditEventsProvider{
    QStringLiteral("auditEventsProvider"),
    [](Ref& ref, Emitter<std::vector<AuditEvent>> out, const AuditRange& range) {
        auto database = ref.watch(databaseProvider);
        auto repository = ref.watch(auditLogRepositoryProvider);
        Clock* clock = ref.watch(clockProvider);
        // The list has to cover every table that the six statements read, including those joined
        // only for names. Leaving out `products`, for instance, would let an open page keep a
        // product's old name after a rename.
        rereadOnChanges<std::vector<AuditEvent>>(
            ref, out, database,
            {QStringLiteral("day_closures"), QStringLiteral("price_changes"),
             QStringLiteral("invoices"), QStringLiteral("login_events"),
             QStringLiteral("document_overrides"), QStringLiteral("profiles"),
             QStringLiteral("terminals"), QStringLiteral("products")},
            [repository, clock, range] {
                // The clock is asked inside the function, so a range relative to the present moves
                // on with each read. Computed outside, the window would stay at the moment of
                // subscription.
                const AuditWindow window = audit_range::window(range, clock->now());
                return repository->events(window.from, window.to);
            });
    }};

const FutureProvider<std::vector<AuditNamed>> auditPeopleProvider{
    QStringLiteral("auditPeopleProvider"),
    [](Ref ref) { return ref.watch(auditLogRepositoryProvider)->people(); }, Lifetime::AutoDispose};

const FutureProvider<std::vector<AuditNamed>> auditTillsProvider{
    QStringLiteral("auditTillsProvider"),
    [](Ref ref) { return ref.watch(auditLogRepositoryProvider)->tills(); }, Lifetime::AutoDispose};

const StreamProvider<std::vector<AuditTillHeard>> auditTillsHeardProvider{
    QStringLiteral("auditTillsHeardProvider"),
    [](Ref& ref, Emitter<std::vector<AuditTillHeard>> out) {
        auto database = ref.watch(databaseProvider);
        auto repository = ref.watch(auditLogRepositoryProvider);
        Clock* clock = ref.watch(clockProvider);
        // With no terminal id available this is none, and tillsHeard then excludes no terminal.
        const std::optional<QString> terminalId = currentOrNone(ref.watch(terminalIdProvider));
        // These are the two tables whose times make up "last heard".
        rereadOnChanges<std::vector<AuditTillHeard>>(
            ref, out, database, {QStringLiteral("login_events"), QStringLiteral("shifts")},
            [repository, clock, terminalId] {
                // The seven-day cut-off is also taken at each read, so a till that has aged out
                // leaves the list at the next read, not at the moment it passes the limit.
                return repository->tillsHeard(clock->now(), terminalId);
            });
    },
    Lifetime::AutoDispose};

const Provider<std::optional<QDateTime>> auditLastSyncedProvider{
    QStringLiteral("auditLastSyncedProvider"),
    [](Ref& ref) { return ref.watch(syncStateProvider).lastServerContactAt; },
    Lifetime::AutoDispose};

}  // namespace velora
