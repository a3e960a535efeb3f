// The local rebuild over scripted pull and checksum calls: its refusals, the
// wipe, what survives it, and the refetch.
#include "core/sync/resync_service.h"
#include "sync_fixture.h"

#include <gtest/gtest.h>

namespace velora::sync::testing {
namespace {

// Rebuilds a drifted terminal through a real Puller, with the pull pages and the checksum call
// scripted. A run first checks for queued transactions and a session, then asks for a checksum to
// prove the backend answers, checks the queue again inside the wipe's transaction, and only then
// wipes and pulls from the start. SetUp seeds the old rows, cursor, held transactions and state
// keys, and the tests check which of them survive. A refusal at any step must leave all local data
// as it was.
class ResyncChecksum : public ChecksumSource {
public:
    bool session = true;
    int calls = 0;
    std::function<json()> answer = [] { return json{{"tables", json::object()}}; };
    bool hasSession() const override { return session; }
    QCoro::Task<json> checksum() override {
        // Counted before the answer runs, so a call that throws still counts as made.
        ++calls;
        co_return answer();
    }
};

class ResyncTest : public SyncDbTest {
protected:
    void SetUp() override {
        SyncDbTest::SetUp();
        m_pull = std::make_shared<ScriptedPull>();
        m_source = std::make_shared<ResyncChecksum>();
        m_puller = std::make_shared<Puller>(sharedPool(), m_pull, m_clock);
        m_service = std::make_unique<ResyncService>(sharedPool(), m_puller, m_source);
        // A terminal that has pulled, drifted and knows it.
        await(db::applyTransaction(*m_pool, [](db::Connection& c) {
            // These rows must go in without leaving outbox entries, or each run would stop with
            // refusedPending before reaching the part under test.
            for (const char* id : {"old-1", "old-2", "open-held", "discarded-held"}) {
                c.exec(
                    "INSERT INTO categories (id, pharmacy_id, name, created_at, updated_at, "
                    "sync_seq) VALUES (?, ?, 'old', 'x', 'x', 3)",
                    {QString::fromLatin1(id), kPharmacy});
            }
            c.exec(
                "UPDATE sync_cursor SET cursor_xid = '950', cursor_seq = 4, watermark = 4, "
                "pulled_at = '2026-03-01T10:00:00.000Z' WHERE id = 1");
        }));
        for (const auto& [id, rowId, resolution] :
             {std::tuple{"q-1", "open-held", (const char*)nullptr},
              std::tuple{"q-2", "discarded-held", "discarded"}}) {
            // The pk ties a held transaction to a row seeded above: q-1 points at open-held and
            // q-2 at discarded-held. The two differ just in their resolution, so that alone
            // decides which row survives the wipe.
            const json payload = {
                {"txn_id", id},
                {"ops", json::array({{{"table", "categories"}, {"op", "insert"}, {"pk", rowId}}})}};
            await(m_pool->write([id = QString::fromLatin1(id), payload,
                                 resolution = resolution
                                                  ? std::optional(QString::fromLatin1(resolution))
                                                  : std::nullopt](db::Connection& c) {
                c.exec(
                    "INSERT INTO sync_failures (id, payload, created_at, resolved_at, "
                    "resolution) VALUES (?, ?, 'x', ?, ?)",
                    {id, QString::fromStdString(payload.dump()),
                     resolution ? db::SqlValue(QStringLiteral("y")) : db::SqlValue(nullptr),
                     resolution});
            }));
        }
        // Three leftovers of the old state. A complete rebuild clears them all, while a refused or
        // unfinished one has to keep sync_divergence.
        setState(QStringLiteral("sync_divergence"), QStringLiteral("{}"));
        setState(QStringLiteral("sync_pull_held"), QStringLiteral("[[\"categories\",\"x\"]]"));
        setState(QStringLiteral("sync_pull_rejects"), QStringLiteral("[]"));
    }
    // The backend: `rows` categories in pages of `perPage`.
    void backendHolds(int rows, int perPage) {
        for (int from = 0; from < rows; from += perPage) {
            const int to = std::min(rows, from + perPage);
            // Captures by value because the page is built later, during the pull, when the loop
            // variables are gone. With 1200 rows in pages of 600, the first page holds rows 0 to
            // 599 numbered 1 to 600 and ends at 600. The flag `to == rows` is true on the last
            // page alone.
            m_pull->pages.push_back([from, to, rows](const PullCursor&) {
                json list = json::array();
                for (int i = from; i < to; ++i) {
                    list.push_back(category("new-" + std::to_string(i), "n", i + 1));
                }
                return bundle("960", to, to == rows, {{"categories", list}}, 7000);
            });
        }
    }
    std::int64_t count(const std::string& sql) { return std::get<std::int64_t>(value(sql)); }
    db::SqlValue cursorXid() { return value("SELECT cursor_xid FROM sync_cursor WHERE id = 1"); }

    std::shared_ptr<ScriptedPull> m_pull;
    std::shared_ptr<ResyncChecksum> m_source;
    std::shared_ptr<Puller> m_puller;
    std::unique_ptr<ResyncService> m_service;
};

TEST_F(ResyncTest, ItRefusesAndTouchesNothingWhileItCannotRebuildSafely) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        ResyncStatus status;
        std::int64_t pending;
        // Shows where the refusal happened: 0 means before the backend was asked, 1 means after.
        int checksumCalls;
    };
    const std::vector<Case> cases = {
        {"one queued transaction", [this] { queue(1); }, ResyncStatus::refusedPending, 1, 0},
        // Refusing an unreachable backend: a wiped terminal that cannot
        // refetch is left empty, unable even to unlock by PIN.
        {"the checksum call fails",
         [this] {
             m_source->answer = []() -> json { throw std::runtime_error("connection refused"); };
         },
         ResyncStatus::refusedUnreachable, 0, 1},
        {"the backend answers nonsense", [this] { m_source->answer = [] { return json(5); }; },
         ResyncStatus::refusedUnreachable, 0, 1},
        {"no session", [this] { m_source->session = false; }, ResyncStatus::refusedUnreachable, 0,
         0},
        // A sale posted while the backend is being asked: the check runs
        // again inside the wipe's transaction.
        {"a sale queued during the call",
         [this] {
             // The first check saw an empty queue, so one checksum call together with two pending
             // transactions proves that the second check made the refusal.
             m_source->answer = [this] {
                 queue(2);
                 return json{{"tables", json::object()}};
             };
         },
         ResyncStatus::refusedPending, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share one database and one source. A transaction left queued by an earlier case
        // would turn the later ones into refusedPending, and the script is reset below for the
        // same reason.
        await(m_pool->write([](db::Connection& conn) { conn.exec("DELETE FROM outbox"); }));
        m_source->session = true;
        m_source->calls = 0;
        m_source->answer = [] { return json{{"tables", json::object()}}; };
        c.arrange();
        const ResyncOutcome outcome = await(m_service->run());
        EXPECT_EQ(outcome.status, c.status) << outcome.toString().toStdString();
        EXPECT_EQ(outcome.pending, c.pending);
        EXPECT_EQ(m_source->calls, c.checksumCalls);
        // The four rows from SetUp, the cursor and the divergence mark are all untouched, and no
        // page was requested.
        EXPECT_EQ(count("SELECT count(*) FROM categories"), 4);
        EXPECT_EQ(cursorXid(), db::SqlValue(QStringLiteral("950")));
        EXPECT_TRUE(state(QStringLiteral("sync_divergence")));
        EXPECT_TRUE(m_pull->asked.empty());
    }
    // The struct takes pending before rows, while the text prints rows first; an absent error is
    // left out of the text.
    EXPECT_EQ((ResyncOutcome{ResyncStatus::refusedPending, 1, 0, std::nullopt}).toString(),
              QStringLiteral("ResyncOutcome(refusedPending, rows: 0, pending: 1)"));
}

TEST_F(ResyncTest, ARebuildRefetchesEverythingAndKeepsOpenHeldRows) {
    backendHolds(1200, 600);
    std::vector<std::pair<int, qint64>> progress;
    QObject::connect(m_service.get(), &ResyncService::progress,
                     [&](int pages, qint64 rows) { progress.emplace_back(pages, rows); });
    const ResyncOutcome outcome = await(m_service->run());
    EXPECT_EQ(outcome, (ResyncOutcome{ResyncStatus::rebuilt, 0, 1200, std::nullopt}));
    ASSERT_FALSE(m_pull->asked.empty());
    // The cursor has to be reset before the first pull. Continuing from the seeded 950 would ask
    // just for later changes and leave the wiped rows missing.
    EXPECT_EQ(m_pull->asked.front(), PullCursor::start());
    // Both numbers are running totals: 600 rows after page one, 1200 after page two, not 600 each
    // time.
    EXPECT_EQ(progress, (std::vector<std::pair<int, qint64>>{{1, 600}, {2, 1200}}));
    EXPECT_EQ(count("SELECT count(*) FROM categories WHERE id LIKE 'new-%'"), 1200);
    EXPECT_EQ(count("SELECT count(*) FROM categories WHERE id LIKE 'old-%'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM categories WHERE id = 'open-held'"), 1)
        << "an open held transaction's rows exist nowhere else";
    // A discarded transaction no longer protects its row, and the backend's pages do not contain
    // it, so it is gone for good.
    EXPECT_EQ(count("SELECT count(*) FROM categories WHERE id = 'discarded-held'"), 0);
    EXPECT_EQ(cursorXid(), db::SqlValue(QStringLiteral("960")));
    EXPECT_EQ(value("SELECT watermark FROM sync_cursor WHERE id = 1"),
              db::SqlValue(std::int64_t{7000}));
    EXPECT_FALSE(state(QStringLiteral("sync_divergence")));
    EXPECT_FALSE(state(QStringLiteral("sync_pull_held")));
    EXPECT_FALSE(state(QStringLiteral("sync_pull_rejects")));
    // Wiping must not queue its deletions as local changes, since queued changes are what blocks
    // the next rebuild.
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0) << "the wipe captured nothing";
}

TEST_F(ResyncTest, ARefetchThatStopsEarlyKeepsTheDivergence) {
    // One row per page makes 51 pages, one more than a single run takes. It stops after 50 rows
    // without reaching the page flagged as last.
    backendHolds(51, 1);
    const ResyncOutcome outcome = await(m_service->run());
    EXPECT_EQ(outcome.status, ResyncStatus::incomplete);
    EXPECT_EQ(outcome.rows, 50);
    // Stopping at the page limit is not a failure, so the status alone tells the caller that the
    // rebuild is unfinished.
    EXPECT_FALSE(outcome.error);
    // The mark stays until a rebuild completes, because the terminal still lacks rows the backend
    // holds. The 50 rows already fetched are kept.
    EXPECT_TRUE(state(QStringLiteral("sync_divergence")));
    EXPECT_EQ(count("SELECT count(*) FROM categories WHERE id LIKE 'new-%'"), 50);
}

}  // namespace
}  // namespace velora::sync::testing
