/*
 * Wires the sync engine into the provider container: watched queries over the local database, the
 * workers that push, pull, report and verify, and the SyncState derived from them. A finished
 * drain mirrors the quarantine; a synced pull reports the position, reconciles and heals the
 * quarantine, and kicks the upload if anything was requeued. Closures stored by long-lived workers
 * hold the pool and the puller weakly. Work that may outlast the container checks a shared Alive
 * flag, cleared on dispose, before going back to it.
 */
#include "core/sync/sync_providers.h"

#include "core/auth/access_claims.h"
#include "core/config/env.h"
#include "core/database/connection_pool.h"
#include "core/database/outbox_stats.h"
#include "core/providers/from_watched_query.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_error.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"

#include <QPointer>

namespace velora {

using namespace sync;

namespace {
// The "n" of a count; 0 when it is NULL or there is no row.
std::int64_t countOf(const db::Row& row) {
    return row.get<std::optional<std::int64_t>>("n").value_or(0);
}
std::int64_t countOrNone(std::optional<std::int64_t> n) {
    return n.value_or(0);
}

// The query must name its count "n", the column countOf reads; countOrNone covers an answer
// without a row.
std::shared_ptr<db::WatchedQuery<std::int64_t>> watchCount(db::ConnectionPool& pool,
                                                           std::string_view sql) {
    return pool.watchOne<std::int64_t>(sql, {}, &countOf, &countOrNone);
}

std::optional<QDateTime> instantOf(const std::optional<QString>& text) {
    return text ? parseInstant(*text) : std::nullopt;
}

SyncCursor cursorOf(const db::Row& row) {
    SyncCursor cursor;
    cursor.cursorXid = row.get<std::optional<QString>>("cursor_xid");
    cursor.cursorSeq = row.get<std::optional<std::int64_t>>("cursor_seq");
    cursor.watermark = row.get<std::optional<std::int64_t>>("watermark");
    cursor.pulledAt = instantOf(row.get<std::optional<QString>>("pulled_at"));
    cursor.pushedAt = instantOf(row.get<std::optional<QString>>("pushed_at"));
    return cursor;
}

// One device_state row of the failing-upload record.
struct StateEntry {
    QString id;
    std::optional<QString> value;
};

StateEntry stateEntryOf(const db::Row& row) {
    return StateEntry{row.get<QString>("id"), row.get<std::optional<QString>>("value")};
}

// Collects up to three key-value rows into one record. The query selects just these three ids, so
// the last branch can only be the upload_failures_code row; adding an id to the query needs a
// branch here. A missing row leaves its field empty.
std::optional<FailingUpload> failingUploadOf(std::vector<StateEntry> entries) {
    std::optional<QString> count, since, code;
    for (StateEntry& entry : entries) {
        if (entry.id == QLatin1String("upload_failures")) {
            count = std::move(entry.value);
        } else if (entry.id == QLatin1String("upload_failures_since")) {
            since = std::move(entry.value);
        } else {
            code = std::move(entry.value);
        }
    }
    // The attempt limit is the default of Options, which outboxUploaderProvider also leaves
    // unchanged. Setting it in one place alone would judge the record by another limit than the
    // uploader's.
    return FailingUpload::fromDeviceState(count, since, code,
                                          OutboxUploader::Options{}.maxAttempts);
}

const Logger& quarantineLog() {
    static const Logger logger(QStringLiteral("sync.quarantine"));
    return logger;
}

// Set false when the container disposes the scheduler, so that a drain still
// in flight reads nothing from a container that is gone.
struct Alive {
    bool alive = true;
};
}  // namespace

namespace sync {
// Reads the container before the await and not after it, and the local pointer keeps the reporter
// alive while it runs, even if the container lets go of it.
QCoro::Task<> runQuarantineReporter(ProviderContainer* container) {
    auto reporter = container->read(quarantineReporterProvider);
    auto running = reporter->run();
    co_await std::move(running);
}
// Answers 0 without a session. The sink built here serves that question alone; the reporter
// reconciles through the one it was given.
QCoro::Task<int> reconcileQuarantine(ProviderContainer* container) {
    auto reporter = container->read(quarantineReporterProvider);
    auto sink = std::make_shared<SupabaseQuarantineSink>(container->read(supabaseProvider));
    if (!sink->hasSession()) {
        co_return 0;
    }
    auto reconciling = reporter->reconcile();
    const int n = co_await std::move(reconciling);
    co_return n;
}
QCoro::Task<std::vector<QString>> autoHealQuarantine(ProviderContainer* container) {
    auto repository = container->read(quarantineRepositoryProvider);
    auto healing = repository->autoHeal();
    std::vector<QString> requeued = co_await std::move(healing);
    co_return requeued;
}
}  // namespace sync

const StreamProvider<std::optional<QString>> terminalIdProvider{
    QStringLiteral("terminalIdProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(databaseProvider)
            ->watchOne<QString>("SELECT value FROM device_state WHERE id = 'terminal_id'");
    })};

const StreamProvider<std::optional<QString>> terminalCodeProvider{
    QStringLiteral("terminalCodeProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(databaseProvider)
            ->watchOne<std::optional<QString>>(
                "SELECT t.code AS code FROM terminals t JOIN device_state d ON d.id = "
                "'terminal_id' AND d.value = t.id WHERE t.is_active = 1",
                {}, [](const db::Row& row) { return row.get<std::optional<QString>>("code"); },
                [](std::optional<std::optional<QString>> code) -> std::optional<QString> {
                    // The outer optional is empty when no row matches and the inner one when code
                    // is NULL; both, and an empty code, come out as none.
                    const auto text = code.value_or(std::nullopt);
                    return text && !text->isEmpty() ? text : std::nullopt;
                });
    })};

const StreamProvider<std::optional<QString>> syncLastErrorProvider{
    QStringLiteral("syncLastErrorProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(databaseProvider)
            ->watchOne<QString>("SELECT value FROM device_state WHERE id = 'sync_last_error'");
    })};

const StreamProvider<std::optional<QString>> pullLastErrorProvider{
    QStringLiteral("pullLastErrorProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(databaseProvider)
            ->watchOne<QString>("SELECT value FROM device_state WHERE id = 'sync_pull_error'");
    })};

// Counts transactions, not operations: three outbox rows with one txn_id count as 1.
const StreamProvider<std::int64_t> pendingUploadsProvider{
    QStringLiteral("pendingUploadsProvider"), fromWatchedQuery([](Ref& ref) {
        return watchCount(*ref.watch(databaseProvider),
                          "SELECT count(DISTINCT txn_id) AS n FROM outbox");
    })};

const StreamProvider<std::int64_t> quarantinedOpsProvider{
    QStringLiteral("quarantinedOpsProvider"), fromWatchedQuery([](Ref& ref) {
        return watchCount(*ref.watch(databaseProvider), QuarantineRepository::kOpenCountSql);
    })};

const StreamProvider<SyncCursor> syncCursorProvider{
    QStringLiteral("syncCursorProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(databaseProvider)
            ->watchOne<SyncCursor>(
                "SELECT cursor_xid, cursor_seq, watermark, pulled_at, pushed_at "
                "FROM sync_cursor WHERE id = 1",
                {}, &cursorOf,
                [](std::optional<SyncCursor> cursor) { return cursor.value_or(SyncCursor{}); });
    })};

const StreamProvider<std::optional<FailingUpload>> failingUploadProvider{
    QStringLiteral("failingUploadProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(databaseProvider)
            ->watchAll<StateEntry>(
                "SELECT id, value FROM device_state WHERE id IN "
                "('upload_failures', 'upload_failures_since', 'upload_failures_code')",
                {}, &stateEntryOf, &failingUploadOf);
    })};

const Provider<std::shared_ptr<OutboxUploader>> outboxUploaderProvider{
    QStringLiteral("outboxUploaderProvider"), [](Ref& ref) {
        backend::BackendClient* client = ref.watch(supabaseProvider);
        auto pool = ref.watch(databaseProvider);
        // Empty until the watched query has answered; because the id is watched, the uploader
        // follows once it is known.
        const auto terminalId = ref.watch(terminalIdProvider).valueOr(std::nullopt);
        Clock* clock = ref.watch(clockProvider);
        OutboxUploader::Options options;
        options.terminalId = terminalId;
        // The closure may be called after the client is gone, and the guard then gives no pharmacy
        // id instead of touching a dead object.
        QPointer<backend::BackendClient> guarded(client);
        options.sessionPharmacyId = [guarded]() -> std::optional<QString> {
            if (!guarded) {
                return std::nullopt;
            }
            // The claims are read from the client's current token at each call, so a changed token
            // counts from the next call on.
            return AccessClaims::read(guarded->accessToken()).pharmacyId;
        };
        return std::make_shared<OutboxUploader>(
            pool, std::make_shared<SupabasePushTransport>(client), *clock, options);
    }};

// Builds and starts the scheduler that empties the outbox. It gets two functions: drain, which
// uploads and then mirrors the quarantine, and count, which reads the number of pending
// operations. The pool and clock are read, not watched, and the uploader is looked up for each
// drain, so the scheduler survives when the uploader is rebuilt, for example when the terminal id
// arrives.
const Provider<std::shared_ptr<UploadScheduler>> uploadSchedulerProvider{
    QStringLiteral("uploadSchedulerProvider"), [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        auto alive = std::make_shared<Alive>();
        auto pool = ref.read(databaseProvider);
        Clock* clock = ref.read(clockProvider);
        auto drain = [container, alive]() -> QCoro::Task<DrainReport> {
            // A disposed container must not be read, so a late drain answers noSession with zero
            // counts.
            if (!alive->alive) {
                co_return DrainReport{DrainStatus::noSession, 0,           0, 0, 0,
                                      std::nullopt,           std::nullopt};
            }
            auto uploader = container->read(outboxUploaderProvider);
            auto draining = uploader->drain();
            DrainReport report = co_await std::move(draining);
            // The container may have gone while the drain ran: report
            // nothing from it then.
            if (!alive->alive) {
                co_return report;
            }
            // A failed mirror is logged and leaves the drain's report as it was, since the upload
            // has its own outcome.
            try {
                auto mirror = runQuarantineReporter(container);
                co_await std::move(mirror);
            } catch (...) {
                quarantineLog().warning(QStringLiteral("Mirror failed"), std::current_exception());
            }
            co_return report;
        };
        // Weak, because the scheduler is given this function to keep: a strong pointer in it would
        // hold the pool for as long as the scheduler lives.
        std::weak_ptr<db::ConnectionPool> weakPool = pool;
        auto count = [weakPool]() -> QCoro::Task<std::int64_t> {
            auto pool = weakPool.lock();
            if (!pool) {
                co_return 0;
            }
            auto read = pool->read([](db::Connection& c) { return db::pendingOperationCount(c); });
            auto awaited = co_await std::move(read);
            co_return awaited;
        };
        auto scheduler = std::make_shared<UploadScheduler>(drain, count, *clock);
        // The flag goes down before stop(), so a drain resumed during or after it no longer goes
        // back to the container.
        ref.onDispose([scheduler, alive] {
            alive->alive = false;
            scheduler->stop();
        });
        scheduler->start();
        return scheduler;
    }};

const Provider<std::shared_ptr<QuarantineRepository>> quarantineRepositoryProvider{
    QStringLiteral("quarantineRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<QuarantineRepository>(ref.watch(databaseProvider),
                                                      *ref.watch(clockProvider));
    }};

// Lists the held transactions for review, and lists them again when the change query reports a
// change. That query gives only keys; openForReview() does the real reading, asynchronously, so
// listings can overlap and are numbered to tell the latest.
const StreamProvider<std::vector<QuarantinedTransaction>> quarantineForReviewProvider{
    QStringLiteral("quarantineForReviewProvider"),
    [](Ref& ref, Emitter<std::vector<QuarantinedTransaction>> emitter) {
        auto pool = ref.watch(databaseProvider);
        auto repository = ref.watch(quarantineRepositoryProvider);
        // What the listing depends on changes when a held row comes, goes
        // or is resolved, and when a day is sealed or reopened.
        auto changes = pool->watchAll<QString>(
            "SELECT id, resolved_at FROM sync_failures UNION ALL SELECT id, "
            "reopened_at FROM day_closures",
            {},
            [](const db::Row& row) {
                // Joins id and time, so resolving a row changes its key: an open row f1 gives
                // "f1|", a resolved one "f1|" and its time. In a UNION the first SELECT names the
                // columns, so reopened_at is read as resolved_at too.
                return row.get<QString>("id") + QLatin1Char('|') +
                       row.get<std::optional<QString>>("resolved_at").value_or(QString());
            },
            [](std::vector<QString> keys) { return QStringList(keys.begin(), keys.end()); });
        // Only the listing of the latest change is handed on.
        auto generation = std::make_shared<int>(0);
        auto alive = std::make_shared<Alive>();
        auto reread = [repository, emitter, generation, alive]() {
            // If changes 1 and 2 each start a listing and the first ends last, it finds the latest
            // number at 2 and is dropped, so older rows do not replace newer ones.
            const int mine = ++*generation;
            // The coroutine takes everything as parameters, which are kept in its frame. Captures
            // would live in the temporary lambda, which is gone after this statement while the
            // listing still runs.
            runUnawaited([](std::shared_ptr<QuarantineRepository> repo,
                            Emitter<std::vector<QuarantinedTransaction>> out,
                            std::shared_ptr<int> latest, std::shared_ptr<Alive> a,
                            int asked) -> QCoro::Task<> {
                std::vector<QuarantinedTransaction> listed;
                std::exception_ptr failure;
                try {
                    auto reading = repo->openForReview();
                    listed = co_await std::move(reading);
                } catch (...) {
                    // Kept until after the check below, so an outdated listing's error is dropped
                    // like its rows.
                    failure = std::current_exception();
                }
                if (!a->alive || *latest != asked) {
                    co_return;
                }
                if (failure) {
                    out.error(failure);
                } else {
                    out(std::move(listed));
                }
            }(repository, emitter, generation, alive, mine));
        };
        // A query that already has its answer starts the first listing here instead of waiting for
        // the next change.
        if (changes->latest()) {
            reread();
        }
        const int token = changes->listen(
            [reread](const QStringList&) { reread(); },
            [emitter](std::exception_ptr error) { emitter.error(std::move(error)); });
        ref.onDispose([changes, token, alive] {
            alive->alive = false;
            changes->unlisten(token);
        });
    }};

const Provider<std::shared_ptr<QuarantineReporter>> quarantineReporterProvider{
    QStringLiteral("quarantineReporterProvider"), [](Ref& ref) {
        auto pool = ref.watch(databaseProvider);
        backend::BackendClient* client = ref.watch(supabaseProvider);
        const auto terminalId = ref.watch(terminalIdProvider).valueOr(std::nullopt);
        return std::make_shared<QuarantineReporter>(
            pool, std::make_shared<SupabaseQuarantineSink>(client), terminalId);
    }};

// The pull scheduler, the checksum verifier and the resync share this one Puller. ResyncService
// relies on that: its wipe keeps other pulls out only if they run in the same puller's chain.
const Provider<std::shared_ptr<Puller>> pullerProvider{
    QStringLiteral("pullerProvider"), [](Ref& ref) {
        auto pool = ref.watch(databaseProvider);
        backend::BackendClient* client = ref.watch(supabaseProvider);
        Clock* clock = ref.watch(clockProvider);
        return std::make_shared<Puller>(pool, std::make_shared<SupabasePullTransport>(client),
                                        *clock);
    }};

const Provider<std::shared_ptr<SyncPositionReporter>> syncPositionReporterProvider{
    QStringLiteral("syncPositionReporterProvider"), [](Ref& ref) {
        auto pool = ref.watch(databaseProvider);
        backend::BackendClient* client = ref.watch(supabaseProvider);
        const auto terminalId = ref.watch(terminalIdProvider).valueOr(std::nullopt);
        Clock* clock = ref.watch(clockProvider);
        std::weak_ptr<db::ConnectionPool> weakPool = pool;
        auto position = [weakPool]() -> QCoro::Task<std::optional<SyncPosition>> {
            auto pool = weakPool.lock();
            if (!pool) {
                co_return std::nullopt;
            }
            auto read = pool->read([](db::Connection& c) -> std::optional<SyncPosition> {
                const auto cursor = c.queryOne(
                    "SELECT cursor_xid, cursor_seq FROM sync_cursor WHERE id = 1", {},
                    [](const db::Row& row) {
                        return std::pair(row.get<std::optional<QString>>("cursor_xid"),
                                         row.get<std::optional<std::int64_t>>("cursor_seq"));
                    });
                // A position needs both parts; with either NULL nothing is sent, and the
                // reporter's interval does not start.
                if (!cursor || !cursor->first || !cursor->second) {
                    return std::nullopt;
                }
                return SyncPosition{*cursor->first, *cursor->second};
            });
            auto awaited = co_await std::move(read);
            co_return awaited;
        };
        return std::make_shared<SyncPositionReporter>(
            std::make_shared<SupabaseSyncPositionSink>(client), position, *clock, terminalId,
            Env::version());
    }};

// Builds the scheduler that decides when to pull. It reaches the puller only through four
// functions, and the follow-up work hangs on its activity signal. The puller and the client are
// watched, so a change of either replaces the scheduler, and the old one is disposed through the
// step registered below.
const Provider<std::shared_ptr<PullScheduler>> pullSchedulerProvider{
    QStringLiteral("pullSchedulerProvider"), [](Ref& ref) {
        auto puller = ref.watch(pullerProvider);
        // The value is not needed; the watch ties the scheduler to the client it works with.
        ref.watch(supabaseProvider);
        Clock* clock = ref.read(clockProvider);
        ProviderContainer* container = &ref.container();
        auto alive = std::make_shared<Alive>();
        // The scheduler is given the functions below to keep, so a strong pointer in them would
        // hold on to an old puller. Each call locks it anew, and the coroutines hold it across
        // their await.
        std::weak_ptr<Puller> weak = puller;
        PullerSource source;
        source.hasSession = [weak] {
            auto p = weak.lock();
            return p && p->transport()->hasSession();
        };
        source.seenWatermark = [weak]() -> QCoro::Task<std::optional<std::int64_t>> {
            auto p = weak.lock();
            if (!p) {
                co_return std::nullopt;
            }
            auto read = p->seenWatermark();
            auto awaited = co_await std::move(read);
            co_return awaited;
        };
        source.serverWatermark = [weak]() -> QCoro::Task<std::optional<std::int64_t>> {
            auto p = weak.lock();
            if (!p) {
                co_return std::nullopt;
            }
            auto transport = p->transport();
            auto read = transport->watermark();
            auto awaited = co_await std::move(read);
            co_return awaited;
        };
        source.pull = [weak]() -> QCoro::Task<PullReport> {
            auto p = weak.lock();
            if (!p) {
                // A puller that is gone is reported as having no session, not as an error.
                co_return PullReport{PullStatus::noSession, 0,           0, 0, std::nullopt,
                                     std::nullopt,          std::nullopt};
            }
            auto run = p->run();
            auto awaited = co_await std::move(run);
            co_return awaited;
        };
        auto scheduler = std::make_shared<PullScheduler>(source, *clock);
        // After a synced pull: the position report, and, one event at a time,
        // reconcile and heal (kicking the upload when anything was requeued).
        auto hookBusy = std::make_shared<bool>(false);
        auto hookQueued = std::make_shared<int>(0);
        // The scheduler is also the context object, so the connection ends with it. The lambda
        // must not capture the scheduler's shared pointer, since the connection would then keep
        // its own sender alive.
        QObject::connect(
            scheduler.get(), &PullScheduler::activity, scheduler.get(),
            [container, alive, hookBusy, hookQueued](const PullActivity& event) {
                // Start events, events without a report and pulls that did not sync need no
                // follow-up.
                if (!alive->alive || event.running || !event.report ||
                    event.report->status != PullStatus::synced) {
                    return;
                }
                auto reporter = container->read(syncPositionReporterProvider);
                // Passed as a parameter, so the frame keeps the reporter alive until it has
                // written its state. The report runs beside the quarantine pass and does not hold
                // it up.
                runUnawaited([](std::shared_ptr<SyncPositionReporter> r) -> QCoro::Task<> {
                    auto task = r->maybeReport();
                    co_await std::move(task);
                }(reporter));
                // Counted before the busy check, so a pull that ends during a pass is not lost:
                // two such pulls leave 2 here, and the running loop does two more passes.
                ++*hookQueued;
                if (*hookBusy) {
                    return;
                }
                *hookBusy = true;
                auto hook = [](ProviderContainer* c, std::shared_ptr<Alive> a,
                               std::shared_ptr<bool> busy,
                               std::shared_ptr<int> queued) -> QCoro::Task<> {
                    while (*queued > 0 && a->alive) {
                        // Taken off before the work, so a pass that fails is logged and not
                        // repeated for the same pull.
                        --*queued;
                        try {
                            auto reconcile = reconcileQuarantine(c);
                            co_await std::move(reconcile);
                            // The container may have gone while it ran.
                            if (!a->alive) {
                                break;
                            }
                            auto heal = autoHealQuarantine(c);
                            const auto requeued = co_await std::move(heal);
                            // Kicking at once spares requeued transactions the wait for the next
                            // scheduled upload. The flag is checked again because healing awaited.
                            if (!requeued.empty() && a->alive) {
                                auto scheduler = c->read(uploadSchedulerProvider);
                                auto kick = scheduler->kick();
                                co_await std::move(kick);
                            }
                        } catch (...) {
                            quarantineLog().warning(QStringLiteral("Auto-heal failed"),
                                                    std::current_exception());
                        }
                    }
                    *busy = false;
                };
                runUnawaited(hook(container, alive, hookBusy, hookQueued));
            });
        ref.onDispose([scheduler, alive] {
            alive->alive = false;
            scheduler->dispose();
        });
        // Started after the connection is made, so no early activity is missed.
        scheduler->start();
        return scheduler;
    }};

const StreamProvider<PullActivity> pullActivityProvider{
    QStringLiteral("pullActivityProvider"), [](Ref& ref, Emitter<PullActivity> emitter) {
        auto scheduler = ref.watch(pullSchedulerProvider);
        // A subscriber arriving between pulls gets the latest activity at once, since the signal
        // tells only later ones.
        if (const auto& latest = scheduler->latestActivity()) {
            emitter(*latest);
        }
        // Tied to the provider's lifetime object, so the connection ends with it even if the
        // scheduler lives on.
        QObject::connect(scheduler.get(), &PullScheduler::activity, ref.lifetime(),
                         [emitter](const PullActivity& event) { emitter(event); });
    }};

// Gathers the facts of both directions into one SyncState. Until a query has answered, its default
// stands in: an empty cursor, nothing pending or held, no failing upload.
const Provider<SyncState> syncStateProvider{
    QStringLiteral("syncStateProvider"), [](Ref& ref) {
        const SyncCursor cursor = ref.watch(syncCursorProvider).valueOr(SyncCursor{});
        auto uploads = ref.watch(uploadSchedulerProvider);
        // Kept in a local because activity is a pointer obtained from it and is read again at the
        // end.
        const AsyncValue<PullActivity> pullValue = ref.watch(pullActivityProvider);
        const PullActivity* activity = pullValue.valueOrNull();
        const std::int64_t pending = ref.watch(pendingUploadsProvider).valueOr(0);
        const std::int64_t held = ref.watch(quarantinedOpsProvider).valueOr(0);
        auto failing = ref.watch(failingUploadProvider).valueOr(std::nullopt);
        // The two values are not passed on; watching them derives the state again when a stored
        // error changes.
        ref.watch(syncLastErrorProvider);
        ref.watch(pullLastErrorProvider);
        // A finished drain may change nothing the queries see (an idle pass),
        // yet it changes whether the server was reached.
        QObject::connect(uploads.get(), &UploadScheduler::activityChanged, ref.lifetime(),
                         [ref] { ref.invalidateSelf(); });
        return SyncState::derive(uploads->lastReport(),
                                 activity ? std::optional<PullActivity>(*activity) : std::nullopt,
                                 cursor, pending, held, std::move(failing));
    }};

const Provider<std::shared_ptr<ChecksumVerifier>> checksumVerifierProvider{
    QStringLiteral("checksumVerifierProvider"), [](Ref& ref) {
        auto pool = ref.watch(databaseProvider);
        Clock* clock = ref.watch(clockProvider);
        // A container without a backend client (no backend configured)
        // verifies nothing: the source has no session, so every check defers.
        backend::BackendClient* client = nullptr;
        std::weak_ptr<Puller> weak;
        try {
            client = ref.watch(supabaseProvider);
            weak = ref.watch(pullerProvider);
        } catch (const ProviderError&) {
            // The client may already be set when the puller's lookup throws, so it is cleared
            // again. Errors of other types are passed on.
            client = nullptr;
        }
        auto pull = [weak]() -> QCoro::Task<PullReport> {
            auto puller = weak.lock();
            if (!puller) {
                co_return PullReport{PullStatus::noSession, 0,           0, 0, std::nullopt,
                                     std::nullopt,          std::nullopt};
            }
            auto run = puller->run();
            auto awaited = co_await std::move(run);
            co_return awaited;
        };
        return std::make_shared<ChecksumVerifier>(
            pool, std::make_shared<SupabaseChecksumSource>(client), *clock, pull);
    }};

const StreamProvider<std::optional<DivergenceReport>> divergenceProvider{
    QStringLiteral("divergenceProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(databaseProvider)
            ->watchOne<std::optional<QString>>(
                "SELECT value FROM device_state WHERE id = 'sync_divergence'", {},
                [](const db::Row& row) { return row.get<std::optional<QString>>("value"); },
                [](std::optional<std::optional<QString>> text) -> std::optional<DivergenceReport> {
                    if (!text || !*text) {
                        return std::nullopt;
                    }
                    // With exceptions switched off, malformed text gives a discarded JSON value
                    // for fromJson() to judge instead of throwing into the stream.
                    return DivergenceReport::fromJson(
                        nlohmann::ordered_json::parse((*text)->toStdString(), nullptr, false));
                });
    })};

const Provider<std::shared_ptr<ResyncService>> resyncServiceProvider{
    QStringLiteral("resyncServiceProvider"), [](Ref& ref) {
        auto pool = ref.watch(databaseProvider);
        backend::BackendClient* client = ref.watch(supabaseProvider);
        return std::make_shared<ResyncService>(pool, ref.watch(pullerProvider),
                                               std::make_shared<SupabaseChecksumSource>(client));
    }};

// Gives the upload scheduler a last chance to send before the program ends. The container is read
// before the await and not after it, and the local pointer keeps the scheduler alive through the
// flush.
QCoro::Task<> flushUploadsBeforeExit(ProviderContainer* container) {
    if (!container) {
        co_return;
    }
    std::shared_ptr<UploadScheduler> scheduler;
    // A lookup that fails is logged and ends the flush there, so it does not stop the exit.
    try {
        scheduler = container->read(uploadSchedulerProvider);
    } catch (...) {
        Logger(QStringLiteral("sync.scheduler"))
            .warning(QStringLiteral("No upload scheduler to flush"), std::current_exception());
        co_return;
    }
    auto flush = scheduler->flush(6000);
    co_await std::move(flush);
}

}  // namespace velora
