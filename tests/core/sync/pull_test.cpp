/*
 * Checks the pull side of the sync from the backend's JSON answer to the rows and the cursor in
 * the local database. The parse tests need no database; the others queue answers in a scripted
 * transport, run the puller and then read the tables, sync_cursor and the device state. Where the
 * detailed counts matter, a parsed bundle goes straight to the applier instead. Queue, cursor and
 * rows carry over between the runs of one test, so each page needs a cursor that fits what the
 * runs before it stored.
 */
#include "core/sync/bundle_applier.h"
#include "core/sync/outbox_uploader.h"
#include "core/sync/pull_holds.h"
#include "core/sync/puller.h"
#include "sync_fixture.h"

#include <gtest/gtest.h>

namespace velora::sync::testing {
namespace {

TEST(SyncBundleParse, RefusesMalformedAnswers) {
    struct Case {
        const char* answer;
        const char* code;
        const char* message;
    };
    // Several cursor cases have neither "complete" nor "tables" and still expect BUNDLE_CURSOR, so
    // the cursor has to be checked before the rest of the bundle. Changing that order changes the
    // reported code.
    const Case cases[] = {
        {R"([])", "BUNDLE_SHAPE", "fn_sync_pull returned array, expected an object"},
        {R"({"complete":true,"tables":{}})", "BUNDLE_CURSOR", "bundle has no cursor object"},
        {R"({"cursor":{"xid":"","seq":0}})", "BUNDLE_CURSOR", "cursor.xid is string \"\""},
        {R"({"cursor":{"xid":123,"seq":0}})", "BUNDLE_CURSOR", "cursor.xid is number \"123\""},
        {R"({"cursor":{"xid":"12a","seq":0}})", "BUNDLE_CURSOR", "\"12a\", expected a decimal"},
        {R"({"cursor":{"xid":"1","seq":-1}})", "BUNDLE_CURSOR", "cursor.seq is \"-1\""},
        {R"({"cursor":{"xid":"1","seq":2.5}})", "BUNDLE_CURSOR", "cursor.seq is \"2.5\""},
        {R"({"cursor":{"xid":"1","seq":"7"}})", "BUNDLE_CURSOR", "cursor.seq is \"7\""},
        {R"({"cursor":{"xid":"1","seq":1},"complete":"true","tables":{}})", "BUNDLE_SHAPE",
         "bundle.complete is string, expected a boolean"},
        {R"({"cursor":{"xid":"1","seq":1},"complete":true,"tables":[]})", "BUNDLE_SHAPE",
         "bundle.tables is array"},
        {R"({"cursor":{"xid":"1","seq":1},"complete":true,"tables":{"products":[1]}})",
         "BUNDLE_SHAPE", "bundle.tables[\"products\"] contains number, expected objects"},
    };
    for (const Case& c : cases) {
        try {
            SyncBundle::parse(json::parse(c.answer));
            // Reached only when the malformed answer was accepted; without it such a case would
            // pass silently.
            ADD_FAILURE() << c.answer;
        } catch (const PullFailure& failure) {
            EXPECT_EQ(failure.code(), QString::fromLatin1(c.code)) << c.answer;
            EXPECT_TRUE(failure.message().contains(QString::fromUtf8(c.message)))
                << c.answer << " -> " << failure.message().toStdString();
        }
    }
}

TEST(SyncBundleParse, ReadsTheContract) {
    const auto b = SyncBundle::parse(json::parse(
        R"({"cursor":{"xid":"9223372036854775808123","seq":7.0},"complete":false,
            "tables":{"products":[],"sync_tombstones":[{"table_name":"x","row_id":"y"}]},
            "watermark":12.9,"server_time":"x"})"));
    // A whole number written as a fraction is taken, 7.0 as 7, while 2.5 is refused in the cases
    // above. The xid stays text because it can be larger than 64 bits, and it outranks seq: below,
    // the larger xid with seq 7 orders after the smaller one with seq 99.
    EXPECT_EQ(b.cursor.seq, 7);
    // The watermark is treated more loosely than the cursor: its fraction is cut off, so 12.9
    // becomes 12.
    EXPECT_EQ(b.watermark, 12);
    // A table with an empty array is left out, and tombstones are not a row table. rowCount still
    // includes them, hence 1 below.
    EXPECT_TRUE(b.rowTables().empty());
    EXPECT_EQ(b.tombstones().size(), 1u);
    EXPECT_EQ(b.rowCount(), 1);
    // A 25-digit xid orders after a 19-digit one; "007" equals "7" in order only.
    EXPECT_GT(b.cursor.compareTo(PullCursor{QStringLiteral("9223372036854775807"), 99}), 0);
    EXPECT_EQ((PullCursor{QStringLiteral("007"), 1}).compareTo(PullCursor{QStringLiteral("7"), 1}),
              0);
    EXPECT_FALSE((PullCursor{QStringLiteral("007"), 1}) == (PullCursor{QStringLiteral("7"), 1}));
    // A watermark of the wrong type is dropped and the bundle is still accepted, unlike a
    // cursor.seq sent as a string.
    EXPECT_FALSE(SyncBundle::parse(json::parse(
                                       R"({"cursor":{"xid":"1","seq":1},"complete":true,
                                           "tables":{},"watermark":"12"})"))
                     .watermark);
}

class PullTest : public SyncDbTest {
protected:
    void SetUp() override {
        SyncDbTest::SetUp();
        // The puller shares m_pull with the test, so pages queued later reach it, and the cursors
        // and limits it asked with can be read back.
        m_puller = std::make_unique<Puller>(sharedPool(), m_pull, m_clock);
    }
    PullReport run() { return await(m_puller->run()); }
    // Queues one answer whatever cursor is asked for; tests that care about the question look at
    // m_pull->asked.
    void page(json answer) {
        m_pull->pages.push_back([answer](const PullCursor&) { return answer; });
    }
    // Puts the cursor in place directly, so that a test can start in the middle of a sync without
    // pulling its way there.
    void setCursor(const QString& xid, std::int64_t seq) {
        await(m_pool->write([xid, seq](db::Connection& c) {
            c.exec("UPDATE sync_cursor SET cursor_xid = ?, cursor_seq = ? WHERE id = 1",
                   {xid, seq});
        }));
    }
    // Anything that is not text reads as "<null>", an integer column too, so numbers have to go
    // through count().
    QString text(const std::string& sql, db::SqlArgs args = {}) {
        const auto v = value(sql, std::move(args));
        return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QStringLiteral("<null>");
    }

    std::shared_ptr<ScriptedPull> m_pull = std::make_shared<ScriptedPull>();
    std::unique_ptr<Puller> m_puller;
};

TEST_F(PullTest, FirstPullAppliesRowsInCanonicalFormAndBindsThePharmacy) {
    page(bundle("900", 2, true,
                {{"categories", {category("c1", "one", 1), category("c2", "two", 2)}}}, 42));
    const PullReport report = run();
    EXPECT_EQ(report.status, PullStatus::synced);
    EXPECT_EQ(report.rows, 2);
    // The page says it is complete, so the puller must not ask for a second one.
    ASSERT_EQ(m_pull->asked.size(), 1u);
    EXPECT_EQ(m_pull->asked[0], PullCursor::start());
    // The run stores the pharmacy of the rows it pulled. The tenant tests below show what this
    // value is for: rows of another pharmacy are then refused.
    EXPECT_EQ(state(QStringLiteral("pharmacy_id")), kPharmacy);
    // "+00:00" and microseconds arrive; the one canonical form is stored.
    EXPECT_EQ(text("SELECT created_at FROM categories WHERE id = 'c1'"),
              "2026-03-01T10:00:00.123Z");
    EXPECT_EQ(text("SELECT updated_at FROM categories WHERE id = 'c1'"),
              "2026-03-01T10:00:00.000Z");
    EXPECT_EQ(count("SELECT sync_seq FROM categories WHERE id = 'c2'"), 2);
    EXPECT_EQ(count("SELECT watermark FROM sync_cursor"), 42);
    EXPECT_EQ(text("SELECT cursor_xid FROM sync_cursor"), "900");
    EXPECT_NE(text("SELECT pulled_at FROM sync_cursor"), "<null>");
}

// Every instant form the backend may send is stored as the one canonical
// text, whichever reader takes it; what is not an instant stays as it came.
TEST_F(PullTest, InstantFormsAreStoredCanonically) {
    // Fractions are cut and not rounded, so .999999 ends as .999 and never spills into the next
    // second. An offset is worked into UTC: 13:00:00.25+03:00 becomes 10:00:00.250Z, and no offset
    // counts as UTC. An impossible day, hour 24 and a dot without digits are left as they came.
    const std::vector<std::pair<std::string, std::string>> forms = {
        {"2026-03-01T10:00:00.123456+00:00", "2026-03-01T10:00:00.123Z"},
        {"2026-03-01T10:00:00.999999Z", "2026-03-01T10:00:00.999Z"},
        {"2026-03-01T10:00:00+00:00", "2026-03-01T10:00:00.000Z"},
        {"2026-03-01T10:00:00.5+00", "2026-03-01T10:00:00.500Z"},
        {"2026-03-01T10:00:00", "2026-03-01T10:00:00.000Z"},
        {"2026-03-01 13:00:00.25+03:00", "2026-03-01T10:00:00.250Z"},
        {"2026-03-01T00:30:00-01:00", "2026-03-01T01:30:00.000Z"},
        {"2026-03-01t10:00:00z", "2026-03-01T10:00:00.000Z"},
        {"2026-02-30T10:00:00+00:00", "2026-02-30T10:00:00+00:00"},
        {"2026-03-01T24:00:00Z", "2026-03-01T24:00:00Z"},
        {"2026-03-01T10:00:00.+00:00", "2026-03-01T10:00:00.+00:00"},
        {"not a time", "not a time"},
    };
    json rows = json::array();
    // One row for each form, c0 to c11 with sequences 1 to 12, all in one page, so that a form
    // handled wrongly is named by its own row.
    for (std::size_t i = 0; i < forms.size(); ++i) {
        json row = category("c" + std::to_string(i), "n", static_cast<std::int64_t>(i + 1));
        row["created_at"] = forms[i].first;
        rows.push_back(row);
    }
    page(bundle("900", static_cast<std::int64_t>(forms.size()), true, {{"categories", rows}}));
    ASSERT_EQ(run().status, PullStatus::synced);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        EXPECT_EQ(text("SELECT created_at FROM categories WHERE id = ?",
                       {QString::fromStdString("c" + std::to_string(i))}),
                  QString::fromStdString(forms[i].second))
            << forms[i].first;
    }
}

TEST_F(PullTest, RefusesARewindAndAStuckPage) {
    setCursor(QStringLiteral("900"), 5);
    // The xid decides before the sequence: (899, 9) is behind (900, 5) although 9 is larger than
    // 5. Going back would bring old rows over newer ones, so the page is dropped whole and the
    // reason stored.
    page(bundle("899", 9, true, {{"categories", {category("c1", "one", 1)}}}));
    const PullReport rewound = run();
    EXPECT_EQ(rewound.status, PullStatus::retryLater);
    EXPECT_EQ(rewound.error, QStringLiteral("server cursor (899, 9) is behind the local cursor "
                                            "(900, 5) — refusing to rewind"));
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 0);
    EXPECT_EQ(state(QStringLiteral("sync_pull_error")), rewound.error);

    // An incomplete page at the cursor just asked for would be asked for again without end, so it
    // counts as an error. The same cursor with complete set is fine, as the next step shows.
    page(bundle("900", 5, false, json::object()));
    EXPECT_EQ(run().error,
              QStringLiteral("incomplete bundle did not advance the cursor past (900, 5)"));
    // Equal and complete is an empty last page: synced, and the error goes.
    page(bundle("900", 5, true, json::object()));
    EXPECT_EQ(run().status, PullStatus::synced);
    EXPECT_FALSE(state(QStringLiteral("sync_pull_error")));
}

TEST_F(PullTest, StopsAfterFiftyPagesAndReportsNoTenant) {
    // None of the pages says it is complete, so only the page limit can end this run. What was
    // applied stays: the report ends at (900, 50), from where a later run can go on.
    for (int i = 1; i <= 50; ++i) {
        page(
            bundle("900", i, false, {{"categories", {category("c" + std::to_string(i), "n", i)}}}));
    }
    const PullReport report = run();
    EXPECT_EQ(report.status, PullStatus::incomplete);
    EXPECT_EQ(report.pages, 50);
    EXPECT_EQ(report.cursor, (PullCursor{QStringLiteral("900"), 50}));

    // This refusal comes back as a status and is not thrown, unlike a tenant mismatch, which
    // leaves run() as an exception.
    m_pull->pages.push_back([](const PullCursor&) -> json {
        throw PullFailure(QStringLiteral("42501"), QStringLiteral("no tenant in the access token"));
    });
    EXPECT_EQ(run().status, PullStatus::noTenant);
    m_pull->session = false;
    EXPECT_EQ(run().status, PullStatus::noSession);
}

TEST_F(PullTest, TenantMismatchWritesNothing) {
    setState(QStringLiteral("pharmacy_id"), kPharmacy);
    // One row of our own and two foreign ones. The message names the foreign pharmacies sorted and
    // not in the order of arrival, so ccc before bbb in the page becomes "bbb, ccc".
    page(bundle("900", 3, true,
                {{"categories",
                  {category("c1", "a", 1), category("c2", "c", 2, "ccc"),
                   category("c3", "b", 3, "bbb")}}}));
    try {
        run();
        ADD_FAILURE() << "no failure";
    } catch (const PullFailure& failure) {
        EXPECT_EQ(failure.code(), QStringLiteral("TENANT_MISMATCH"));
        EXPECT_TRUE(failure.message().endsWith(QStringLiteral("carries bbb, ccc")));
    }
    // c1 belongs to the right pharmacy and is still not stored: one foreign row refuses the whole
    // page, and the cursor stays unset.
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 0);
    EXPECT_EQ(text("SELECT coalesce(cursor_xid, '<null>') FROM sync_cursor"), "<null>");
}

// A tenant column that is not a string named no pharmacy the guard could
// check, so another pharmacy's row went over a local one. On a table that has
// the column, a row without it (or with anything but a string) is refused.
TEST_F(PullTest, ATenantColumnThatIsNotAStringIsAMismatch) {
    setState(QStringLiteral("pharmacy_id"), kPharmacy);
    // Gives the local row the bad rows below aim at. They carry the same id, so one that slipped
    // through would turn "ours" into "theirs".
    page(bundle("900", 1, true, {{"categories", {category("c1", "ours", 1)}}}));
    ASSERT_EQ(run().status, PullStatus::synced);
    struct Case {
        const char* what;
        std::string table;
        json row;
    };
    json number = category("c1", "theirs", 2);
    number["pharmacy_id"] = 42;
    json list = category("c1", "theirs", 2);
    list["pharmacy_id"] = json::array({kPharmacy.toStdString()});
    json missing = category("c1", "theirs", 2);
    missing.erase("pharmacy_id");
    json null = category("c1", "theirs", 2);
    null["pharmacy_id"] = nullptr;
    // In pharmacies the tenant is the row's own id, so that is the value that has to be a string.
    json pharmacy = {{"id", 7}, {"name", "x"}};
    // The guard also reads the tenant of a table the local schema does not have, so a bad value is
    // refused before the table can be passed over as drift.
    json unknownTable = {{"id", "f1"}, {"pharmacy_id", 9}};
    const Case cases[] = {
        {"a number", "categories", number},
        {"an array", "categories", list},
        {"no tenant column", "categories", missing},
        {"a null tenant", "categories", null},
        {"a pharmacy whose id is a number", "pharmacies", pharmacy},
        {"a number on a table unknown here", "future_table", unknownTable},
    };
    for (const Case& c : cases) {
        // Behind a row of our own, so that the guard must look at every row.
        json tables = {{"categories", {category("c9", "ours", 3)}}};
        // For categories the bad row lands behind c9; for another table a new array is made. c9
        // must not be stored either, so the count below stays at 1.
        tables[c.table].push_back(c.row);
        page(bundle("900", 3, true, tables));
        try {
            run();
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const PullFailure& failure) {
            EXPECT_EQ(failure.code(), QStringLiteral("TENANT_MISMATCH")) << c.what;
        }
        EXPECT_EQ(text("SELECT name FROM categories WHERE id = 'c1'"), "ours") << c.what;
        EXPECT_EQ(count("SELECT count(*) FROM categories"), 1) << c.what;
        // The cursor still stands at the first page, so the refused page has not been passed over.
        EXPECT_EQ(count("SELECT cursor_seq FROM sync_cursor"), 1) << c.what;
    }
    // A table unknown here may simply not have the column.
    page(bundle("900", 3, true, {{"future_table", {{{"id", "f1"}}}}}));
    EXPECT_EQ(run().status, PullStatus::synced);
}

// The pull asked 2000 rows whatever their size: a page past the answer limit
// failed every run at the same cursor, and nothing after it ever arrived.
TEST_F(PullTest, APageTooLargeIsAskedAgainWithHalfTheRows) {
    m_pull->readableRows = 300;
    page(bundle("900", 1, false, {{"categories", {category("c1", "one", 1)}}}));
    page(bundle("900", 2, true, {{"categories", {category("c2", "two", 2)}}}));
    const PullReport report = run();
    EXPECT_EQ(report.status, PullStatus::synced);
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 2);
    // Halved until it fits, and kept for the rest of the run.
    EXPECT_EQ(m_pull->limits, (std::vector<int>{2000, 1000, 500, 250, 250}));

    // A single row too large for the limit: the run stops with the reason and
    // the next run starts again at the full page.
    m_pull->limits.clear();
    m_pull->readableRows = 0;
    m_pull->pages.push_back([](const PullCursor&) -> json {
        throw PullPageTooLarge("answered more than 33554432 bytes");
    });
    // With the one above this makes eleven refusals, enough for each halving: 2000, 1000, 500,
    // 250, 125, 62, 31, 15, 7, 3, 1. At 1 there is nothing left to halve, so the run gives up.
    for (int i = 0; i < 10; ++i) {
        m_pull->pages.push_back([](const PullCursor&) -> json {
            throw PullPageTooLarge("answered more than 33554432 bytes");
        });
    }
    const PullReport stuck = run();
    EXPECT_EQ(stuck.status, PullStatus::retryLater);
    EXPECT_EQ(stuck.error, QStringLiteral("answered more than 33554432 bytes"));
    ASSERT_EQ(m_pull->limits.size(), 11u);
    EXPECT_EQ(m_pull->limits.front(), 2000);
    EXPECT_EQ(m_pull->limits.back(), 1);
    // The result does not matter here, only that the reduced size was not kept from the run
    // before.
    run();
    EXPECT_EQ(m_pull->limits.back(), 2000);
}

// Columns were taken from the first row of a table: a later row's extra
// column was dropped, and one it lacked was written as NULL.
TEST_F(PullTest, EachRowIsWrittenWithItsOwnColumns) {
    // A first page stores c2 with a note, so that the next page can show whether a row without
    // that key wipes it.
    json noted = category("c2", "two", 1);
    noted["note"] = "kept";
    page(bundle("900", 1, true, {{"categories", {noted}}}));
    ASSERT_EQ(run().status, PullStatus::synced);
    json first = category("c1", "one", 4);
    first["note"] = "n1";
    // Without the "note" that the first row has: the row keeps its own.
    json lacksNote = category("c2", "renamed", 5);
    json extra = category("c3", "three", 6);
    extra["color_hex"] = "#ff0000";
    json future = category("c4", "four", 7);
    future["future_column"] = 1;
    // The four rows have four different sets of columns, and the first one has a note. Writing
    // them all with the first row's columns would clear c2's note and lose c3's color_hex.
    page(bundle("900", 7, true, {{"categories", {first, lacksNote, extra, future}}}));
    const PullReport report = run();
    EXPECT_EQ(report.status, PullStatus::synced);
    // c4 counts as written: its unknown column is left out, but the row itself is stored and is no
    // reject, as the last check of this page shows.
    EXPECT_EQ(report.rows, 4);
    EXPECT_EQ(text("SELECT name FROM categories WHERE id = 'c2'"), "renamed");
    EXPECT_EQ(text("SELECT note FROM categories WHERE id = 'c2'"), "kept");
    EXPECT_EQ(count("SELECT sync_seq FROM categories WHERE id = 'c2'"), 5);
    EXPECT_EQ(text("SELECT color_hex FROM categories WHERE id = 'c3'"), "#ff0000");
    EXPECT_EQ(text("SELECT coalesce(color_hex, '<null>') FROM categories WHERE id = 'c1'"),
              "<null>");
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 4);
    EXPECT_FALSE(state(QStringLiteral("sync_pull_rejects")));

    // The unknown column of a later row is drift like one of the first row;
    // a later row without the key fails the page like a first one.
    BundleApplier applier(sharedPool(), m_clock);
    // Goes to the applier directly to read which columns it did not know. c5 in front of the
    // drifting row shows that later rows are looked at too.
    auto drift = SyncBundle::parse(
        bundle("900", 8, false, {{"categories", {category("c5", "five", 8), future}}}));
    const ApplyReport report2 = await(applier.apply(drift, false));
    ASSERT_EQ(report2.unknownColumns.size(), 1u);
    EXPECT_EQ(report2.unknownColumns[0].second, std::vector<QString>{"future_column"});
    auto keyless = SyncBundle::parse(bundle(
        "900", 9, true,
        {{"categories",
          {category("c6", "six", 9), {{"name", "x"}, {"pharmacy_id", kPharmacy.toStdString()}}}}}));
    // A row without its key fails the page as a whole, so c6 in front of it is rolled back with
    // it. A row refused by a constraint is merely skipped, as the next test shows.
    EXPECT_THROW(await(applier.apply(keyless, true)), PullFailure);
    EXPECT_EQ(count("SELECT count(*) FROM categories WHERE id = 'c6'"), 0);
}

// One row the local schema refuses used to roll back its whole page, and the
// page was asked again for ever.
TEST_F(PullTest, ARowRefusedByAConstraintIsSkippedAndRecorded) {
    json bad = category("c2", "two", 2);
    bad["name"] = nullptr;  // NOT NULL locally
    page(bundle("900", 3, true,
                {{"categories", {category("c1", "one", 1), bad, category("c3", "three", 3)}}}));
    const PullReport report = run();
    EXPECT_EQ(report.status, PullStatus::synced);
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 2);
    // The cursor moves past the refused row, so the page is not asked for again. The row is not
    // lost from sight: its table and id are kept in sync_pull_rejects.
    EXPECT_EQ(count("SELECT cursor_seq FROM sync_cursor"), 3);
    const json rejects = json::parse(state(QStringLiteral("sync_pull_rejects"))->toStdString());
    ASSERT_EQ(rejects.size(), 1u);
    EXPECT_EQ(rejects[0]["table"], "categories");
    EXPECT_EQ(rejects[0]["id"], "c2");
    // The run counts as synced and still leaves an error to show. sync_failures stays empty, so
    // pull rejects are kept apart from it.
    EXPECT_TRUE(state(QStringLiteral("sync_pull_error")));
    EXPECT_EQ(count("SELECT count(*) FROM sync_failures"), 0);
}

// A pulled row must not overwrite a local change still waiting to be pushed.
TEST_F(PullTest, RowsWithPendingLocalChangesAreHeldBack) {
    LogCapture logs;
    // The posted change waits in the outbox, and that is what marks c1 as pending. The post has to
    // come before the pull, otherwise the backend's row would simply be stored.
    postCategory(QStringLiteral("c1"), QStringLiteral("local"));
    json stone = {{"table_name", "categories"}, {"row_id", "c1"}, {"sync_seq", 99}};
    // c1 is attacked from both sides, by a row and by a tombstone with a high sequence. Neither
    // may touch it, while c2 in the same page goes through.
    page(bundle("900", 2, true,
                {{"categories", {category("c1", "backend", 1), category("c2", "other", 2)}},
                 {"sync_tombstones", {stone}}}));
    run();
    EXPECT_EQ(text("SELECT name FROM categories WHERE id = 'c1'"), "local");
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 2);
    // The local transaction is then refused for good: the held row is named.
    auto push = std::make_shared<ScriptedPush>();
    // The push is refused with SQLSTATE 23514, a check violation, which trying again cannot cure.
    // The local change is then no longer waiting, so the held row is named in the log and the
    // record of held rows is cleared.
    push->script = {ScriptedPush::refuse(QStringLiteral("23514"))};
    OutboxUploader uploader(sharedPool(), push, m_clock, OutboxUploader::Options{});
    await(uploader.drain());
    EXPECT_TRUE(logs.contains(QStringLiteral("Pulled row categories c1 was held back")));
    EXPECT_FALSE(state(QStringLiteral("sync_pull_held")));
}

TEST_F(PullTest, TombstonesDeleteOnlyOlderRows) {
    json any = category("any", "c", 0);
    any["sync_seq"] = nullptr;  // written here, not yet back from the backend
    page(bundle("900", 4, true,
                {{"categories", {category("old", "a", 9), category("new", "b", 12), any}}}));
    run();
    // A tombstone deletes a row whose sequence is lower than its own, so "new" with 12 survives a
    // 10. A repeat, a row_id that is a number and a table that is not allowed are counted as
    // unmatched and do not fail the page.
    const json stones =
        json::array({{{"table_name", "categories"}, {"row_id", "old"}, {"sync_seq", 10}},
                     {{"table_name", "categories"}, {"row_id", "new"}, {"sync_seq", 10}},
                     {{"table_name", "categories"}, {"row_id", "any"}, {"sync_seq", 10}},
                     {{"table_name", "categories"}, {"row_id", "old"}, {"sync_seq", 10}},
                     {{"table_name", "categories"}, {"row_id", 7}},
                     {{"table_name", "nope"}, {"row_id", "x"}}});
    ApplyReport applied;
    BundleApplier applier(sharedPool(), m_clock);
    auto b = SyncBundle::parse(bundle("900", 5, true, {{"sync_tombstones", stones}}));
    applied = await(applier.apply(b, true));
    EXPECT_EQ(applied.tombstones, 2);  // old (9 < 10) and any (no sequence)
    EXPECT_EQ(applied.unmatched, 4);   // new (12), old again, malformed, not allowed
    // Only "new" is left, the row changed after its tombstone was written.
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 1);
}

TEST_F(PullTest, UnknownTablesAndColumnsAreDriftNotFailure) {
    LogCapture logs;
    json row = category("c1", "one", 1);
    row["future_column"] = 3;
    json later = {{"id", "f1"}, {"pharmacy_id", kPharmacy.toStdString()}};
    BundleApplier applier(sharedPool(), m_clock);
    auto b = SyncBundle::parse(
        bundle("900", 2, false, {{"future_table", {later}}, {"categories", {row}}}));
    const ApplyReport report = await(applier.apply(b, false));
    // The row of the unknown table is not counted, so rows is 1. The drift names both the table
    // that is missing here and the known table with a column too many.
    EXPECT_EQ(report.toString(),
              "ApplyReport(rows: 1, tombstones: 0, drift: [future_table][categories])");
    EXPECT_TRUE(logs.contains(QStringLiteral("Bundle carried unknown schema")));
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 1);
    // The page was applied as not the last one, so pulled_at stays empty: it marks a finished
    // pull. The first test of this fixture shows it set after a complete one.
    EXPECT_EQ(text("SELECT coalesce(pulled_at, '<null>') FROM sync_cursor"), "<null>");

    // Drift has its limit: a row of a known table without its id cannot be stored under any key,
    // so it throws instead of being passed over.
    auto keyless = SyncBundle::parse(bundle("900", 3, true, {{"categories", {{{"name", "x"}}}}}));
    EXPECT_THROW(await(applier.apply(keyless, true)), PullFailure);
}

}  // namespace
}  // namespace velora::sync::testing
