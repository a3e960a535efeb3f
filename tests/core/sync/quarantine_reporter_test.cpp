// The quarantine reporter over a scripted sink: batches of 50, unusable
// payloads, a failing report that ends the batch, discards and reconcile.
#include "core/sync/quarantine_reporter.h"
#include "sync_fixture.h"

#include <gtest/gtest.h>

namespace velora::sync::testing {
namespace {

// Runs a real reporter against a scripted sink and a test database, then checks the counts it
// returns, the ids the sink saw and the columns left in sync_failures. Each run takes unreported
// held rows oldest first, sends them through report(), and marks the ones it has dealt with. It
// then copies resolutions from sync_quarantine back onto matching held rows, and passes local
// discards to resolve() once their backend record is present. Tests steer a run by rescripting the
// shared sink or seeding the two tables beforehand.
class ScriptedQuarantineSink : public QuarantineSink {
public:
    bool session = true;
    std::vector<QString> reported;
    std::vector<QString> resolved;
    // Answers by call number (1-based); a missing entry answers {"status": "reported"}.
    std::map<int, std::function<json()>> reportAnswers;
    std::function<json(const QString&)> resolveAnswer = [](const QString&) {
        return json{{"status", "resolved"}};
    };

    bool hasSession() const override { return session; }
    QCoro::Task<json> report(QString id, QString, json, std::optional<QString>,
                             std::optional<QString>, QString, std::optional<QString>) override {
        reported.push_back(id);
        // The id was pushed first, so size() is already this call's 1-based number. Clearing
        // `reported` therefore restarts the numbering, and a call whose answer throws still counts
        // and still shows its id.
        const auto it = reportAnswers.find(static_cast<int>(reported.size()));
        co_return it == reportAnswers.end() ? json{{"status", "reported"}} : it->second();
    }
    QCoro::Task<json> resolve(QString id, QString) override {
        resolved.push_back(id);
        co_return resolveAnswer(id);
    }
};

class QuarantineReporterTest : public SyncDbTest {
protected:
    void SetUp() override {
        SyncDbTest::SetUp();
        m_sink = std::make_shared<ScriptedQuarantineSink>();
        m_reporter =
            std::make_unique<QuarantineReporter>(sharedPool(), m_sink, QStringLiteral("t-1"));
    }
    // `n` open, unreported held rows q-000… created a second apart.
    void hold(int n, std::optional<QString> payload = QStringLiteral("{\"txn_id\":\"x\"}"),
              int from = 0) {
        await(m_pool->write([n, payload, from](db::Connection& c) {
            for (int i = from; i < from + n; ++i) {
                // `reported` is left to its column default, which unreported() has to count as 0.
                // The index is padded to three digits and used both in the id and as the
                // milliseconds of created_at, so text order equals numeric order: i = 7 gives
                // q-007 at 10:00:00.007Z. This holds up to 999.
                c.exec(
                    "INSERT INTO sync_failures (id, op, target_table, target_id, sqlstate, "
                    "message, payload, created_at) VALUES (?, 'insert', 'categories', 'r', "
                    "'23514', 'refused', ?, ?)",
                    {QStringLiteral("q-%1").arg(i, 3, 10, QLatin1Char('0')), payload,
                     QStringLiteral("2026-03-01T10:00:00.%1Z").arg(i, 3, 10, QLatin1Char('0'))});
            }
        }));
    }
    void backendRecord(const QString& id, std::optional<QString> resolvedAt,
                       std::optional<QString> resolution) {
        // Writes the local copy of the backend's record. A null resolvedAt and resolution mean the
        // record has arrived but is still open, which is the state a local discard waits for. OR
        // REPLACE lets a test change a record by writing the same id again.
        await(db::applyTransaction(*m_pool, [id, resolvedAt, resolution](db::Connection& c) {
            c.exec(
                "INSERT OR REPLACE INTO sync_quarantine (id, pharmacy_id, reason, target_table, "
                "payload, resolved_at, resolution, created_at) VALUES (?, ?, 'validation', "
                "'categories', '{}', ?, ?, '2026-03-01T10:00:00.000Z')",
                {id, kPharmacy, resolvedAt, resolution});
        }));
    }
    std::int64_t unreported() {
        return std::get<std::int64_t>(
            value("SELECT count(*) FROM sync_failures WHERE reported = 0"));
    }

    // Shared with the reporter, so a script or session flag changed after SetUp takes effect on
    // the next run.
    std::shared_ptr<ScriptedQuarantineSink> m_sink;
    std::unique_ptr<QuarantineReporter> m_reporter;
};

TEST_F(QuarantineReporterTest, SixtyHeldRowsGoOutAsFiftyThenTenOldestFirst) {
    hold(60);
    const ReportRun first = await(m_reporter->run());
    EXPECT_EQ(first.reported, 50);
    ASSERT_EQ(m_sink->reported.size(), 50u);
    EXPECT_EQ(m_sink->reported.front(), QStringLiteral("q-000"));
    EXPECT_EQ(m_sink->reported.back(), QStringLiteral("q-049"));
    EXPECT_EQ(unreported(), 10);
    const ReportRun second = await(m_reporter->run());
    // Comparing the whole struct also shows that the other counters stayed at zero and no error
    // was set.
    EXPECT_EQ(second, (ReportRun{10, 0, 0, 0, std::nullopt}));
    EXPECT_EQ(unreported(), 0);
    // With nothing left to send, a run returns the default result and does not call the sink, so
    // the total stays at 50 + 10 = 60.
    EXPECT_EQ(await(m_reporter->run()), ReportRun{});
    EXPECT_EQ(m_sink->reported.size(), 60u);
}

TEST_F(QuarantineReporterTest, WithoutASessionNothingIsReadOrSent) {
    hold(3);
    // Gives reconcile something to do: without this resolved record, the resolved_at check at the
    // end would pass even if reconcile ran with no session.
    backendRecord(QStringLiteral("q-000"), QStringLiteral("2026-03-02T00:00:00.000Z"),
                  QStringLiteral("reposted"));
    m_sink->session = false;
    EXPECT_EQ(await(m_reporter->run()), ReportRun{});
    EXPECT_TRUE(m_sink->reported.empty());
    EXPECT_EQ(unreported(), 3);
    EXPECT_EQ(value("SELECT count(*) FROM sync_failures WHERE resolved_at IS NOT NULL"),
              db::SqlValue(std::int64_t{0}));
}

TEST_F(QuarantineReporterTest, UnusablePayloadsAreSkippedAndMarked) {
    // The three ways a payload can be unusable: SQL null, text that does not parse, and valid JSON
    // that is not an object.
    for (const auto& payload : {std::optional<QString>(), std::optional(QStringLiteral("{oops")),
                                std::optional(QStringLiteral("[1,2]"))}) {
        // hold(1) creates q-000 in every pass, so the previous row has to go first.
        await(m_pool->write([](db::Connection& c) { c.exec("DELETE FROM sync_failures"); }));
        hold(1, payload);
        LogCapture log;
        const ReportRun run = await(m_reporter->run());
        EXPECT_EQ(run.skipped, 1);
        EXPECT_EQ(run.reported, 0);
        EXPECT_TRUE(m_sink->reported.empty());
        // A skipped row is marked as reported although it was never sent. Otherwise it would be
        // picked up again by each run and, being oldest, keep using up places in the batch.
        EXPECT_EQ(unreported(), 0);
        EXPECT_TRUE(log.contains(QStringLiteral("Quarantine q-000 has an unusable payload"),
                                 LogLevel::Severe));
    }
}

TEST_F(QuarantineReporterTest, AnswersSetTheResolutionOnlyWhenTheyCarryText) {
    struct Case {
        const char* name;
        json answer;
        std::optional<QString> resolvedAt;
        std::optional<QString> resolution;
        // Either 0 or 1. One row is held per case, so the expected `reported` count is 1 -
        // already.
        int already;
    };
    const std::vector<Case> cases = {
        {"already reported and resolved",
         {{"status", "already_reported"},
          {"resolved_at", "2026-03-02T00:00:00.000Z"},
          {"resolution", "reposted"}},
         QStringLiteral("2026-03-02T00:00:00.000Z"),
         QStringLiteral("reposted"),
         1},
        {"a number as resolved_at", {{"status", "reported"}, {"resolved_at", 17}}, {}, {}, 0},
        {"neither key", {{"status", "reported"}}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        await(m_pool->write([](db::Connection& conn) { conn.exec("DELETE FROM sync_failures"); }));
        // Restarts the call numbering; without it the second case would be call 2 and miss the
        // answer scripted for call 1.
        m_sink->reported.clear();
        hold(1);
        m_sink->reportAnswers = {{1, [answer = c.answer] { return answer; }}};
        const ReportRun run = await(m_reporter->run());
        EXPECT_EQ(run.already, c.already);
        EXPECT_EQ(run.reported, 1 - c.already);
        const auto at = value("SELECT resolved_at FROM sync_failures");
        const auto how = value("SELECT resolution FROM sync_failures");
        // An absent or non-text value must leave SQL null in the column, not an empty string or
        // the number 17 as text.
        EXPECT_EQ(at, c.resolvedAt ? db::SqlValue(*c.resolvedAt) : db::SqlValue(nullptr));
        EXPECT_EQ(how, c.resolution ? db::SqlValue(*c.resolution) : db::SqlValue(nullptr));
        EXPECT_EQ(unreported(), 0);
    }
}

TEST_F(QuarantineReporterTest, AFailedThirdReportEndsTheBatchButReconcileStillRuns) {
    hold(5);
    await(m_pool->write([](db::Connection& c) {
        // Both extra rows are already reported, so they stay out of the batch and out of
        // unreported(). d-1 is discarded locally while its backend record is open, making it a
        // candidate for resolve(). r-1 is the reverse, open here and resolved there, making it a
        // candidate for reconcile.
        c.exec(
            "INSERT INTO sync_failures (id, payload, created_at, reported, resolution) VALUES "
            "('d-1', '{}', '2026-01-01T00:00:00.000Z', 1, 'discarded')");
        c.exec(
            "INSERT INTO sync_failures (id, payload, created_at, reported) VALUES ('r-1', '{}', "
            "'2026-01-01T00:00:00.000Z', 1)");
    }));
    backendRecord(QStringLiteral("d-1"), std::nullopt, std::nullopt);
    backendRecord(QStringLiteral("r-1"), QStringLiteral("2026-03-02T00:00:00.000Z"),
                  QStringLiteral("reposted"));
    m_sink->reportAnswers = {{3, []() -> json { throw std::runtime_error("connection reset"); }}};
    LogCapture log;
    const ReportRun run = await(m_reporter->run());
    EXPECT_EQ(run.reported, 2);
    EXPECT_EQ(run.reconciled, 1);
    EXPECT_EQ(run.error, QStringLiteral("connection reset"));
    // q-000 and q-001 went out, q-002 failed, and q-003 and q-004 were not tried, so three of five
    // remain.
    EXPECT_EQ(unreported(), 3);
    EXPECT_TRUE(m_sink->resolved.empty()) << "no discards in a run that failed";
    EXPECT_TRUE(
        log.contains(QStringLiteral("Quarantine report failed for q-002: connection reset")));
    EXPECT_EQ(value("SELECT resolution FROM sync_failures WHERE id = 'r-1'"),
              db::SqlValue(QStringLiteral("reposted")));
    // The next run takes the rest and the discard.
    const ReportRun next = await(m_reporter->run());
    // The failed call was counted as number 3, so this run makes calls 4 to 6 and the throwing
    // answer is not met again. q-002 is sent a second time, followed by q-003 and q-004.
    EXPECT_EQ(next.reported, 3);
    EXPECT_EQ(m_sink->resolved, std::vector<QString>{QStringLiteral("d-1")});
}

TEST_F(QuarantineReporterTest, ADiscardIsSentOnceItsRecordArrivesAndARefusalIsNotRepeated) {
    await(m_pool->write([](db::Connection& c) {
        c.exec(
            "INSERT INTO sync_failures (id, payload, created_at, reported, resolved_at, "
            "resolution) VALUES ('d-1', '{}', '2026-01-01T00:00:00.000Z', 1, "
            "'2026-01-02T00:00:00.000Z', 'discarded')");
    }));
    await(m_reporter->run());
    EXPECT_TRUE(m_sink->resolved.empty()) << "the backend's record has not arrived";
    backendRecord(QStringLiteral("d-1"), std::nullopt, std::nullopt);
    // Any status that does not confirm the discard is logged and remembered, so of the two runs
    // below the first calls resolve() and the second leaves d-1 alone.
    m_sink->resolveAnswer = [](const QString&) { return json{{"status", "not_found"}}; };
    LogCapture log;
    await(m_reporter->run());
    await(m_reporter->run());
    EXPECT_EQ(m_sink->resolved.size(), 1u);
    EXPECT_EQ(log.count(QStringLiteral("Discard of d-1 not taken by the server: not_found")), 1);
    // A new reporter tries again.
    QuarantineReporter fresh(sharedPool(), m_sink, std::nullopt);
    // The refusal is remembered in the reporter object and not in the database, which is why a new
    // one over the same pool sends d-1 again and brings the total to 2.
    m_sink->resolveAnswer = [](const QString&) { return json{{"status", "already_resolved"}}; };
    await(fresh.run());
    EXPECT_EQ(m_sink->resolved.size(), 2u);
}

}  // namespace
}  // namespace velora::sync::testing
