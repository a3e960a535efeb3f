// Correcting posted purchases: the purchase opened with its paper and money,
// the corrections of supplier, supplier number, batch numbers and expiries,
// each logged, and every refusal with nothing kept.

#include "data/parties/parties_fixture.h"

#include "data/purchasing/purchase_edit_repository.h"
#include "domain/purchasing/purchase_edit_failure.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"
#include "support/rows.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace velora::testing {
namespace {

const QString kEditNow = QStringLiteral("2026-03-10T09:00:00.000Z");  // noon in Baghdad
// Stored in place of a batch number that was not entered. It ends in the batch's own id, b2.
// Loading reports such a batch as unknown, and a blank entry in a correction leaves this text as
// it is.
const QString kEditPlaceholder = QStringLiteral("غير معروف·b2");

// A posted paper of supplier sa ("مذخر الأمل") numbered "INV-7" in three
// parts: p1 owes 1,000, p2 owes 500, p3 was paid in cash. p1 carries b1
// (Amoxil, also bought on q1), b7 (Amoxil, another line name) and b2
// (Panadol, entered without a number); p2 carries b3, whose expiry is stored
// on the 15th; p3 carries b4. q1 is a purchase of sb ("مذخر النور") without
// a number, owing 300, with b1 and b6. y1 is another paper of sa ("INV-9"),
// z1 a paper of sb ("INV-8"). u1 receives stock, c1 only sells; shift s1 is
// open on t1.
class PurchaseEditTest : public PartiesDbTest {
public:
    using PartiesDbTest::at;
    using PartiesDbTest::context;
    using PartiesDbTest::count;
    using PartiesDbTest::invoice;
    using PartiesDbTest::seal;
    using PartiesDbTest::sql;

    void SetUp() override {
        PartiesDbTest::SetUp();
        // The time is fixed so that every row a save writes can be recognised by kEditNow. The
        // repository made next works with this same clock.
        m_clock.setNow(parseInstant(kEditNow)->toLocalTime());
        m_edits = std::make_unique<PurchaseEditRepository>(m_pool, m_clock);
        person(QStringLiteral("u1"), QStringLiteral("owner"), {QStringLiteral("receive_stock")});
        person(QStringLiteral("c1"), QStringLiteral("cashier"), {QStringLiteral("sell")});
        supplier(QStringLiteral("sa"), QStringLiteral("مذخر الأمل"));
        supplier(QStringLiteral("sb"), QStringLiteral("مذخر النور"));
        supplier(QStringLiteral("sc"), QStringLiteral("مذخر الشفاء"));
        shift(QStringLiteral("s1"));
        product("pa", "Amoxil");
        product("pb", "Panadol");
        product("pc", "Bandage");
        // b1 and b7 share product and expiry and differ by number alone, which the clash cases
        // build on. All batches start with updated_at "old", so a touched row is easy to tell.
        batch("b1", "pa", "L1", "2027-01-01", "sa");
        batch("b7", "pa", "L7", "2027-01-01", "sa");
        batch("b2", "pb", kEditPlaceholder.toStdString(), "2027-02-01", "sa");
        batch("b3", "pc", "L3", "2027-03-15", "sa");
        batch("b4", "pc", "L4", "2027-04-01", "sa");
        batch("b6", "pc", "L6", "2027-06-01", "sb");
        // b1 stands on two lines, 20 and 15 pieces, to show that loading adds them up. b2 has
        // neither factor nor unit name, so its quantity is counted in pieces.
        purchase("p1", "sa", "INV-7", 1,
                 {{"b1", "Amoxil", 20, 10, "علبة"},
                  {"b2", "Panadol", 7, std::nullopt, std::nullopt},
                  {"b1", "Amoxil", 15, 10, "علبة"},
                  {"b7", "Amoxil 500", 10, 10, "علبة"}});
        purchase("p2", "sa", "INV-7", 2, {{"b3", "Bandage", 4, 1, std::nullopt}});
        purchase("p3", "sa", "INV-7", 3, {{"b4", "Bandage", 6, 1, std::nullopt}});
        purchase("q1", "sb", std::nullopt, 1,
                 {{"b1", "Amoxil", 10, 10, "علبة"}, {"b6", "Bandage", 2, 1, std::nullopt}},
                 "2026-03-06");
        purchase("y1", "sa", "INV-9", 1, {});
        purchase("z1", "sb", "INV-8", 1, {});
        // Debts exist for p1, p2 and q1. p3 gets no ledger row, which is what makes it a paper
        // part without a balance. The supplier sa is thus owed 1,500 and sb 300.
        owed("p1", "sa", 1000);
        owed("p2", "sa", 500);
        owed("q1", "sb", 300);
    }
    void TearDown() override {
        // The repository works on the fixture's pool, so it is released before the base class
        // takes that down.
        m_edits.reset();
        PartiesDbTest::TearDown();
    }

    // --- seeding --------------------------------------------------------
    void seed(const std::string& table, const RowCells& cells) { sql(insertRow(table, cells)); }
    void product(const std::string& id, const std::string& name) {
        seed("products", {{"id", id}, {"name", name}});
    }
    void batch(const std::string& id, const std::string& productId, const std::string& number,
               const std::string& expiry, const std::string& supplierId) {
        seed("batches", {{"id", id},
                         {"product_id", productId},
                         {"batch_number", number},
                         {"expiry_date", expiry},
                         {"supplier_id", supplierId},
                         {"received_at", "2026-03-05T07:30:00.000Z"},
                         {"updated_at", "old"}});
    }
    // One invoice line. The units are base pieces; a missing factor or unit name is stored as
    // NULL.
    struct Line {
        std::string batch;
        std::string name;
        int units;
        std::optional<int> factor;
        std::optional<std::string> unit;
    };
    // Adds an invoice with its lines. Parts of one paper are separate invoices that share supplier
    // and supplier number and differ by part; without a number the column is NULL and the purchase
    // stands alone. The document number is "PUR-" and the id, which is how the expected texts name
    // it.
    void purchase(const std::string& id, const std::string& supplierId,
                  std::optional<std::string> number, int part, const std::vector<Line>& lines,
                  const std::string& day = "2026-03-05", const std::string& status = "posted") {
        seed("invoices", {{"id", id},
                          {"doc_type", "purchase"},
                          {"doc_no", "PUR-" + id},
                          {"status", status},
                          {"supplier_id", supplierId},
                          {"supplier_doc_no", number},
                          {"supplier_doc_part", std::to_string(part)},
                          {"business_date", day},
                          {"occurred_at", day + "T08:00:00.000Z"},
                          {"updated_at", "old"}});
        int n = 0;
        for (const Line& l : lines) {
            ++n;
            // The product is worked out from the batch id, so it has to agree with what batch()
            // was given: b2 is pb, b1, b7, b8 and b9 are pa, anything else is pc. A new batch id
            // of pa or pb needs an entry here.
            const std::string productOf =
                l.batch == "b2"                                                              ? "pb"
                : (l.batch == "b1" || l.batch == "b7" || l.batch == "b8" || l.batch == "b9") ? "pa"
                                                                                             : "pc";
            seed("invoice_items",
                 {{"id", id + "-" + std::to_string(n)},
                  {"invoice_id", id},
                  {"line_no", std::to_string(n)},
                  {"product_id", productOf},
                  {"batch_id", l.batch},
                  {"product_name_snapshot", l.name},
                  {"qty_base_units", std::to_string(l.units)},
                  {"unit_factor",
                   l.factor ? std::optional(std::to_string(*l.factor)) : std::nullopt},
                  {"unit_name_snapshot", l.unit}});
        }
    }
    // The open amount a credit purchase books with its supplier.
    void owed(const std::string& docId, const std::string& supplierId, std::int64_t amount) {
        // A positive amount is money the pharmacy owes. The document id ties it to one purchase,
        // which is how a paper's own balance can be told from the supplier's total.
        ledger(QString::fromStdString("l-" + docId), QStringLiteral("supplier"),
               QString::fromStdString(supplierId), amount, at(5), QStringLiteral("purchase"),
               QString::fromStdString(docId));
    }
    // A payment to a supplier: a ledger row without a document.
    void paid(const std::string& supplierId, std::int64_t amount) {
        // The amount is negated, as a payment lowers what is owed. The row id comes from the
        // supplier, so a test can call this once for each supplier.
        ledger(QStringLiteral("pay-") + QString::fromStdString(supplierId),
               QStringLiteral("supplier"), QString::fromStdString(supplierId), -amount, at(6));
    }
    void returned(const std::string& parentId, const std::string& status = "posted") {
        // A return hangs on its purchase through parent_invoice_id. The supplier is fixed to sa,
        // so this fits purchases of sa.
        seed("invoices", {{"id", "r-" + parentId},
                          {"doc_type", "purchase_return"},
                          {"status", status},
                          {"supplier_id", "sa"},
                          {"parent_invoice_id", parentId}});
    }

    // --- acting ---------------------------------------------------------
    struct Edit {
        std::string batch;
        std::string number;
        // Any day of the wanted month; the repository stores the first of it.
        QDate month;
    };
    // Runs one correction and returns the number of values it changed. A number or supplier left
    // as nullopt means "not given", while a blank number means "clear it". The default context is
    // that of a user who may receive stock.
    int save(const QString& invoiceId, const std::vector<Edit>& batches = {},
             std::optional<QString> number = std::nullopt,
             std::optional<QString> supplierId = std::nullopt,
             const PostingContext& ctx = context()) {
        PurchaseBatchEdits edits;
        for (const Edit& e : batches) {
            edits.append({QString::fromStdString(e.batch),
                          PurchaseBatchEdit{QString::fromStdString(e.number), e.month}});
        }
        auto task = m_edits->save(ctx, invoiceId, edits, std::move(number), std::move(supplierId));
        return await(std::move(task));
    }
    std::optional<PurchaseEditDoc> load(const QString& id) {
        auto task = m_edits->load(id);
        return await(std::move(task));
    }
    // The message of the PurchaseEditFailure `run` throws.
    template <class F>
    static QString refusal(F run) {
        try {
            run();
        } catch (const PurchaseEditFailure& failure) {
            return failure.message();
        }
        return QStringLiteral("<accepted>");
    }

    // --- reading --------------------------------------------------------
    QString text(const std::string& statement, db::SqlArgs args = {}) {
        const auto v = value(statement, std::move(args));
        // A number counts as "<null>" here too, because just text results are taken. Statements
        // have to produce text, by a cast or by joining with ||.
        return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QStringLiteral("<null>");
    }
    // Every row a correction may touch, as one text.
    QString state() {
        // Missing values become "-" because joining with NULL would make the whole entry NULL and
        // drop it from the list. The inner ORDER BY fixes the sequence, so two calls can be
        // compared as text. updated_at is included to catch a row rewritten with its old values,
        // and the three counts catch added ledger, log or outbox rows.
        return text(
            "SELECT (SELECT group_concat(id || ':' || COALESCE(supplier_id, '-') || ':' || "
            "COALESCE(supplier_doc_no, '-') || ':' || updated_at, ' ') FROM "
            "(SELECT * FROM invoices ORDER BY id)) || ' | ' || "
            "(SELECT group_concat(id || ':' || batch_number || ':' || expiry_date || ':' || "
            "COALESCE(supplier_id, '-') || ':' || updated_at, ' ') FROM "
            "(SELECT * FROM batches ORDER BY id)) || ' | ' || "
            "(SELECT count(*) FROM party_ledger) || ' ' || (SELECT count(*) FROM document_edits) "
            "|| ' ' || (SELECT count(*) FROM outbox)");
    }
    // The edit log as "doc_no field old>new [batch line]" rows in write order.
    std::vector<std::string> logged() {
        // A row written with the right time, user, terminal and pharmacy shows no stamp; otherwise
        // " <stamp>" is appended and the expected text no longer matches. This checks the stamps
        // in each case without spelling them out. Batch id and line name are missing for changes
        // to the invoice itself.
        return await(m_pool->read([](db::Connection& c) {
            return c.queryAll(
                "SELECT doc_id || ' ' || doc_no || ' ' || field || ' ' || "
                "COALESCE(old_value, '<none>') || '>' || COALESCE(new_value, '<none>') || "
                "COALESCE(' ' || batch_id || ' ' || line_name, '') || "
                "CASE WHEN occurred_at = ?1 AND created_at = ?1 AND edited_by = 'u1' "
                "AND terminal_id = 't1' AND pharmacy_id = 'ph' THEN '' ELSE ' <stamp>' END AS r "
                "FROM document_edits ORDER BY rowid",
                {kEditNow}, [](const db::Row& row) { return row.get<QString>("r").toStdString(); });
        }));
    }
    // The ledger rows a save wrote, in write order.
    std::vector<std::string> moved() {
        // The time filter leaves out the seeded debts and payments, which carry other times. The
        // stamp check also covers the shift, the business day and the absence of a cash entry:
        // moving a debt between suppliers takes no money from the drawer.
        return await(m_pool->read([](db::Connection& c) {
            return c.queryAll(
                "SELECT party_id || ' ' || amount_iqd || ' ' || doc_id || ' ' || memo || "
                "CASE WHEN doc_type = 'purchase' AND shift_id = 's1' AND occurred_at = ?1 "
                "AND created_at = ?1 AND business_date = '2026-03-10' AND created_by = 'u1' "
                "AND cash_entry_id IS NULL THEN '' ELSE ' <stamp>' END AS r "
                "FROM party_ledger WHERE occurred_at = ?1 ORDER BY rowid",
                {kEditNow}, [](const db::Row& row) { return row.get<QString>("r").toStdString(); });
        }));
    }
    QString supplierOf(const std::string& table, const std::string& id) {
        return text("SELECT COALESCE(supplier_id, '<none>') FROM " + table + " WHERE id = ?",
                    {QString::fromStdString(id)});
    }
    std::int64_t balanceOf(const QString& supplierId) {
        // Sums debts and payments; a supplier without any row has the balance 0 and not NULL.
        return count(
            "SELECT COALESCE(SUM(amount_iqd), 0) FROM party_ledger "
            "WHERE party_kind = 'supplier' AND party_id = ?",
            {supplierId});
    }

    // Held by pointer because it can be built just after the base SetUp() has prepared the pool
    // and must go before that pool does.
    std::unique_ptr<PurchaseEditRepository> m_edits;
};

// --- load ----------------------------------------------------------------------

TEST_F(PurchaseEditTest, LoadGroupsTheBatchesAndReadsThePaperAndItsMoney) {
    const std::optional<PurchaseEditDoc> doc = load(QStringLiteral("p1"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->docNo, QStringLiteral("PUR-p1"));
    EXPECT_EQ(doc->supplierId, QStringLiteral("sa"));
    EXPECT_EQ(doc->supplierName, QStringLiteral("مذخر الأمل"));
    EXPECT_EQ(doc->supplierDocNo, QStringLiteral("INV-7"));
    EXPECT_EQ(doc->businessDate, QStringLiteral("2026-03-05"));
    // One line per batch in the order of its first line; b1's two lines summed.
    ASSERT_EQ(doc->lines.size(), 3);
    // Lines are matched by batch, so the 20 and 15 pieces on two lines give 35, and 35 / 10 is
    // shown as 3 whole boxes. The remainder is not part of the quantity.
    const PurchaseEditLine& b1 = doc->lines[0];
    EXPECT_EQ(b1.batchId, QStringLiteral("b1"));
    EXPECT_EQ(b1.productId, QStringLiteral("pa"));
    EXPECT_EQ(b1.name, QStringLiteral("Amoxil"));
    EXPECT_EQ(b1.quantity, 3);  // 35 pieces in boxes of 10
    EXPECT_EQ(b1.unitName, QStringLiteral("علبة"));
    EXPECT_EQ(b1.batchNumber, QStringLiteral("L1"));
    EXPECT_EQ(b1.expiry, QDate(2027, 1, 1));
    EXPECT_EQ(b1.receivedAt, parseInstant(QStringLiteral("2026-03-05T07:30:00.000Z")));
    EXPECT_FALSE(b1.isUnknownBatch());
    const PurchaseEditLine& b2 = doc->lines[1];
    EXPECT_EQ(b2.batchId, QStringLiteral("b2"));
    EXPECT_EQ(b2.quantity, 7);  // no factor: the pieces
    EXPECT_EQ(b2.unitName, QString());
    EXPECT_TRUE(b2.isUnknownBatch());
    // b7 stays separate from b1 although both are Amoxil with the same expiry, because lines are
    // joined by batch and not by product.
    EXPECT_EQ(doc->lines[2].batchId, QStringLiteral("b7"));
    EXPECT_EQ(doc->lines[2].name, QStringLiteral("Amoxil 500"));
    EXPECT_EQ(doc->lines[2].quantity, 1);

    EXPECT_EQ(doc->unpaid, 1500);  // the whole paper: p1 and p2
    EXPECT_EQ(doc->lock, std::nullopt);
    // Other papers only; a purchase without a number adds none.
    const QHash<QString, QSet<QString>> used = {{QStringLiteral("sa"), {QStringLiteral("INV-9")}},
                                                {QStringLiteral("sb"), {QStringLiteral("INV-8")}}};
    EXPECT_EQ(doc->usedDocNos, used);

    // A purchase without a number is a paper of itself.
    const std::optional<PurchaseEditDoc> alone = load(QStringLiteral("q1"));
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->unpaid, 300);
    EXPECT_EQ(alone->supplierDocNo, QString());
    EXPECT_TRUE(alone->usedDocNos.value(QStringLiteral("sa")).contains(QStringLiteral("INV-7")));

    // An unknown id and an invoice that is not a purchase both give no document instead of an
    // exception.
    EXPECT_FALSE(load(QStringLiteral("nope")));
    invoice(QStringLiteral("sale1"), QStringLiteral("sale"), QStringLiteral("posted"), 100, at(9),
            std::nullopt);
    EXPECT_FALSE(load(QStringLiteral("sale1")));
}

TEST_F(PurchaseEditTest, LoadWithoutASupplierHasNoMoneyAndNoLock) {
    // The number is the same as on the paper of sa, yet none of that paper's 1,500 shows up:
    // without a supplier, an equal number does not make two purchases one paper.
    seed("invoices", {{"id", "n1"},
                      {"doc_type", "purchase"},
                      {"status", "posted"},
                      {"supplier_id", std::nullopt},
                      {"supplier_doc_no", "INV-7"}});
    const std::optional<PurchaseEditDoc> doc = load(QStringLiteral("n1"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->supplierId, std::nullopt);
    EXPECT_EQ(doc->supplierName, QString());
    EXPECT_EQ(doc->unpaid, 0);
    EXPECT_EQ(doc->lock, std::nullopt);
    EXPECT_TRUE(doc->lines.isEmpty());
}

// --- the locks -----------------------------------------------------------------

const QString kEditReturnedLock =
    QStringLiteral("أُرجع منها للمذخر مذخر الأمل — يبقى مذخرها كما هو");
// This text names no supplier, unlike the other two locks, which carry the name of the purchase's
// present supplier.
const QString kEditPromisedLock = QStringLiteral("عليها وعد بونص من مندوب — يبقى مذخرها كما هو");
const QString kEditPaidLock =
    QStringLiteral("دُفع لـ مذخر الأمل جزء منها — سوِّ الحساب معه أولاً ثم غيّر المذخر");

void editPromiseOnP3(PurchaseEditTest& t) {
    // The promise is tied to p3 while the cases open p1, so finding it proves that the locks look
    // at the whole paper.
    t.seed("rep_bonus_commitments", {{"rep_id", "rep1"}, {"source_invoice_id", "p3"}});
}

struct EditLockCase {
    const char* name;
    std::function<void(PurchaseEditTest&)> seed;
    // The text expected from both load and save; nullopt means that the supplier may be changed.
    std::optional<QString> lock;
};
// GoogleTest finds this by the argument's type and prints the case name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const EditLockCase& c, std::ostream* os) {
    *os << c.name;
}

class PurchaseEditLocks : public PurchaseEditTest,
                          public ::testing::WithParamInterface<EditLockCase> {};

// The dialog shows the lock of the paper as loaded; the save refuses with it.
TEST_P(PurchaseEditLocks, TheFirstLockThatAppliesIsShownAndRefusesTheSupplierChange) {
    // SetUp() has already run, so the case adds its rows to the seeded purchases.
    GetParam().seed(*this);
    const std::optional<PurchaseEditDoc> doc = load(QStringLiteral("p1"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->lock, GetParam().lock);
    // The supplier change is really tried, which ties the two sides together: a lock shown by
    // load() but not enforced by save(), or the reverse, fails here.
    const QString answer =
        refusal([&] { save(QStringLiteral("p1"), {}, std::nullopt, QStringLiteral("sb")); });
    EXPECT_EQ(answer, GetParam().lock.value_or(QStringLiteral("<accepted>")));
}

// The order of precedence is a return, then a bonus promise, then a payment; the "Before" cases
// seed two of them to show which one is named. A voided return does not lock.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurchaseEditLocks,
    ::testing::ValuesIn(std::vector<EditLockCase>{
        {"Nothing", [](PurchaseEditTest&) {}, std::nullopt},
        {"VoidReturn", [](PurchaseEditTest& t) { t.returned("p2", "void"); }, std::nullopt},
        {"OtherDebtPaid",
         [](PurchaseEditTest& t) {
             // Supplier sa is owed 1,500 for the paper and 400 for something else. Paying 400
             // leaves 1,500, which still covers the paper in full, so no part of it counts as
             // paid. In PartPaid the payment of 200 leaves 1,300, less than 1,500, and the lock
             // applies.
             t.owed("older", "sa", 400);
             t.paid("sa", 400);
         },
         std::nullopt},
        {"Returned", [](PurchaseEditTest& t) { t.returned("p2"); }, kEditReturnedLock},
        {"ReturnedBeforePromised",
         [](PurchaseEditTest& t) {
             t.returned("p1");
             editPromiseOnP3(t);
         },
         kEditReturnedLock},
        {"Promised", &editPromiseOnP3, kEditPromisedLock},
        {"PromisedBeforePaid",
         [](PurchaseEditTest& t) {
             editPromiseOnP3(t);
             t.paid("sa", 200);
         },
         kEditPromisedLock},
        {"PartPaid", [](PurchaseEditTest& t) { t.paid("sa", 200); }, kEditPaidLock},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// --- corrections that are written ----------------------------------------------

using EditRows = std::vector<std::string>;

struct EditSaveCase {
    const char* name;
    std::function<void(PurchaseEditTest&)> seed;
    std::function<int(PurchaseEditTest&)> act;
    // The number of values changed, which has to match both what save() returns and the rows in
    // the edit log.
    int logged;
    // Checks after the save; `before` is the state the seed left.
    std::function<void(PurchaseEditTest&, const QString& before)> check;
};
void PrintTo(const EditSaveCase& c, std::ostream* os) {
    *os << c.name;
}

class PurchaseEditSaves : public PurchaseEditTest,
                          public ::testing::WithParamInterface<EditSaveCase> {};

TEST_P(PurchaseEditSaves, WritesTheCorrectionAndLogsEachChangedValue) {
    GetParam().seed(*this);
    // Taken after the case's own seeding, so a check against it shows the effect of the save
    // alone.
    const QString before = state();
    // The returned count and the log are compared separately, since either could be wrong without
    // the other.
    EXPECT_EQ(GetParam().act(*this), GetParam().logged);
    EXPECT_EQ(static_cast<int>(logged().size()), GetParam().logged);
    GetParam().check(*this, before);
}

const QString kEditSa = QStringLiteral("sa");
const QString kEditSb = QStringLiteral("sb");

void editCloseTheDay(PurchaseEditTest& t) {
    // Closes the shift and seals the day on which the test clock stands. Both would stop a save
    // that has to move money, so the cases using this show which corrections need neither.
    t.sql("UPDATE shifts SET status = 'closed' WHERE id = 's1'");
    t.seal(QStringLiteral("2026-03-10"));
}
// r1: a paper of sc, paid in cash, with b9 (Amoxil) bought on it alone.
void editPaidPaperOfSc(PurchaseEditTest& t) {
    // b9 stands on r1 alone, so it has to follow r1 to another supplier. No debt is seeded, which
    // is what makes the paper count as paid.
    t.batch("b9", "pa", "L9", "2027-09-01", "sc");
    t.purchase("r1", "sc", "INV-1", 1, {{"b9", "Amoxil", 5, 1, std::nullopt}});
}
void editNoSeed(PurchaseEditTest&) {}
void editUnchanged(PurchaseEditTest& t, const QString& before) {
    // Includes the updated_at texts and the row counts, so a save without changes must not
    // rewrite, log or queue anything.
    EXPECT_EQ(t.state(), before);
}

// The expected lists are in write order and therefore fix the sequence within a save: first the
// supplier for each part, then the supplier number for each part, then the batches.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurchaseEditSaves,
    ::testing::ValuesIn(std::vector<EditSaveCase>{
        {"NothingGiven", &editNoSeed,
         [](PurchaseEditTest& t) { return t.save(QStringLiteral("p1")); }, 0, &editUnchanged},
        {"SameValuesGiven", &editNoSeed,
         [](PurchaseEditTest& t) {
             // The number as stored (trimmed), the same supplier, a batch as
             // stored (any day of its month), a placeholder left blank.
             return t.save(QStringLiteral("p1"),
                           {{"b1", " L1 ", QDate(2027, 1, 20)}, {"b2", "", QDate(2027, 2, 1)}},
                           QStringLiteral(" INV-7 "), kEditSa);
         },
         0, &editUnchanged},
        {"SupplierOfAPaperOfThreeParts", &editNoSeed,
         [](PurchaseEditTest& t) {
             // The change is asked for on p1 but covers p2 and p3 as well, because parts with the
             // same supplier and number are one paper and have to stay together.
             return t.save(QStringLiteral("p1"), {}, std::nullopt, kEditSb);
         },
         3,
         [](PurchaseEditTest& t, const QString&) {
             EXPECT_EQ(t.logged(), (EditRows{"p1 PUR-p1 supplier مذخر الأمل>مذخر النور",
                                             "p2 PUR-p2 supplier مذخر الأمل>مذخر النور",
                                             "p3 PUR-p3 supplier مذخر الأمل>مذخر النور"}));
             // A pair per part with a balance; none for the paid p3.
             EXPECT_EQ(t.moved(), (EditRows{"sa -1000 p1 نقل رصيد PUR-p1 إلى مذخر النور",
                                            "sb 1000 p1 رصيد PUR-p1 — من مذخر الأمل",
                                            "sa -500 p2 نقل رصيد PUR-p2 إلى مذخر النور",
                                            "sb 500 p2 رصيد PUR-p2 — من مذخر الأمل"}));
             // The 1,000 of p1 and the 500 of p2 have left sa, and sb holds them on top of its own
             // 300 from q1.
             EXPECT_EQ(t.balanceOf(kEditSa), 0);
             EXPECT_EQ(t.balanceOf(kEditSb), 1800);
             for (const char* id : {"p1", "p2", "p3"}) {
                 EXPECT_EQ(t.supplierOf("invoices", id), kEditSb) << id;
                 EXPECT_EQ(t.text("SELECT updated_at FROM invoices WHERE id = ?",
                                  {QString::fromLatin1(id)}),
                           kEditNow);
             }
             // The batches bought only on this paper follow it; b1 was also
             // bought on q1 and stays.
             for (const char* id : {"b2", "b3", "b4", "b7"})
                 EXPECT_EQ(t.supplierOf("batches", id), kEditSb) << id;
             EXPECT_EQ(t.supplierOf("batches", "b1"), kEditSa);
             EXPECT_EQ(t.text("SELECT updated_at FROM batches WHERE id = 'b1'"), "old");
             // y1 is also from sa but has another number, so it is another paper and is not moved.
             EXPECT_EQ(t.supplierOf("invoices", "y1"), kEditSa);
         }},
        {"SupplierOfAPurchaseWithoutANumber", &editNoSeed,
         [](PurchaseEditTest& t) {
             // Without a number q1 is a paper of one part, so a single invoice changes and its 300
             // moves as one pair.
             return t.save(QStringLiteral("q1"), {}, std::nullopt, kEditSa);
         },
         1,
         [](PurchaseEditTest& t, const QString&) {
             EXPECT_EQ(t.logged(), (EditRows{"q1 PUR-q1 supplier مذخر النور>مذخر الأمل"}));
             EXPECT_EQ(t.moved(), (EditRows{"sb -300 q1 نقل رصيد PUR-q1 إلى مذخر الأمل",
                                            "sa 300 q1 رصيد PUR-q1 — من مذخر النور"}));
             // z1 has the same supplier as q1 had, and stays with it: a missing number does not
             // gather the supplier's other purchases.
             EXPECT_EQ(t.supplierOf("invoices", "z1"), kEditSb);
             EXPECT_EQ(t.supplierOf("batches", "b6"), kEditSa);
         }},
        // No money moves, so neither the closed shift nor the sealed day
        // stands in the way.
        {"SupplierOfAPaidPaperAfterTheClose",
         [](PurchaseEditTest& t) {
             editPaidPaperOfSc(t);
             editCloseTheDay(t);
         },
         [](PurchaseEditTest& t) {
             return t.save(QStringLiteral("r1"), {}, std::nullopt, kEditSb);
         },
         1,
         [](PurchaseEditTest& t, const QString&) {
             EXPECT_EQ(t.logged(), (EditRows{"r1 PUR-r1 supplier مذخر الشفاء>مذخر النور"}));
             // The paper has no balance, so there is nothing to transfer, and the supplier changes
             // on the invoice and the batch alone.
             EXPECT_TRUE(t.moved().empty());
             EXPECT_EQ(t.supplierOf("invoices", "r1"), kEditSb);
             EXPECT_EQ(t.supplierOf("batches", "b9"), kEditSb);
         }},
        {"PaperOnlyAfterTheClose", &editCloseTheDay,
         [](PurchaseEditTest& t) {
             // Number and batch corrections move no money either, so they go through after the
             // close even though this paper has an open balance. Four values change: the number on
             // three parts and one batch number.
             return t.save(QStringLiteral("p1"), {{"b1", "L1-B", QDate(2027, 1, 1)}},
                           QStringLiteral("INV-70"));
         },
         4,
         [](PurchaseEditTest& t, const QString&) {
             EXPECT_EQ(t.logged(), (EditRows{"p1 PUR-p1 supplier_doc_no INV-7>INV-70",
                                             "p2 PUR-p2 supplier_doc_no INV-7>INV-70",
                                             "p3 PUR-p3 supplier_doc_no INV-7>INV-70",
                                             "p1 PUR-p1 batch_number L1>L1-B b1 Amoxil"}));
         }},
        {"NumberFromTheSecondPart", &editNoSeed,
         [](PurchaseEditTest& t) {
             // Starting from the second part still renames p1 and p3, and the spaces around the
             // typed number are removed before it is stored.
             return t.save(QStringLiteral("p2"), {}, QStringLiteral(" INV-77 "));
         },
         3,
         [](PurchaseEditTest& t, const QString&) {
             EXPECT_EQ(t.logged(), (EditRows{"p1 PUR-p1 supplier_doc_no INV-7>INV-77",
                                             "p2 PUR-p2 supplier_doc_no INV-7>INV-77",
                                             "p3 PUR-p3 supplier_doc_no INV-7>INV-77"}));
             EXPECT_EQ(t.text("SELECT supplier_doc_no FROM invoices WHERE id = 'p3'"), "INV-77");
             // A different paper of the same supplier keeps its number.
             EXPECT_EQ(t.text("SELECT supplier_doc_no FROM invoices WHERE id = 'y1'"), "INV-9");
         }},
        {"NumberClearedIsStoredAsNone", &editNoSeed,
         [](PurchaseEditTest& t) { return t.save(QStringLiteral("p1"), {}, QStringLiteral(" ")); },
         3,
         [](PurchaseEditTest& t, const QString&) {
             EXPECT_EQ(t.logged(), (EditRows{"p1 PUR-p1 supplier_doc_no INV-7><none>",
                                             "p2 PUR-p2 supplier_doc_no INV-7><none>",
                                             "p3 PUR-p3 supplier_doc_no INV-7><none>"}));
             // The blank text is trimmed to nothing and stored as NULL, not as an empty string, so
             // the parts become purchases without a number.
             EXPECT_EQ(t.count("SELECT count(*) FROM invoices WHERE supplier_doc_no IS NULL "
                               "AND id IN ('p1', 'p2', 'p3')"),
                       3);
         }},
        {"NumberGivenToAPurchaseWithout", &editNoSeed,
         [](PurchaseEditTest& t) {
             return t.save(QStringLiteral("q1"), {}, QStringLiteral("INV-5"));
         },
         1,
         [](PurchaseEditTest& t, const QString&) {
             EXPECT_EQ(t.logged(), (EditRows{"q1 PUR-q1 supplier_doc_no <none>>INV-5"}));
         }},
        {"BlankBatchKeepsItsPlaceholder", &editNoSeed,
         [](PurchaseEditTest& t) {
             // Blank is accepted here because b2 still has its placeholder, so the expiry is the
             // one logged value. The 9th of May is stored as the 1st.
             return t.save(QStringLiteral("p1"), {{"b2", "  ", QDate(2027, 5, 9)}});
         },
         1,
         [](PurchaseEditTest& t, const QString&) {
             EXPECT_EQ(t.logged(),
                       (EditRows{"p1 PUR-p1 expiry_date 2027-02-01>2027-05-01 b2 Panadol"}));
             EXPECT_EQ(t.text("SELECT batch_number FROM batches WHERE id = 'b2'"),
                       kEditPlaceholder);
         }},
        {"TypedNumberReplacesThePlaceholder", &editNoSeed,
         [](PurchaseEditTest& t) {
             // The number is trimmed to K9. The expiry given equals the stored one, so no second
             // log row is written.
             return t.save(QStringLiteral("p1"), {{"b2", " K9 ", QDate(2027, 2, 1)}});
         },
         1,
         [](PurchaseEditTest& t, const QString&) {
             EXPECT_EQ(t.logged(), (EditRows{"p1 PUR-p1 batch_number " +
                                             kEditPlaceholder.toStdString() + ">K9 b2 Panadol"}));
         }},
        {"ExpiryTheMonthAfterTheInvoice", &editNoSeed,
         [](PurchaseEditTest& t) {
             // The invoice is dated 2026-03-05, so April is the first month that is accepted. The
             // refusals hold the counterpart, 2026-03-31, which falls in the invoice's own month.
             return t.save(QStringLiteral("p1"), {{"b1", "L1", QDate(2026, 4, 1)}});
         },
         1,
         [](PurchaseEditTest& t, const QString&) {
             EXPECT_EQ(t.logged(),
                       (EditRows{"p1 PUR-p1 expiry_date 2027-01-01>2026-04-01 b1 Amoxil"}));
             EXPECT_EQ(t.text("SELECT updated_at FROM batches WHERE id = 'b1'"), kEditNow);
         }},
        {"ExpiryStoredOnAnotherDayIsRewritten", &editNoSeed,
         [](PurchaseEditTest& t) {
             // The date given is exactly the stored one, yet two values are logged: along with the
             // new number the expiry is brought to the first of its month, from 2027-03-15 to
             // 2027-03-01.
             return t.save(QStringLiteral("p2"), {{"b3", "L3-B", QDate(2027, 3, 15)}});
         },
         2,
         [](PurchaseEditTest& t, const QString&) {
             EXPECT_EQ(t.logged(),
                       (EditRows{"p2 PUR-p2 batch_number L3>L3-B b3 Bandage",
                                 "p2 PUR-p2 expiry_date 2027-03-15>2027-03-01 b3 Bandage"}));
             EXPECT_EQ(t.text("SELECT expiry_date FROM batches WHERE id = 'b3'"), "2027-03-01");
         }},
        {"BatchBoughtOnTwoPurchases", &editNoSeed,
         [](PurchaseEditTest& t) {
             return t.save(QStringLiteral("q1"), {{"b1", "N1", QDate(2027, 8, 1)}});
         },
         2,
         [](PurchaseEditTest& t, const QString&) {
             EXPECT_EQ(t.logged(),
                       (EditRows{"q1 PUR-q1 batch_number L1>N1 b1 Amoxil",
                                 "q1 PUR-q1 expiry_date 2027-01-01>2027-08-01 b1 Amoxil"}));
             // A batch is one row shared by the purchases it was bought on. The correction made
             // through q1 is therefore visible when p1 is opened, although the log names q1 alone.
             const std::optional<PurchaseEditDoc> p1 = t.load(QStringLiteral("p1"));
             ASSERT_TRUE(p1);
             EXPECT_EQ(p1->lines[0].batchNumber, QStringLiteral("N1"));
             EXPECT_EQ(p1->lines[0].expiry, QDate(2027, 8, 1));
         }},
        // The outbox carries the rows in the order they were written.
        {"EverythingAtOnceInItsOrder", &editNoSeed,
         [](PurchaseEditTest& t) {
             // Eight values: the supplier on three parts, the supplier number on three parts, and
             // the number and expiry of b1.
             return t.save(QStringLiteral("p1"), {{"b1", "N1", QDate(2027, 8, 1)}},
                           QStringLiteral("INV-70"), kEditSb);
         },
         8,
         [](PurchaseEditTest& t, const QString&) {
             // Each of p1 and p2 writes its invoice, a ledger pair and a log row; p3 has no
             // balance and skips the pair. Next come the four batches that follow the supplier,
             // then the number on each part. Last is b1, written once but logged twice, for its
             // number and its expiry.
             EXPECT_EQ(
                 t.text("SELECT group_concat(CASE table_name WHEN 'invoices' THEN pk "
                        "WHEN 'batches' THEN 'batch' ELSE table_name END, ' ') "
                        "FROM (SELECT * FROM outbox ORDER BY seq)"),
                 QStringLiteral("p1 party_ledger party_ledger document_edits "
                                "p2 party_ledger party_ledger document_edits p3 document_edits "
                                "batch batch batch batch "
                                "p1 document_edits p2 document_edits p3 document_edits "
                                "batch document_edits document_edits"));
             EXPECT_EQ(t.text("SELECT supplier_doc_no FROM invoices WHERE id = 'p2'"), "INV-70");
         }},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// --- refusals ------------------------------------------------------------------

struct EditRefusalCase {
    const char* name;
    std::function<void(PurchaseEditTest&)> seed;
    std::function<void(PurchaseEditTest&)> act;
    // The full text shown to the user, including any document or product name, so a refusal for a
    // different reason does not pass.
    QString message;
};
void PrintTo(const EditRefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class PurchaseEditRefusals : public PurchaseEditTest,
                             public ::testing::WithParamInterface<EditRefusalCase> {};

TEST_P(PurchaseEditRefusals, RefusesWithItsMessageAndKeepsNothing) {
    GetParam().seed(*this);
    // Taken after seeding, so the rows a case adds for itself are expected to survive the refusal
    // as well.
    const QString before = state();
    // Makes sure that the text really lists the rows. Were the statement to give NULL, before and
    // after would both read "<null>" and the last comparison would prove nothing.
    ASSERT_TRUE(before.contains(QStringLiteral("b1:L1:2027-01-01:sa:old")));
    EXPECT_EQ(refusal([&] { GetParam().act(*this); }), GetParam().message);
    // Equality covers the values, the updated_at texts and the ledger, log and outbox counts, so
    // rows written before the failing step must have been undone.
    EXPECT_EQ(state(), before);
}

// A supplier change of p1's paper to sb.
void editToSb(PurchaseEditTest& t) {
    // The returned count is dropped, since the cases using this expect an exception.
    t.save(QStringLiteral("p1"), {}, std::nullopt, kEditSb);
}

// Where two reasons could apply, the expected message also shows which check comes first; callers
// see just that one.
INSTANTIATE_TEST_SUITE_P(Cases, PurchaseEditRefusals,
                         ::
                             testing::
                                 ValuesIn(
                                     std::vector<EditRefusalCase>{
                                         {"NotPermitted", &editNoSeed,
                                          [](PurchaseEditTest& t) {
                                              // c1 holds the permission to sell but not to receive
                                              // stock. The wording is the one sales use, with the
                                              // label of the missing permission, yet it has to
                                              // arrive as a PurchaseEditFailure, as refusal()
                                              // catches nothing else.
                                              t.save(
                                                  QStringLiteral("p1"), {},
                                                  QStringLiteral("INV-70"), std::nullopt,
                                                  PurchaseEditTest::context(QStringLiteral("c1")));
                                          },
                                          SaleFailure::notPermitted(
                                              permissions::label(Permission::receiveStock))
                                              .message()},
                                         {"Missing", &editNoSeed,
                                          [](PurchaseEditTest& t) {
                                              // An unknown id, a draft and a sale all give the
                                              // same answer: to this repository, a document that
                                              // is not a posted purchase does not exist.
                                              t.save(QStringLiteral("nope"), {},
                                                     QStringLiteral("X"));
                                          },
                                          QStringLiteral("لم تعد هذه القائمة موجودة")},
                                         {"NotPosted",
                                          [](PurchaseEditTest& t) {
                                              // Same as an ordinary purchase except for its
                                              // status, so the status alone causes the refusal.
                                              t.purchase("d1", "sa", "INV-3", 1, {}, "2026-03-05",
                                                         "draft");
                                          },
                                          [](PurchaseEditTest& t) {
                                              t.save(QStringLiteral("d1"), {}, QStringLiteral("X"));
                                          },
                                          QStringLiteral("لم تعد هذه القائمة موجودة")},
                                         {"NotAPurchase",
                                          [](PurchaseEditTest& t) {
                                              t.invoice(QStringLiteral("sale1"),
                                                        QStringLiteral("sale"),
                                                        QStringLiteral("posted"), 100,
                                                        PurchaseEditTest::at(9), std::nullopt);
                                          },
                                          [](PurchaseEditTest& t) {
                                              t.save(QStringLiteral("sale1"), {},
                                                     QStringLiteral("X"));
                                          },
                                          QStringLiteral("لم تعد هذه القائمة موجودة")},
                                         {"NumberOfAnotherPaper", &editNoSeed,
                                          [](PurchaseEditTest& t) {
                                              // The number is compared after trimming. It clashes
                                              // because y1 is from the same supplier; the message
                                              // names the other purchase so that the user can find
                                              // it.
                                              t.save(QStringLiteral("p1"), {},
                                                     QStringLiteral(" INV-9"));
                                          },
                                          QStringLiteral("الرقم INV-9 مُدخل على قائمة أخرى من نفس "
                                                         "المذخر (PUR-y1)")},
                                         // The new supplier already has this number: that comes
                                         // before the lock.
                                         {"NumberAtTheNewSupplierFirst",
                                          [](PurchaseEditTest& t) {
                                              // Two obstacles are set up together: sb already has
                                              // a paper INV-7, and p2 has a return that would lock
                                              // the supplier. The message has to be the one about
                                              // the number.
                                              t.purchase("z2", "sb", "INV-7", 1, {});
                                              t.returned("p2");
                                          },
                                          &editToSb,
                                          QStringLiteral("الرقم INV-7 مُدخل على قائمة أخرى من نفس "
                                                         "المذخر (PUR-z2)")},
                                         {"NoSupplier",
                                          [](PurchaseEditTest& t) {
                                              t.seed("invoices", {{"id", "n1"},
                                                                  {"doc_type", "purchase"},
                                                                  {"status", "posted"},
                                                                  {"supplier_id", std::nullopt}});
                                          },
                                          [](PurchaseEditTest& t) {
                                              // A supplier can be exchanged but not added: a
                                              // purchase without one refuses the change even
                                              // though sa exists.
                                              t.save(QStringLiteral("n1"), {}, std::nullopt,
                                                     kEditSa);
                                          },
                                          QStringLiteral("هذه القائمة بلا مذخر")},
                                         {"NewSupplierWithoutItsRow", &editNoSeed,
                                          [](PurchaseEditTest& t) {
                                              // The id has no row among the suppliers, as when the
                                              // supplier was removed after being picked.
                                              t.save(QStringLiteral("p1"), {}, std::nullopt,
                                                     QStringLiteral("ghost"));
                                          },
                                          QStringLiteral("لم يعد هذا المذخر موجوداً")},
                                         {"Returned", [](PurchaseEditTest& t) { t.returned("p3"); },
                                          &editToSb, kEditReturnedLock},
                                         {"Promised", &editPromiseOnP3, &editToSb,
                                          kEditPromisedLock},
                                         {"PartPaid",
                                          [](PurchaseEditTest& t) { t.paid("sa", 200); }, &editToSb,
                                          kEditPaidLock},
                                         // The pharmacy is in credit with sc: even a paid paper
                                         // keeps it.
                                         {"NegativeBalanceHoldsAPaidPaper",
                                          [](PurchaseEditTest& t) {
                                              editPaidPaperOfSc(t);
                                              // Nothing is owed for r1, so the paper stands at 0,
                                              // while paying 50 puts sc at -50. The supplier's
                                              // balance is below the paper's, which is the same
                                              // condition as a part payment and gives the same
                                              // message.
                                              t.paid("sc", 50);
                                          },
                                          [](PurchaseEditTest& t) {
                                              t.save(QStringLiteral("r1"), {}, std::nullopt,
                                                     kEditSb);
                                          },
                                          QStringLiteral("دُفع لـ مذخر الشفاء جزء منها — سوِّ الحساب "
                                                         "معه أولاً ثم غيّر المذخر")},
                                         {"NegativePaperBalance",
                                          [](PurchaseEditTest& t) {
                                              editPaidPaperOfSc(t);
                                              // Now the paper itself stands at -100 and so does
                                              // sc. The balance is not below the paper's, so the
                                              // payment lock does not apply, and the negative
                                              // amount is refused with its own message.
                                              t.owed("r1", "sc", -100);
                                          },
                                          [](PurchaseEditTest& t) {
                                              t.save(QStringLiteral("r1"), {}, std::nullopt,
                                                     kEditSb);
                                          },
                                          QStringLiteral("رصيد هذه القائمة غير متوقع")},
                                         {"ShiftClosedWhileTheDialogWasOpen",
                                          [](PurchaseEditTest& t) {
                                              // The paper still has 1,500 to move, and the ledger
                                              // rows for that belong to an open shift, so the
                                              // change is refused.
                                              t.sql(
                                                  "UPDATE shifts SET status = 'closed' WHERE id = "
                                                  "'s1'");
                                          },
                                          &editToSb,
                                          QStringLiteral(
                                              "لا توجد وردية مفتوحة — افتح وردية ثم غيّر المذخر")},
                                         {"DaySealedWhileTheDialogWasOpen",
                                          [](PurchaseEditTest& t) {
                                              // Seals the business day of the test clock, on which
                                              // the transfer would be booked. The shift is still
                                              // open, so the seal alone stops it.
                                              t.seal(QStringLiteral("2026-03-10"));
                                          },
                                          &editToSb,
                                          QStringLiteral("اليوم مختوم — لا يُنقل فيه رصيد")},
                                         {"BatchMissing", &editNoSeed,
                                          [](PurchaseEditTest& t) {
                                              t.save(QStringLiteral("p1"),
                                                     {{"nope", "X", QDate(2027, 1, 1)}});
                                          },
                                          QStringLiteral("لم تعد إحدى الدفعات موجودة")},
                                         {"BatchWithoutANumber", &editNoSeed,
                                          [](PurchaseEditTest& t) {
                                              // b1 has a real number, so blank is not taken as
                                              // "leave it", unlike for b2 with its placeholder.
                                              // The message names the product line.
                                              t.save(QStringLiteral("p1"),
                                                     {{"b1", " ", QDate(2027, 6, 1)}});
                                          },
                                          QStringLiteral("رقم الوجبة مطلوب — Amoxil")},
                                         {"ExpiryInTheInvoicesMonth", &editNoSeed,
                                          [](PurchaseEditTest& t) {
                                              // The last day of March is still refused for an
                                              // invoice of the 5th: the month counts, not the day.
                                              t.save(QStringLiteral("p1"),
                                                     {{"b1", "L1", QDate(2026, 3, 31)}});
                                          },
                                          QStringLiteral(
                                              "الصلاحية يجب أن تكون بعد تاريخ القائمة — Amoxil")},
                                         {"ExpiryUnreadable", &editNoSeed,
                                          [](PurchaseEditTest& t) {
                                              // An invalid date, such as an unreadable entry, is
                                              // answered like one that is too early.
                                              t.save(QStringLiteral("p1"), {{"b1", "L1", QDate()}});
                                          },
                                          QStringLiteral(
                                              "الصلاحية يجب أن تكون بعد تاريخ القائمة — Amoxil")},
                                         {"SameBatchTwiceInOneSave", &editNoSeed,
                                          [](PurchaseEditTest& t) {
                                              // After trimming, both are number X, and the 1st and
                                              // the 20th of June are the same month. b1 and b7 are
                                              // batches of one product, so they would become
                                              // identical. The message names the line of b7, which
                                              // came first in the edits.
                                              t.save(QStringLiteral("p1"),
                                                     {{"b7", "X", QDate(2027, 6, 1)},
                                                      {"b1", "X ", QDate(2027, 6, 20)}});
                                          },
                                          QStringLiteral("نفس دفعة السطر «Amoxil 500» — رقم الوجبة "
                                                         "والصلاحية متطابقان")},
                                         {"WouldMergeWithAnotherBatch",
                                          [](PurchaseEditTest& t) {
                                              // b8 is on no purchase at all, so the search for a
                                              // clash has to cover the product's batches and not
                                              // just those of this paper.
                                              t.batch("b8", "pa", "M1", "2027-07-01", "sa");
                                          },
                                          [](PurchaseEditTest& t) {
                                              // The 5th of July is taken as the month of July,
                                              // which is what makes it equal to the stored
                                              // 2027-07-01.
                                              t.save(QStringLiteral("p1"),
                                                     {{"b1", "M1", QDate(2027, 7, 5)}});
                                          },
                                          QStringLiteral("توجد دفعة أخرى من Amoxil بهذا الرقم "
                                                         "والصلاحية — لا تُدمج دفعتان بالتعديل")},
                                         // One lot whatever its case: "m1" is the batch "M1".
                                         {"WouldMergeWithTheSameLotInOtherLetters",
                                          [](PurchaseEditTest& t) {
                                              t.batch("b8", "pa", "M1", "2027-07-01", "sa");
                                          },
                                          [](PurchaseEditTest& t) {
                                              t.save(QStringLiteral("p1"),
                                                     {{"b1", "m1", QDate(2027, 7, 5)}});
                                          },
                                          QStringLiteral("توجد دفعة أخرى من Amoxil بهذا الرقم "
                                                         "والصلاحية — لا تُدمج دفعتان بالتعديل")},
                                         // Supplier, number and two batches pass; the third batch
                                         // fails, and none of it stays.
                                         {
                                             "TheThirdOfThreeBatches", &editNoSeed,
                                             [](PurchaseEditTest& t) {
                                                 // b2 may stay blank, but March 2026 is the invoice's
                                                 // own month, so its expiry is refused. The edits
                                                 // before it are valid on their own, which is what
                                                 // makes this a test of undoing them.
                                                 t.save(QStringLiteral("p1"),
                                                        {{"b1", "N1", QDate(2027, 8, 1)},
                                                         {"b7", "N7", QDate(2027, 8, 1)},
                                                         {"b2", "", QDate(2026, 3, 1)}},
                                                        QStringLiteral("INV-70"), kEditSb);
                                             },
                                             QStringLiteral("الصلاحية يجب أن تكون بعد تاريخ "
                                                            "القائمة — Panadol")},
                                     }),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velora::testing
