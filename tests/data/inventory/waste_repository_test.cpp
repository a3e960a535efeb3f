/*
 * Checks the waste repository from report to review: a report records a pending loss, an approval
 * takes it out of stock, and a rejection closes it without touching stock. The fixture starts with
 * 7 pieces of one batch, an open shift and five people with different rights, and tests change one
 * condition at a time by plain SQL. A refusal is checked by its message and then by what must not
 * have changed: status, movements or document numbers. The last tests cover the log of records and
 * the search for batches that can be reported.
 */
#include "data/inventory/waste_repository.h"

#include "domain/inventory/waste_failure.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"
#include "inventory_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace velora::testing {
namespace {

// Shift, product, batch and snapshot are set up before each test, so a test begins with 7 pieces
// of b1 in w1 at a cost of 1000. Changing that snapshot shifts the figures in nearly all the
// report and approval tests.
class WasteRepositoryTest : public InventoryDbTest {
protected:
    void SetUp() override {
        InventoryDbTest::SetUp();
        // u1 reports (and may approve others' reports), u2 approves, u3 only
        // reports, u4 approved once but has left, u5 may do neither.
        person(QStringLiteral("u1"), QStringLiteral("manager"),
               {QStringLiteral("report_waste"), QStringLiteral("approve_waste")});
        person(QStringLiteral("u2"), QStringLiteral("owner"), {QStringLiteral("approve_waste")});
        person(QStringLiteral("u3"), QStringLiteral("cashier"), {QStringLiteral("report_waste")});
        person(QStringLiteral("u4"), QStringLiteral("owner"), {});
        person(QStringLiteral("u5"), QStringLiteral("pharmacist"), {QStringLiteral("sell")});
        sql("UPDATE profiles SET is_active = 0 WHERE id = 'u4'");
        openShift();
        product(QStringLiteral("p1"), QStringLiteral("Amoxil"));
        batch(QStringLiteral("b1"), QStringLiteral("p1"), 1000);
        snapshot(QStringLiteral("s1"), QStringLiteral("w1"), QStringLiteral("b1"), 7, T());
    }

    // Made anew for each call, so what one call leaves for the next has to be in the database.
    WasteRepository repo() { return WasteRepository(m_pool, m_clock); }

    // Uses b1 and, unless told otherwise, a context of u1 at terminal t1 with warehouse w1. That
    // makes u1 the reporter, who can then not be the reviewer.
    QString report(std::int64_t quantity, const QString& note = {},
                   const PostingContext& ctx = context(),
                   WasteReason reason = WasteReason::breakage) {
        return await(repo().report(QStringLiteral("b1"), ctx, note, quantity, reason));
    }
    // The approver is passed as an id of its own, separate from the person in the context. By
    // default u2 approves while u1 is the one at the terminal.
    void approve(const QString& id, const QString& approver = QStringLiteral("u2"),
                 std::optional<QString> note = std::nullopt,
                 const PostingContext& ctx = context()) {
        await(repo().approve(ctx, std::move(note), id, approver));
    }

    // Catches WasteFailure alone, so the shift, day and permission refusals must arrive as that
    // type even where their text is taken from SaleFailure. Anything else escapes and fails the
    // test.
    template <class Task>
    QString refusal(Task task) {
        try {
            await(std::move(task));
        } catch (const WasteFailure& f) {
            return f.message();
        }
        ADD_FAILURE() << "the write was not refused";
        return {};
    }

    // A value that is not text becomes an empty string, which equals no expected status, so the
    // comparison fails instead of std::get throwing.
    QString statusOf(const QString& id) {
        const auto v = value("SELECT status FROM waste_records WHERE id = ?", {id});
        return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
    }
    // Counts movements of every type. The opening stock is a snapshot and not a movement, so the
    // count starts at zero.
    std::int64_t movements() { return count("SELECT count(*) FROM stock_movements"); }

    // Opens a new watch for each call and takes its first result, so it suits rows written before
    // the call and not changes made afterwards.
    QList<WasteRecord> records() {
        auto query = repo().watchRecords();
        EXPECT_TRUE(waitUntil([&] { return query->latest().has_value(); }, 20000));
        return query->latest().value_or(QList<WasteRecord>());
    }
};

TEST_F(WasteRepositoryTest, AReportUpToTheOnHandIsPendingAndMovesNothing) {
    // One piece more than the 7 on hand is refused, and the message names the 7. Exactly 7 is
    // accepted below, so the limit is inclusive.
    EXPECT_EQ(refusal(repo().report(QStringLiteral("b1"), context(), {}, 8, WasteReason::expired)),
              QStringLiteral("الكمية أكبر من الرصيد المتاح (7 وحدة) في هذا المخزن"));
    EXPECT_EQ(count("SELECT count(*) FROM waste_records"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);

    const QString id = report(7, QStringLiteral("   "));
    // The cost is copied from the batch and the blank note is stored as NULL. The number ends in
    // 000001 although a report was refused before it, so a refusal uses up no number.
    EXPECT_EQ(count("SELECT count(*) FROM waste_records WHERE id = ? AND doc_no = 'WST-T-000001' "
                    "AND status = 'pending' AND qty_base_units = 7 AND reason = 'breakage' AND "
                    "unit_cost_iqd = 1000 AND note IS NULL AND warehouse_id = 'w1' AND "
                    "batch_id = 'b1' AND product_id = 'p1' AND reported_by = 'u1' AND "
                    "reported_at = '2026-03-10T12:00:00.000Z' AND created_at = reported_at AND "
                    "updated_at = reported_at AND business_date = '2026-03-10' AND "
                    "shift_id = 's1' AND terminal_id = 't1' AND pharmacy_id = 'ph' AND "
                    "reviewed_by IS NULL AND reviewed_at IS NULL AND review_note IS NULL",
                    {id}),
              1);
    // A pending report leaves both the movements and the on-hand alone; stock changes at approval.
    EXPECT_EQ(movements(), 0);
    EXPECT_EQ(onHand(QStringLiteral("w1"), QStringLiteral("b1")), 7);

    // All 7 pieces are already in a pending report, yet one more is accepted. Pending reports
    // reserve nothing, which is why the on-hand has to be checked again at approval.
    const QString noted = report(1, QStringLiteral(" مكسورة "));
    EXPECT_EQ(value("SELECT note FROM waste_records WHERE id = ?", {noted}),
              db::SqlValue(QStringLiteral("مكسورة")));
    EXPECT_EQ(value("SELECT doc_no FROM waste_records WHERE id = ?", {noted}),
              db::SqlValue(QStringLiteral("WST-T-000002")));
}

TEST_F(WasteRepositoryTest, ReportsAreRefusedBeforeAnyWrite) {
    // A quantity below one is refused before the transaction: even a closed
    // shift, which the transaction would find, does not come first.
    sql("UPDATE shifts SET status = 'closed'");
    // The shift is closed at this point, so getting the quantity message and not the shift message
    // proves which check runs first.
    EXPECT_EQ(refusal(repo().report(QStringLiteral("b1"), context(), {}, 0, WasteReason::expired)),
              QStringLiteral("الكمية يجب أن تكون أكبر من صفر"));
    EXPECT_EQ(refusal(repo().report(QStringLiteral("b1"), context(), {}, -3, WasteReason::expired)),
              QStringLiteral("الكمية يجب أن تكون أكبر من صفر"));
    sql("UPDATE shifts SET status = 'open'");

    const QString notPermitted =
        SaleFailure::notPermitted(permissions::label(Permission::reportWaste)).message();
    // The before step changes the database just ahead of its own report, and nothing resets it
    // afterwards.
    struct Case {
        const char* name;
        std::function<void()> before;
        QString batchId;
        PostingContext context;
        QString message;
    };
    // The order of the cases matters, because their changes pile up: the shift closed by the
    // fourth is opened again by the fifth, and the sealed day comes last since nothing here
    // unseals it.
    const std::vector<Case> cases = {
        {"an unknown batch", [] {}, QStringLiteral("nope"), context(),
         QStringLiteral("لم تعد هذه الدفعة موجودة")},
        {"without the right", [] {}, QStringLiteral("b1"), context(QStringLiteral("u5")),
         notPermitted},
        {"a person who has left", [] {}, QStringLiteral("b1"), context(QStringLiteral("u4")),
         notPermitted},
        {"the shift closed", [this] { sql("UPDATE shifts SET status = 'closed'"); },
         QStringLiteral("b1"), context(), SaleFailure::noOpenShift().message()},
        {"the day sealed",
         [this] {
             sql("UPDATE shifts SET status = 'open'");
             seal(QStringLiteral("2026-03-10"));
         },
         QStringLiteral("b1"), context(),
         SaleFailure::dayClosed(QStringLiteral("2026-03-10")).message()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // A quantity of 1 is within the 7 on hand, so the quantity cannot be what refuses the
        // report.
        EXPECT_EQ(refusal(repo().report(c.batchId, c.context, {}, 1, WasteReason::recall)),
                  c.message);
        EXPECT_EQ(count("SELECT count(*) FROM waste_records"), 0);
        // A counter row may exist, but it must not have moved; otherwise a refused report would
        // leave a gap in the document numbers.
        EXPECT_EQ(count("SELECT count(*) FROM doc_counters WHERE last_value > 0"), 0);
    }
}

TEST_F(WasteRepositoryTest, ApprovalTakesTheRecordedQuantityOutOfTheRecordsWarehouse) {
    const QString id = report(4);
    // The batch now costs 1500, while the record keeps the 1000 it was reported at. The movement
    // must use the record's figure.
    sql("UPDATE batches SET unit_cost_iqd = 1500 WHERE id = 'b1'");
    // Approved later from a terminal whose own warehouse is another one.
    m_clock.advance(60 * 60 * 1000);
    // The context names w2 to show that the stock leaves the warehouse stored in the record. Using
    // the context's warehouse would take pieces from a place that never held them.
    PostingContext elsewhere = context();
    elsewhere.warehouseId = QStringLiteral("w2");
    approve(id, QStringLiteral("u2"), QStringLiteral("  معاينة  "), elsewhere);

    // The movement belongs to the moment of approval, 13:00, and not to the report at 12:00. Its
    // created_by is u1, the person in the context, while the approver u2 is kept on the record.
    // The waste_id and the number in the note lead back to the report.
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE movement_type = 'damage_out' AND "
                    "warehouse_id = 'w1' AND batch_id = 'b1' AND product_id = 'p1' AND "
                    "qty_delta = -4 AND unit_cost_iqd = 1000 AND waste_id = ? AND "
                    "note = 'تالف WST-T-000001' AND created_by = 'u1' AND shift_id = 's1' AND "
                    "terminal_id = 't1' AND occurred_at = '2026-03-10T13:00:00.000Z' AND "
                    "created_at = occurred_at AND doc_type IS NULL AND transfer_id IS NULL",
                    {id}),
              1);
    EXPECT_EQ(movements(), 1);
    // 7 - 4 = 3, the first time this loss shows in the stock.
    EXPECT_EQ(onHand(QStringLiteral("w1"), QStringLiteral("b1")), 3);
    EXPECT_EQ(count("SELECT count(*) FROM waste_records WHERE id = ? AND status = 'approved' AND "
                    "reviewed_by = 'u2' AND reviewed_at = '2026-03-10T13:00:00.000Z' AND "
                    "updated_at = reviewed_at AND review_note = 'معاينة' AND "
                    "reported_by = 'u1'",
                    {id}),
              1);

    // A blank review note is stored as none.
    const QString second = report(1);
    approve(second, QStringLiteral("u2"), QStringLiteral("  "));
    EXPECT_EQ(value("SELECT review_note FROM waste_records WHERE id = ?", {second}),
              db::SqlValue(nullptr));
}

TEST_F(WasteRepositoryTest, ApprovalReadsTheOnHandAgain) {
    const QString id = report(5);
    // 7 - 4 = 3 pieces are left, fewer than the 5 reported, so an approval now would push the
    // stock below zero.
    movement(QStringLiteral("w1"), QStringLiteral("b1"), -4, afterT());  // sold down to 3
    EXPECT_EQ(refusal(repo().approve(context(), std::nullopt, id, QStringLiteral("u2"))),
              QStringLiteral("الرصيد المتاح الآن 3 وحدة فقط — راجع الكمية قبل الاعتماد"));
    // The refusal must leave the record pending, or it could not be approved once the stock is
    // back.
    EXPECT_EQ(statusOf(id), QStringLiteral("pending"));
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE movement_type = 'damage_out'"), 0);

    // The return brings the stock to 3 + 2 = 5, exactly the reported quantity. That is enough, and
    // the approval leaves 0.
    movement(QStringLiteral("w1"), QStringLiteral("b1"), 2, afterT(2), "sale_return_in");
    approve(id);
    EXPECT_EQ(statusOf(id), QStringLiteral("approved"));
    EXPECT_EQ(onHand(QStringLiteral("w1"), QStringLiteral("b1")), 0);
}

TEST_F(WasteRepositoryTest, ARecordIsReviewedOnce) {
    const QString approved = report(1);
    const QString rejected = report(1);
    approve(approved);
    // The reason comes first and the record id second. Both are strings, so the compiler would not
    // notice a swap.
    await(repo().reject(QStringLiteral(" تالف "), rejected, QStringLiteral("u2")));
    EXPECT_EQ(count("SELECT count(*) FROM waste_records WHERE id = ? AND status = 'rejected' AND "
                    "reviewed_by = 'u2' AND review_note = 'تالف' AND "
                    "reviewed_at = '2026-03-10T12:00:00.000Z' AND updated_at = reviewed_at",
                    {rejected}),
              1);
    EXPECT_EQ(movements(), 1);  // the approval's only

    const QString reviewed = QStringLiteral("هذا السجل مُراجَع مسبقاً");
    const QString gone = QStringLiteral("لم يعد هذا السجل موجوداً");
    // Each record is tried with both actions, so all four pairs are covered: approved or rejected
    // before, approve or reject now. A second approval would otherwise take the same pieces out of
    // stock twice.
    for (const QString& id : {approved, rejected}) {
        EXPECT_EQ(refusal(repo().approve(context(), std::nullopt, id, QStringLiteral("u2"))),
                  reviewed);
        // The reason is filled in, so the rule about a blank reason cannot be what refuses this.
        EXPECT_EQ(refusal(repo().reject(QStringLiteral("x"), id, QStringLiteral("u2"))), reviewed);
    }
    EXPECT_EQ(refusal(repo().approve(context(), std::nullopt, QStringLiteral("nope"),
                                     QStringLiteral("u2"))),
              gone);
    EXPECT_EQ(
        refusal(repo().reject(QStringLiteral("x"), QStringLiteral("nope"), QStringLiteral("u2"))),
        gone);
    // The count is still that of the one approval, so none of the repeated reviews posted
    // anything.
    EXPECT_EQ(movements(), 1);
    EXPECT_EQ(statusOf(rejected), QStringLiteral("rejected"));
}

TEST_F(WasteRepositoryTest, ARejectionNeedsAReasonAndMovesNothing) {
    const QString id = report(2);
    // Spaces alone do not count as a reason, and the record must stay open for a proper rejection.
    EXPECT_EQ(refusal(repo().reject(QStringLiteral("   "), id, QStringLiteral("u2"))),
              QStringLiteral("اكتب سبب الرفض"));
    EXPECT_EQ(statusOf(id), QStringLiteral("pending"));
    // A rejection is no posting: it goes on while the day is sealed.
    seal(QStringLiteral("2026-03-10"));
    // An approval on the same sealed day is refused, as a later test shows; a rejection posts
    // nothing to that day and may go through.
    await(repo().reject(QStringLiteral("الكمية خاطئة"), id, QStringLiteral("u2")));
    EXPECT_EQ(statusOf(id), QStringLiteral("rejected"));
    EXPECT_EQ(movements(), 0);
}

// The second person is checked by the repository itself, by id: not the
// reporter, holding the right, still active.
TEST_F(WasteRepositoryTest, OnlyAnotherActivePersonWithTheRightReviews) {
    // The report is made by u1, who also holds the right to approve. The first case below can thus
    // fail for no reason but that reporter and reviewer are the same person.
    const QString id = report(2);
    const QString notPermitted =
        SaleFailure::notPermitted(permissions::label(Permission::approveWaste)).message();
    struct Case {
        const char* name;
        QString approver;
        QString message;
    };
    // The people without the right, gone, unknown or not named share one message, while the
    // reporter gets a separate one.
    const std::vector<Case> cases = {
        {"the reporter", QStringLiteral("u1"), QStringLiteral("لا يوافق المُبلِّغ على تبليغه")},
        {"without the right", QStringLiteral("u3"), notPermitted},
        {"a person who has left", QStringLiteral("u4"), notPermitted},
        {"a person who is not here", QStringLiteral("ghost"), notPermitted},
        {"no one", QString(), notPermitted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The context is that of u1 in each case, so the different answers must come from the
        // approver id passed beside it.
        EXPECT_EQ(refusal(repo().approve(context(), std::nullopt, id, c.approver)), c.message);
        EXPECT_EQ(refusal(repo().reject(QStringLiteral("لا"), id, c.approver)), c.message);
        EXPECT_EQ(statusOf(id), QStringLiteral("pending"));
        EXPECT_EQ(movements(), 0);
    }
    // The reporter may sit at the terminal while the second person approves.
    approve(id, QStringLiteral("u2"));
    EXPECT_EQ(statusOf(id), QStringLiteral("approved"));
}

TEST_F(WasteRepositoryTest, ApprovalChecksTheShiftAndTheDayInsideTheWrite) {
    const QString id = report(2);
    // The report was made while the shift was open, so what is tested is the state at approval and
    // not at reporting.
    sql("UPDATE shifts SET status = 'closed'");
    EXPECT_EQ(refusal(repo().approve(context(), std::nullopt, id, QStringLiteral("u2"))),
              SaleFailure::noOpenShift().message());
    // A shift open on another terminal is no shift of this one.
    sql("UPDATE shifts SET status = 'open', terminal_id = 't2'");
    EXPECT_EQ(refusal(repo().approve(context(), std::nullopt, id, QStringLiteral("u2"))),
              SaleFailure::noOpenShift().message());
    // The shift goes back to its own terminal before the day is sealed. Otherwise the missing
    // shift could refuse the approval first and the seal would not be tested.
    sql("UPDATE shifts SET terminal_id = 't1'");
    seal(QStringLiteral("2026-03-10"));
    EXPECT_EQ(refusal(repo().approve(context(), std::nullopt, id, QStringLiteral("u2"))),
              SaleFailure::dayClosed(QStringLiteral("2026-03-10")).message());
    EXPECT_EQ(statusOf(id), QStringLiteral("pending"));
    EXPECT_EQ(movements(), 0);
}

TEST_F(WasteRepositoryTest, TheLogListsEveryRecordWithItsNamesAndFlags) {
    // The blank name must give way to the second name in the log, and the pack sizes must give a
    // box of 20. b1 of p1 has no pack sizes, for contrast.
    product(QStringLiteral("p2"), QStringLiteral("  "), QStringLiteral("شراب"), {}, 20, 10);
    batch(QStringLiteral("b2"), QStringLiteral("p2"), 300, false, QStringLiteral("2026-05-31"),
          QStringLiteral("SY-1"));
    // Writes records straight into the table so that the time, reviewer, reason and status can be
    // set freely. The product is taken from the batch by the SELECT, so an unknown batch id would
    // insert no row at all; r5 below has its own INSERT for that reason.
    const auto stored = [this](const char* id, const char* at, const char* batchId,
                               const char* reason, const char* status,
                               std::optional<QString> reviewer, std::optional<QString> note) {
        sql("INSERT INTO waste_records (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "doc_no, qty_base_units, reason, status, unit_cost_iqd, note, reported_by, "
            "reported_at, reviewed_by, business_date, created_at, updated_at) "
            "SELECT ?, 'ph', 'w1', id, product_id, 'WST-X-' || ?, 3, ?, ?, 300, ?, 'u1', ?, ?, "
            "'2026-03-10', 'x', 'x' FROM batches WHERE id = ?",
            {id, id, reason, status, note, at, reviewer, batchId});
    };
    // The check lists of the column would refuse odd texts written locally;
    // pulled rows of a newer schema can carry them.
    sql("PRAGMA ignore_check_constraints = ON");
    // Neither "meteor" nor "lost" is a known text. The log must still list the row, reading the
    // reason as storage damage and the status as pending.
    stored("r1", "2026-03-10T08:00:00.000Z", "b2", "meteor", "lost", std::nullopt,
           QStringLiteral("ملاحظة"));
    // Reporter and reviewer are both u1, which the repository would refuse. A stored row of this
    // kind must still be listed and flagged as self-reviewed.
    stored("r2", "2026-03-10T09:00:00.000Z", "b1", "recall", "approved", QStringLiteral("u1"),
           std::nullopt);
    stored("r3", "2026-03-10T10:00:00.000Z", "b1", "cold_chain", "rejected", QStringLiteral("u2"),
           std::nullopt);
    stored("r4", "2026-03-10T07:00:00.000Z", "b1", "expired", "approved", QStringLiteral("gone"),
           std::nullopt);
    sql("PRAGMA ignore_check_constraints = OFF");
    // A record whose batch is not here is not listed.
    sql("INSERT INTO waste_records (id, pharmacy_id, warehouse_id, batch_id, product_id, doc_no, "
        "qty_base_units, reason, reported_by, reported_at, business_date, created_at, "
        "updated_at) VALUES ('r5', 'ph', 'w1', 'nope', 'p1', 'WST-X-r5', 1, 'expired', 'u1', "
        "'2026-03-10T11:00:00.000Z', '2026-03-10', 'x', 'x')");

    const QList<WasteRecord> list = records();
    // r5, at 11:00, is the newest row and would stand first if a record without its batch were
    // listed.
    ASSERT_EQ(list.size(), 4);
    // The log runs from the newest report to the oldest, 10:00 down to 07:00, whatever order the
    // rows were written in.
    EXPECT_EQ(list[0].id, QStringLiteral("r3"));
    EXPECT_EQ(list[0].reason, WasteReason::coldChain);
    EXPECT_EQ(list[0].status, WasteStatus::rejected);
    EXPECT_EQ(list[0].reviewerName, QStringLiteral("name of u2"));
    EXPECT_FALSE(list[0].selfReviewed);
    EXPECT_EQ(list[1].id, QStringLiteral("r2"));
    EXPECT_TRUE(list[1].selfReviewed);
    EXPECT_EQ(list[1].reviewerName, QStringLiteral("name of u1"));
    const WasteRecord& odd = list[2];
    EXPECT_EQ(odd.id, QStringLiteral("r1"));
    EXPECT_EQ(odd.reason, WasteReason::storageDamage);
    EXPECT_EQ(waste_reason::label(odd.reason), QStringLiteral("تلف تخزين"));
    EXPECT_EQ(odd.status, WasteStatus::pending);
    EXPECT_EQ(odd.productName, QStringLiteral("شراب"));
    EXPECT_EQ(odd.batchNumber, QStringLiteral("SY-1"));
    EXPECT_EQ(odd.expiryDate, QDate(2026, 5, 31));
    EXPECT_EQ(odd.docNo, QStringLiteral("WST-X-r1"));
    EXPECT_EQ(odd.quantity, 3);
    EXPECT_EQ(odd.unitCostIqd, 300);
    EXPECT_EQ(odd.note, QStringLiteral("ملاحظة"));
    EXPECT_EQ(odd.reporterId, QStringLiteral("u1"));
    EXPECT_EQ(odd.reporterName, QStringLiteral("name of u1"));
    EXPECT_FALSE(odd.reviewerName);
    // Having no reviewer is not the same as being reviewed by the reporter, so the flag stays
    // false on an open record.
    EXPECT_FALSE(odd.selfReviewed);
    ASSERT_TRUE(odd.pack);
    EXPECT_EQ(odd.pack->factor(PackLevel::box), 20);
    // Reviewed by someone not on this device: no name.
    EXPECT_EQ(list[3].id, QStringLiteral("r4"));
    EXPECT_FALSE(list[3].reviewerName);
    EXPECT_FALSE(list[3].pack);
}

TEST_F(WasteRepositoryTest, TheLogHoldsTheNewest300) {
    // The recursion yields 0 to 300, which is 301 records a minute apart, one more than the log
    // holds. The ids are padded to three digits so that their number tells their age.
    sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO waste_records (id, pharmacy_id, warehouse_id, batch_id, product_id, doc_no, "
        "qty_base_units, reason, reported_by, reported_at, business_date, created_at, "
        "updated_at) SELECT printf('r%03d', i), 'ph', 'w1', 'b1', 'p1', 'WST-X-' || i, 1, "
        "'expired', 'u1', strftime('%Y-%m-%dT%H:%M:00.000Z', '2026-03-01', i || ' minutes'), "
        "'2026-03-01', 'x', 'x' FROM n");
    const QList<WasteRecord> list = records();
    ASSERT_EQ(list.size(), 300);
    EXPECT_EQ(list.front().id, QStringLiteral("r300"));
    // r000, the oldest, is the one dropped, so the limit is applied after sorting from the newest.
    EXPECT_EQ(list.back().id, QStringLiteral("r001"));
}

TEST_F(WasteRepositoryTest, CandidatesComeUndatedFirstThenByExpiryAndName) {
    product(QStringLiteral("p2"), QStringLiteral("Zinc 50% cream"));
    product(QStringLiteral("p3"), QStringLiteral("Brufen"));
    // The alias shares no text with the name Brufen, so a hit on it can come from the alias column
    // alone.
    sql("UPDATE products SET search_aliases = 'ibuprofen' WHERE id = 'p3'");
    // b2 and b3 expire on the same day, so the product name has to decide: Brufen comes before
    // Zinc, although b2 was added first.
    batch(QStringLiteral("b2"), QStringLiteral("p2"), 100, false, QStringLiteral("2026-04-30"),
          QStringLiteral("ZX-77"));
    batch(QStringLiteral("b3"), QStringLiteral("p3"), 100, false, QStringLiteral("2026-04-30"));
    batch(QStringLiteral("bu"), QStringLiteral("p3"), 100, false, QStringLiteral(""));
    batch(QStringLiteral("bq"), QStringLiteral("p3"), 100, true);  // quarantined
    batch(QStringLiteral("b0"), QStringLiteral("p3"));             // nothing left
    batch(QStringLiteral("bn"), QStringLiteral("p3"));             // below zero
    // bq gets the same 3 pieces as the others, so its absence from the results is due to the
    // quarantine and not to missing stock.
    for (const char* b : {"b2", "b3", "bu", "bq"})
        movement(QStringLiteral("w1"), QLatin1String(b), 3, afterT(), "purchase_in");
    movement(QStringLiteral("w1"), QStringLiteral("bn"), -1, afterT());
    // b0 has its stock in another warehouse, so as seen from w1 it has nothing that could be
    // reported.
    movement(QStringLiteral("w2"), QStringLiteral("b0"), 5, afterT(), "purchase_in");
    sql("INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, created_at) "
        "VALUES ('bc', 'ph', 'p2', '06221234567890', 'x')");

    const auto batchesOf = [this](const QString& query) {
        QStringList out;
        for (const WasteCandidate& w : await(repo().candidates(query, QStringLiteral("w1"))))
            out << w.batchId;
        return out;
    };
    struct Case {
        QString query;
        QStringList expected;
    };
    // The first query is empty and lists each batch that qualifies. Matching ignores letter case
    // and outer spaces. The percent sign must be taken literally: it finds "Zinc 50% cream" alone,
    // whereas as a LIKE wildcard it would find all four batches.
    const std::vector<Case> cases = {
        {{}, {"bu", "b3", "b2", "b1"}},
        {QStringLiteral("1234567"), {"b2"}},    // part of a barcode
        {QStringLiteral(" zx-77 "), {"b2"}},    // part of a batch number
        {QStringLiteral("IBU"), {"bu", "b3"}},  // an alias
        {QStringLiteral("%"), {"b2"}},
        {QStringLiteral("none"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(batchesOf(c.query), c.expected);
    }
    const auto all = await(repo().candidates(QString(), QStringLiteral("w1")));
    // Fatal, because the checks below index up to 3. An empty expiry text must come back as no
    // date, and not as an invalid one.
    ASSERT_EQ(all.size(), 4);
    EXPECT_FALSE(all[0].expiryDate);
    EXPECT_EQ(all[1].productName, QStringLiteral("Brufen"));
    EXPECT_EQ(all[1].onHand, 3);
    EXPECT_EQ(all[1].unitCostIqd, 100);
    EXPECT_EQ(all[1].expiryDate, QDate(2026, 4, 30));
    EXPECT_EQ(all[1].receivedAt, QDateTime(QDate(2026, 1, 5), QTime(8, 0), QTimeZone::utc()));
    // The last entry is b1, whose 7 pieces come from the snapshot alone, so stock without a single
    // movement is found as well.
    EXPECT_EQ(all[3].onHand, 7);
}

}  // namespace
}  // namespace velora::testing
