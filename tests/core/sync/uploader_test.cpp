/*
 * Drives the outbox uploader against a scripted push transport and a settable clock, and checks
 * what becomes of queued transactions for each kind of answer. A test posts categories into the
 * local database, scripts the answers, runs one or more passes and then reads the outbox,
 * sync_failures and device_state tables. An answer can acknowledge a transaction, move it to
 * quarantine, or leave it queued with or without counting an attempt. Attempt counts live in
 * device_state and not in the uploader, so they carry over between passes made by different
 * uploader objects. The classification of refusal codes is checked separately, without a database.
 */
#include "core/database/database_error.h"
#include "core/sync/outbox_uploader.h"
#include "core/sync/sync_state.h"
#include "core/utils/instant_text.h"
#include "sync_fixture.h"

#include <gtest/gtest.h>

namespace velora::sync::testing {
namespace {

class UploaderTest : public SyncDbTest {
protected:
    // With the default nullopt the session names no pharmacy, and such passes still push. Only a
    // named pharmacy that differs from the stored pharmacy_id is turned away, as
    // NoSessionOrAnotherPharmacyPushesNothing shows. Pool, transport and clock are shared with the
    // fixture, so uploaders built one after another see the same queue, script and time.
    OutboxUploader uploader(std::optional<QString> sessionPharmacy = std::nullopt) {
        OutboxUploader::Options options;
        options.terminalId = QStringLiteral("terminal-1");
        options.sessionPharmacyId = [sessionPharmacy] { return sessionPharmacy; };
        return OutboxUploader(sharedPool(), m_push, m_clock, options);
    }
    // Runs one pass with a fresh uploader, so whatever a test sees carried from one call to the
    // next was read back from the database. The uploader is a named local because it has to
    // outlive the task being awaited.
    DrainReport drain() {
        auto up = uploader();
        return await(up.drain());
    }
    std::int64_t outbox() { return count("SELECT count(*) FROM outbox"); }
    // Reads the failure record back through the three device_state values it is stored in. The 12
    // is the attempt limit used to tell whether a transaction is past it and only waiting out the
    // day: 11 attempts are reported as not waiting, 13 as waiting.
    std::optional<FailingUpload> failing() {
        return FailingUpload::fromDeviceState(state(QStringLiteral("upload_failures")),
                                              state(QStringLiteral("upload_failures_since")),
                                              state(QStringLiteral("upload_failures_code")), 12);
    }
    std::int64_t failures() { return count("SELECT count(*) FROM sync_failures"); }

    // Answers in the script are used up one per push. Once it is empty a push counts as applied,
    // which is why tests script only the answers that matter and queue(150) needs none.
    std::shared_ptr<ScriptedPush> m_push = std::make_shared<ScriptedPush>();
};

TEST_F(UploaderTest, EmptyOutboxIsIdleWithoutACall) {
    const DrainReport report = drain();
    EXPECT_EQ(report.status, DrainStatus::idle);
    EXPECT_TRUE(m_push->calls.empty());
    EXPECT_EQ(report.toString(), "DrainReport(idle, applied=0/0, alreadyApplied=0, quarantined=0)");
}

TEST_F(UploaderTest, SendsTransactionsOldestFirstAndAcknowledgesThem) {
    setState(QStringLiteral("sync_last_error"), QStringLiteral("old"));
    const QString a = postCategory(QStringLiteral("c1"), QStringLiteral("one"));
    const QString b = postCategory(QStringLiteral("c2"), QStringLiteral("two"));
    const QString c = postCategory(QStringLiteral("c3"), QStringLiteral("three"));
    // One answer of each accepted form. The first carries no operation count, so the one operation
    // sent is counted; the second adds to alreadyApplied only; the third reports 5 although a
    // single operation was queued, and the backend's figure is taken. That gives 2 applied and 6
    // operations.
    m_push->script = {ScriptedPush::applied(),
                      [](const json&) {
                          return json{{"status", "already_applied"}};
                      },
                      [](const json&) {
                          return json{{"status", "applied"}, {"ops", 5}};
                      }};
    const DrainReport report = drain();
    EXPECT_EQ(report.status, DrainStatus::drained);
    EXPECT_EQ(m_push->calls, (std::vector<QString>{a, b, c}));
    EXPECT_EQ(report.applied, 2);
    EXPECT_EQ(report.appliedOps, 1 + 5);  // "ops" absent: the operations sent
    EXPECT_EQ(report.alreadyApplied, 1);
    EXPECT_EQ(outbox(), 0);
    EXPECT_FALSE(state(QStringLiteral("sync_last_error")));
    // The variant holds a QString only if the column has text, so this tells a recorded push time
    // from NULL.
    EXPECT_TRUE(
        std::holds_alternative<QString>(value("SELECT pushed_at FROM sync_cursor WHERE id = 1")));
}

TEST_F(UploaderTest, FatalRefusalQuarantinesAtOnceAndGoesOn) {
    postCategory(QStringLiteral("c1"), QStringLiteral("one"));
    const QString second = postCategory(QStringLiteral("c2"), QStringLiteral("two"));
    // The message names invoices while the queued operation is on categories, so the row below can
    // show that target_table comes from the operation and refused_table from the message. Only the
    // first push is refused; the second finds the script empty and is applied in the same pass.
    m_push->script = {ScriptedPush::refuse(
        QStringLiteral("23505"), QStringLiteral("duplicate key in relation \"invoices\""))};
    const DrainReport report = drain();
    EXPECT_EQ(report.status, DrainStatus::drained);
    EXPECT_EQ(report.quarantined, 1);
    EXPECT_EQ(report.applied, 1);
    EXPECT_EQ(m_push->calls.back(), second);
    EXPECT_EQ(outbox(), 0);
    EXPECT_EQ(count("SELECT count(*) FROM sync_failures WHERE reported = 0 AND sqlstate = '23505' "
                    "AND target_table = 'categories' AND target_id = 'c1' AND op = 'insert' AND "
                    "refused_table = 'invoices'"),
              1);
    const auto payload = std::get<QString>(value("SELECT payload FROM sync_failures"));
    const json parsed = json::parse(payload.toStdString());
    // "ops" sorts before "txn_id", so this holds only if the written key order survives both
    // storage and parsing. The quarantined payload is the whole transaction, with its operations
    // and their values, not just the refused row.
    EXPECT_EQ(parsed.begin().key(), "txn_id");
    EXPECT_EQ(parsed["ops"][0]["payload"]["name"], "one");
}

TEST_F(UploaderTest, RetryableRefusalCountsUpToTheTwelfthAttempt) {
    postCategory(QStringLiteral("c1"), QStringLiteral("one"));
    for (int i = 1; i <= 11; ++i) {
        // A retryable refusal ends the pass, so each drain uses exactly one answer and the script
        // is refilled every round.
        m_push->script = {ScriptedPush::refuse(QStringLiteral("40001"))};
        EXPECT_EQ(drain().status, DrainStatus::retryLater);
    }
    const auto counter = state(QStringLiteral("upload_failures"));
    ASSERT_TRUE(counter);
    // The counter is stored as the transaction id, a bar and the count, so it belongs to one
    // transaction. It must go once that transaction is quarantined, as checked at the end.
    EXPECT_TRUE(counter->endsWith(QStringLiteral("|11")));
    EXPECT_EQ(outbox(), 1);
    m_push->script = {ScriptedPush::refuse(QStringLiteral("40001"))};
    // The twelfth refusal quarantines although the clock has not moved: the day rule does not
    // cover 40001.
    const DrainReport last = drain();
    EXPECT_EQ(last.quarantined, 1);
    EXPECT_EQ(failures(), 1);
    EXPECT_FALSE(state(QStringLiteral("upload_failures")));
}

// A refused session or an outage must not move good sales into quarantine:
// the twelfth refusal of such a code waits until the first is a day old.
TEST_F(UploaderTest, RetryableByCodeQuarantinesOnlyAfterADay) {
    postCategory(QStringLiteral("c1"), QStringLiteral("one"));
    for (const char* code : {"401", "503", "PGRST301"}) {
        for (int i = 0; i < 14; ++i) {
            m_push->script = {ScriptedPush::refuse(QString::fromLatin1(code))};
            EXPECT_EQ(drain().status, DrainStatus::retryLater) << code;
            // Three codes times 14 passes make 42 refusals, five minutes apart: 3.5 hours in all.
            // That is far past twelve attempts but well short of a day, so nothing may be
            // quarantined yet.
            m_clock.advance(5 * 60 * 1000);
        }
        EXPECT_EQ(failures(), 0) << code;
    }
    // The first refusal is now 27.5 hours old and the count is long past the limit, so a single
    // further refusal is enough.
    m_clock.advance(24LL * 60 * 60 * 1000);
    m_push->script = {ScriptedPush::refuse(QStringLiteral("503"))};
    EXPECT_EQ(drain().quarantined, 1);
    EXPECT_EQ(failures(), 1);
}

TEST_F(UploaderTest, UnknownStatusIsCountedAndQuarantinedAtTheLimit) {
    postCategory(QStringLiteral("c1"), QStringLiteral("one"));
    for (int i = 1; i <= 11; ++i) {
        m_push->script = {[](const json&) { return json{{"status", "queued"}}; }};
        const DrainReport report = drain();
        EXPECT_EQ(report.status, DrainStatus::retryLater);
        EXPECT_EQ(report.error, QStringLiteral("unrecognised push status \"queued\""));
    }
    // An answer with no status at all is handled like an unknown one: it continues the same count
    // and becomes the twelfth attempt.
    m_push->script = {[](const json&) { return json::object(); }};
    EXPECT_EQ(drain().quarantined, 1);
    EXPECT_EQ(outbox(), 0);
    EXPECT_EQ(count("SELECT count(*) FROM sync_failures WHERE sqlstate = 'UNKNOWN_STATUS'"), 1);
}

// A 2xx answer that is not JSON (a proxy or a captive portal) was taken for
// a network failure: retried uncounted, it held every later sale back unseen.
TEST_F(UploaderTest, AnUnreadableAnswerIsCountedAndQuarantinedAtTheLimit) {
    const QString first = postCategory(QStringLiteral("c1"), QStringLiteral("one"));
    postCategory(QStringLiteral("c2"), QStringLiteral("two"));
    // Taken before the first failure. The clock then moves a minute per pass, so the later check
    // on since fails if a repeat failure overwrites the starting time.
    const QDateTime start = m_clock.now();
    for (int i = 1; i <= 11; ++i) {
        m_push->script = {ScriptedPush::unreadable()};
        const DrainReport report = drain();
        EXPECT_EQ(report.status, DrainStatus::retryLater);
        EXPECT_TRUE(report.error->startsWith(QStringLiteral("unreadable push answer: ")));
        m_clock.advance(60000);
    }
    const auto shown = failing();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->txnId, first);
    EXPECT_EQ(shown->code, QStringLiteral("UNREADABLE_ANSWER"));
    EXPECT_EQ(shown->attempts, 11);
    EXPECT_EQ(shown->since, start.toUTC());
    EXPECT_FALSE(shown->waitingOutTheDay);
    m_push->script = {ScriptedPush::unreadable()};
    // Only eleven minutes have passed, so an unreadable answer is quarantined by count alone. The
    // one applied transaction is c2, which also shows that it had stayed queued behind c1 through
    // the eleven failed passes.
    const DrainReport last = drain();
    EXPECT_EQ(last.quarantined, 1);
    EXPECT_EQ(last.applied, 1) << "the next transaction goes through";
    EXPECT_EQ(count("SELECT count(*) FROM sync_failures WHERE sqlstate = 'UNREADABLE_ANSWER'"), 1);
    EXPECT_FALSE(failing());
}

// Held back by the day rule, the transaction used to show only as offline or
// pending: the sync state names it, its code and when it began to fail.
TEST_F(UploaderTest, ATransactionWaitingOutTheDayIsShown) {
    postCategory(QStringLiteral("c1"), QStringLiteral("one"));
    const QDateTime start = m_clock.now();
    for (int i = 0; i < 13; ++i) {
        // Five refusals with 401, then eight with 503. The count runs on to 13 across the change
        // of code and since stays at the first failure, while the code shown is the latest one.
        // With 130 minutes gone, the limit is passed but the day is not.
        m_push->script = {
            ScriptedPush::refuse(i < 5 ? QStringLiteral("401") : QStringLiteral("503"))};
        EXPECT_EQ(drain().status, DrainStatus::retryLater);
        m_clock.advance(10 * 60 * 1000);
    }
    const auto shown = failing();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->code, QStringLiteral("503"));
    EXPECT_EQ(shown->attempts, 13);
    EXPECT_EQ(shown->since, start.toUTC());
    EXPECT_TRUE(shown->waitingOutTheDay);
    EXPECT_TRUE(failingUploadText(*shown).contains(QStringLiteral("الرمز 503")));
    // The two derive calls differ only in the fourth argument: with 1 the failing upload is kept,
    // with 0 it is dropped even though the same record is passed in.
    const SyncState synced = SyncState::derive(std::nullopt, std::nullopt, {}, 1, 0, shown);
    EXPECT_EQ(synced.failingUpload, shown);
    EXPECT_FALSE(SyncState::derive(std::nullopt, std::nullopt, {}, 0, 0, shown).failingUpload)
        << "nothing waits: a left-over count means nothing";
    m_push->script = {ScriptedPush::applied()};
    drain();
    EXPECT_FALSE(failing());
}

TEST_F(UploaderTest, NetworkFailureCountsNoAttempt) {
    postCategory(QStringLiteral("c1"), QStringLiteral("one"));
    // The answers serve two passes: the refusal ends the first and counts one attempt, the outage
    // ends the second. The count still ends in 1 afterwards, but the last error is replaced by the
    // outage's text.
    m_push->script = {ScriptedPush::refuse(QStringLiteral("40001")), ScriptedPush::offline()};
    drain();
    const DrainReport report = drain();
    EXPECT_EQ(report.status, DrainStatus::retryLater);
    EXPECT_EQ(report.error, QStringLiteral("connection refused"));
    EXPECT_TRUE(state(QStringLiteral("upload_failures"))->endsWith(QStringLiteral("|1")));
    EXPECT_EQ(state(QStringLiteral("sync_last_error")), QStringLiteral("connection refused"));
}

TEST_F(UploaderTest, NoSessionOrAnotherPharmacyPushesNothing) {
    postCategory(QStringLiteral("c1"), QStringLiteral("one"));
    m_push->session = false;
    EXPECT_EQ(drain().status, DrainStatus::noSession);
    EXPECT_EQ(state(QStringLiteral("sync_last_error")),
              QStringLiteral("لا توجد جلسة خادم — العمليات تنتظر تسجيل الدخول"));
    m_push->session = true;
    // A session exists now, but for another pharmacy than the one this device stores. Sending
    // would put one pharmacy's rows under another's session, so the pass stops before the first
    // call and the transaction stays queued.
    setState(QStringLiteral("pharmacy_id"), kPharmacy);
    auto other = uploader(QStringLiteral("another-pharmacy"));
    EXPECT_EQ(await(other.drain()).status, DrainStatus::noSession);
    EXPECT_TRUE(m_push->calls.empty());
    EXPECT_EQ(outbox(), 1);
}

TEST_F(UploaderTest, OnePassSendsAtMostAHundred) {
    queue(150);
    const DrainReport report = drain();
    // The pass ends as retryLater and not drained because 50 transactions remain for a later pass,
    // although no push failed.
    EXPECT_EQ(report.status, DrainStatus::retryLater);
    EXPECT_EQ(report.error, QStringLiteral("stopped after 100 transactions"));
    EXPECT_EQ(report.applied, 100);
    EXPECT_EQ(outbox(), 50);
}

// The transactions of one pass leave the outbox in one write, together with
// their failure counts; the contact time and the last error go with it.
TEST_F(UploaderTest, OnePassAcknowledgesItsTransactionsInOneWrite) {
    const QString a = postCategory(QStringLiteral("c1"), QStringLiteral("one"));
    postCategory(QStringLiteral("c2"), QStringLiteral("two"));
    postCategory(QStringLiteral("c3"), QStringLiteral("three"));
    // Gives the first transaction three earlier failures, so that its acknowledgement has a count
    // to remove along with the outbox row.
    setState(QStringLiteral("upload_failures"), a + QStringLiteral("|3"));
    setState(QStringLiteral("sync_last_error"), QStringLiteral("old"));
    // Delivers the change notices of the posts above before the counter is connected; otherwise
    // they could be counted as writes of the pass.
    velora::testing::drainEvents();
    int outboxWrites = 0;
    // The context object of the connection. It is declared after outboxWrites and so destroyed
    // before it, which disconnects the lambda while the counter it refers to still exists.
    QObject watching;
    QObject::connect(m_pool.get(), &db::ConnectionPool::tablesChanged, &watching,
                     [&outboxWrites](const QSet<QString>& tables) {
                         // Each signal carries the set of tables changed, so this counts notices
                         // and not rows: three deletions in one write add 1.
                         outboxWrites += tables.contains(QStringLiteral("outbox")) ? 1 : 0;
                     });
    const DrainReport report = drain();
    velora::testing::drainEvents();
    EXPECT_EQ(report.status, DrainStatus::drained);
    EXPECT_EQ(report.applied, 3);
    EXPECT_EQ(m_push->calls.size(), 3u);
    EXPECT_EQ(outboxWrites, 1);
    EXPECT_EQ(outbox(), 0);
    EXPECT_FALSE(state(QStringLiteral("upload_failures")));
    EXPECT_FALSE(state(QStringLiteral("sync_last_error")));
}

// However the pass ends, what the backend took leaves the outbox, and a
// failure after it stays recorded as the last error.
TEST_F(UploaderTest, APassThatStopsStillAcknowledgesWhatWasTaken) {
    const QString a = postCategory(QStringLiteral("c1"), QStringLiteral("one"));
    const QString b = postCategory(QStringLiteral("c2"), QStringLiteral("two"));
    m_push->script = {ScriptedPush::applied(), ScriptedPush::offline()};
    const DrainReport stopped = drain();
    EXPECT_EQ(stopped.status, DrainStatus::retryLater);
    EXPECT_EQ(stopped.applied, 1);
    EXPECT_EQ(m_push->calls, (std::vector<QString>{a, b}));
    EXPECT_EQ(outbox(), 1);
    EXPECT_EQ(count("SELECT count(*) FROM outbox WHERE txn_id = ?", {b}), 1);
    // The acknowledgement of the first transaction must not wipe the error that ended the pass,
    // even though a fully drained pass does clear it.
    EXPECT_EQ(state(QStringLiteral("sync_last_error")), QStringLiteral("connection refused"));

    // A payload that cannot be read fails the pass; the one sent before it
    // is acknowledged all the same.
    const QString c = postCategory(QStringLiteral("c3"), QStringLiteral("three"));
    // Queued last and written directly, so the unreadable row comes after b and c. Both are pushed
    // before the pass throws, and 'bad' never reaches the transport.
    await(m_pool->write([](db::Connection& conn) {
        conn.exec(
            "INSERT INTO outbox (txn_id, table_name, op, pk, payload) VALUES ('bad', "
            "'categories', 'update', 'c9', 'not json')");
    }));
    m_push->calls.clear();
    auto up = uploader();
    EXPECT_ANY_THROW(await(up.drain()));
    EXPECT_EQ(m_push->calls, (std::vector<QString>{b, c}));
    EXPECT_EQ(outbox(), 1);
    EXPECT_EQ(count("SELECT count(*) FROM outbox WHERE txn_id = 'bad'"), 1);
}

// The backend applied the pass but its acknowledgement never reached the
// disk (a crash, a full disk): nothing is lost, the next pass sends the same
// transactions again and takes "already_applied" for them.
TEST_F(UploaderTest, ALostAcknowledgementIsReplayedAsAlreadyApplied) {
    const QString a = postCategory(QStringLiteral("c1"), QStringLiteral("one"));
    const QString b = postCategory(QStringLiteral("c2"), QStringLiteral("two"));
    // The trigger aborts any deletion from the outbox, so both pushes succeed and only the local
    // acknowledgement fails. The write is rolled back as a whole, which leaves both rows queued.
    await(m_pool->writeRaw([](db::Connection& c) {
        c.exec(
            "CREATE TRIGGER test_lost_ack BEFORE DELETE ON outbox BEGIN SELECT RAISE(ABORT, "
            "'disk full'); END");
    }));
    auto up = uploader();
    EXPECT_THROW(await(up.drain()), db::DatabaseError);
    EXPECT_EQ(outbox(), 2);

    await(m_pool->writeRaw([](db::Connection& c) { c.exec("DROP TRIGGER test_lost_ack"); }));
    const auto again = [](const json&) { return json{{"status", "already_applied"}}; };
    m_push->script = {again, again};
    const DrainReport replay = drain();
    EXPECT_EQ(replay.status, DrainStatus::drained);
    EXPECT_EQ(replay.alreadyApplied, 2);
    // The calls of both passes are kept, and the replay uses the same transaction ids in the same
    // order. Those ids are what lets a backend recognise the work as already applied.
    EXPECT_EQ(m_push->calls, (std::vector<QString>{a, b, a, b}));
    EXPECT_EQ(outbox(), 0);
}

TEST(FatalRejection, ClassifiesCodes) {
    struct Case {
        const char* code;
        const char* message;
        bool fatal;
    };
    // The 42501 pair shows that the code alone does not decide: a missing tenant in the token can
    // be retried, a plain permission refusal is fatal. Of the HTTP codes, 404 and 422 are fatal,
    // while 401, 408, 429 and 500 are not, since a new session or a later try may succeed.
    const Case cases[] = {
        {"42501", "No Tenant In The Access Token", false},
        {"42501", "permission denied", true},
        {"23505", "", true},
        {"P0001", "", true},
        {"PGRST301", "", false},
        {"PGRST303", "", false},
        {"PGRST116", "", true},
        {"PGRST_SHAPE", "", true},
        {"404", "", true},
        {"422", "", true},
        {"401", "", false},
        {"408", "", false},
        {"429", "", false},
        {"500", "", false},
        {"40001", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isFatalRejection(QString::fromLatin1(c.code), QString::fromLatin1(c.message)),
                  c.fatal)
            << c.code;
    }
    // The table is the quoted name after "relation". A message without one gives nullopt, not an
    // empty name.
    EXPECT_EQ(refusedTableFrom(QStringLiteral("insert into relation \"invoices\" failed")),
              QStringLiteral("invoices"));
    EXPECT_EQ(refusedTableFrom(QStringLiteral("no table named here")), std::nullopt);
}

}  // namespace
}  // namespace velora::sync::testing
