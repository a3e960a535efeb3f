// The checksum verifier over a scripted backend answer: when it defers, how
// it reads the answer, the second look, and the stored verdict.
#include "core/sync/checksum_verifier.h"
#include "sync_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace velora::sync::testing {
namespace {

// A backend that replies from a script. Queued answers are used up in order, one per call, and
// once the queue is empty the fallback is repeated.
class ScriptedChecksum : public ChecksumSource {
public:
    bool session = true;
    int calls = 0;
    // Functions instead of plain values, so that an entry can also throw and play a failing
    // backend.
    std::deque<std::function<json()>> answers;
    json fallback = json{{"tables", json::object()}};

    bool hasSession() const override { return session; }
    QCoro::Task<json> checksum() override {
        ++calls;
        if (answers.empty()) {
            json copy = fallback;  // co_return of a member would move from it
            co_return copy;
        }
        // Copied out before pop_front destroys the original, and removed before it runs, so an
        // answer that throws is used up as well.
        auto next = answers.front();
        answers.pop_front();
        co_return next();
    }
};

// Puts the verifier between a scripted backend and a fake pull, over a real database. Tests set up
// local rows, queue the backend's answers, run verify, and look at the report, the stored verdict
// and the number of pulls.
class ChecksumVerifierTest : public SyncDbTest {
protected:
    void SetUp() override {
        SyncDbTest::SetUp();
        m_source = std::make_shared<ScriptedChecksum>();
        // Stands in for the pull between the first and the second look. m_onPull is looked up at
        // the time of the call, so a test can set it after SetUp: to change rows as a pull would,
        // or to throw as a failed one.
        m_verifier = std::make_unique<ChecksumVerifier>(sharedPool(), m_source, m_clock,
                                                        [this]() -> QCoro::Task<PullReport> {
                                                            ++m_pulls;
                                                            if (m_onPull) {
                                                                m_onPull();
                                                            }
                                                            co_return PullReport{};
                                                        });
        // Without a completed pull the verifier defers, so each test starts from the state after
        // one.
        pulledOnce();
    }
    void pulledOnce() {
        await(m_pool->write([](db::Connection& c) {
            c.exec("UPDATE sync_cursor SET pulled_at = '2026-03-01T10:00:00.000Z' WHERE id = 1");
        }));
    }
    // A pulled category row (sync_seq may be none: a local row not back yet).
    void row(const QString& id, std::optional<std::int64_t> seq) {
        // Applied like pulled data and therefore not queued for upload; a queued change would make
        // the verifier defer. OR REPLACE lets a test call this again for the same id to give the
        // row a new sequence number.
        await(db::applyTransaction(*m_pool, [id, seq](db::Connection& c) {
            c.exec(
                "INSERT OR REPLACE INTO categories (id, pharmacy_id, name, created_at, "
                "updated_at, sync_seq) VALUES (?, ?, 'c', '2026-01-01T00:00:00.000Z', "
                "'2026-01-01T00:00:00.000Z', ?)",
                {id, kPharmacy, seq});
        }));
    }
    void heldTransaction(const QString& id, const QString& rowId,
                         std::optional<QString> resolution) {
        // The held row is found through the table and pk of each operation, so the payload carries
        // little else.
        const json payload = {
            {"txn_id", "x"},
            {"ops",
             json::array(
                 {{{"table", "categories"}, {"op", "insert"}, {"pk", rowId.toStdString()}}})}};
        await(m_pool->write([id, payload, resolution](db::Connection& c) {
            // Without a resolution both columns are NULL and the failure is still open; otherwise
            // it is marked as resolved in the given way.
            c.exec(
                "INSERT INTO sync_failures (id, payload, created_at, resolved_at, resolution) "
                "VALUES (?, ?, '2026-03-01T10:00:00.000Z', ?, ?)",
                {id, QString::fromStdString(payload.dump()),
                 resolution ? db::SqlValue(QStringLiteral("2026-03-02T00:00:00.000Z"))
                            : db::SqlValue(nullptr),
                 resolution});
        }));
    }
    // The backend's answer for categories alone.
    static json categories(json n, json seqSum) {
        // Both figures are passed as JSON, not integers, so that a test can send text, reals or
        // booleans in their place.
        return {
            {"tables", {{"categories", {{"n", std::move(n)}, {"seq_sum", std::move(seqSum)}}}}}};
    }
    // Queues one answer for one call. A mismatch makes the verifier ask again after the pull, so
    // tests of a divergence queue two.
    void answer(json a) {
        m_source->answers.push_back([a] { return a; });
    }
    std::optional<DivergenceReport> stored() { return await(m_verifier->storedReport()); }

    std::shared_ptr<ScriptedChecksum> m_source;
    std::unique_ptr<ChecksumVerifier> m_verifier;
    int m_pulls = 0;
    std::function<void()> m_onPull;
};

TEST_F(ChecksumVerifierTest, ItDefersWithoutCallingTheBackendWhileAComparisonIsNotFair) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"three queued transactions", [this] { queue(3); },
         QStringLiteral("3 عملية بانتظار الرفع — التحقق مؤجّل")},
        {"twelve rows not back yet",
         [this] {
             for (int i = 0; i < 12; ++i) {
                 row(QStringLiteral("n-%1").arg(i), std::nullopt);
             }
         },
         QStringLiteral("12 صفاً لم يعد من الخادم بعد — التحقق مؤجّل")},
        {"before the first complete pull",
         [this] {
             await(m_pool->write([](db::Connection& c) {
                 c.exec("UPDATE sync_cursor SET pulled_at = NULL WHERE id = 1");
             }));
         },
         QStringLiteral("لم تكتمل أول مزامنة بعد")},
        {"no session", [this] { m_source->session = false; },
         QStringLiteral("لا توجد جلسة اتصال بعد")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without queued uploads and without a verdict stored by the case before
        // it. An old outbox row would also bring in the reason for queued transactions.
        await(m_pool->write([](db::Connection& conn) {
            conn.exec("DELETE FROM outbox");
            conn.exec("DELETE FROM device_state");
        }));
        // Deleted the way pulled data is applied, so that the clean-up does not itself fill the
        // outbox just emptied.
        await(db::applyTransaction(
            *m_pool, [](db::Connection& conn) { conn.exec("DELETE FROM categories"); }));
        pulledOnce();
        m_source->session = true;
        m_source->calls = 0;
        c.arrange();
        const DivergenceReport report = await(m_verifier->verify());
        EXPECT_EQ(report.verdict, DivergenceVerdict::deferred);
        EXPECT_EQ(report.reason, c.reason);
        EXPECT_EQ(report.tablesCompared, 0);
        // The reasons to defer are all found locally, before the backend is asked.
        EXPECT_EQ(m_source->calls, 0);
        EXPECT_EQ(stored(), report) << "a deferral is stored when no divergence is";
    }
}

// Held transactions keep their rows without a sync_seq for ever: counted as
// "not back yet" they deferred every check, so divergence checking was off.
TEST_F(ChecksumVerifierTest, RowsOfHeldTransactionsAreLeftOutOfTheirTable) {
    // The only row with a sequence number, and so the only one the backend's answer of 1 and "10"
    // has to match further down.
    row(QStringLiteral("a"), 10);
    row(QStringLiteral("open-row"), std::nullopt);
    row(QStringLiteral("discarded-row"), std::nullopt);
    heldTransaction(QStringLiteral("q-1"), QStringLiteral("open-row"), std::nullopt);
    heldTransaction(QStringLiteral("q-2"), QStringLiteral("discarded-row"),
                    QStringLiteral("discarded"));
    // A held key names a table: the same id in another table is not held.
    await(db::applyTransaction(*m_pool, [](db::Connection& c) {
        // No sync_seq is given, so this row counts as not back yet. The reason then says 1 and not
        // 3: the two held categories are left out, but the same id in this table is not.
        c.exec(
            "INSERT INTO expense_categories (id, pharmacy_id, name, created_at) VALUES "
            "('open-row', ?, 'e', 'x')",
            {kPharmacy});
    }));
    EXPECT_EQ(await(m_verifier->verify()).reason,
              QStringLiteral("1 صفاً لم يعد من الخادم بعد — التحقق مؤجّل"));
    // With this row gone nothing is left to wait for, and the check can go on to the backend.
    await(db::applyTransaction(
        *m_pool, [](db::Connection& c) { c.exec("DELETE FROM expense_categories"); }));
    answer(categories(1, "10"));
    const DivergenceReport report = await(m_verifier->verify());
    EXPECT_EQ(report.verdict, DivergenceVerdict::match) << report.toString().toStdString();
    // A held transaction that was reposted no longer hides its row.
    await(m_pool->write([](db::Connection& c) {
        // Open and discarded failures keep their rows out of the count, but a reposted one is
        // expected to come back from the backend, so its row is waited for again.
        c.exec(
            "UPDATE sync_failures SET resolved_at = 'x', resolution = 'reposted' WHERE id = "
            "'q-1'");
    }));
    EXPECT_EQ(await(m_verifier->verify()).verdict, DivergenceVerdict::deferred);
}

TEST_F(ChecksumVerifierTest, TheAnswerIsReadStrictly) {
    // Two rows with 700 + 800 = 1500, the figures that the answers below are measured against.
    row(QStringLiteral("a"), 700);
    row(QStringLiteral("b"), 800);
    struct Case {
        const char* name;
        json answer;
        DivergenceVerdict verdict;
        QString reasonPart;
    };
    // The sum may be a whole number or a string of digits, while a JSON real is refused even when
    // its value is whole; the count may be a real but not text. The long figure is 2 to the power
    // of 128, one more than an unsigned 128-bit number can hold.
    const std::vector<Case> cases = {
        {"a sum as a whole number", categories(2, 1500), DivergenceVerdict::match, {}},
        {"a sum as digits", categories(2, "1500"), DivergenceVerdict::match, {}},
        {"a count given as a real is truncated",
         categories(2.0, "1500"),
         DivergenceVerdict::match,
         {}},
        {"a sum as 1500.0", categories(2, 1500.0), DivergenceVerdict::unreachable,
         QStringLiteral("CHECKSUM_SHAPE")},
        {"a sum as 1.5e3", json::parse(R"({"tables":{"categories":{"n":2,"seq_sum":1.5e3}}})"),
         DivergenceVerdict::unreachable, QStringLiteral("CHECKSUM_SHAPE")},
        {"a sum with a fraction", categories(2, "1500.5"), DivergenceVerdict::unreachable,
         QStringLiteral("is not a count and a sum")},
        {"a sum that is a boolean", categories(2, true), DivergenceVerdict::unreachable,
         QStringLiteral("CHECKSUM_SHAPE")},
        {"a count that is text", categories("2", "1500"), DivergenceVerdict::unreachable,
         QStringLiteral("CHECKSUM_SHAPE")},
        {"a sum past 128 bits", categories(2, "340282366920938463463374607431768211456"),
         DivergenceVerdict::unreachable, QStringLiteral("past 128 bits")},
        {"not an object", json::array(), DivergenceVerdict::unreachable,
         QStringLiteral("fn_sync_checksum returned array, expected an object")},
        {"no tables object", json{{"tables", json::array()}}, DivergenceVerdict::unreachable,
         QStringLiteral("checksum has no tables object")},
        {"an entry that is not an object", json{{"tables", {{"categories", 5}}}},
         DivergenceVerdict::unreachable, QStringLiteral("malformed checksum entry")},
        {"equal counts, different sums", categories(2, "1501"), DivergenceVerdict::diverged, {}},
        {"another count", categories(3, "1500"), DivergenceVerdict::diverged, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stored divergence would be returned in place of an unreachable verdict, so what one
        // case leaves behind must not reach the next.
        await(m_pool->write([](db::Connection& conn) { conn.exec("DELETE FROM device_state"); }));
        m_source->answers.clear();
        // Set as the fallback, not queued, because a mismatch asks twice and both looks must see
        // the same answer.
        m_source->fallback = c.answer;
        const DivergenceReport report = await(m_verifier->verify());
        EXPECT_EQ(report.verdict, c.verdict) << report.toString().toStdString();
        if (!c.reasonPart.isEmpty()) {
            ASSERT_TRUE(report.reason);
            EXPECT_TRUE(report.reason->contains(c.reasonPart)) << report.reason->toStdString();
        }
        if (c.verdict == DivergenceVerdict::diverged) {
            ASSERT_EQ(report.deltas.size(), 1u);
            EXPECT_EQ(report.deltas[0].table, QStringLiteral("categories"));
            // The delta carries the local figures as well, here the sum of both rows.
            EXPECT_EQ(report.deltas[0].localSeqSum, SeqSum(1500));
        }
    }
}

// sum() over 64-bit sequence numbers near the top of the range failed with
// SQLite's overflow error, so verify threw and no shift could open.
TEST_F(ChecksumVerifierTest, SumsPastSixtyFourBitsAreComparedInFull) {
    constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
    // The largest value and the one below it: (2^63 - 1) + (2^63 - 2) = 2^64 - 3, about twice what
    // a signed 64-bit sum can hold.
    row(QStringLiteral("a"), kTop);
    row(QStringLiteral("b"), kTop - 1);
    const std::string sum = "18446744073709551613";  // 2^64 - 3
    answer(categories(2, sum));
    DivergenceReport report = await(m_verifier->verify());
    EXPECT_EQ(report.verdict, DivergenceVerdict::match) << report.toString().toStdString();
    // Larger by one in the last digit. As doubles both sums would round to 2^64 and look equal, so
    // the divergence shows that the comparison is exact. It is queued twice, for the looks before
    // and after the pull.
    answer(categories(2, "18446744073709551614"));
    answer(categories(2, "18446744073709551614"));
    report = await(m_verifier->verify());
    ASSERT_EQ(report.verdict, DivergenceVerdict::diverged);
    EXPECT_EQ(report.deltas[0].toString(),
              QStringLiteral("categories: local 2/18446744073709551613 vs server "
                             "2/18446744073709551614"));
    const auto back = stored();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->deltas, report.deltas) << "the stored sums keep every digit";
}

TEST_F(ChecksumVerifierTest, TablesTheAnswerDoesNotShareAreNotCompared) {
    row(QStringLiteral("a"), 5);
    LogCapture log;
    // The answer names three tables, and just categories can be compared. sync_tombstones is
    // passed over in silence, while an unknown name leaves a warning, so a backend with newer
    // tables does not cause a divergence.
    json a = categories(1, "5");
    a["tables"]["sync_tombstones"] = {{"n", 40}, {"seq_sum", "999"}};
    a["tables"]["future_table"] = {{"n", 1}, {"seq_sum", "1"}};
    answer(a);
    const DivergenceReport report = await(m_verifier->verify());
    EXPECT_EQ(report.verdict, DivergenceVerdict::match);
    EXPECT_EQ(report.tablesCompared, 1) << "local tables the answer leaves out are not compared";
    EXPECT_TRUE(log.contains(QStringLiteral("Checksum skipped unknown table future_table"),
                             LogLevel::Warning));
    EXPECT_FALSE(log.contains(QStringLiteral("sync_tombstones")));
}

// An answer that compares nothing used to count as a match, and a broken
// answer would clear a stored divergence.
TEST_F(ChecksumVerifierTest, AnAnswerComparingNothingIsNoMatchWhileLocalTablesHoldRows) {
    // With no local rows an empty answer is a plain match with zero tables compared.
    answer(json{{"tables", json::object()}});
    DivergenceReport report = await(m_verifier->verify());
    EXPECT_EQ(report.verdict, DivergenceVerdict::match) << "nothing here, nothing there";
    EXPECT_EQ(report.tablesCompared, 0);

    row(QStringLiteral("a"), 5);
    // From here on a divergence is stored, which the answers without any comparable table must not
    // clear.
    answer(categories(1, "6"));
    answer(categories(1, "6"));
    ASSERT_EQ(await(m_verifier->verify()).verdict, DivergenceVerdict::diverged);
    // This answer does hold an entry, but for a table that is unknown here, so nothing gets
    // compared either.
    json unknownOnly = {{"tables", {{"future_table", {{"n", 0}, {"seq_sum", "0"}}}}}};
    for (const json& empty : {json{{"tables", json::object()}}, unknownOnly}) {
        answer(empty);
        report = await(m_verifier->verify());
        EXPECT_EQ(report.verdict, DivergenceVerdict::diverged);
        // stale marks a verdict carried over from an earlier check, as opposed to one this check
        // reached itself.
        EXPECT_TRUE(report.stale);
        const auto kept = stored();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->verdict, DivergenceVerdict::diverged);
    }
    // With the stored verdict gone, the outcome of the check itself shows through: row a is still
    // there, so an empty answer counts as unreachable.
    await(m_pool->write([](db::Connection& c) { c.exec("DELETE FROM device_state"); }));
    answer(json{{"tables", json::object()}});
    report = await(m_verifier->verify());
    EXPECT_EQ(report.verdict, DivergenceVerdict::unreachable);
    EXPECT_TRUE(report.reason && report.reason->contains(QStringLiteral("CHECKSUM_EMPTY")));
}

TEST_F(ChecksumVerifierTest, AMismatchThePullRepairsEndsInAStoredMatch) {
    row(QStringLiteral("a"), 5);
    // Both looks get the same backend figures; what changes in between is the local row. The first
    // look compares 1/5 with 1/6, the pull rewrites the row with sequence number 6, and the second
    // look agrees.
    answer(categories(1, "6"));
    answer(categories(1, "6"));
    m_onPull = [this] { row(QStringLiteral("a"), 6); };
    LogCapture log;
    const DivergenceReport report = await(m_verifier->verify());
    EXPECT_EQ(report.verdict, DivergenceVerdict::match);
    EXPECT_EQ(m_pulls, 1);
    // The first mismatch leaves no trace in the stored verdict; what is kept is the result of the
    // second look.
    EXPECT_EQ(stored(), report);
    EXPECT_TRUE(log.contains(QStringLiteral("Checksum mismatch, pulling before a second look: "
                                            "[categories: local 1/5 vs server 1/6]"),
                             LogLevel::Warning));
}

TEST_F(ChecksumVerifierTest, AStoredDivergenceOutlivesChecksThatCannotCompare) {
    row(QStringLiteral("a"), 5);
    answer(categories(1, "6"));
    answer(categories(1, "6"));
    // A pull that throws does not end the check. The second look still takes place, finds 5
    // against 6 again and makes the divergence final.
    m_onPull = [] { throw std::runtime_error("offline"); };
    LogCapture log;
    const DivergenceReport diverged = await(m_verifier->verify());
    ASSERT_EQ(diverged.verdict, DivergenceVerdict::diverged);
    EXPECT_TRUE(log.contains(QStringLiteral("Pull before the second look failed: offline")));
    EXPECT_TRUE(log.contains(QStringLiteral("DIVERGENCE across 1 table(s)"), LogLevel::Severe));
    const auto before = state(QStringLiteral("sync_divergence"));

    // The clock moves on a minute, so a report dated by this check would differ from the stored
    // one. An equal checkedAt therefore proves that the old time was kept.
    m_clock.advance(60000);
    m_source->session = false;
    DivergenceReport again = await(m_verifier->verify());
    EXPECT_EQ(again.verdict, DivergenceVerdict::diverged);
    EXPECT_TRUE(again.stale);
    EXPECT_EQ(again.checkedAt, diverged.checkedAt);
    EXPECT_EQ(state(QStringLiteral("sync_divergence")), before) << "nothing written";

    m_source->session = true;
    // The session is back but the request fails, a second way of being unable to compare, with the
    // same result.
    m_source->answers.push_back([]() -> json { throw PullFailure(QStringLiteral("503"), "down"); });
    again = await(m_verifier->verify());
    EXPECT_TRUE(again.stale);
    // The local row still has 5, so the backend now agrees. A real comparison that matches
    // replaces the stored divergence.
    answer(categories(1, "5"));
    EXPECT_EQ(await(m_verifier->verify()).verdict, DivergenceVerdict::match);
    EXPECT_EQ(stored()->verdict, DivergenceVerdict::match);
}

TEST_F(ChecksumVerifierTest, TheStoredFormIsReadLeniently) {
    // Text that cannot be parsed reads as no stored report and does not throw, so a damaged entry
    // cannot block a check.
    setState(QStringLiteral("sync_divergence"), QStringLiteral("{not json"));
    EXPECT_FALSE(stored());
    // The verdict and its time are the parts a report cannot do without: an unknown verdict, a
    // missing time, a time that is no date, and a value that is not an object are each refused.
    for (const char* text :
         {R"({"verdict":"maybe","checked_at":"2026-03-01T10:00:00.000Z"})",
          R"({"verdict":"match"})", R"({"verdict":"match","checked_at":"yesterday"})", "[]"}) {
        EXPECT_FALSE(DivergenceReport::fromJson(json::parse(text))) << text;
    }
    // Everything else is optional. The number 7 is dropped from the deltas; in the remaining entry
    // the missing table name becomes "?", the missing server count 0 and the unreadable local sum
    // 0, while the server sum given as a number is taken as 15.
    const auto lenient = DivergenceReport::fromJson(json::parse(
        R"({"verdict":"diverged","checked_at":"2026-03-01T10:00:00.000Z","deltas":[7,{"local_n":2,"server_seq_sum":15,"local_seq_sum":"x"}]})"));
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->tablesCompared, 0);
    EXPECT_FALSE(lenient->reason);
    ASSERT_EQ(lenient->deltas.size(), 1u);
    EXPECT_EQ(lenient->deltas[0], (TableDelta{QStringLiteral("?"), 2, 0, 0, 15}));
    EXPECT_EQ(lenient->toString(),
              QStringLiteral("DivergenceReport(diverged, compared: 0, deltas: [?: local 2/0 vs "
                             "server 0/15])"));
    // Once the gaps are filled in, writing the report out and reading it back changes nothing
    // more.
    EXPECT_EQ(DivergenceReport::fromJson(lenient->toJson()), lenient);
}

}  // namespace
}  // namespace velora::sync::testing
