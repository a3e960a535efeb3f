/*
 * Derives the session's inputs from the backend account and the local database. The identity gives
 * a user id, the id selects a local profile, and the profile's pharmacy and role select the
 * permissions; each step watches the one before it, so a change of user reruns the chain. Without
 * a user or profile the streams emit empty values instead of errors. Device state, terminal codes
 * and first-sync counts come from the database independently of that chain.
 */
#include "core/session/app_session_providers.h"

#include "core/database/connection_pool.h"
#include "core/providers/from_watched_query.h"
#include "core/session/granted_permissions.h"
#include "core/session/root_providers.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"

#include <QPointer>

namespace velora {

namespace {

const Logger& gateLog() {
    static const Logger logger(QStringLiteral("auth.gate"));
    return logger;
}

// The column names must match the aliases in the query that run() sends.
FirstSyncCounts countsOf(const db::Row& row) {
    return FirstSyncCounts{row.get<std::int64_t>("batches"), row.get<std::int64_t>("permissions"),
                           row.get<std::int64_t>("products"), row.get<std::int64_t>("staff")};
}

// Re-reads the four counts after a change, at most once every 500 ms: a
// change inside the window waits for its end; a change during a run costs
// one more run after it.
class CountsThrottle : public std::enable_shared_from_this<CountsThrottle> {
public:
    static constexpr std::int64_t kWindowMs = 500;

    CountsThrottle(std::shared_ptr<db::ConnectionPool> pool, Clock* clock, QObject* lifetime,
                   Emitter<FirstSyncCounts> out)
        : m_pool(std::move(pool)), m_clock(clock), m_lifetime(lifetime), m_out(std::move(out)) {}

    // A change during a run only marks the state dirty, and one during a pending timer needs
    // nothing, because that timer's run will read it. Otherwise the run starts now or when the
    // window ends.
    void changed() {
        if (m_running) {
            m_dirty = true;
            return;
        }
        if (m_timer) {
            return;
        }
        // With a last start at 1000 ms, a change at 1200 gives a wait of 300, while one at 1600
        // gives -100 and starts at once. Before the first run due is 0, so nothing is delayed.
        const std::int64_t due = m_lastStart ? *m_lastStart + kWindowMs : 0;
        const std::int64_t wait = due - m_clock->monotonicMs();
        if (wait <= 0) {
            start();
            return;
        }
        if (!m_lifetime) {
            return;
        }
        // The throttle owns the timer, so a strong pointer in its callback would form a cycle and
        // keep both alive.
        std::weak_ptr<CountsThrottle> weak = weak_from_this();
        m_timer = m_clock->callAfter(wait, m_lifetime, [weak] {
            if (auto self = weak.lock()) {
                // Cleared before the run, because changed() returns early for as long as a timer
                // is set.
                self->m_timer.reset();
                self->start();
            }
        });
    }

    void start() {
        m_running = true;
        // Cleared before the read begins, so that a change arriving while it runs is noticed
        // afterwards.
        m_dirty = false;
        m_lastStart = m_clock->monotonicMs();
        std::shared_ptr<CountsThrottle> self = shared_from_this();
        run(std::move(self));
    }

private:
    // Static, with the pointer taken by value: the coroutine frame then owns a reference, and the
    // throttle survives the suspension even if its other owners go away.
    static QCoro::Task<> run(std::shared_ptr<CountsThrottle> self) {
        try {
            // One statement reads all four counts, so they describe the same state of the
            // database.
            auto read = self->m_pool->read([](db::Connection& c) {
                return c
                    .queryOne(
                        "SELECT (SELECT count(*) FROM batches) AS batches, (SELECT count(*) "
                        "FROM role_permissions) AS permissions, (SELECT count(*) FROM products) "
                        "AS products, (SELECT count(*) FROM profiles) AS staff",
                        {}, &countsOf)
                    .value_or(FirstSyncCounts{});
            });
            const FirstSyncCounts counts = co_await std::move(read);
            self->m_out(counts);
        } catch (...) {
            // A failed read is reported on the stream but does not stop the throttle; a later
            // change reads again.
            self->m_out.error(std::current_exception());
        }
        // Reset after success and failure alike, and before changed() is called, which would
        // otherwise just set the dirty mark again.
        self->m_running = false;
        // The extra run goes through changed(), so it still respects the window, and it is skipped
        // once nobody takes the output.
        if (self->m_dirty && self->m_out.active()) {
            self->changed();
        }
    }

    std::shared_ptr<db::ConnectionPool> m_pool;
    Clock* m_clock;
    // Becomes null when the lifetime object is destroyed, after which no new timer is scheduled.
    QPointer<QObject> m_lifetime;
    Emitter<FirstSyncCounts> m_out;
    bool m_running = false;
    bool m_dirty = false;
    std::optional<std::int64_t> m_lastStart;
    std::unique_ptr<ClockTimer> m_timer;
};

}  // namespace

const StateHolderProvider<SessionUnlocked> sessionUnlockedProvider{
    QStringLiteral("sessionUnlockedProvider"),
    [](Ref&) { return std::make_unique<SessionUnlocked>(); }};

const Provider<std::shared_ptr<CloudIdentity>> cloudIdentityProvider{
    QStringLiteral("cloudIdentityProvider"), [](Ref& ref) -> std::shared_ptr<CloudIdentity> {
        return std::make_shared<SupabaseIdentity>(ref.watch(supabaseProvider));
    }};

const Provider<std::optional<QString>> cloudUserIdProvider{
    QStringLiteral("cloudUserIdProvider"), [](Ref& ref) -> std::optional<QString> {
        const std::shared_ptr<CloudIdentity> identity = ref.watch(cloudIdentityProvider);
        if (!identity) {
            return std::nullopt;
        }
        // The id this value was built from. Later signals are compared with it, so a token refresh
        // for the same user leaves dependents alone.
        const std::optional<QString> seen = identity->userId();
        // Guards against a signal handled after the identity is gone.
        QPointer<CloudIdentity> source(identity.get());
        auto reread = [source, seen, ref] {
            if (source && source->userId() != seen) {
                ref.invalidateSelf();
            }
        };
        QObject::connect(identity.get(), &CloudIdentity::changed, ref.lifetime(), reread);
        // An error may hide a missed change of user, so it leads to the same comparison as a
        // normal signal.
        QObject::connect(
            identity.get(), &CloudIdentity::failed, ref.lifetime(), [reread](const QString& error) {
                gateLog().info(QStringLiteral("Auth state error, re-reading the session: ") +
                               error);
                reread();
            });
        return seen;
    }};

const Provider<AccessClaims> accessClaimsProvider{
    QStringLiteral("accessClaimsProvider"), [](Ref& ref) {
        // The result is unused; watching is what makes the claims be read again for another user.
        ref.watch(cloudUserIdProvider);
        const std::shared_ptr<CloudIdentity> identity = ref.watch(cloudIdentityProvider);
        return AccessClaims::read(identity ? identity->accessToken() : std::nullopt);
    }};

const StreamProvider<std::optional<QString>> activeProfileIdProvider{
    QStringLiteral("activeProfileIdProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(databaseProvider)
            ->watchOne<QString>("SELECT value FROM device_state WHERE id = 'profile_id'");
    })};

const StreamProvider<std::optional<QString>> provisionedTerminalIdProvider{
    QStringLiteral("provisionedTerminalIdProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(databaseProvider)
            ->watchOne<QString>("SELECT value FROM device_state WHERE id = 'terminal_id'");
    })};

const StreamProvider<FirstSyncCounts> firstSyncCountsProvider{
    QStringLiteral("firstSyncCountsProvider"),
    [](Ref& ref, Emitter<FirstSyncCounts> out) {
        auto database = ref.watch(databaseProvider);
        Clock* clock = ref.watch(clockProvider);
        // The connection below holds the throttle, which therefore lives until ref.lifetime() ends
        // the connection.
        auto throttle = std::make_shared<CountsThrottle>(database, clock, ref.lifetime(), out);
        QObject::connect(database.get(), &db::ConnectionPool::tablesChanged, ref.lifetime(),
                         [throttle](const QSet<QString>& tables) {
                             // These are the tables the count query reads, under their real names:
                             // "role_permissions", not the alias "permissions". A table added to
                             // the query must be added here too, or its changes go unseen.
                             static const QSet<QString> counted{
                                 QStringLiteral("batches"), QStringLiteral("role_permissions"),
                                 QStringLiteral("products"), QStringLiteral("profiles")};
                             if (tables.intersects(counted)) {
                                 throttle->changed();
                             }
                         });
        // Emits the first counts without waiting for a change. Connecting beforehand means a write
        // made during this read triggers another one.
        throttle->start();
    },
    Lifetime::AutoDispose};

const StreamProvider<QStringList> usedTerminalCodesProvider{
    QStringLiteral("usedTerminalCodesProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(databaseProvider)
            ->watchAll<QString>(
                "SELECT code FROM terminals WHERE is_active = 1 ORDER BY code", {},
                [](const db::Row& row) {
                    // A null code becomes an empty string and stays in the list.
                    return row.get<std::optional<QString>>("code").value_or(QString());
                },
                [](std::vector<QString> codes) { return QStringList(codes.begin(), codes.end()); });
    })};

const StreamProvider<std::optional<SessionAccount>> sessionAccountProvider{
    QStringLiteral("sessionAccountProvider"),
    [](Ref& ref, Emitter<std::optional<SessionAccount>> out) {
        const std::optional<QString> userId = ref.watch(cloudUserIdProvider);
        // Signed out, the stream emits none at once and never touches the database.
        if (!userId) {
            out(std::nullopt);
            return;
        }
        auto database = ref.watch(databaseProvider);
        const QString id = *userId;
        // The query depends on the id found above, so the watcher is built here and then run on
        // this provider's own ref and emitter.
        auto watchAccount = fromWatchedQuery([database, id](Ref&) {
            return database->watchOne<SessionAccount>(
                "SELECT pharmacy_id, role FROM profiles WHERE id = ? AND is_active = 1", {id},
                [](const db::Row& row) {
                    // A null role becomes an empty string, while an inactive profile is filtered
                    // out by the query and gives no account.
                    return SessionAccount{
                        row.get<QString>("pharmacy_id"),
                        row.get<std::optional<QString>>("role").value_or(QString())};
                });
        });
        watchAccount(ref, out);
    }};

const StreamProvider<PermissionSet> sessionAccountPermissionsProvider{
    QStringLiteral("sessionAccountPermissionsProvider"), [](Ref& ref, Emitter<PermissionSet> out) {
        const std::optional<QString> userId = ref.watch(cloudUserIdProvider);
        const AsyncValue<std::optional<SessionAccount>> accountValue =
            ref.watch(sessionAccountProvider);
        const auto* held = accountValue.valueOrNull();
        // Flattens two kinds of absence: no value from the stream yet, and a value saying there is
        // no profile. Both lead to the empty set below, so nothing is granted until the account is
        // known.
        const std::optional<SessionAccount> account = held ? *held : std::nullopt;
        if (!userId || !account) {
            out(PermissionSet{});
            return;
        }
        auto database = ref.watch(databaseProvider);
        const QString id = *userId;
        const SessionAccount who = *account;
        auto watchGranted = fromWatchedQuery([database, id, who](Ref&) {
            // The order is pharmacy, profile, role. All three are strings, so the compiler would
            // not notice a swap.
            return watchGrantedFor(*database, who.pharmacyId, id, who.role);
        });
        watchGranted(ref, out);
    }};

const ProviderFamily<bool, Permission> sessionAccountCanProvider{
    QStringLiteral("sessionAccountCanProvider"),
    [](Ref& ref, const Permission& permission) {
        const AsyncValue<PermissionSet> value = ref.watch(sessionAccountPermissionsProvider);
        const auto* granted = value.valueOrNull();
        return granted && granted->contains(permission);
    },
    Lifetime::KeepAlive};

}  // namespace velora
