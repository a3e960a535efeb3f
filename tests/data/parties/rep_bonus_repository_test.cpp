// The bonus bookkeeping: commitments as read back, the watched and one-shot
// lists, cash received, rescheduling with its history, write-offs, bonus
// goods receipts with their batches and entries, the cost basis, and the
// checks each writer makes inside its own transaction (rights, an open shift
// and day, a retried settlement, the commitment's kind and product).

#include "data/parties/rep_bonus_repository.h"
#include "data/purchasing/purchase_fixture.h"
#include "data/purchasing/purchase_repository.h"

#include "domain/common/iqd.h"
#include "domain/staff/permission.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using purchase_test::PurchaseFixture;
using velora::testing::await;
using velora::testing::waitUntil;

// Runs the bonus writers against a purchase database and checks both what they book and what a
// refusal leaves behind. A commitment holds the promise and its entries hold what was settled, so
// what is left is the promise less the sum of the entries. Tests seed both directly with
// commitment() and entry(), then call the repository, which makes its own checks inside its
// transaction. A refusal arrives as a SaleFailure, compared by message or code, and row counts
// show that nothing stayed.
class RepBonusTest : public PurchaseFixture {
protected:
    void SetUp() override {
        PurchaseFixture::SetUp();
        m_bonus = std::make_unique<RepBonusRepository>(m_pool, *m_clock);
        // The owner may write off. No such grant is added for the cashier, who serves as the actor
        // without the right. r2 is inactive for the receipt test.
        sql("INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
            "updated_at) VALUES ('r3', 'ph', 'owner', 'write_off_rep_bonus', 1, 'x')");
        sql("INSERT INTO reps (id, pharmacy_id, name, is_active, created_at, updated_at) VALUES "
            "('r1', 'ph', 'Rep', 1, 'x', 'x'), ('r2', 'ph', 'Quiet', 0, 'x', 'x')");
    }

    // A cash promise is stored without a product whatever the argument says, as cash has none. The
    // representative is r1 throughout.
    void commitment(const char* id, const char* kind, std::int64_t qty, std::int64_t amount,
                    std::optional<QString> expectedBy = std::nullopt, const char* product = "P1",
                    std::optional<QString> settlement = std::nullopt) {
        sql("INSERT INTO rep_bonus_commitments (id, pharmacy_id, rep_id, kind, product_id, "
            "promised_qty, promised_amount_iqd, promised_on, expected_by, cash_settlement, "
            "created_at, created_by, updated_at) VALUES (?, 'ph', 'r1', ?, ?, ?, ?, "
            "'2026-04-01', ?, ?, 'x', 'owner', 'old')",
            {QString::fromLatin1(id), QString::fromLatin1(kind),
             QString::fromLatin1(kind) == QLatin1String("cash")
                 ? std::optional<QString>()
                 : std::optional<QString>(QString::fromLatin1(product)),
             qty, amount, expectedBy, settlement});
    }
    // Writes an entry past the checks of the repository, so a test can set up a settled or
    // written-off promise at once. The counter gives the ids, which keeps them apart from the
    // named ids the writers get.
    void entry(const char* commitmentId, const char* type, std::int64_t qty,
               std::int64_t amount = 0) {
        sql("INSERT INTO rep_bonus_entries (id, pharmacy_id, commitment_id, rep_id, entry_type, "
            "qty_delta, amount_delta_iqd, occurred_at, business_date, created_at, created_by) "
            "VALUES (?, 'ph', ?, 'r1', ?, ?, ?, 'x', '2026-05-01', 'x', 'owner')",
            {QString::number(++m_entries), QString::fromLatin1(commitmentId),
             QString::fromLatin1(type), qty, amount});
    }

    // Reads through the report list because it holds closed commitments too. The open lists would
    // lose the ones the tests have just settled.
    std::optional<BonusCommitment> read(const char* id) {
        auto task = m_bonus->allForReport();
        for (const BonusCommitment& c : await(std::move(task))) {
            if (c.id == QLatin1String(id))
                return c;
        }
        return std::nullopt;
    }
    // Turns a refusal into a value: nullopt means the task went through. The task is taken by
    // value and moved into await, so it is consumed by this call.
    std::optional<SaleFailure> attempt(QCoro::Task<> task) {
        return failureOf([&] { await(std::move(task)); });
    }
    // The entry id is fixed by default, which makes a second call a retry of the first settlement
    // and not a new payment. A test that wants two payments has to pass its own id.
    std::optional<SaleFailure> settle(std::int64_t amount, const char* id = "cash1",
                                      const QString& actor = QStringLiteral("owner"),
                                      const char* entryId = "e-once",
                                      CashSettlement how = CashSettlement::toDrawer) {
        return attempt(m_bonus->recordCashSettlement(
            amount, QString::fromLatin1(id), context(actor), how, QString::fromLatin1(entryId)));
    }
    // The prefix that the imbalance failures put before their reason.
    static QString imbalance(const QString& what) {
        return QStringLiteral("خلل في توازن القيود: ") + what;
    }

    std::unique_ptr<RepBonusRepository> m_bonus;
    int m_entries = 0;
};

TEST_F(RepBonusTest, ACommitmentReadsBackWithItsSums) {
    // 4 received and 6 written off make up the 10, so nothing is left. The write-off among the
    // entries is what marks it as closed by decision.
    commitment("g1", "goods", 10, 0, QStringLiteral(""));
    entry("g1", "goods_in", 4);
    entry("g1", "write_off", 6);
    commitment("cash1", "cash", 0, 5000, std::nullopt, "", QStringLiteral("outside"));
    // One unit to the pack and one to the strip leaves nothing to divide, so this product has no
    // pack and its quantities are labelled in single pieces.
    sql("INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, "
        "units_per_strip, created_at, updated_at) VALUES ('P9', 'ph', 'Single', 'tablet', 1, 1, "
        "'x', 'x')");
    commitment("one", "goods", 12, 0, QStringLiteral("2026-06-01"), "P9");

    const auto g1 = read("g1");
    ASSERT_TRUE(g1);
    EXPECT_EQ(g1->settledQty, 10);
    EXPECT_EQ(g1->remaining(), 0);
    EXPECT_TRUE(g1->closedByDecision);
    EXPECT_FALSE(g1->isOpen());
    EXPECT_EQ(g1->expectedBy, std::nullopt);  // stored as the empty text
    EXPECT_EQ(g1->productName, QStringLiteral("Amoxil"));
    EXPECT_EQ(g1->repName, QStringLiteral("Rep"));
    ASSERT_TRUE(g1->pack);
    EXPECT_EQ(g1->pack->stripsPerBox(), 2);

    const auto cash = read("cash1");
    ASSERT_TRUE(cash);
    EXPECT_EQ(cash->kind, BonusKind::cash);
    EXPECT_EQ(cash->cashSettlement, CashSettlement::outside);
    // A goods promise has no way of cash settlement, and below, a cash promise has no product.
    EXPECT_EQ(read("g1")->cashSettlement, std::nullopt);
    EXPECT_EQ(cash->productId, std::nullopt);

    const auto single = read("one");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->pack, std::nullopt);
    EXPECT_EQ(single->quantityLabel(12), Iqd::format(12) + QStringLiteral(" قطعة"));
    EXPECT_EQ(single->expectedBy, QDate(2026, 6, 1));
}

TEST_F(RepBonusTest, ListsComeDatedFirstAndOpenOnesOnly) {
    // Added out of order of date, so the expected order cannot come from insertion. "done" has the
    // earliest date and would head the list if closed promises were let in.
    commitment("late", "goods", 5, 0, QStringLiteral("2025-02-01"));
    commitment("undated", "goods", 5, 0);
    commitment("early", "goods", 5, 0, QStringLiteral("2025-01-05"));
    commitment("done", "goods", 5, 0, QStringLiteral("2025-01-01"));
    entry("done", "goods_in", 5);
    commitment("other", "goods", 5, 0, QStringLiteral("2025-01-02"), "P2");
    commitment("money", "cash", 0, 100, QStringLiteral("2025-01-03"));

    auto query = m_bonus->watchOpen();
    ASSERT_TRUE(waitUntil([&] { return query->latest().has_value(); }));
    QStringList ids;
    for (const BonusCommitment& c : *query->latest())
        ids << c.id;
    // By date across products and kinds, with the undated promise last rather than first.
    EXPECT_EQ(
        ids, (QStringList{QStringLiteral("other"), QStringLiteral("money"), QStringLiteral("early"),
                          QStringLiteral("late"), QStringLiteral("undated")}));

    auto goods = m_bonus->openGoodsFor(QStringLiteral("P1"));
    ids.clear();
    for (const BonusCommitment& c : await(std::move(goods)))
        ids << c.id;
    // Cash and the promise for P2 fall out, and the order by date stays.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("early"), QStringLiteral("late"),
                                QStringLiteral("undated")}));

    auto forRep = m_bonus->watchForRep(QStringLiteral("r1"));
    ASSERT_TRUE(waitUntil([&] { return forRep->latest().has_value(); }));
    EXPECT_EQ(forRep->latest()->size(), 6);  // closed ones too

    // A commit re-reads the watched list.
    entry("early", "write_off", 5);
    // Writing off the full 5 closes "early", so the list drops from five to four without being
    // asked again.
    ASSERT_TRUE(waitUntil([&] { return query->latest() && query->latest()->size() == 4; }));
}

TEST_F(RepBonusTest, SettlementsRefusedInsideAPurchaseLeaveNothingOfIt) {
    commitment("c5", "goods", 5, 0);
    const PostingContext ctx = context();
    const QDateTime at = m_clock->now();
    // Taken after the promise is seeded, so the comparison at the end covers just the transaction
    // below.
    const std::int64_t rows = writtenRows();
    // The purchase and its settlements share one transaction, as the settlements are meant to
    // stand or fall with the document.
    auto task = db::syncedTransaction(pool(), [=](db::Connection& c) {
        c.exec(
            "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
            "shift_id, terminal_id, total_iqd, occurred_at, business_date, created_at, "
            "created_by, updated_at, device_created_at) VALUES ('inv', 'ph', 'purchase', "
            "'PUR-T1-000001', 'posted', 'w1', 'sh1', 't1', 0, 'x', '2026-05-04', 'x', 'owner', "
            "'x', 'x')");
        // Two lines claim 3 each of the 5 promised. The first leaves 2, so the second is refused,
        // which works only if the check sees the entry written a moment earlier in the same
        // transaction.
        RepBonusRepository::writeSettlements(
            c, ctx, QStringLiteral("inv"), at,
            {{QStringLiteral("c5"), 3, QStringLiteral("i1"), QStringLiteral("P1")},
             {QStringLiteral("c5"), 3, QStringLiteral("i2"), QStringLiteral("P1")}});
    });
    const auto failure = failureOf([&] { await(std::move(task)); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), imbalance(QStringLiteral("باقي 2 فقط على هذا الالتزام")));
    // The invoice and the first settlement had been written before the refusal, and both have to
    // be gone.
    EXPECT_EQ(writtenRows(), rows);
}

// Free goods settle only a goods promise, and only of the product they are.
TEST_F(RepBonusTest, AFreeLineSettlesOnlyAGoodsPromiseOfItsOwnProduct) {
    commitment("c5", "goods", 5, 0);
    commitment("money", "cash", 0, 5000);
    struct Case {
        const char* commitmentId;
        const char* product;
        const char* text;
    };
    // Both quantities would fit: 1 piece against 5, or against a cash promise. The refusal comes
    // from the product or the kind, not from the amount.
    for (const Case& k :
         {Case{"c5", "P2", "المادة المجانية ليست مادة الالتزام الذي يسدده هذا السطر"},
          Case{"money", "P1", "هذا التزام نقدي ولا يُسدَّد ببضاعة مجانية"}}) {
        const PostingContext ctx = context();
        const QDateTime at = m_clock->now();
        const QString id = QString::fromLatin1(k.commitmentId);
        const QString product = QString::fromLatin1(k.product);
        auto task = db::syncedTransaction(pool(), [=](db::Connection& c) {
            RepBonusRepository::writeSettlements(c, ctx, QStringLiteral("inv"), at,
                                                 {{id, 1, QStringLiteral("i1"), product}});
        });
        const auto failure = failureOf([&] { await(std::move(task)); });
        ASSERT_TRUE(failure) << k.commitmentId;
        EXPECT_EQ(failure->message(), imbalance(QString::fromUtf8(k.text)));
    }
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_entries"), 0);

    // Through the purchase posting: a free line of P2 against P1's promise.
    PurchaseDraftLine l = line("P2", 1, 9000, "X1");
    l.bonusQty = 1;
    // The line buys P2 but names a promise of P1. The settlement check has to stop the posting as
    // a whole, not just skip the free piece.
    l.settlesCommitmentId = QStringLiteral("c5");
    const std::int64_t rows = writtenRows();
    ASSERT_TRUE(failureOf([&] { post(draft({l})); }));
    EXPECT_EQ(writtenRows(), rows);
}

TEST_F(RepBonusTest, CashReceivedIntoTheDrawerOnce) {
    commitment("cash1", "cash", 0, 10000);
    // Success is the absence of a failure. The settlement writes two rows: the drawer entry and
    // the bonus entry.
    EXPECT_EQ(settle(4000), std::nullopt);
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger WHERE entry_type = 'rep_bonus_cash_in' AND "
                    "amount_iqd = 4000 AND shift_id = 'sh1' AND business_date = '2026-05-04' AND "
                    "memo = 'بونص نقدي من مندوب'"),
              1);
    // The bonus entry points at the drawer row through cash_entry_id, so the join finds the pair
    // only when the link was written.
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_entries e JOIN cash_ledger l ON "
                    "l.id = e.cash_entry_id WHERE e.id = 'e-once' AND e.entry_type = 'cash_in' "
                    "AND e.amount_delta_iqd = 4000 AND e.memo = 'نقداً للصندوق'"),
              1);
    // The dialog retries with the id it made: nothing is booked twice.
    EXPECT_EQ(settle(4000), std::nullopt);
    // The retry carried the id "e-once" that is already booked, so the writer succeeds without
    // adding to either table.
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_entries"), 1);
    // Outside the drawer: an entry and no drawer row.
    EXPECT_EQ(settle(1000, "cash1", QStringLiteral("owner"), "e-two", CashSettlement::outside),
              std::nullopt);
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 1);
    // 10000 less 4000 into the drawer and 1000 outside it. The retry must not have reduced it a
    // second time.
    EXPECT_EQ(read("cash1")->remaining(), 5000);
}

TEST_F(RepBonusTest, CashSettlementRefusals) {
    commitment("cash1", "cash", 0, 10000);
    commitment("goods", "goods", 5, 0);
    commitment("shut", "cash", 0, 3000);
    // A cash promise closed by a write-off of its full amount, to be told apart from one that does
    // not exist.
    entry("shut", "write_off", 0, 3000);
    // A shift that exists but is closed. The refusal must rest on its status and not just on a
    // missing row.
    sql("INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
        "opened_at, opening_float_iqd, business_date, created_at, updated_at) VALUES "
        "('sh0', 'ph', 't1', 'SH-T1-000000', 'closed', 'owner', 'x', 0, '2026-05-04', 'x', 'x')");
    struct Case {
        const char* name;
        // Held as a function so that the settlement runs in the loop below, after the seeding, and
        // a failure names its case.
        std::function<std::optional<SaleFailure>()> run;
        QString message;
    };
    const std::vector<Case> cases{
        {"nothing", [&] { return settle(0); },
         imbalance(QStringLiteral("المبلغ يجب أن يكون أكبر من صفر"))},
        {"too_much", [&] { return settle(10001); },
         imbalance(QStringLiteral("باقي 10000 دينار فقط على هذا الالتزام"))},
        {"gone", [&] { return settle(1, "nope"); },
         imbalance(QStringLiteral("الالتزام غير موجود"))},
        {"goods", [&] { return settle(1, "goods"); },
         imbalance(QStringLiteral("هذا التزام عيني ولا يُسدَّد نقداً"))},
        {"written_off", [&] { return settle(1, "shut"); },
         imbalance(QStringLiteral("الالتزام مغلق"))},
        {"no_right", [&] { return settle(1, "cash1", QStringLiteral("cashier")); },
         SaleFailure::notPermitted(permissions::label(Permission::receiveStock)).message()},
        {"closed_shift",
         [&] {
             // Everything but the shift is in order, so the shift is the reason for the refusal.
             PostingContext ctx = context();
             ctx.shiftId = QStringLiteral("sh0");
             return attempt(m_bonus->recordCashSettlement(100, QStringLiteral("cash1"), ctx,
                                                          CashSettlement::toDrawer,
                                                          QStringLiteral("e9")));
         },
         SaleFailure::noOpenShift().message()},
    };
    for (const Case& k : cases) {
        // The cases share the default entry id. That works because a refused settlement books
        // nothing, so no later case is mistaken for a retry.
        const auto failure = k.run();
        ASSERT_TRUE(failure) << k.name;
        EXPECT_EQ(failure->message(), k.message) << k.name;
    }
    // The day is sealed last. Before this, settle(100) would have gone through, so the sealed day
    // is what stops it, and the cases above could run on an open day.
    sql("INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
        "created_at) VALUES ('dc', 'ph', '2026-05-04', 'x', 'owner', 'x')");
    const auto sealed = settle(100);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->code(), QStringLiteral("day_closed"));
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_entries"), 1);  // the seeded write-off
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 0);
}

TEST_F(RepBonusTest, RescheduleKeepsAHistory) {
    commitment("g", "goods", 5, 0);
    // The promise has no date yet, so the first call is recorded as setting one and the second as
    // moving it.
    auto once =
        m_bonus->reschedule(QStringLiteral("g"), QDate(2025, 3, 1), QStringLiteral("owner"));
    await(std::move(once));
    auto twice =
        m_bonus->reschedule(QStringLiteral("g"), QDate(2025, 3, 10), QStringLiteral("owner"));
    await(std::move(twice));
    const QString memo = text("SELECT memo FROM rep_bonus_commitments WHERE id = 'g'");
    // One line for each change, appended with a line break. Both lines carry the tag that
    // deferralCount counts, so setting the first date counts as well and the result is 2.
    EXPECT_EQ(memo, QStringLiteral("[تأجيل] حُدّد الموعد 2025-03-01\n"
                                   "[تأجيل] أُجّل من 2025-03-01 إلى 2025-03-10"));
    EXPECT_EQ(RepBonusRepository::deferralCount(memo), 2);
    // A commitment without a memo has no history and counts as zero.
    EXPECT_EQ(RepBonusRepository::deferralCount(std::nullopt), 0);
    EXPECT_EQ(text("SELECT expected_by FROM rep_bonus_commitments WHERE id = 'g'"),
              QStringLiteral("2025-03-10"));

    // The same date again writes nothing, not even updated_at.
    sql("UPDATE rep_bonus_commitments SET updated_at = 'marked' WHERE id = 'g'");
    // Counted after the planted update, so that update cannot be part of the difference.
    const std::int64_t outbox = count("SELECT count(*) FROM outbox");
    auto same =
        m_bonus->reschedule(QStringLiteral("g"), QDate(2025, 3, 10), QStringLiteral("owner"));
    await(std::move(same));
    EXPECT_EQ(text("SELECT updated_at FROM rep_bonus_commitments WHERE id = 'g'"),
              QStringLiteral("marked"));
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), outbox);

    const auto refused = attempt(
        m_bonus->reschedule(QStringLiteral("g"), QDate(2025, 4, 1), QStringLiteral("cashier")));
    // The right and the existence of the promise are refused apart: one by its code, the other by
    // the imbalance message.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), QStringLiteral("not_permitted"));
    const auto gone = attempt(
        m_bonus->reschedule(QStringLiteral("nope"), QDate(2025, 4, 1), QStringLiteral("owner")));
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->message(), imbalance(QStringLiteral("الالتزام غير موجود")));
}

TEST_F(RepBonusTest, CloseWritesOffWhatIsLeftOnce) {
    // 10 promised and 4 received leaves 6, which is the quantity the write-off must carry.
    commitment("g", "goods", 10, 0);
    entry("g", "goods_in", 4);
    commitment("cash1", "cash", 0, 7000);
    const auto noRight =
        attempt(m_bonus->close(QStringLiteral("g"), context(QStringLiteral("cashier"))));
    ASSERT_TRUE(noRight);
    EXPECT_EQ(
        noRight->message(),
        SaleFailure::notPermitted(permissions::label(Permission::writeOffRepBonus)).message());

    // No shift has this id, and a write-off needs an open one just as a settlement does.
    PostingContext closedShift = context();
    closedShift.shiftId = QStringLiteral("none");
    const auto shut = attempt(m_bonus->close(QStringLiteral("g"), closedShift));
    ASSERT_TRUE(shut);
    EXPECT_EQ(shut->code(), QStringLiteral("no_open_shift"));

    EXPECT_EQ(attempt(m_bonus->close(QStringLiteral("g"), context())), std::nullopt);
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_entries WHERE commitment_id = 'g' AND "
                    "entry_type = 'write_off' AND qty_delta = 6 AND amount_delta_iqd = 0 AND "
                    "business_date = '2026-05-04' AND created_by = 'owner'"),
              1);
    // Closing again is not an error, and it adds nothing: the two entries counted next are the
    // seeded receipt and the single write-off.
    EXPECT_EQ(attempt(m_bonus->close(QStringLiteral("g"), context())), std::nullopt);
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_entries WHERE commitment_id = 'g'"), 2);

    // A cash promise is written off in dinars with a quantity of zero, the mirror of the goods
    // case.
    EXPECT_EQ(attempt(m_bonus->close(QStringLiteral("cash1"), context())), std::nullopt);
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_entries WHERE commitment_id = 'cash1' AND "
                    "amount_delta_iqd = 7000 AND qty_delta = 0"),
              1);
    EXPECT_FALSE(read("cash1")->isOpen());
}

// Adds the receipt of free goods to the bonus tests. receiptLine() builds a line that is valid for
// P1, receive() posts it as the owner for r1 under the id "rc1", and a test changes the one thing
// it is about. The id is also the key for retries, so a second document in the same test needs
// another one.
class BonusReceiptTest : public RepBonusTest {
protected:
    // The product name is "Amoxil" whatever the product id, because refusals quote the name from
    // the line. A case with another product still gets a message that begins with "Amoxil".
    BonusReceiptLine receiptLine(const char* commitmentId, std::int64_t pieces, std::int64_t cost,
                                 const char* lot = "L1", QDate expiry = QDate(2027, 3, 1),
                                 const char* product = "P1") {
        return BonusReceiptLine{QString::fromLatin1(commitmentId),
                                QString::fromLatin1(product),
                                QStringLiteral("Amoxil"),
                                pieces,
                                QString::fromLatin1(lot),
                                expiry,
                                cost,
                                99};
    }
    // Built in memory and not inserted. Whether the id is known is for the repository to find out,
    // which the case with an unknown id relies on.
    Rep rep(const char* id = "r1") {
        Rep r;
        r.id = QString::fromLatin1(id);
        r.name = QStringLiteral("Rep");
        return r;
    }
    // A refusal leaves this call as an exception. Tests that expect one go through failureOf.
    PostedBonusReceipt receive(const QList<BonusReceiptLine>& lines, const char* id = "rc1",
                               const QString& actor = QStringLiteral("owner"),
                               const char* repId = "r1") {
        auto task =
            m_bonus->postReceipt(context(actor), QString::fromLatin1(id), lines, rep(repId));
        return await(std::move(task));
    }
    std::int64_t receiptRows() {
        return writtenRows() - count("SELECT count(*) FROM outbox") -
               count("SELECT count(*) FROM doc_counters");
    }
};

TEST_F(BonusReceiptTest, PostsAFreeDocumentThatSettlesTheCommitments) {
    commitment("g1", "goods", 10, 0);
    commitment("g2", "goods", 4, 0, std::nullopt, "P2");
    // Starts as a line for P1. Its product and name have to be replaced below to match the promise
    // for P2.
    BonusReceiptLine second = receiptLine("g2", 4, 800, "M2");
    second.productId = QStringLiteral("P2");
    second.productName = QStringLiteral("Panadol");
    const PostedBonusReceipt posted = receive({receiptLine("g1", 6, 1000), second});
    EXPECT_EQ(posted.docNo, QStringLiteral("BON-T1-000001"));

    // Nothing is paid, so the totals are zero, and the worth of the goods shows as a negative cost
    // variance: 6 × 1000 + 4 × 800 = 9200. There is no supplier, as the goods come from the
    // representative.
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE id = 'rc1' AND doc_type = 'purchase' "
                    "AND status = 'posted' AND supplier_id IS NULL AND rep_id = 'r1' AND "
                    "total_iqd = 0 AND paid_iqd = 0 AND subtotal_iqd = 0 AND "
                    "cost_variance_iqd = -9200 AND payment_method = 'cash' AND "
                    "warehouse_id = 'w1' AND shift_id = 'sh1' AND note IS NULL AND "
                    "business_date = '2026-05-04'"),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM batches WHERE supplier_id IS NULL AND "
                    "expiry_date = '2027-03-01' AND is_quarantined = 0"),
              2);
    // Joins the item with its stock movement and its bonus entry by the line id. The count of 2
    // holds when both lines have one of each with the same quantity; a missing or doubled row
    // would change it.
    EXPECT_EQ(count("SELECT count(*) FROM invoice_items i JOIN stock_movements m ON "
                    "m.doc_line_id = i.id JOIN rep_bonus_entries e ON e.doc_line_id = i.id "
                    "WHERE i.invoice_id = 'rc1' AND i.unit_price_iqd = 0 AND "
                    "i.line_total_iqd = 0 AND m.movement_type = 'purchase_in' AND "
                    "m.qty_delta = i.qty_base_units AND m.unit_cost_iqd = i.unit_cost_iqd AND "
                    "e.entry_type = 'goods_in' AND e.qty_delta = i.qty_base_units AND "
                    "e.doc_id = 'rc1' AND e.rep_id = 'r1' AND e.memo IS NULL"),
              2);
    // 10 promised less 6 received. The 4 of g2 arrived in full, which closes it.
    EXPECT_EQ(read("g1")->remaining(), 4);
    EXPECT_FALSE(read("g2")->isOpen());
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 0);

    // The same id again: its number, nothing written.
    const std::int64_t rows = writtenRows();
    // The retry asks for one piece where the first asked for six. The id decides, not the lines,
    // so the first number comes back and the difference is ignored.
    EXPECT_EQ(receive({receiptLine("g1", 1, 1000)}).docNo, QStringLiteral("BON-T1-000001"));
    EXPECT_EQ(writtenRows(), rows);
}

TEST_F(BonusReceiptTest, AnExistingBatchKeepsItsCost) {
    commitment("g1", "goods", 10, 0);
    // The same product, lot and expiry as the line received below, but at 1500 a piece where the
    // line says 1200.
    sql("INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
        "unit_cost_iqd, received_at, created_at, updated_at) VALUES ('b-old', 'ph', 'P1', 'L1', "
        "'2027-03-01', 1500, 'x', 'x', 'x')");
    receive({receiptLine("g1", 4, 1200)});
    EXPECT_EQ(count("SELECT count(*) FROM batches"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM invoice_items WHERE batch_id = 'b-old' AND "
                    "unit_cost_iqd = 1500"),
              1);
    // The variance follows the cost of the batch the goods joined: 4 × 1500 = 6000, not the 4800
    // of the line. Stock of one batch thus keeps a single cost.
    EXPECT_EQ(count("SELECT cost_variance_iqd FROM invoices WHERE id = 'rc1'"), -4 * 1500);
}

// A lot bought as "AB12" of March 2027 and received free as "ab12 " on any
// day of March 2027 is the same batch.
TEST_F(BonusReceiptTest, OneLotStaysOneBatchHoweverItIsTyped) {
    post(draft({line("P1", 1, 12000, "AB12")}));
    ASSERT_EQ(count("SELECT count(*) FROM batches"), 1);
    commitment("g1", "goods", 10, 0);
    // Differs from the purchase in letter case, in the blank at the end and in the day of the
    // month. Lots are matched after tidying the text and by month of expiry, so none of these
    // opens a second batch.
    receive({receiptLine("g1", 3, 100, "ab12 ", QDate(2027, 3, 15))});
    EXPECT_EQ(count("SELECT count(*) FROM batches"), 1);
    // The line takes its lot, expiry and cost from the batch it joined and not from what was
    // typed, so the document and the stock show the same.
    EXPECT_EQ(count("SELECT count(*) FROM invoice_items i JOIN batches b ON b.id = i.batch_id "
                    "WHERE i.invoice_id = 'rc1' AND i.batch_number_snapshot = 'AB12' AND "
                    "i.expiry_date_snapshot = '2027-03-01' AND i.unit_cost_iqd = b.unit_cost_iqd"),
              1);
}

// A lot scanned in small letters on the delivery and received free later is
// still one batch.
TEST_F(BonusReceiptTest, ALotBoughtInSmallLettersIsTheBatchItsBonusGoodsJoin) {
    post(draft({line("P1", 1, 12000, "ab12")}));
    ASSERT_EQ(count("SELECT count(*) FROM batches"), 1);
    commitment("g1", "goods", 10, 0);
    // Typed just as on the purchase. The lot must be brought to the same form when it is stored
    // and when it is looked up, or the two would miss each other.
    receive({receiptLine("g1", 3, 100, "ab12")});
    EXPECT_EQ(count("SELECT count(*) FROM batches"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM invoice_items i JOIN batches b ON b.id = i.batch_id "
                    "WHERE i.invoice_id = 'rc1'"),
              1);
}

TEST_F(BonusReceiptTest, RefusalsWriteNothingAndConsumeNoNumber) {
    commitment("g1", "goods", 5, 0);
    commitment("shut", "goods", 5, 0);
    entry("shut", "write_off", 5);
    commitment("money", "cash", 0, 5000);
    // The refusals share the id "rc-x". A refused receipt is not stored, so no later case is
    // answered as a retry of an earlier one.
    const auto refusal = [&](const QList<BonusReceiptLine>& lines,
                             const QString& actor = QStringLiteral("owner"),
                             const char* repId = "r1") {
        return failureOf([&] { receive(lines, "rc-x", actor, repId); });
    };
    struct Case {
        const char* name;
        QList<BonusReceiptLine> lines;
        QString actor;
        const char* repId;
        QString message;
    };
    const QString owner = QStringLiteral("owner");
    // Apart from the empty receipt, each case breaks one rule and keeps the rest in order, so the
    // message belongs to that rule. The one over the promise asks for 6 against 5.
    const std::vector<Case> cases{
        {"empty", {}, owner, "r1", SaleFailure::emptyCart().message()},
        {"more_than_owed",
         {receiptLine("g1", 6, 100)},
         owner,
         "r1",
         imbalance(QStringLiteral("Amoxil: 6 arrived against 5 owed"))},
        {"gone",
         {receiptLine("nope", 1, 100)},
         owner,
         "r1",
         imbalance(QStringLiteral("Amoxil: الالتزام لم يعد موجوداً"))},
        {"closed",
         {receiptLine("shut", 1, 100)},
         owner,
         "r1",
         imbalance(QStringLiteral("Amoxil: الالتزام مغلق"))},
        {"cash_commitment",
         {receiptLine("money", 1, 100)},
         owner,
         "r1",
         imbalance(QStringLiteral("Amoxil: الالتزام نقدي وليس بضاعة"))},
        {"another_product",
         {receiptLine("g1", 1, 100, "L1", QDate(2027, 3, 1), "P2")},
         owner,
         "r1",
         imbalance(QStringLiteral("Amoxil: ليست مادة هذا الالتزام"))},
        {"unknown_rep",
         {receiptLine("g1", 1, 100)},
         owner,
         "r404",
         imbalance(QStringLiteral("لا يوجد مندوب بهذا المعرّف"))},
        {"no_right",
         {receiptLine("g1", 1, 100)},
         QStringLiteral("cashier"),
         "r1",
         SaleFailure::notPermitted(permissions::label(Permission::receiveStock)).message()},
    };
    for (const Case& k : cases) {
        const auto failure = refusal(k.lines, k.actor, k.repId);
        ASSERT_TRUE(failure) << k.name;
        EXPECT_EQ(failure->message(), k.message) << k.name;
    }
    // The counts cover the document, the entries and the batches. The entry count looks at
    // goods_in because a write-off was seeded for the closed promise.
    EXPECT_EQ(count("SELECT count(*) FROM invoices"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM rep_bonus_entries WHERE entry_type = 'goods_in'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM batches"), 0);

    // An inactive representative still receives, and takes the first number.
    EXPECT_EQ(receive({receiptLine("g1", 5, 100)}, "rc-ok", owner, "r2").docNo,
              QStringLiteral("BON-T1-000001"));
}

TEST_F(BonusReceiptTest, TheCostBasisFallsBackInOrder) {
    // The second argument names the purchase whose cost is wanted; nullopt asks without one.
    const auto basis = [&](const char* product, std::optional<QString> source) {
        auto task = m_bonus->costBasisFor(QString::fromLatin1(product), std::move(source));
        return await(std::move(task));
    };
    EXPECT_EQ(basis("P3", std::nullopt), 0);  // nothing at all
    // Two purchases of P1: 10 boxes of 2×10 at 12,000 (600 a piece), later at 16,000.
    post(draft({line("P1", 10, 12000, "A1")}, "d1"));
    // The second purchase must be later in time, since the fallback picks the newest.
    m_clock->advance(3600 * 1000);
    post(draft({line("P1", 1, 16000, "A2")}, "d2"));
    // The named purchase wins although a newer one exists: 12000 for a box of 20 pieces is 600.
    EXPECT_EQ(basis("P1", QStringLiteral("d1")), 600);
    // A document that cannot be found falls back to the newest purchase, 16000 / 20 = 800, the
    // same as when none is named.
    EXPECT_EQ(basis("P1", QStringLiteral("unknown")), 800);
    EXPECT_EQ(basis("P1", std::nullopt), 800);
    // Only free lines of P3 (a bonus receipt): the newest batch's cost.
    commitment("g3", "goods", 5, 0, std::nullopt, "P3");
    // P3 has not been bought, just received free, and a free line has a price of zero. The basis
    // must come from the batch, 450, or free goods would be valued at nothing.
    BonusReceiptLine free = receiptLine("g3", 2, 450, "F1", QDate(2027, 3, 1), "P3");
    receive({free}, "rc3");
    EXPECT_EQ(basis("P3", QStringLiteral("rc3")), 450);
}

}  // namespace
}  // namespace velora
