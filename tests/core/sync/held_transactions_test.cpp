// Held transactions: the review listing, repost, discard, cancel and undo,
// late posting through a scripted sink, and automatic healing on a test clock.

#include "core/database/synced_transaction.h"
#include "core/sync/held_repairs.h"
#include "core/sync/quarantine_repository.h"
#include "core/utils/instant_text.h"
#include "support/rows.h"
#include "sync_fixture.h"

#include <gtest/gtest.h>

namespace velora::sync::testing {
namespace {

using velora::testing::insertRow;
using velora::testing::shift;

// The same id goes into the refusal message, the operations' shift_id and, where a number is
// wanted, the seeded shifts row. The listing can then turn the refusal into that shift's shift_no.
const QString kHeldShift = QStringLiteral("0190a000-0000-7000-8000-0000000000ab");

// Builds one entry of a payload's "ops" array. An object payload takes its id from pk, so a test
// names the key once and the two can't disagree. The payload is taken by value because it is
// changed here.
json heldOp(const std::string& table, const std::string& op, const std::string& pk,
            json payload = json::object(), std::int64_t seq = 1) {
    // A delete keeps its payload as given. One caller passes nullptr, and that JSON null must stay
    // null: the listing has to cope with an invoice operation that has no fields.
    if (payload.is_object() && op != "delete") {
        payload["id"] = pk;
    }
    return {{"seq", seq}, {"table", table}, {"op", op}, {"pk", pk}, {"payload", payload}};
}

// A held sale: its items first, then the invoice, then its cash line.
json heldSaleOps(const std::string& invoice, const std::string& shiftId,
                 const std::string& date = "2026-03-10", std::int64_t total = 4500) {
    // The ids derive from the invoice: "inv1" gives the item "inv1-i1" and the cash line "inv1-c",
    // which heldSale() seeds under the same names. The spaces around doc_no are there for the
    // listing to trim. json::array is spelled out so that the list stays an array whatever its
    // elements look like.
    return json::array(
        {heldOp("invoice_items", "insert", invoice + "-i1",
                {{"invoice_id", invoice}, {"product_id", "p1"}, {"batch_id", "b1"}}, 1),
         heldOp("invoices", "insert", invoice,
                {{"doc_no", " INV-T1-000007 "},
                 {"doc_type", "sale"},
                 {"total_iqd", total},
                 {"shift_id", shiftId},
                 {"business_date", date},
                 {"created_by", "u1"}},
                2),
         heldOp("cash_ledger", "insert", invoice + "-c",
                {{"doc_id", invoice},
                 {"shift_id", shiftId},
                 {"business_date", date},
                 {"amount_iqd", total}},
                3)});
}

// One row of sync_failures as a test describes it. The tests fill it by position, so the order of
// the members matters: a new one belongs at the end, with a default. Left alone, the defaults make
// an open, reported row, and rows that rely on them share one created_at.
struct HeldRow {
    QString id;
    QString code;
    QString message;
    // Without a value hold() leaves txn_id out of the payload altogether, which is how a test gets
    // a row that can't be reposted.
    std::optional<QString> txnId;
    json ops = json::array();
    QString createdAt = QStringLiteral("2026-01-01T10:00:00.000Z");
    int reported = 1;
    // A value here makes the row a closed one, since hold() then fills resolved_at as well. Tests
    // use "reposted" to stand for an earlier attempt of the same transaction.
    std::optional<QString> resolution = std::nullopt;
    // Stored word for word in place of the payload built from txnId and ops, so that text which is
    // not JSON can be held too.
    std::optional<QString> rawPayload = std::nullopt;
};

class HeldTransactionsTest : public SyncDbTest {
protected:
    // The base set-up goes first because the repository is built on the fixture's pool. It also
    // gets the fixture's clock, so m_clock.advance() moves the time that healing measures its
    // waits by.
    void SetUp() override {
        SyncDbTest::SetUp();
        m_repo = std::make_unique<QuarantineRepository>(sharedPool(), m_clock);
    }

public:
    // The helpers from here on are public because the case tables' lambdas reach the fixture
    // through a HeldCancelTest&. C++ refuses protected access through a reference to the base
    // class, even inside a test derived from it.
    db::ConnectionPool& heldPool() { return *m_pool; }

    // Writes the row straight into sync_failures, without the uploader that would normally put it
    // there. The target is the same invoice 'x' for each row, so what a test learns about the
    // document must come from the payload or from the target table.
    void hold(const HeldRow& r) {
        json payload = json::object();
        if (r.txnId) {
            payload["txn_id"] = r.txnId->toStdString();
        }
        payload["first_seq"] = 1;
        payload["ops"] = r.ops;
        const QString text = r.rawPayload ? *r.rawPayload : QString::fromStdString(payload.dump());
        // resolved_at and resolution are set or left NULL together, so a test can't create a row
        // that is half resolved.
        const db::SqlValue resolvedAt =
            r.resolution ? db::SqlValue(QStringLiteral("2026-01-01T11:00:00.000Z"))
                         : db::SqlValue(nullptr);
        const db::SqlValue resolution =
            r.resolution ? db::SqlValue(*r.resolution) : db::SqlValue(nullptr);
        await(m_pool->write([r, text, resolvedAt, resolution](db::Connection& c) {
            c.exec(
                "INSERT INTO sync_failures (id, op, target_table, target_id, sqlstate, message, "
                "payload, created_at, reported, resolved_at, resolution) VALUES (?, 'insert', "
                "'invoices', 'x', ?, ?, ?, ?, ?, ?, ?)",
                {r.id, r.code, r.message, text, r.createdAt, r.reported, resolvedAt, resolution});
        }));
    }
    // Business rows go in through applyTransaction and not through a plain write: the cancel test
    // expects an empty outbox after seeding a whole sale, so seeded rows must not be captured as
    // changes to upload.
    void seed(const std::vector<std::string>& statements) {
        await(db::applyTransaction(*m_pool, [statements](db::Connection& c) {
            for (const std::string& s : statements) {
                c.exec(s);
            }
        }));
    }
    // A NULL resolution comes back as nullopt, which the tests read as "still open".
    std::optional<QString> resolutionOf(const QString& id) {
        const auto v = value("SELECT resolution FROM sync_failures WHERE id = ?", {id});
        return std::holds_alternative<QString>(v) ? std::optional<QString>(std::get<QString>(v))
                                                  : std::nullopt;
    }
    // openForReview() returns more than open rows: discarded ones are listed too, after the open
    // ones. A row resolved as reposted is left out, though it still counts towards the attempts of
    // its transaction.
    std::vector<QuarantinedTransaction> listed() { return await(m_repo->openForReview()); }

    std::unique_ptr<QuarantineRepository> m_repo;
};

// ---- the listing -------------------------------------------------------

TEST_F(HeldTransactionsTest, TheInvoiceIsTheDocumentWhateverItsPlace) {
    hold({"r1", "23505", "dup", QStringLiteral("t1"), heldSaleOps("inv1", "s1")});
    // A lone delete with a null payload has no doc_type to read, yet the row must still be listed
    // as a sale with that operation as its document.
    hold({"r2", "23505", "dup", QStringLiteral("t2"),
          json::array({heldOp("invoices", "delete", "inv9", nullptr)})});
    // A total of 0 is expected to read as no amount at all, not as an amount of zero.
    hold({"r3", "23505", "dup", QStringLiteral("t3"), heldSaleOps("inv3", "s1", "2026-03-10", 0)});
    hold({"r4", "23505", "dup", std::nullopt, json::array(), "2026-01-01T10:00:00.000Z", 1,
          std::nullopt, QStringLiteral("{not json")});
    // Both names test the clean-up of display text: the full name loses its outer spaces, and a
    // product name of one space counts as missing, so name_ar is shown.
    seed({insertRow("profiles", {{"id", "u1"}, {"full_name", "  سارة  "}}),
          insertRow("products", {{"id", "p1"}, {"name", " "}, {"name_ar", "باراسيتامول"}})});
    // The four rows share one created_at and are expected back as r1 to r4, so the indexes below
    // also fix the order among rows of equal time.
    const auto list = listed();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].kind(), QuarantinedKind::sale);
    EXPECT_EQ(list[0].docNo(), QStringLiteral("INV-T1-000007"));
    EXPECT_EQ(list[0].amountIqd(), 4500);
    EXPECT_EQ(list[0].reporterName, QStringLiteral("سارة"));
    EXPECT_EQ(list[0].productNames, QStringList{QStringLiteral("باراسيتامول")});
    EXPECT_EQ(list[1].kind(), QuarantinedKind::sale);
    // Compares addresses: documentOp() points into the row's own ops, so the pointer is good only
    // while this list lives and is not changed.
    EXPECT_EQ(list[1].documentOp(), &list[1].ops.front());
    EXPECT_EQ(list[2].amountIqd(), std::nullopt);
    // An unreadable payload lists the row without operations.
    EXPECT_TRUE(list[3].ops.empty());
    EXPECT_EQ(list[3].txnId, std::nullopt);
    EXPECT_EQ(list[3].kind(), QuarantinedKind::sale);
    EXPECT_EQ(list[3].docNo(), std::nullopt);
}

TEST_F(HeldTransactionsTest, AttemptsBlockersSealedDaysAndSessionNumbers) {
    // Refused once, reposted, refused again: both rows are attempts.
    hold({"a1", "503", "x", QStringLiteral("tA"), heldSaleOps("invA", "s1"),
          "2026-01-01T09:00:00.000Z", 1, QStringLiteral("reposted")});
    // Keeps the default time of 10:00, an hour after a1. The pair shares transaction tA, so a2 is
    // listed with two attempts while a1, already reposted, has no entry of its own.
    hold({"a2", "503", "x", QStringLiteral("tA"), heldSaleOps("invA", "s1")});
    // A purchase that creates batch b1, and a sale that refers to it.
    hold({"p1", "23505", "dup", QStringLiteral("tP"),
          json::array({heldOp("batches", "insert", "b1", {{"product_id", "p1"}})}),
          "2026-01-01T09:30:00.000Z"});
    // The refusal names the batch_id key, and the sale's item refers to batch b1. Row p1 holds the
    // insert of b1, so this sale can't pass before p1 does.
    hold({"m1", "23503", "insert violates foreign key constraint \"x_batch_id_fkey\"",
          QStringLiteral("tM"), heldSaleOps("invM", "s1"), "2026-01-01T10:30:00.000Z"});
    // The sale's business_date and the date in the message agree with the closure seeded below,
    // which is what makes the day count as sealed.
    hold({"d1", "P0002", "business date 2026-03-09 is closed for pharmacy ph", QStringLiteral("tD"),
          heldSaleOps("invD", "s1", "2026-03-09"), "2026-01-01T10:40:00.000Z"});
    hold({"c1", "P0001",
          (QStringLiteral("shift ") + kHeldShift + " is closed — cannot be posted into it"),
          QStringLiteral("tC"), heldSaleOps("invC", kHeldShift.toStdString()),
          "2026-01-01T10:50:00.000Z"});
    seed({insertRow("day_closures", {{"id", "dc1"}, {"business_date", "2026-03-09"}}),
          shift({.id = kHeldShift.toStdString(), .shift_no = "SHF-T1-000042"})});

    // Open rows come oldest first: p1 at 09:30, a2 at 10:00, m1 at 10:30, d1 at 10:40 and c1 at
    // 10:50. The indexes below rely on this.
    auto list = listed();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].id, QStringLiteral("p1"));
    EXPECT_EQ(list[1].id, QStringLiteral("a2"));
    EXPECT_EQ(list[1].attempts, 2);
    EXPECT_EQ(list[0].attempts, 1);
    EXPECT_EQ(list[2].blockedBy, QStringList{QStringLiteral("p1")});
    EXPECT_EQ(list[3].daySealed, true);
    EXPECT_EQ(list[4].shiftNo, QStringLiteral("SHF-T1-000042"));
    // Three states are kept apart: true for a day still sealed, false for one reopened since, and
    // nullopt for a row that was not refused because of its day.
    EXPECT_EQ(list[1].daySealed, std::nullopt);

    // Once the blocker is discarded it blocks nothing; the day reopened is
    // no longer sealed.
    EXPECT_TRUE(await(m_repo->discard(QStringLiteral("p1"))));
    seed({"UPDATE day_closures SET reopened_at = '2026-03-10T08:00:00.000Z' WHERE id = 'dc1'"});
    // The discarded p1 moves to the end, so each other row shifts up by one: m1 is now at index 1
    // and d1 at index 2.
    list = listed();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[4].id, QStringLiteral("p1")) << "discarded rows come after the open ones";
    EXPECT_TRUE(list[1].blockedBy.isEmpty());
    EXPECT_EQ(list[2].daySealed, false);
}

TEST_F(HeldTransactionsTest, AtMostTheFiveHundredOldestOpenRowsAreListed) {
    // Each row gets its own second, so the order is beyond doubt: row 499 is stamped 10:08:19 and
    // row 500 is stamped 10:08:20. The ids are padded to three digits so that they sort the same
    // way as the times.
    await(m_pool->write([](db::Connection& c) {
        for (int i = 0; i < 501; ++i) {
            c.exec(
                "INSERT INTO sync_failures (id, sqlstate, message, payload, created_at) VALUES "
                "(?, '23505', 'dup', '{}', ?)",
                {QStringLiteral("o%1").arg(i, 3, 10, QLatin1Char('0')),
                 QStringLiteral("2026-01-01T10:%1:%2.000Z")
                     .arg(i / 60, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'))});
        }
    }));
    const auto list = listed();
    ASSERT_EQ(list.size(), 500u);
    EXPECT_EQ(list.front().id, QStringLiteral("o000"));
    EXPECT_EQ(list.back().id, QStringLiteral("o499"));
    // The limit applies to the listing alone. The count still includes o500, so a counter built on
    // it does not stop at 500.
    EXPECT_EQ(await(m_repo->openCount()), 501);
}

TEST(HeldOpsCollapse, ARepeatedBlockIsKeptOnce) {
    const json a = heldOp("invoices", "insert", "a", json::object(), 1);
    const json b = heldOp("invoice_items", "insert", "b", json::object(), 2);
    // Repeats an operation under a new seq, as when a transaction is queued a second time. The
    // collapse has to ignore seq when it compares, or no block would ever match its repeat.
    const auto seqAgain = [](json op, std::int64_t seq) {
        op["seq"] = seq;
        return op;
    };
    struct Case {
        json ops;
        std::size_t kept;
    };
    // The list is cut down only when it consists entirely of whole repeats of its first block. a b
    // a b becomes a b, and a a a becomes a. With a b a, or a b a b a, the last block is
    // incomplete, so the operations are kept as they are: the extra one may be a real change.
    const std::vector<Case> cases = {
        {json::array({a, b, seqAgain(a, 3), seqAgain(b, 4)}), 2},
        {json::array({a, seqAgain(a, 2), seqAgain(a, 3)}), 1},
        {json::array({a, b, seqAgain(a, 3)}), 3},
        {json::array({a, b, seqAgain(a, 3), seqAgain(b, 4), a}), 5},
        {json::array({a}), 1},
        {json::array(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(collapseRepeatedOps(c.ops).size(), c.kept) << c.ops.dump();
    }
    // Tenders go by the Arabic name for invoices. A table that is not business data, such as the
    // outbox, has no name to show.
    EXPECT_EQ(tableNameAr(QStringLiteral("invoice_tenders")), QStringLiteral("الفواتير"));
    EXPECT_EQ(tableNameAr(QStringLiteral("outbox")), std::nullopt);
}

// ---- repost and discard ------------------------------------------------

TEST_F(HeldTransactionsTest, RepostRequeuesARepeatedBlockOnceAndResolvesSiblings) {
    LogCapture logs;
    // Six operations: seq 1 to 3, then the same three again as 4 to 6. The copies differ from the
    // first three in nothing but seq.
    json twice = heldSaleOps("inv1", "s1");
    for (json op : heldSaleOps("inv1", "s1")) {
        op["seq"] = op["seq"].get<int>() + 3;
        twice.push_back(op);
    }
    hold({"r1", "503", "x", QStringLiteral("t1"), twice});
    // A second open row of transaction t1. Left open after the repost of r1, it would invite
    // someone to send the same sale again.
    hold({"r2", "503", "x", QStringLiteral("t1"), twice, "2026-01-01T10:05:00.000Z"});
    EXPECT_TRUE(await(m_repo->repost(QStringLiteral("r1"))));
    EXPECT_EQ(count("SELECT count(*) FROM outbox WHERE txn_id = 't1'"), 3);
    // The lowest seq in the outbox must belong to the item, the first operation held: requeuing
    // keeps the order in which the operations were made.
    EXPECT_EQ(value("SELECT table_name FROM outbox ORDER BY seq LIMIT 1"),
              db::SqlValue(QStringLiteral("invoice_items")));
    EXPECT_EQ(resolutionOf(QStringLiteral("r1")), QStringLiteral("reposted"));
    EXPECT_EQ(resolutionOf(QStringLiteral("r2")), QStringLiteral("reposted"));
    EXPECT_TRUE(logs.contains(QStringLiteral(
        "Reposted r1: 3 operation(s) requeued of 6 held, 1 duplicate row(s) of the same "
        "transaction resolved with it")));
    // No longer open: nothing more happens.
    EXPECT_FALSE(await(m_repo->repost(QStringLiteral("r1"))));
}

TEST_F(HeldTransactionsTest, RepostWhileStillQueuedAddsNothing) {
    LogCapture logs;
    hold({"r1", "503", "x", QStringLiteral("t1"), heldSaleOps("inv1", "s1")});
    // One operation of t1 is already waiting, as after a repost that has not been uploaded yet.
    // Its payload is empty because what counts here is the txn_id.
    await(m_pool->write([](db::Connection& c) {
        c.exec(
            "INSERT INTO outbox (txn_id, table_name, op, pk, payload) VALUES ('t1', 'invoices', "
            "'insert', 'inv1', '{}')");
    }));
    // Still a success: the row is resolved because its transaction is on its way, but queuing the
    // three held operations beside it would send the sale twice.
    EXPECT_TRUE(await(m_repo->repost(QStringLiteral("r1"))));
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 1);
    EXPECT_TRUE(logs.contains(QStringLiteral("Reposted r1: 0 operation(s) requeued of 3 held")));
    // Without a txn_id there is nothing to queue the operations under, so the repost returns false
    // and logs why.
    hold({"r9", "503", "x", std::nullopt, json::array()});
    EXPECT_FALSE(await(m_repo->repost(QStringLiteral("r9"))));
    EXPECT_TRUE(logs.contains(QStringLiteral("Cannot repost r9: no transaction in the payload")));
}

TEST_F(HeldTransactionsTest, DiscardMarksOnceAndKeepsEverything) {
    LogCapture logs;
    hold({"r1", "23505", "dup", QStringLiteral("t1"), heldSaleOps("inv1", "s1")});
    EXPECT_TRUE(await(m_repo->discard(QStringLiteral("r1"))));
    // The second call finds the row no longer open and returns false. The log line must therefore
    // appear once, not once per call.
    EXPECT_FALSE(await(m_repo->discard(QStringLiteral("r1"))));
    EXPECT_EQ(logs.count(QStringLiteral("Quarantined transaction r1 discarded")), 1);
    EXPECT_EQ(resolutionOf(QStringLiteral("r1")), QStringLiteral("discarded"));
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);
    EXPECT_EQ(await(m_repo->openCount()), 0);
}

// ---- cancel and undo -----------------------------------------------------

class HeldCancelTest : public HeldTransactionsTest {
protected:
    // The sale's rows as the till wrote them, and its held record.
    void heldSale(const std::string& shiftStatus = "open") {
        // The ids are those heldSaleOps("inv1", "s1") refers to, so the undo finds its rows. The
        // shift must exist and be open by default, since a closed one blocks the cancellation.
        seed(
            {shift({.id = "s1", .status = shiftStatus}),
             insertRow("invoices", {{"id", "inv1"}, {"shift_id", "s1"}}),
             insertRow("invoice_items", {{"id", "inv1-i1"}, {"invoice_id", "inv1"}}),
             insertRow("cash_ledger", {{"id", "inv1-c"}, {"doc_id", "inv1"}, {"shift_id", "s1"}})});
        hold({"r1", "23505", "dup", QStringLiteral("t1"), heldSaleOps("inv1", "s1")});
    }
};

// nullopt from cancelAndUndo() means that it was done; a value names what stood in the way. The
// held order is item, invoice, cash line, so the log must name the tables in reverse: rows that
// refer to others go before the rows they refer to.
TEST_F(HeldCancelTest, ASaleOfInsertsIsTakenOutNewestFirst) {
    LogCapture logs;
    heldSale();
    EXPECT_EQ(await(m_repo->cancelAndUndo(QStringLiteral("r1"))), std::nullopt);
    EXPECT_EQ(count("SELECT count(*) FROM invoices"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM invoice_items"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0) << "the deletions are not captured";
    EXPECT_EQ(resolutionOf(QStringLiteral("r1")), QStringLiteral("discarded"));
    EXPECT_TRUE(logs.contains(QStringLiteral(
        "Cancelled held transaction r1 and took its rows out of cash_ledger, invoices, "
        "invoice_items")));
    EXPECT_EQ(await(m_repo->cancelAndUndo(QStringLiteral("r1"))), CancelBlock::notOpen);
}

// Each case starts from a sale that could be cancelled and adds one obstacle, or two where the
// order of the checks matters. A blocked call must leave both the invoice and the held row
// untouched.
TEST_F(HeldCancelTest, BlocksComeInTheirOrderAndDeleteNothing) {
    struct Case {
        const char* name;
        std::function<void(HeldCancelTest&)> arrange;
        CancelBlock block;
    };
    const std::vector<Case> cases = {
        {"priceEdit",
         [](HeldCancelTest& t) {
             // This case cancels r2 itself. It holds an update, and an update has no inserted row
             // to take out: the product existed before the transaction.
             t.hold({"r2", "42501", "denied", QStringLiteral("t2"),
                     json::array({heldOp("products", "update", "p1", {{"sell_price_iqd", 9}})})});
         },
         CancelBlock::editsExistingRows},
        {"closedDrawerOnSealedDay",
         [](HeldCancelTest& t) {
             // Two obstacles at once, the closed drawer and the sealed day. The drawer is the one
             // to be reported, so it must be checked first; the next case has the sealed day
             // alone.
             t.seed({"UPDATE shifts SET status = 'closed' WHERE id = 's1'",
                     insertRow("day_closures", {{"id", "dc"}, {"business_date", "2026-03-10"}})});
         },
         CancelBlock::drawerClosed},
        {"sealedDay",
         [](HeldCancelTest& t) {
             t.seed({insertRow("day_closures", {{"id", "dc"}, {"business_date", "2026-03-10"}})});
         },
         CancelBlock::daySealed},
        {"soldFromSince",
         [](HeldCancelTest& t) {
             // An invoice that names inv1 as its parent. Taking inv1 out would leave this one
             // pointing at nothing.
             t.seed({insertRow("invoices", {{"id", "ret1"}, {"parent_invoice_id", "inv1"}})});
         },
         CancelBlock::usedSince},
        // Later changes of its rows that wait to be sent: a void queued in
        // the outbox, a note edit held itself.
        {"queuedVoid",
         [](HeldCancelTest& t) {
             // The change is put in the outbox directly, under another transaction. If inv1 were
             // deleted now, this update would still be sent for a row that is gone.
             await(t.heldPool().write([](db::Connection& c) {
                 c.exec(
                     "INSERT INTO outbox (txn_id, table_name, op, pk, payload) VALUES ('t9', "
                     "'invoices', 'update', 'inv1', '{\"status\":\"void\"}')");
             }));
         },
         CancelBlock::pendingEdits},
        {"heldNoteEdit",
         [](HeldCancelTest& t) {
             // Held two hours after r1 and under its own transaction, so it is a later edit of
             // inv1 and not another attempt at the sale.
             t.hold({"r3", "503", "x", QStringLiteral("t3"),
                     json::array({heldOp("invoices", "update", "inv1", {{"note", "x"}})}),
                     "2026-01-01T12:00:00.000Z"});
         },
         CancelBlock::pendingEdits},
    };
    // The cases share one database, so the previous one is wiped first. The business tables are
    // emptied through seed(), like the seeding itself, so that the deletions don't land in the
    // outbox and look like pending edits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        await(m_pool->write([](db::Connection& db) {
            db.exec("DELETE FROM sync_failures");
            db.exec("DELETE FROM outbox");
        }));
        seed({"DELETE FROM invoices", "DELETE FROM invoice_items", "DELETE FROM cash_ledger",
              "DELETE FROM shifts", "DELETE FROM day_closures"});
        heldSale();
        c.arrange(*this);
        const QString row =
            std::string(c.name) == "priceEdit" ? QStringLiteral("r2") : QStringLiteral("r1");
        EXPECT_EQ(await(m_repo->cancelAndUndo(row)), c.block);
        EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE id = 'inv1'"), 1);
        EXPECT_EQ(resolutionOf(row), std::nullopt);
    }
}

// Checks that size alone does not stop a cancellation or leave it half done: 5,000 lines make
// 10,000 operations in a single held row, and both tables must end up empty.
TEST_F(HeldCancelTest, AnOpeningBalanceOfFiveThousandLinesIsCancelledWhole) {
    json ops = json::array();
    std::vector<std::string> rows;
    for (int i = 0; i < 5000; ++i) {
        const std::string batch = "ob-b" + std::to_string(i);
        const std::string move = "ob-m" + std::to_string(i);
        // Each line takes two numbers, the batch 2i+1 and its movement 2i+2, so the last line has
        // 9999 and 10000. A batch precedes the movement that refers to it, and an undo from the
        // newest back removes the movement first.
        ops.push_back(heldOp("batches", "insert", batch, {{"product_id", "p1"}}, 2 * i + 1));
        ops.push_back(heldOp("stock_movements", "insert", move,
                             {{"batch_id", batch}, {"business_date", "2026-03-10"}}, 2 * i + 2));
        rows.push_back(insertRow("batches", {{"id", batch}}));
        rows.push_back(insertRow("stock_movements", {{"id", move}, {"batch_id", batch}}));
    }
    seed(rows);
    hold({"ob", "503", "x", QStringLiteral("tOB"), ops});
    EXPECT_EQ(await(m_repo->cancelAndUndo(QStringLiteral("ob"))), std::nullopt);
    EXPECT_EQ(count("SELECT count(*) FROM batches"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), 0);
}

// ---- late posting ----------------------------------------------------------

class ScriptedLatePost : public LatePostSink {
public:
    // Stands in for the server in the late-post tests. A test sets whether there is a session and
    // what the server answers; a refusal or a lost connection is played by an answer that throws,
    // which the repository meets when it awaits the call.
    bool session = true;
    std::function<json(const json& ops)> answer = [](const json&) {
        return json{{"status", "applied"}};
    };
    // The quarantine ids passed to latePost(), in order. Each is noted before the answer is worked
    // out, so calls that end in an exception are counted as well.
    std::vector<QString> calls;
    bool hasSession() const override { return session; }
    QCoro::Task<json> latePost(json ops, QString quarantineId, QString, std::optional<QString>,
                               QString) override {
        calls.push_back(quarantineId);
        co_return answer(ops);
    }
};

class HeldLatePostTest : public HeldTransactionsTest {
protected:
    void SetUp() override {
        HeldTransactionsTest::SetUp();
        m_sink = std::make_shared<ScriptedLatePost>();
    }
    // Each row made here belongs to transaction tC whatever its id, so calling it twice gives two
    // open rows of one transaction. The message has the full form, with the shift's id, that marks
    // a refusal as one for a closed session.
    void heldClosedShift(const QString& id = QStringLiteral("c1"), int reported = 1) {
        hold({id, "P0001",
              QStringLiteral("shift ") + kHeldShift + " is closed — cannot be posted into it",
              QStringLiteral("tC"), heldSaleOps("invC", kHeldShift.toStdString()),
              "2026-01-01T10:00:00.000Z", reported});
    }
    // Uses the scripted sink and a fixed terminal name, and waits for the outcome. What the sink
    // does must be set before the call.
    LatePostOutcome late(const QString& id) {
        return await(m_repo->latePost(id, m_sink, QStringLiteral("term")));
    }
    std::shared_ptr<ScriptedLatePost> m_sink;
};

TEST_F(HeldLatePostTest, WhatIsNotALatePostCallsNothing) {
    // The message has the ending of a closed-session refusal but not the part that names the
    // shift, so it must not be taken for one.
    hold({"n1", "P0001", "cannot be posted into it", QStringLiteral("tN"),
          heldSaleOps("invN", "s1")});
    EXPECT_EQ(late(QStringLiteral("n1")).result, LatePostResult::notApplicable);
    // A row not yet reported to the server is turned away before the sink is asked.
    heldClosedShift(QStringLiteral("c1"), 0);
    EXPECT_EQ(late(QStringLiteral("c1")).result, LatePostResult::notReported);
    EXPECT_EQ(late(QStringLiteral("nope")).result, LatePostResult::notApplicable);
    m_sink->session = false;
    // c1 is still unreported at this point, so the answer also shows which check comes first: the
    // missing session wins over the missing report.
    EXPECT_EQ(late(QStringLiteral("c1")).result, LatePostResult::noSession);
    EXPECT_TRUE(m_sink->calls.empty());
}

// "already_applied" means the server has the transaction from before, so nothing is left to send.
// c1 and c2 both hold tC, and posting one must close the other as well.
TEST_F(HeldLatePostTest, AnAlreadyAppliedAnswerResolvesEveryOpenRowOfTheTransaction) {
    heldClosedShift(QStringLiteral("c1"));
    heldClosedShift(QStringLiteral("c2"));
    m_sink->answer = [](const json&) { return json{{"status", "already_applied"}}; };
    EXPECT_EQ(late(QStringLiteral("c1")).result, LatePostResult::alreadyPosted);
    EXPECT_EQ(resolutionOf(QStringLiteral("c1")), QStringLiteral("reposted"));
    EXPECT_EQ(resolutionOf(QStringLiteral("c2")), QStringLiteral("reposted"));
}

// The session is no longer the obstacle, the sealed day is. The old row is closed as reposted and
// a new open one takes its place with the new code, the same transaction and its three operations.
// It starts unreported and counts as the second attempt.
TEST_F(HeldLatePostTest, ARefusalForAnotherCauseRefilesTheTransaction) {
    heldClosedShift();
    m_sink->answer = [](const json&) -> json {
        throw PushRejected(QStringLiteral("P0002"),
                           QStringLiteral("business date 2026-03-10 is closed for pharmacy ph"));
    };
    const LatePostOutcome outcome = late(QStringLiteral("c1"));
    EXPECT_EQ(outcome.result, LatePostResult::refused);
    EXPECT_EQ(outcome.code, QStringLiteral("P0002"));
    EXPECT_EQ(resolutionOf(QStringLiteral("c1")), QStringLiteral("reposted"));
    const auto list = listed();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].sqlstate, QStringLiteral("P0002"));
    EXPECT_EQ(list[0].txnId, QStringLiteral("tC"));
    EXPECT_FALSE(list[0].reported);
    EXPECT_EQ(list[0].attempts, 2);
    EXPECT_EQ(list[0].opCount(), 3);
}

// None of these answers says anything new about the transaction itself, so no second row may be
// filed and c1 must stay open for another try. Compare the test above, where the refusal has a
// cause of its own.
TEST_F(HeldLatePostTest, RefusalsThatLeaveTheRowAsItWas) {
    struct Case {
        const char* name;
        std::function<json(const json&)> answer;
        LatePostResult result;
        std::optional<QString> code;
    };
    const std::vector<Case> cases = {
        {"ownRefusal",
         [](const json&) -> json {
             throw PushRejected(QStringLiteral("P0001"), QStringLiteral("late post: not held"));
         },
         LatePostResult::refused, QStringLiteral("P0001")},
        {"missingFunction",
         [](const json&) -> json {
             // PGRST202 is PostgREST's code for a function it can't find: the server doesn't offer
             // late posting, which is no verdict on the sale.
             throw PushRejected(QStringLiteral("PGRST202"), QStringLiteral("no function"));
         },
         LatePostResult::refused, QStringLiteral("PGRST202")},
        {"offline", [](const json&) -> json { throw std::runtime_error("connection refused"); },
         LatePostResult::offline, std::nullopt},
        // An object that does not say the transaction was taken is no post.
        {"refusedStatus",
         [](const json&) {
             return json{{"status", "refused"}};
         },
         LatePostResult::refused, QStringLiteral("LATE_STATUS")},
        {"noStatus", [](const json&) { return json::object(); }, LatePostResult::refused,
         QStringLiteral("LATE_STATUS")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so that a warning logged by an earlier one can't satisfy
        // the check below.
        LogCapture logs;
        await(m_pool->write([](db::Connection& db) { db.exec("DELETE FROM sync_failures"); }));
        heldClosedShift();
        m_sink->answer = c.answer;
        const LatePostOutcome outcome = late(QStringLiteral("c1"));
        EXPECT_EQ(outcome.result, c.result) << outcome.toString().toStdString();
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(resolutionOf(QStringLiteral("c1")), std::nullopt);
        EXPECT_EQ(count("SELECT count(*) FROM sync_failures"), 1);
        // Here the server did answer, but without a status that counts as a post. The answer goes
        // into the detail as JSON, hence the brace, and into a warning, since the code alone would
        // not show what was said.
        if (c.code == QStringLiteral("LATE_STATUS")) {
            EXPECT_TRUE(outcome.detail && outcome.detail->contains(QStringLiteral("{")));
            EXPECT_TRUE(logs.contains(QStringLiteral("Late post of c1"), LogLevel::Warning));
        }
    }
}

TEST_F(HeldLatePostTest, AfterAReopenAnEarlierClosedSessionRefusalIsLatePosted) {
    // Refused for its session, late-posted, refused for the sealed day.
    hold({"c1", "P0001",
          QStringLiteral("shift ") + kHeldShift + " is closed — cannot be posted into it",
          QStringLiteral("tC"), heldSaleOps("invC", kHeldShift.toStdString()),
          "2026-01-01T09:00:00.000Z", 1, QStringLiteral("reposted")});
    // The open row of tC says "day sealed", but c1 above shows that its session was closed too.
    // Reopening the day doesn't reopen the session, so a plain repost would be refused again.
    hold({"d1", "P0002", "business date 2026-03-10 is closed for pharmacy ph", QStringLiteral("tC"),
          heldSaleOps("invC", kHeldShift.toStdString())});
    // Refused only for the sealed day.
    hold({"d2", "P0002", "business date 2026-03-10 is closed for pharmacy ph", QStringLiteral("tS"),
          heldSaleOps("invS", "s1")});

    const auto first = await(m_repo->resendAfterReopen(QStringLiteral("d1"), m_sink, std::nullopt));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->result, LatePostResult::posted);
    // The sink must be given c1, the row with the closed-session refusal, although the call was
    // made for d1. It is d1, the open row, that ends up resolved.
    EXPECT_EQ(m_sink->calls, std::vector<QString>{QStringLiteral("c1")});
    EXPECT_EQ(resolutionOf(QStringLiteral("d1")), QStringLiteral("reposted"));

    // nullopt means that no late post was made. For d2 the day was the one obstacle, so its three
    // operations go back to the outbox. The repeated call below finds the row resolved and adds
    // nothing.
    EXPECT_EQ(await(m_repo->resendAfterReopen(QStringLiteral("d2"), m_sink, std::nullopt)),
              std::nullopt);
    EXPECT_EQ(count("SELECT count(*) FROM outbox WHERE txn_id = 'tS'"), 3);
    EXPECT_EQ(resolutionOf(QStringLiteral("d2")), QStringLiteral("reposted"));
    EXPECT_EQ(await(m_repo->resendAfterReopen(QStringLiteral("d2"), m_sink, std::nullopt)),
              std::nullopt);
    // The three operations of tS are in the outbox at this moment, so isQueued() does not simply
    // mean that the outbox has rows.
    EXPECT_FALSE(await(m_repo->isQueued()));
}

// ---- automatic healing -------------------------------------------------

TEST_F(HeldTransactionsTest, HealingRepostsAtMostThreeTimesTenMinutesApart) {
    // Plays one round of the uploader: the queue is emptied and the transaction comes back as a
    // new open row stamped with the test clock. Without the emptying, tH would count as still
    // queued and the next repost would add nothing.
    const auto refusedAgain = [this](int n) {
        // The uploader moves a refused repost back as a new open row.
        await(m_pool->write([](db::Connection& c) { c.exec("DELETE FROM outbox"); }));
        hold({QStringLiteral("h%1").arg(n), "503", "x", QStringLiteral("tH"),
              heldSaleOps("invH", "s1"), canonicalInstantText(m_clock.now())});
    };
    refusedAgain(0);
    EXPECT_EQ(await(m_repo->autoHeal()), std::vector<QString>{QStringLiteral("h0")});
    refusedAgain(1);
    // 599 seconds after the first repost is too soon; one more second makes 600, which is enough.
    // The limit itself is therefore allowed.
    m_clock.advance(599 * 1000);
    EXPECT_TRUE(await(m_repo->autoHeal()).empty()) << "sooner than 600 s";
    m_clock.advance(1000);
    EXPECT_EQ(await(m_repo->autoHeal()).size(), 1u);
    refusedAgain(2);
    m_clock.advance(600 * 1000);
    EXPECT_EQ(await(m_repo->autoHeal()).size(), 1u);
    refusedAgain(3);
    m_clock.advance(3600 * 1000);
    EXPECT_TRUE(await(m_repo->autoHeal()).empty()) << "never a fourth time";
    // One transaction was healed, though it took three reposts: the count goes by transaction. The
    // clock has moved 4,800 seconds since the first of them, well within the day asked for.
    EXPECT_EQ(await(m_repo->autoHealedSince(m_clock.now().addSecs(-86400))), 1);

    // Thirty-one days on, the entry is dropped at the next save.
    m_clock.advance(31LL * 86400 * 1000);
    hold({"other", "503", "x", QStringLiteral("tO"), heldSaleOps("invO", "s1")});
    // Just "other" is healed. The run still starts with the old entry for tH, whose three attempts
    // bar h3; that entry goes when this run saves the ledger, and so h3 has to wait for the next
    // run.
    EXPECT_EQ(await(m_repo->autoHeal()), std::vector<QString>{QStringLiteral("other")});
    const auto ledger = QuarantineRepository::readHealLedger(std::get<QString>(
        value("SELECT value FROM device_state WHERE id = 'quarantine_autoheal'")));
    EXPECT_EQ(ledger.count(QStringLiteral("tH")), 0u);
    EXPECT_EQ(ledger.at(QStringLiteral("tO")).count, 1);
    // So the first may heal three more times.
    EXPECT_EQ(await(m_repo->autoHeal()), std::vector<QString>{QStringLiteral("h3")});
}

TEST_F(HeldTransactionsTest, HealingLeavesWhatDoesNotPassByItself) {
    hold({"sealed", "P0002", "business date 2026-03-09 is closed for pharmacy ph",
          QStringLiteral("tD"), heldSaleOps("invD", "s1", "2026-03-09")});
    // A duplicate key doesn't clear up with time, so p1 is left alone. As long as p1 is open,
    // batch b1 is missing on the server and m1, which refers to it, would fail again too.
    hold({"p1", "23505", "dup", QStringLiteral("tP"),
          json::array({heldOp("batches", "insert", "b1", {{"product_id", "p1"}})})});
    hold({"m1", "23503", "x", QStringLiteral("tM"), heldSaleOps("invM", "s1")});
    seed({insertRow("day_closures", {{"id", "dc1"}, {"business_date", "2026-03-09"}})});
    // A ledger that can't be parsed must count as empty and not make the healing fail.
    setState(QStringLiteral("quarantine_autoheal"), QStringLiteral("{not json"));
    EXPECT_TRUE(await(m_repo->autoHeal()).empty());

    // With the day open again the cause of the first refusal is gone, so that row may go out. p1
    // and m1 stay where they are.
    seed({"UPDATE day_closures SET reopened_at = '2026-03-10T08:00:00.000Z'"});
    EXPECT_EQ(await(m_repo->autoHeal()), std::vector<QString>{QStringLiteral("sealed")});
    // The unreadable ledger was replaced by a readable one.
    EXPECT_EQ(
        QuarantineRepository::readHealLedger(*state(QStringLiteral("quarantine_autoheal"))).size(),
        1u);
}

TEST(HeldHealLedger, UnreadableEntriesAreSkipped) {
    // A good entry is a number followed by an instant, as in "a". The others each break that: "b"
    // has no time, "c" has its count as text, "d" has a word for a time and "e" a number. One bad
    // entry must not cost the good ones.
    const auto ledger = QuarantineRepository::readHealLedger(QStringLiteral(
        R"({"a":[2,"2026-01-01T10:00:00.000Z"],"b":[1],"c":["1","2026-01-01T10:00:00Z"],)"
        R"("d":[1,"yesterday"],"e":[1,7]})"));
    ASSERT_EQ(ledger.size(), 1u);
    EXPECT_EQ(ledger.at(QStringLiteral("a")).count, 2);
    EXPECT_TRUE(QuarantineRepository::readHealLedger(QStringLiteral("[1,2]")).empty());
    EXPECT_TRUE(QuarantineRepository::readHealLedger(std::nullopt).empty());
}

// ---- the repair flows of a list ---------------------------------------------

TEST_F(HeldLatePostTest, LatePostingAListStopsWhereTheNextWouldFareNoBetter) {
    heldClosedShift(QStringLiteral("c1"));
    hold({"c2", "P0001",
          QStringLiteral("shift ") + kHeldShift + " is closed — cannot be posted into it",
          QStringLiteral("tC2"), heldSaleOps("invC2", kHeldShift.toStdString())});
    hold({"c3", "P0001",
          QStringLiteral("shift ") + kHeldShift + " is closed — cannot be posted into it",
          QStringLiteral("tC3"), heldSaleOps("invC3", kHeldShift.toStdString())});
    // Counted in the test and captured by reference, so that the answers can differ: the first
    // call meets a sealed day, the later ones a lost connection.
    int call = 0;
    m_sink->answer = [&call](const json&) -> json {
        if (++call == 1) {
            throw PushRejected(
                QStringLiteral("P0002"),
                QStringLiteral("business date 2026-03-10 is closed for pharmacy ph"));
        }
        throw std::runtime_error("connection refused");
    };
    // latePostAll() wants a shared_ptr, but the fixture's unique_ptr owns the repository. The
    // empty deleter lends it out without a second owner; otherwise it would be deleted twice.
    std::shared_ptr<QuarantineRepository> repo(m_repo.get(), [](QuarantineRepository*) {});
    const LatePostRun run =
        await(latePostAll(repo, m_sink, std::nullopt,
                          {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")}));
    // A sealed day concerns c1 alone, so the run goes on to c2. A lost connection would meet c3 as
    // well, so it stops there after two calls. The problem kept is the first one, P0002, not the
    // one that ended the run.
    EXPECT_EQ(run.done, 0);
    ASSERT_TRUE(run.problem);
    EXPECT_EQ(run.problem->code, QStringLiteral("P0002"));
    EXPECT_EQ(m_sink->calls.size(), 2u);
    EXPECT_EQ(latePostProblemAr(*run.problem),
              QStringLiteral("يومها مختوم — أعد فتح اليوم ثم أعد إرسالها من بطاقتها."));
}

TEST_F(HeldLatePostTest, ReopeningADayResendsItsHeldTransactions) {
    // Each transaction gets an invoice of its own, such as inv-t1, so the rows are unrelated
    // except for the day they were refused for.
    const auto sealedRow = [this](const char* id, const char* txn) {
        hold({id, "P0002", "business date 2026-03-10 is closed for pharmacy ph",
              QString::fromLatin1(txn), heldSaleOps(std::string("inv-") + txn, "s1")});
    };
    std::shared_ptr<QuarantineRepository> repo(m_repo.get(), [](QuarantineRepository*) {});
    int flushes = 0;
    // Counts the flushes and checks the budget it is handed, but uploads nothing. What a test puts
    // in the outbox is therefore still there afterwards.
    const FlushUploads flush = [&flushes](int budget) -> QCoro::Task<> {
        EXPECT_EQ(budget, 10000);
        ++flushes;
        co_return;
    };
    // Makes a reopening that simply answers ok or not. It leaves day_closures alone, so the runs
    // below depend on the answer given and not on the state of the day.
    const auto reopenAs = [](bool ok) {
        return ReopenDay([ok](QString, QString) -> QCoro::Task<bool> { co_return ok; });
    };

    // A refused reopening sends nothing.
    sealedRow("d1", "t1");
    ReopenRun run =
        await(reopenAndResend(QStringLiteral("2026-03-10"), QStringLiteral("سبب"), reopenAs(false),
                              flush, repo, m_sink, std::nullopt, {QStringLiteral("d1")}));
    EXPECT_FALSE(run.reopened);
    EXPECT_EQ(flushes, 0);
    EXPECT_EQ(resolutionOf(QStringLiteral("d1")), std::nullopt);

    // Uploaded: one reposted, one late-posted under its earlier refusal.
    hold({"c0", "P0001",
          QStringLiteral("shift ") + kHeldShift + " is closed — cannot be posted into it",
          QStringLiteral("t2"), heldSaleOps("inv-t2", kHeldShift.toStdString()),
          "2026-01-01T09:00:00.000Z", 1, QStringLiteral("reposted")});
    sealedRow("d2", "t2");
    run = await(reopenAndResend(QStringLiteral("2026-03-10"), QStringLiteral("سبب"), reopenAs(true),
                                flush, repo, m_sink, std::nullopt,
                                {QStringLiteral("d1"), QStringLiteral("d2")}));
    // In order: reopened, one late-posted (d2, through c0), one reposted (d1), nothing left
    // queued, no problem.
    EXPECT_EQ(run, (ReopenRun{true, 1, 1, false, std::nullopt}));
    EXPECT_EQ(flushes, 1);

    // Still queued after the flush: all sent again as they are.
    sealedRow("d3", "t3");
    // A change to the day's closure that the flush does not get rid of, as when there is no
    // connection. The server would still take the day for sealed.
    await(m_pool->write([](db::Connection& c) {
        c.exec(
            "INSERT INTO outbox (txn_id, table_name, op, pk, payload) VALUES ('r', "
            "'day_closures', 'update', 'dc1', '{}')");
    }));
    run = await(reopenAndResend(QStringLiteral("2026-03-10"), QStringLiteral("سبب"), reopenAs(true),
                                flush, repo, m_sink, std::nullopt, {QStringLiteral("d3")}));
    // d3 is queued behind the reopening, so the server gets the two in the right order. The fourth
    // value tells the caller that the reopening itself has not been uploaded yet.
    EXPECT_EQ(run, (ReopenRun{true, 0, 1, true, std::nullopt}));
    EXPECT_EQ(count("SELECT count(*) FROM outbox WHERE txn_id = 't3'"), 3);
    // Still the single call made for d2: the last run did not turn to the sink.
    EXPECT_EQ(m_sink->calls.size(), 1u);
}

TEST(HeldLatePostProblems, EachOutcomeHasItsText) {
    const auto refused = [](const char* code, const char* detail) {
        return LatePostOutcome{LatePostResult::refused, QString::fromLatin1(code),
                               QString::fromLatin1(detail)};
    };
    // P0001 alone doesn't settle the text; the detail does. If it names the missing server
    // function, the user is told that the server lacks the feature. The same code with "late post:
    // not held" below gets the general refusal.
    EXPECT_EQ(latePostProblemAr(refused("P0001", "function fn_sync_push_late missing")),
              QStringLiteral("الخادم لم يُحدَّث بعد لهذه الميزة — اتصل بالدعم."));
    EXPECT_EQ(
        latePostProblemAr(refused("42501", "denied")),
        QStringLiteral("الحساب المسجّل على هذا الجهاز لا يملك صلاحية «مراجعة الحجر» على الخادم."));
    EXPECT_EQ(latePostProblemAr(refused("P0001", "late post: not held")),
              QStringLiteral("رفض الخادم الترحيل. أرسل رقم العملية إلى الدعم."));
    EXPECT_EQ(latePostProblemAr(refused("LATE_STATUS", "{\"status\":\"refused\"}")),
              QStringLiteral("رفض الخادم الترحيل. أرسل رقم العملية إلى الدعم."));
    // Another code means a cause of the transaction's own. The text can point to its card because
    // such a refusal is filed as a new row, which then shows the new reason.
    EXPECT_EQ(latePostProblemAr(refused("23514", "check")),
              QStringLiteral("رفض الخادم الترحيل لسبب آخر يظهر الآن على بطاقتها."));
    EXPECT_EQ(latePostProblemAr({LatePostResult::offline, std::nullopt, QStringLiteral("x")}),
              QStringLiteral("لا اتصال بالخادم — أعد الترحيل حين يعود الاتصال."));
}

}  // namespace
}  // namespace velora::sync::testing
