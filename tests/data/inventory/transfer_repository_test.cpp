/*
 * Runs TransferRepository against a test database and reads the tables back with SQL to see what a
 * transfer left behind. The tests share one starting state, 9 units of batch b1 in warehouse w1,
 * and add their own products, batches and movements before calling the repository. A send writes a
 * posted header with an outgoing and an incoming leg per line in one go, while receiving completes
 * a header in status sent, which the tests insert by hand because send does not produce one.
 * Refusals are compared by their exact message and followed by checks that no rows were added. The
 * last tests cover the reads: candidate batches, the lines of a transfer and the live history.
 */
#include "data/inventory/transfer_repository.h"

#include "core/database/database_error.h"
#include "domain/inventory/transfer_failure.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"
#include "inventory_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace velora::testing {
namespace {

// The baseline the tests build on: u1 may transfer stock and u2 may not, a shift is open, w1 and
// w2 are active and w3 is not. Changing any of it shifts the expected numbers and messages below,
// as many of them are written out literally.
class TransferRepositoryTest : public InventoryDbTest {
protected:
    void SetUp() override {
        InventoryDbTest::SetUp();
        person(QStringLiteral("u1"), QStringLiteral("manager"), {QStringLiteral("transfer_stock")});
        person(QStringLiteral("u2"), QStringLiteral("cashier"), {QStringLiteral("sell")});
        openShift();
        warehouse(QStringLiteral("w1"), QStringLiteral("الرئيسي"));
        warehouse(QStringLiteral("w2"), QStringLiteral("الفرع"));
        warehouse(QStringLiteral("w3"), QStringLiteral("القديم"), false);
        product(QStringLiteral("p1"), QStringLiteral("Amoxil"));
        batch(QStringLiteral("b1"), QStringLiteral("p1"), 250);
        // The 9 units come from a snapshot, not from a movement, so stock_movements starts empty
        // and the tests can ask for a count of exactly 0 after a refusal.
        snapshot(QStringLiteral("s1"), QStringLiteral("w1"), QStringLiteral("b1"), 9, T());
    }

    void warehouse(const QString& id, const QString& name, bool active = true) {
        sql("INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
            "updated_at) VALUES (?, 'ph', ?, 'main', ?, 'x', 'x')",
            {id, name, std::int64_t{active ? 1 : 0}});
    }

    // Each call builds a new repository over the same pool and clock, so whatever one call leaves
    // for the next has gone through the database. Passing ids lets a test choose the id a transfer
    // is stored under.
    TransferRepository repo(TransferRepository::IdSource ids = {}) {
        return TransferRepository(m_pool, m_clock, std::move(ids));
    }

    // The defaults describe batch b1 of p1 at its stored cost of 250. The name matters for
    // refusals, since the shortage message opens with it. The cost is simply what the line claims
    // and is not looked up.
    static TransferLine line(const QString& batchId, std::int64_t quantity,
                             const QString& productId = QStringLiteral("p1"),
                             const QString& name = QStringLiteral("Amoxil"),
                             std::int64_t cost = 250) {
        TransferLine l;
        l.batchId = batchId;
        l.productId = productId;
        l.productName = name;
        l.quantity = quantity;
        l.unitCostIqd = cost;
        return l;
    }

    // For sends that are expected to succeed: a failure is not caught here and ends the test. The
    // source is fixed to w1, and the result is the id of the new transfer.
    QString send(QList<TransferLine> lines, std::optional<QString> note = std::nullopt,
                 const QString& to = QStringLiteral("w2"), const PostingContext& ctx = context()) {
        return await(repo().send(ctx, QStringLiteral("w1"), std::move(lines), std::move(note), to));
    }

    // Takes the task before it is awaited, so that its exception is raised inside the try. Just
    // TransferFailure counts as a refusal; a database error passes through and fails the test. A
    // task that completes is reported as a failure and yields an empty string.
    template <class Task>
    QString refusal(Task task) {
        try {
            await(std::move(task));
        } catch (const TransferFailure& f) {
            return f.message();
        }
        ADD_FAILURE() << "the write was not refused";
        return {};
    }

    // Nothing of a transfer was written, not even its number.
    void expectNothingWritten() {
        EXPECT_EQ(count("SELECT count(*) FROM stock_transfers"), 0);
        EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), 0);
        EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);
        // A counter row standing at 0 is tolerated. A value above 0 would mean that the refused
        // send had used up a document number and left a gap in the sequence.
        EXPECT_EQ(count("SELECT count(*) FROM doc_counters WHERE last_value > 0"), 0);
    }

    // A two-step transfer an earlier version left: the header and its
    // outgoing legs only.
    void sentTransfer(const QString& id, const QString& to, const QString& status,
                      std::vector<std::pair<QString, std::int64_t>> legs) {
        // The status is the caller's choice and nothing is checked against stock. The document
        // number is fixed, so two transfers made this way in one test share it, and the notes
        // written on receiving are expected to quote it.
        sql("INSERT INTO stock_transfers (id, pharmacy_id, doc_no, from_warehouse_id, "
            "to_warehouse_id, status, occurred_at, business_date, created_by, created_at) "
            "VALUES (?, 'ph', 'TRF-X-000007', 'w1', ?, ?, ?, '2026-03-09', 'u1', ?)",
            {id, to, status, beforeT(), beforeT()});
        for (const auto& [batchId, qty] : legs) {
            // Quantities are passed as positive numbers and stored negated, so 3 becomes a leg of
            // -3. The product comes from the batch row, which must therefore exist: for an unknown
            // batch the SELECT finds no row and no leg is inserted, without an error. The cost of
            // 321 differs from the batch costs used here, so a receive that copies the leg's cost
            // can be told from one that reads the batch.
            sql("INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
                "movement_type, qty_delta, unit_cost_iqd, transfer_id, occurred_at, "
                "business_date, created_at) SELECT lower(hex(randomblob(16))), 'ph', 'w1', id, "
                "product_id, 'transfer_out', ?, 321, ?, ?, '2026-03-09', ? FROM batches "
                "WHERE id = ?",
                {-qty, id, afterT(), afterT(), batchId});
        }
    }
};

// Covers both sides of the limit: 10 of 9 is refused, 9 of 9 goes through and empties the source.
TEST_F(TransferRepositoryTest, ALineOfTheWholeOnHandIsSentAndOneMoreIsRefused) {
    EXPECT_EQ(refusal(repo().send(context(), QStringLiteral("w1"), {line(QStringLiteral("b1"), 10)},
                                  std::nullopt, QStringLiteral("w2"))),
              QStringLiteral("Amoxil: المتوفر الآن 9 وحدة فقط في المخزن المُرسِل"));
    expectNothingWritten();

    const QString id = send({line(QStringLiteral("b1"), 9)});
    // The refused attempt ran first, so number 1 here also shows that it did not consume one.
    EXPECT_EQ(value("SELECT doc_no FROM stock_transfers WHERE id = ?", {id}),
              db::SqlValue(QStringLiteral("TRF-T-000001")));
    EXPECT_EQ(onHand(QStringLiteral("w1"), QStringLiteral("b1")), 0);
    // The units are in the destination as soon as the send returns; no receive step is needed.
    EXPECT_EQ(onHand(QStringLiteral("w2"), QStringLiteral("b1")), 9);
}

TEST_F(TransferRepositoryTest, ThreeLinesWriteOneHeaderAndTwoLegsEachAtTheLinesCost) {
    product(QStringLiteral("p2"), QStringLiteral("Brufen"));
    // Both batches are stored at 400 while their lines below say 390 and 410, so a leg costed from
    // the batch row would show up as 400.
    batch(QStringLiteral("b2"), QStringLiteral("p2"), 400);
    batch(QStringLiteral("b3"), QStringLiteral("p2"), 400);
    movement(QStringLiteral("w1"), QStringLiteral("b2"), 5, afterT(), "purchase_in");
    movement(QStringLiteral("w1"), QStringLiteral("b3"), 5, afterT(), "purchase_in");
    // The cost goes as the line carries it; the batch's own is not read again.
    const QString id =
        send({line(QStringLiteral("b1"), 4),
              line(QStringLiteral("b2"), 2, QStringLiteral("p2"), QStringLiteral("Brufen"), 390),
              line(QStringLiteral("b3"), 5, QStringLiteral("p2"), QStringLiteral("Brufen"), 410)},
             QStringLiteral("  للفرع  "));

    // The note was passed with spaces around it and is stored trimmed. The times and the business
    // date are those of the fixture's clock, and creation and occurrence are the same instant.
    EXPECT_EQ(count("SELECT count(*) FROM stock_transfers WHERE id = ? AND status = 'posted' AND "
                    "from_warehouse_id = 'w1' AND to_warehouse_id = 'w2' AND note = 'للفرع' AND "
                    "pharmacy_id = 'ph' AND created_by = 'u1' AND business_date = '2026-03-10' "
                    "AND occurred_at = '2026-03-10T12:00:00.000Z' AND created_at = occurred_at",
                    {id}),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE transfer_id = ?", {id}), 6);
    // Three lines give six legs that cancel out: -4 + 4, -2 + 2 and -5 + 5. A sum other than 0
    // would mean that stock appeared or vanished on the way.
    EXPECT_EQ(count("SELECT sum(qty_delta) FROM stock_movements WHERE transfer_id = ?", {id}), 0);
    // All six legs must pass the same filter, so one leg with a wrong sign, warehouse or shift
    // lowers the count. Their note holds the document number, not the note the sender typed, which
    // stays on the header.
    EXPECT_EQ(
        count("SELECT count(*) FROM stock_movements WHERE transfer_id = ?1 AND "
              "note = 'نقل TRF-T-000001' AND shift_id = 's1' AND terminal_id = 't1' AND "
              "created_by = 'u1' AND occurred_at = '2026-03-10T12:00:00.000Z' AND "
              "created_at = occurred_at AND doc_type IS NULL AND waste_id IS NULL AND "
              "((movement_type = 'transfer_out' AND warehouse_id = 'w1' AND qty_delta < 0) "
              " OR (movement_type = 'transfer_in' AND warehouse_id = 'w2' AND qty_delta > 0))",
              {id}),
        6);
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE batch_id = 'b2' AND "
                    "unit_cost_iqd = 390 AND abs(qty_delta) = 2"),
              2);
    // The purchase that stocked b3 was 5 units as well, so it is the cost of 410 that tells the
    // two transfer legs from it.
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE batch_id = 'b3' AND "
                    "unit_cost_iqd = 410 AND abs(qty_delta) = 5"),
              2);
    EXPECT_EQ(onHand(QStringLiteral("w1"), QStringLiteral("b3")), 0);
    EXPECT_EQ(onHand(QStringLiteral("w2"), QStringLiteral("b3")), 5);

    // A blank note is stored as none.
    const QString second = send({line(QStringLiteral("b1"), 1)}, QStringLiteral("   "));
    EXPECT_EQ(value("SELECT note FROM stock_transfers WHERE id = ?", {second}),
              db::SqlValue(nullptr));
}

// The cases run one after another on the same database. That works because a refusal must leave it
// untouched, which is checked after each case; a row left by one would also fail those after it.
TEST_F(TransferRepositoryTest, RefusedSendsWriteNothing) {
    struct Case {
        const char* name;
        QString from;
        QString to;
        QList<TransferLine> lines;
        QString message;
    };
    // In the case of a quantity of 0 the first line is valid, so the whole transfer has to be
    // refused and not just the bad line. An inactive warehouse and an unknown one give the same
    // message, on either side. In the last case, adding two maximum values would overflow; wrapped
    // around, the sum would be -2, which a plain comparison with the 9 on hand would let pass.
    const std::vector<Case> cases = {
        {"same warehouse",
         QStringLiteral("w1"),
         QStringLiteral("w1"),
         {line(QStringLiteral("b1"), 1)},
         QStringLiteral("اختر مخزنين مختلفين")},
        {"no lines",
         QStringLiteral("w1"),
         QStringLiteral("w2"),
         {},
         QStringLiteral("أضف مادة واحدة على الأقل")},
        {"a quantity of 0",
         QStringLiteral("w1"),
         QStringLiteral("w2"),
         {line(QStringLiteral("b1"), 1), line(QStringLiteral("b1"), 0)},
         QStringLiteral("الكمية يجب أن تكون أكبر من صفر")},
        {"an inactive destination",
         QStringLiteral("w1"),
         QStringLiteral("w3"),
         {line(QStringLiteral("b1"), 1)},
         QStringLiteral("أحد المخزنين لم يعد متاحاً")},
        {"an unknown source",
         QStringLiteral("w9"),
         QStringLiteral("w2"),
         {line(QStringLiteral("b1"), 1)},
         QStringLiteral("أحد المخزنين لم يعد متاحاً")},
        // Two lines of one batch together take more than the source holds.
        {"one batch over two lines",
         QStringLiteral("w1"),
         QStringLiteral("w2"),
         {line(QStringLiteral("b1"), 6), line(QStringLiteral("b1"), 5)},
         QStringLiteral("Amoxil: المتوفر الآن 9 وحدة فقط في المخزن المُرسِل")},
        {"a sum past the integer range",
         QStringLiteral("w1"),
         QStringLiteral("w2"),
         {line(QStringLiteral("b1"), std::numeric_limits<std::int64_t>::max()),
          line(QStringLiteral("b1"), std::numeric_limits<std::int64_t>::max())},
         QStringLiteral("Amoxil: المتوفر الآن 9 وحدة فقط في المخزن المُرسِل")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(repo().send(context(), c.from, c.lines, std::nullopt, c.to)), c.message);
        expectNothingWritten();
    }
}

// Stock counted per batch, not per line: with 10 on hand, lines of 6 and 5
// would each pass on their own.
TEST_F(TransferRepositoryTest, TwoLinesOfOneBatchAreCheckedByTheirSum) {
    // The later snapshot takes the place of the first instead of adding to it: the message below
    // speaks of 10 units, not 19.
    snapshot(QStringLiteral("s1b"), QStringLiteral("w1"), QStringLiteral("b1"), 10, afterT());
    EXPECT_EQ(refusal(repo().send(context(), QStringLiteral("w1"),
                                  {line(QStringLiteral("b1"), 6), line(QStringLiteral("b1"), 5)},
                                  std::nullopt, QStringLiteral("w2"))),
              QStringLiteral("Amoxil: المتوفر الآن 10 وحدة فقط في المخزن المُرسِل"));
    expectNothingWritten();
    // 6 + 4 is exactly the 10 on hand, so two lines of one batch are accepted as long as their sum
    // fits.
    send({line(QStringLiteral("b1"), 6), line(QStringLiteral("b1"), 4)});
    EXPECT_EQ(onHand(QStringLiteral("w1"), QStringLiteral("b1")), 0);
}

// The send passes its own checks and then fails in the database, because its id is already taken
// by another header. The failure must undo the write as a whole: no legs, no outbox entry and the
// stock still at 9.
TEST_F(TransferRepositoryTest, AHeaderTheTableRefusesLeavesNoLeg) {
    sentTransfer(QStringLiteral("taken"), QStringLiteral("w2"), QStringLiteral("received"), {});
    // The source gives the same id on every call, so the new header collides with the row inserted
    // above.
    auto fixed = repo([] { return QStringLiteral("taken"); });
    // The error arrives as DatabaseError and is not turned into a TransferFailure, which is why
    // refusal() cannot be used here.
    EXPECT_THROW(await(fixed.send(context(), QStringLiteral("w1"), {line(QStringLiteral("b1"), 2)},
                                  std::nullopt, QStringLiteral("w2"))),
                 db::DatabaseError);
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);
    EXPECT_EQ(onHand(QStringLiteral("w1"), QStringLiteral("b1")), 9);
}

// Sending and receiving are held to the same three conditions and must give the same message for
// each. The waiting transfer is the control: it has to be still in status sent after every case.
TEST_F(TransferRepositoryTest, SendingAndReceivingNeedTheRightAnOpenShiftAndAnOpenDay) {
    sentTransfer(QStringLiteral("old"), QStringLiteral("w2"), QStringLiteral("sent"),
                 {{QStringLiteral("b1"), 3}});
    const auto sendAs = [this](const PostingContext& ctx) {
        return repo().send(ctx, QStringLiteral("w1"), {line(QStringLiteral("b1"), 1)}, std::nullopt,
                           QStringLiteral("w2"));
    };
    const auto receiveAs = [this](const PostingContext& ctx) {
        return repo().receive(ctx, QStringLiteral("old"));
    };
    // The expected texts are taken from SaleFailure, so a transfer refused for one of these
    // reasons has to use the same wording as a sale, although it is caught as a TransferFailure.
    const QString notPermitted =
        SaleFailure::notPermitted(permissions::label(Permission::transferStock)).message();
    const QString dayClosed = SaleFailure::dayClosed(QStringLiteral("2026-03-10")).message();
    struct Case {
        const char* name;
        // Runs right before the two attempts of its case. What it changes in the database stays
        // for the cases that follow, so their order matters.
        std::function<void()> before;
        PostingContext context;
        QString message;
    };
    const std::vector<Case> cases = {
        {"without the right", [] {}, context(QStringLiteral("u2")), notPermitted},
        {"a person who is not here", [] {}, context(QStringLiteral("ghost")), notPermitted},
        {"the shift closed", [this] { sql("UPDATE shifts SET status = 'closed'"); }, context(),
         SaleFailure::noOpenShift().message()},
        {"the day sealed",
         [this] {
             // The case before left the shift closed. It is opened again so that the sealed day is
             // the one thing left to refuse.
             sql("UPDATE shifts SET status = 'open'");
             seal(QStringLiteral("2026-03-10"));
         },
         context(), dayClosed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        EXPECT_EQ(refusal(sendAs(c.context)), c.message);
        EXPECT_EQ(refusal(receiveAs(c.context)), c.message);
        // The one header is the waiting transfer itself; a send that got through would make it
        // two.
        EXPECT_EQ(count("SELECT count(*) FROM stock_transfers"), 1);
        EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE movement_type = 'transfer_in'"),
                  0);
        EXPECT_EQ(value("SELECT status FROM stock_transfers WHERE id = 'old'"),
                  db::SqlValue(QStringLiteral("sent")));
    }
}

// Receiving mirrors the stored outgoing legs: legs of -3 and -4 become +3 and +4 in the
// destination named on the header, at the cost the legs carry. It then moves the status to
// received, which blocks a second run.
TEST_F(TransferRepositoryTest, ASentTransferIsReceivedWholeIntoItsOwnDestinationOnce) {
    product(QStringLiteral("p2"), QStringLiteral("Brufen"));
    // This batch is never stocked in w1, so its outgoing leg takes the source below zero.
    // Receiving goes ahead all the same.
    batch(QStringLiteral("b2"), QStringLiteral("p2"));
    // The destination was closed since: receiving does not ask.
    sentTransfer(QStringLiteral("old"), QStringLiteral("w3"), QStringLiteral("sent"),
                 {{QStringLiteral("b1"), 3}, {QStringLiteral("b2"), 4}});
    await(repo().receive(context(), QStringLiteral("old")));

    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE movement_type = 'transfer_in' AND "
                    "transfer_id = 'old' AND warehouse_id = 'w3' AND unit_cost_iqd = 321 AND "
                    "note = 'استلام TRF-X-000007' AND shift_id = 's1' AND created_by = 'u1' AND "
                    "occurred_at = '2026-03-10T12:00:00.000Z'"),
              2);
    EXPECT_EQ(onHand(QStringLiteral("w3"), QStringLiteral("b1")), 3);
    EXPECT_EQ(onHand(QStringLiteral("w3"), QStringLiteral("b2")), 4);
    EXPECT_EQ(value("SELECT status FROM stock_transfers WHERE id = 'old'"),
              db::SqlValue(QStringLiteral("received")));

    // A transfer that was received and one that was posted in a single step give the same message,
    // since in both the goods have already arrived. Without this refusal the incoming legs would
    // be written twice.
    const QString received = QStringLiteral("هذا النقل مُستلَم مسبقاً");
    EXPECT_EQ(refusal(repo().receive(context(), QStringLiteral("old"))), received);
    const QString posted = send({line(QStringLiteral("b1"), 1)});
    EXPECT_EQ(refusal(repo().receive(context(), posted)), received);
    // A header without outgoing legs has nothing to bring in, and it gets a message of its own
    // instead of being received empty.
    sentTransfer(QStringLiteral("empty"), QStringLiteral("w2"), QStringLiteral("sent"), {});
    EXPECT_EQ(refusal(repo().receive(context(), QStringLiteral("empty"))),
              QStringLiteral("لا توجد حركات لهذا النقل"));
    EXPECT_EQ(refusal(repo().receive(context(), QStringLiteral("nope"))),
              QStringLiteral("لم يعد النقل موجوداً"));
    // Two legs come from receiving the old transfer and one from the single-step send. The refused
    // attempts must add none.
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE movement_type = 'transfer_in'"),
              2 + 1);
}

TEST_F(TransferRepositoryTest, CandidatesAreBatchesWithStockThatMatchTheSearch) {
    // The percent sign here and the underscore in the next product's name are wildcards in SQL
    // LIKE. The searches for them below must match them as plain characters; as wildcards they
    // would return all the candidates.
    product(QStringLiteral("p2"), QStringLiteral("Zinc 50% cream"));
    // The first name is empty, which sorts this product ahead of the others, while the name shown
    // is taken from the second one.
    product(QStringLiteral("p3"), QStringLiteral(""), QStringLiteral("فيتامين_د"));
    product(QStringLiteral("p4"), QStringLiteral("Plain"));
    batch(QStringLiteral("b2"), QStringLiteral("p2"), 100, false, QStringLiteral("2027-01-31"),
          QStringLiteral("ZX-77"));
    batch(QStringLiteral("b3"), QStringLiteral("p3"));
    // Added before b5 although it expires later, so a list in insertion order would not pass the
    // check on expiry.
    batch(QStringLiteral("b4"), QStringLiteral("p4"), 100, false, QStringLiteral("2026-09-30"));
    batch(QStringLiteral("b5"), QStringLiteral("p4"), 100, false, QStringLiteral("2026-08-31"));
    batch(QStringLiteral("bq"), QStringLiteral("p4"), 100, true);  // quarantined
    batch(QStringLiteral("b0"), QStringLiteral("p4"));             // nothing left
    batch(QStringLiteral("bn"), QStringLiteral("p4"));             // below zero
    for (const char* b : {"b2", "b3", "b4", "b5", "bq"})
        movement(QStringLiteral("w1"), QLatin1String(b), 3, afterT(), "purchase_in");
    movement(QStringLiteral("w1"), QStringLiteral("b0"), 2, afterT(), "purchase_in");
    movement(QStringLiteral("w1"), QStringLiteral("b0"), -2, afterT(2));
    // Over both warehouses this batch stands at -2 + 9 = 7, but in w1 it is below zero. It must
    // stay out of the list, which shows that stock is counted per warehouse.
    movement(QStringLiteral("w1"), QStringLiteral("bn"), -2, afterT());
    movement(QStringLiteral("w2"), QStringLiteral("bn"), 9, afterT(), "purchase_in");
    sql("INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, created_at) "
        "VALUES ('bc', 'ph', 'p4', '06221234567890', 'x')");

    const auto batchesOf = [this](const QString& query) {
        QStringList out;
        for (const TransferLine& l : await(repo().available(query, QStringLiteral("w1"))))
            out << l.batchId;
        return out;
    };
    struct Case {
        QString query;
        QStringList expected;
    };
    // The searches cover the batch number, trimmed and regardless of case, the barcode and the
    // product name. The barcode belongs to p4, yet just two of its five batches come back: the
    // others are quarantined, used up or below zero.
    const std::vector<Case> cases = {
        {{}, {"b3", "b1", "b5", "b4", "b2"}},  // by stored name, then expiry
        {QStringLiteral("  zx-7 "), {"b2"}},
        {QStringLiteral("2212345"), {"b5", "b4"}},  // a fragment of a barcode
        {QStringLiteral("%"), {"b2"}},
        {QStringLiteral("_"), {"b3"}},
        {QStringLiteral("فيتامين"), {"b3"}},
        {QStringLiteral("none"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(batchesOf(c.query), c.expected);
    }

    const auto all = await(repo().available(QString(), QStringLiteral("w1")));
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all[0].productName, QStringLiteral("فيتامين_د"));
    EXPECT_EQ(all[1].available, 9);
    // A candidate reports the stock in available and leaves quantity at 0; how much to send is not
    // decided by the search.
    EXPECT_EQ(all[1].quantity, 0);
    EXPECT_EQ(all[1].unitCostIqd, 250);
    EXPECT_EQ(all[4].batchNumber, QStringLiteral("ZX-77"));
    EXPECT_EQ(all[4].expiryDate, QDateTime(QDate(2027, 1, 31), QTime(0, 0)));

    // At most 50, the first ones by name.
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
        "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
        "unit_cost_iqd, received_at, created_at, updated_at) SELECT printf('x%02d', i), 'ph', "
        "'p1', 'X' || i, printf('2027-%02d-01', i % 12 + 1), 10, 'x', 'x', 'x' FROM n");
    // Gives one unit to each of the 60 new batches, as a batch without stock would not be a
    // candidate. With the five from before, 65 now qualify and the limit has something to cut.
    sql("INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
        "movement_type, qty_delta, occurred_at, business_date, created_at) SELECT 'm-' || id, "
        "'ph', 'w1', id, product_id, 'purchase_in', 1, 'x', 'x', 'x' FROM batches "
        "WHERE id LIKE 'x%'");
    const auto capped = await(repo().available(QString(), QStringLiteral("w1")));
    ASSERT_EQ(capped.size(), 50);
    EXPECT_EQ(capped[0].batchId, QStringLiteral("b3"));
    // Row 0 is b3 of another product, so the comparison starts with rows 1 and 2. The 49 places
    // after b3 all go to p1, which has 61 batches with stock, so those of p4 and p2 no longer fit.
    for (qsizetype i = 2; i < capped.size(); ++i) {
        EXPECT_EQ(capped[i].productId, QStringLiteral("p1"));
        EXPECT_TRUE(capped[i - 1].expiryDate.value() <= capped[i].expiryDate.value());
    }
}

TEST_F(TransferRepositoryTest, TheLinesOfATransferAreItsOutgoingLegs) {
    // The last two arguments give this product pack sizes, which p1 lacks, so the test sees one
    // line with a pack and one without.
    product(QStringLiteral("p0"), QStringLiteral("Aspirin"), {}, {}, 20, 10);
    batch(QStringLiteral("b0"), QStringLiteral("p0"), 80);
    movement(QStringLiteral("w1"), QStringLiteral("b0"), 30, afterT(), "purchase_in");
    const QString id =
        send({line(QStringLiteral("b0"), 20, QStringLiteral("p0"), QStringLiteral("Aspirin"), 80),
              line(QStringLiteral("b1"), 4)});
    const auto lines = await(repo().linesOf(id));
    ASSERT_EQ(lines.size(), 2);
    // Aspirin was sent first but Amoxil is listed first: the lines are ordered by product name,
    // not by how they were entered.
    EXPECT_EQ(lines[0].productName, QStringLiteral("Amoxil"));
    EXPECT_EQ(lines[0].quantity, 4);
    EXPECT_FALSE(lines[0].pack);
    EXPECT_EQ(lines[1].batchId, QStringLiteral("b0"));
    EXPECT_EQ(lines[1].productId, QStringLiteral("p0"));
    // The stored leg is -20; the line shows it as a positive quantity. The incoming leg of the
    // same batch must not turn up as a second line.
    EXPECT_EQ(lines[1].quantity, 20);
    EXPECT_EQ(lines[1].unitCostIqd, 80);
    // Current stock is not filled in for the lines of a past transfer, unlike for candidates.
    EXPECT_FALSE(lines[1].available);
    ASSERT_TRUE(lines[1].pack);
    EXPECT_EQ(lines[1].pack->factor(PackLevel::strip), 10);
    EXPECT_TRUE(await(repo().linesOf(QStringLiteral("nope"))).isEmpty());
}

TEST_F(TransferRepositoryTest, TheHistoryIsTheNewest120OfEveryKind) {
    // Writes 121 transfers, t000 to t120, one minute apart, so that exactly one is too many. The
    // status follows i % 3: 119 gives 2 and is received, 118 gives 1 and is sent.
    sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
        "INSERT INTO stock_transfers (id, pharmacy_id, doc_no, from_warehouse_id, "
        "to_warehouse_id, status, occurred_at, business_date, created_by, created_at) "
        "SELECT printf('t%03d', i), 'ph', printf('TRF-T-%06d', i + 1), 'w1', 'w2', "
        "CASE i % 3 WHEN 0 THEN 'posted' WHEN 1 THEN 'sent' ELSE 'received' END, "
        "strftime('%Y-%m-%dT%H:%M:00.000Z', '2026-02-01 10:00', i || ' minutes'), "
        "'2026-02-01', 'u1', 'x' FROM n");
    // The newest: its source gone, another pharmacy's, an odd status, two
    // outgoing legs of one batch and one of another.
    sql("UPDATE stock_transfers SET from_warehouse_id = 'gone', pharmacy_id = 'other', "
        "status = 'odd', created_by = 'nobody' WHERE id = 't120'");
    product(QStringLiteral("p2"), QStringLiteral("Brufen"));
    batch(QStringLiteral("b2"), QStringLiteral("p2"));
    sql("INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
        "movement_type, qty_delta, transfer_id, occurred_at, business_date, created_at) VALUES "
        "('leg-1', 'ph', 'w1', 'b1', 'p1', 'transfer_out', -2, 't120', 'x', 'x', 'x'), "
        "('leg-2', 'ph', 'w1', 'b1', 'p1', 'transfer_out', -3, 't120', 'x', 'x', 'x'), "
        "('leg-3', 'ph', 'w1', 'b2', 'p2', 'transfer_out', -4, 't120', 'x', 'x', 'x'), "
        "('leg-4', 'ph', 'w2', 'b2', 'p2', 'transfer_in', 4, 't120', 'x', 'x', 'x')");

    auto query = repo().watchTransfers();
    ASSERT_TRUE(waitUntil([&] { return query->latest().has_value(); }, 20000));
    // A copy, so the checks below work on one fixed result even if the live query delivers
    // another.
    const QList<TransferDoc> docs = *query->latest();
    ASSERT_EQ(docs.size(), 120);
    const TransferDoc& newest = docs[0];
    EXPECT_EQ(newest.id, QStringLiteral("t120"));
    // A transfer whose source warehouse no longer exists still appears, with a dash for the name.
    // Belonging to another pharmacy does not hide it either.
    EXPECT_EQ(newest.fromName, QStringLiteral("—"));
    EXPECT_EQ(newest.toName, QStringLiteral("الفرع"));
    // A status that is not recognised is read as posted.
    EXPECT_EQ(newest.status, TransferStatus::posted);
    // Lines are counted by distinct batch, so the two legs of b1 make one line. The units add up
    // all the outgoing legs, 2 + 3 + 4, and leave out the incoming leg of 4.
    EXPECT_EQ(newest.lineCount, 2);
    EXPECT_EQ(newest.units, 2 + 3 + 4);
    EXPECT_FALSE(newest.createdByName);
    EXPECT_EQ(docs[1].id, QStringLiteral("t119"));
    EXPECT_EQ(docs[1].status, TransferStatus::received);
    EXPECT_EQ(docs[1].fromName, QStringLiteral("الرئيسي"));
    EXPECT_EQ(docs[1].createdByName, QStringLiteral("name of u1"));
    EXPECT_EQ(docs[1].businessDate, QStringLiteral("2026-02-01"));
    EXPECT_EQ(docs[1].lineCount, 0);
    EXPECT_EQ(docs[1].units, 0);
    EXPECT_EQ(docs[2].status, TransferStatus::sent);
    // With 120 places for 121 transfers, the oldest one, t000, drops out.
    EXPECT_EQ(docs.back().id, QStringLiteral("t001"));

    // A new transfer comes in at the top, numbered after the stored ones.
    const QString id = send({line(QStringLiteral("b1"), 1)});
    // The clock stands in March and the stored transfers are from February, so the new one sorts
    // first once the query has picked up the write.
    ASSERT_TRUE(waitUntil([&] { return query->latest()->front().id == id; }, 20000));
    // The highest stored number is 121, on t120. It was inserted directly and now belongs to
    // another pharmacy, yet the next number has to go past it.
    EXPECT_EQ(query->latest()->front().docNo, QStringLiteral("TRF-T-000122"));
    EXPECT_EQ(query->latest()->size(), 120);
}

}  // namespace
}  // namespace velora::testing
