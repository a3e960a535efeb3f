// Supplier returns: the returnable batches, posting one document per
// delivery, the list, corrections and voids, and their refusals.

#include "data/parties/parties_fixture.h"

#include "core/database/statement.h"
#include "data/purchasing/purchase_return_repository.h"
#include "domain/purchasing/purchase_return_failure.h"
#include "support/rows.h"

#include <QStringList>

namespace velora::testing {
namespace {

// Helpers of two kinds: some write rows straight into the tables, so a test can build states that
// posting would refuse, and the others call the repository and wait for its result.
class PurchaseReturnTest : public PartiesDbTest {
protected:
    // The base set-up comes first because the repository is built on its pool and clock.
    void SetUp() override {
        PartiesDbTest::SetUp();
        m_returns = std::make_unique<PurchaseReturnRepository>(m_pool, m_clock);
        // u1 receives stock and voids returns; c1 is a cashier without either.
        person(QStringLiteral("u1"), QStringLiteral("owner"),
               {QStringLiteral("receive_stock"), QStringLiteral("void_purchase_return")});
        person(QStringLiteral("c1"), QStringLiteral("cashier"), {QStringLiteral("sell")});
        // Only sa and sb exist as suppliers. Tests use the id "gone" for one without a row.
        supplier(QStringLiteral("sa"), QStringLiteral("مذخر الأمل"));
        supplier(QStringLiteral("sb"), QStringLiteral("مذخر النور"));
        shift(QStringLiteral("s1"));
    }

    void seed(const std::string& table, const RowCells& cells) { sql(insertRow(table, cells)); }

    void product(const std::string& id, const std::string& name,
                 std::optional<std::string> aliases = std::nullopt) {
        seed("products", {{"id", id}, {"name", name}, {"search_aliases", aliases}});
    }
    // The batch number is the id with "L-" before it; the search and the snapshot checks count on
    // that, as with L-b1 for b1.
    void batch(const std::string& id, const std::string& productId, const std::string& expiry,
               bool quarantined = false) {
        seed("batches", {{"id", id},
                         {"product_id", productId},
                         {"batch_number", "L-" + id},
                         {"expiry_date", expiry},
                         {"is_quarantined", quarantined ? "1" : "0"}});
    }
    // The quantity is in base units and the cost is for one such unit, so a line is worth qty
    // times cost.
    struct Bought {
        std::string batch;
        std::string product;
        int qty;
        int cost;
    };
    // A posted purchase with its lines and their stock in w1.
    void purchase(const std::string& id, const std::string& supplierId, const std::string& at,
                  const std::vector<Bought>& lines, const std::string& status = "posted") {
        // Status affects the head alone: lines and stock are written for a draft too. A draft's
        // batch therefore has stock on hand, and its absence from the offer can be put down to the
        // status.
        seed("invoices", {{"id", id},
                          {"doc_type", "purchase"},
                          {"doc_no", "PUR-" + id},
                          {"status", status},
                          {"supplier_id", supplierId},
                          {"occurred_at", at}});
        int n = 0;
        for (const Bought& l : lines) {
            // Lines are numbered from 1 in the order given, so the second line of purchase A is
            // A-2.
            const std::string item = id + "-" + std::to_string(++n);
            seed("invoice_items", {{"id", item},
                                   {"invoice_id", id},
                                   {"line_no", std::to_string(n)},
                                   {"product_id", l.product},
                                   {"batch_id", l.batch},
                                   {"qty_base_units", std::to_string(l.qty)},
                                   {"unit_cost_iqd", std::to_string(l.cost)}});
            moved(l.batch, l.product, l.qty, "purchase_in");
        }
    }
    // The sign of the quantity gives the direction. All these movements share one instant,
    // whatever the purchase's own date, so tests that rank deliveries do it by the invoices'
    // dates.
    void moved(const std::string& batchId, const std::string& productId, int qty,
               const std::string& type = "opening", const std::string& warehouse = "w1") {
        seed("stock_movements", {{"warehouse_id", warehouse},
                                 {"batch_id", batchId},
                                 {"product_id", productId},
                                 {"movement_type", type},
                                 {"qty_delta", std::to_string(qty)},
                                 {"occurred_at", "2026-03-01T06:00:00.000Z"}});
    }

    // The search comes first here because most tests pass it alone; the repository takes the
    // expiring flag first.
    QList<ReturnableBatch> offered(const QString& query = {}, bool expiringOnly = false,
                                   const QString& warehouse = QStringLiteral("w1")) {
        auto task = m_returns->returnableBatches(expiringOnly, query, warehouse);
        return await(std::move(task));
    }
    // A missing batch is recorded as a failure but does not stop the test: the caller goes on with
    // an empty batch, so later failures may only be consequences of this one. The unfiltered offer
    // is searched, which holds at most sixty batches.
    ReturnableBatch offeredBatch(const QString& id) {
        for (const ReturnableBatch& b : offered()) {
            if (b.batchId == id)
                return b;
        }
        ADD_FAILURE() << "batch not offered: " << id.toStdString();
        return {};
    }
    // The reason is fixed to expired, which is why the posted head is expected to carry that
    // label. The repository takes note, reason and settlement after the lines, in another order
    // than this helper.
    QStringList post(QList<PurchaseReturnLine> lines,
                     PurchaseReturnSettlement settlement = PurchaseReturnSettlement::credit,
                     const PostingContext& ctx = context(), const QString& note = QString()) {
        auto task =
            m_returns->post(ctx, std::move(lines), note, PurchaseReturnReason::expired, settlement);
        return await(std::move(task));
    }
    // The batch is read from the offer at the moment of the call, so the line carries the stock
    // and the delivery as they were then. A test that changes stock afterwards gets a line that is
    // out of date.
    PurchaseReturnLine line(const QString& batchId, std::int64_t qty) {
        return PurchaseReturnLine{offeredBatch(batchId), qty};
    }
    // The result is the number of units put back, summed over the lines: returning 2 and 1 gives
    // 3.
    std::int64_t voidIt(const QString& id, const QString& reason = QStringLiteral("خطأ في العدد"),
                        const PostingContext& ctx = context()) {
        auto task = m_returns->voidReturn(ctx, id, reason);
        return await(std::move(task));
    }
    // The result is the number of logged changes: 0 when nothing differs, 2 when both the number
    // and the note change.
    int edit(const QString& id, const QString& note, const QString& reason, const QString& number,
             const PostingContext& ctx = context()) {
        auto task = m_returns->edit(ctx, note, reason, id, number);
        return await(std::move(task));
    }
    QList<PurchaseReturnDoc> listed() { return settled(m_returns->watchReturns()); }
    PurchaseReturnDoc listedDoc(const QString& id) {
        for (const PurchaseReturnDoc& d : listed()) {
            if (d.id == id)
                return d;
        }
        ADD_FAILURE() << "return not listed";
        return {};
    }
    // A result that is not text reads as "<null>", numbers included, so statements join their
    // columns with || to get text. An empty text stays distinguishable from a NULL.
    QString text(const std::string& statement, db::SqlArgs args = {}) {
        const auto v = value(statement, std::move(args));
        return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QStringLiteral("<null>");
    }
    // Signed sum of the supplier's ledger: negative after a credit return, 0 without rows. The
    // seeded purchases book nothing here, so a test's balance comes from its returns and voids
    // alone.
    std::int64_t balanceOf(const QString& supplierId) {
        return count(
            "SELECT COALESCE(SUM(amount_iqd), 0) FROM party_ledger "
            "WHERE party_kind = 'supplier' AND party_id = ?",
            {supplierId});
    }
    // Gives the message of a refusal. A run that passes gives "<accepted>", which matches no
    // expected message, and an exception of another type is not caught and fails the test.
    template <class F>
    static QString refusal(F run) {
        try {
            run();
        } catch (const PurchaseReturnFailure& failure) {
            return failure.message();
        }
        return QStringLiteral("<accepted>");
    }

    std::unique_ptr<PurchaseReturnRepository> m_returns;
};

// --- the returnable batches -------------------------------------------------

TEST_F(PurchaseReturnTest, BatchesAreOfferedAgainstTheirLatestDeliveryOnly) {
    product("p1", "Amoxil");
    batch("b1", "p1", "2027-01-01");
    purchase("early", "sa", "2026-02-01T08:00:00.000Z", {{"b1", "p1", 10, 500}});
    // The delivery that counts is the later one, so its supplier, number and cost of 650 are
    // expected together, none of them mixed with the earlier delivery's.
    purchase("late", "sb", "2026-02-20T08:00:00.000Z", {{"b1", "p1", 10, 650}});
    // Something went back against the earlier delivery already.
    seed("invoices", {{"id", "r0"},
                      {"doc_type", "purchase_return"},
                      {"status", "posted"},
                      {"parent_invoice_id", "early"}});
    seed("invoice_items",
         {{"invoice_id", "r0"}, {"batch_id", "b1"}, {"product_id", "p1"}, {"qty_base_units", "3"}});
    // The 3 pieces leave the batch's stock whichever delivery they went back against: 10 + 10 - 3
    // = 17 on hand.
    moved("b1", "p1", -3, "purchase_return_out");
    // Never offered: opening stock only, quarantined, nothing left, a draft
    // purchase, a purchase whose supplier is unknown here.
    product("p2", "Brufen");
    // Each of these batches misses one condition and meets the others, so a dropped condition
    // would let exactly that batch into the list.
    batch("opening", "p2", "2027-01-01");
    moved("opening", "p2", 40);
    batch("held", "p2", "2027-01-01", true);
    purchase("held-in", "sa", "2026-02-01T08:00:00.000Z", {{"held", "p2", 5, 100}});
    batch("empty", "p2", "2027-01-01");
    purchase("empty-in", "sa", "2026-02-01T08:00:00.000Z", {{"empty", "p2", 5, 100}});
    moved("empty", "p2", -5, "sale_out");
    batch("draft", "p2", "2027-01-01");
    purchase("draft-in", "sa", "2026-02-01T08:00:00.000Z", {{"draft", "p2", 5, 100}}, "draft");
    batch("stranger", "p2", "2027-01-01");
    purchase("stranger-in", "gone", "2026-02-01T08:00:00.000Z", {{"stranger", "p2", 5, 100}});

    const QList<ReturnableBatch> all = offered();
    // Stops here on a wrong size, because the next line reads the first entry.
    ASSERT_EQ(all.size(), 1);
    const ReturnableBatch& b = all[0];
    EXPECT_EQ(b.arrivalInvoiceId, QStringLiteral("late"));
    EXPECT_EQ(b.arrivalDocNo, QStringLiteral("PUR-late"));
    EXPECT_EQ(b.unitCost, 650);
    EXPECT_EQ(b.supplierId, QStringLiteral("sb"));
    EXPECT_EQ(b.supplierName, QStringLiteral("مذخر النور"));
    EXPECT_EQ(b.onHand, 17);
    EXPECT_EQ(b.alreadyReturned, 0);  // that went back against the earlier delivery
    EXPECT_EQ(b.productName, QStringLiteral("Amoxil"));
    EXPECT_EQ(b.batchNumber, QStringLiteral("L-b1"));
    // The expiry is optional, so it is checked before it is read; a bare date reads as midnight,
    // local time.
    ASSERT_TRUE(b.expiry);
    EXPECT_EQ(*b.expiry, QDateTime(QDate(2027, 1, 1), QTime(0, 0)));
}

TEST_F(PurchaseReturnTest, TwoDeliveriesAtOneInstantRankByTheirIds) {
    product("p1", "Amoxil");
    batch("b1", "p1", "2027-01-01");
    // The greater id wins a tie. in-b is written first, so picking the row written last would give
    // in-a and a cost of 500.
    purchase("in-b", "sb", "2026-02-20T08:00:00.000Z", {{"b1", "p1", 4, 650}});
    purchase("in-a", "sa", "2026-02-20T08:00:00.000Z", {{"b1", "p1", 4, 500}});
    // An instant that is the start of another's text is the earlier one,
    // whatever the ids.
    batch("b2", "p1", "2027-01-02");
    purchase("in-c", "sa", "2026-02-20T08:00:00.000Z", {{"b2", "p1", 4, 500}});
    // in-d has the greater id and is written last, so ranking by either would pick it, with its
    // cost of 700. As text its instant is a prefix of in-c's and sorts before it.
    purchase("in-d", "sb", "2026-02-20T08:00:00", {{"b2", "p1", 4, 700}});
    // b1 expires a day before b2, which fixes their places in the list.
    const QList<ReturnableBatch> all = offered();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].arrivalInvoiceId, QStringLiteral("in-b"));
    EXPECT_EQ(all[0].unitCost, 650);
    EXPECT_EQ(all[0].supplierName, QStringLiteral("مذخر النور"));
    EXPECT_EQ(all[1].arrivalInvoiceId, QStringLiteral("in-c"));
    EXPECT_EQ(all[1].unitCost, 500);
}

TEST_F(PurchaseReturnTest, TheExpiringFlagKeepsWhatExpiresWithinNinetyDays) {
    // Now is 2026-03-10 noon: 89 days on is 2026-06-07, 91 days 2026-06-09.
    struct Case {
        const char* batch;
        const char* expiry;
        bool expiring;
    };
    // The first case has expired already: the flag sets an upper limit only, so goods past their
    // date stay in. The other two lie on either side of the limit, 2026-06-08.
    const std::vector<Case> cases = {
        {"last-year", "2025-05-01", true},
        {"in-89-days", "2026-06-07", true},
        {"in-91-days", "2026-06-09", false},
    };
    product("p1", "Amoxil");
    for (const Case& c : cases) {
        batch(c.batch, "p1", c.expiry);
        purchase(std::string("in-") + c.batch, "sa", "2026-02-01T08:00:00.000Z",
                 {{c.batch, "p1", 4, 100}});
    }
    QStringList expiring;
    for (const ReturnableBatch& b : offered({}, true))
        expiring.append(b.batchId);
    // Compared as an ordered list: the earliest expiry comes first here too.
    EXPECT_EQ(expiring, (QStringList{"last-year", "in-89-days"}));
    // Without the flag the batch of 91 days is back, which shows that the flag alone kept it out.
    EXPECT_EQ(offered().size(), 3);
}

TEST_F(PurchaseReturnTest, TheSearchMatchesNamesBarcodesAndAliasesLiterally) {
    product("p1", "Panadol Extra", std::string("بندول"));
    batch("b1", "p1", "2027-01-01");
    purchase("in1", "sa", "2026-02-01T08:00:00.000Z", {{"b1", "p1", 4, 100}});
    // The digits searched for, 4567, stand in the middle of this barcode, so the match has to be
    // on any part and not only on the beginning.
    seed("product_barcodes", {{"product_id", "p1"}, {"barcode", "6281234567890"}});
    product("p2", "Brufen");
    batch("b2", "p2", "2027-02-01");
    // The second batch differs from the first in product, supplier and batch number, so each query
    // can point to one of them.
    purchase("in2", "sb", "2026-02-01T08:00:00.000Z", {{"b2", "p2", 4, 100}});

    struct Case {
        QString query;
        QStringList found;
    };
    // The search is trimmed and ignores case: "  extra " finds Panadol Extra. As SQL wildcards,
    // "_" and "%" would match both batches; taken literally they stand in none of the searched
    // texts. An empty search keeps everything.
    const std::vector<Case> cases = {
        {QString(), {"b1", "b2"}},         {QStringLiteral("  extra "), {"b1"}},
        {QStringLiteral("4567"), {"b1"}},   // a barcode only
        {QStringLiteral("بندول"), {"b1"}},  // an alias only
        {QStringLiteral("النور"), {"b2"}},  // the supplier
        {QStringLiteral("L-b2"), {"b2"}},   // the batch number
        {QStringLiteral("_"), {}},          // not a wildcard
        {QStringLiteral("%"), {}},
    };
    for (const Case& c : cases) {
        QStringList found;
        for (const ReturnableBatch& b : offered(c.query))
            found.append(b.batchId);
        // The query is printed with a failure, since the cases share one assertion.
        EXPECT_EQ(found, c.found) << c.query.toStdString();
    }
}

TEST_F(PurchaseReturnTest, AtMostSixtyBatchesAreOfferedEarliestExpiryFirst) {
    // Sixty-one batches are one more than the limit. Ids run against the expiries, from b100 on
    // 2027-01-01 down to b160 on 2026-11-02, so a list ordered by id would start with b100 and
    // leave out b160 instead.
    product("p1", "Amoxil");
    std::vector<Bought> lines;
    for (int i = 0; i < 61; ++i) {
        const std::string id = "b" + std::to_string(100 + i);
        // Later ids expire earlier: the one left out is b100.
        batch(id, "p1", QDate(2027, 1, 1).addDays(-i).toString(Qt::ISODate).toStdString());
        lines.push_back({id, "p1", 2, 100});
    }
    // One purchase brings all of them, so delivery date and supplier cannot influence the order.
    purchase("in", "sa", "2026-02-01T08:00:00.000Z", lines);
    const QList<ReturnableBatch> all = offered();
    ASSERT_EQ(all.size(), 60);
    EXPECT_EQ(all.first().batchId, QStringLiteral("b160"));
    EXPECT_EQ(all.last().batchId, QStringLiteral("b101"));
}

TEST_F(PurchaseReturnTest, TheReturnableListReadsStockThroughTheStockIndexes) {
    // EXPLAIN QUERY PLAN describes how SQLite would run the statement without running it, one row
    // per step, with the index named in "detail". The steps are joined into one text to search.
    const QString plan = await(m_pool->read([](db::Connection& c) {
        QStringList details;
        db::Statement s =
            c.prepare("EXPLAIN QUERY PLAN " + PurchaseReturnRepository::_returnableSql());
        while (s.step())
            details.append(s.columnText("detail"));
        return details.join(QLatin1Char('\n'));
    }));
    // The check is on index names, so renaming an index or changing the statement so that it no
    // longer fits one shows up here. A slow scan would still return correct rows and pass the
    // other tests.
    EXPECT_TRUE(plan.contains(QStringLiteral("stock_newest_snapshots"))) << plan.toStdString();
    EXPECT_TRUE(plan.contains(
        QStringLiteral("lidx_stock_movements_warehouse_id_batch_id_occurred_at_qty_delta")))
        << plan.toStdString();
}

// --- posting ---------------------------------------------------------------

class PurchaseReturnPostTest : public PurchaseReturnTest {
protected:
    // The base set-up creates the repository, the people, the suppliers and shift s1, which the
    // rows below and the postings rely on.
    void SetUp() override {
        PurchaseReturnTest::SetUp();
        product("p1", "Amoxil");
        product("p2", "Brufen");
        // a1 has expired by the clock's day, 2026-03-10, and c1 has an expiry that cannot be read;
        // both must still be returnable.
        batch("a1", "p1", "2026-03-01");
        batch("a2", "p2", "2027-05-01");
        batch("b1", "p1", "2027-06-01");
        batch("c1", "p2", "not a date");
        purchase("A", "sa", "2026-02-01T08:00:00.000Z",
                 {{"a1", "p1", 10, 500}, {"a2", "p2", 10, 300}});
        purchase("B", "sb", "2026-02-02T08:00:00.000Z", {{"b1", "p1", 10, 700}});
        // C comes from the same supplier as A, so grouping by supplier instead of by delivery
        // would merge two documents that have to stay apart.
        purchase("C", "sa", "2026-02-03T08:00:00.000Z", {{"c1", "p2", 10, 100}});
    }
};

TEST_F(PurchaseReturnPostTest, OneDocumentPerDeliveryInTheOrderTheyFirstOccur) {
    // Lines of delivery A stand on both sides of B's. They must end up in one document, and A
    // keeps the first place because its first line comes first.
    const QStringList ids = post({line("a1", 2), line("b1", 1), line("a2", 3), line("c1", 4)});
    ASSERT_EQ(ids.size(), 3);
    // Totals use each delivery's own cost: A is 2 x 500 + 3 x 300 = 1900, B is 700 and C is 4 x
    // 100 = 400. The inner query sorts, so that the joined text has a fixed order.
    EXPECT_EQ(text("SELECT group_concat(doc_no || ':' || parent_invoice_id || ':' || total_iqd || "
                   "':' || supplier_id, ' ') FROM (SELECT * FROM invoices WHERE doc_type = "
                   "'purchase_return' ORDER BY doc_no)"),
              QStringLiteral("PRT-T-000001:A:1900:sa PRT-T-000002:B:700:sb PRT-T-000003:C:400:sa"));
    // The returned ids follow the order of the groups, so a caller can match them to the
    // deliveries.
    EXPECT_EQ(text("SELECT parent_invoice_id FROM invoices WHERE id = ?", {ids[1]}),
              QStringLiteral("B"));
    EXPECT_EQ(text("SELECT parent_invoice_id FROM invoices WHERE id = ?", {ids[0]}),
              QStringLiteral("A"));
    EXPECT_EQ(text("SELECT parent_invoice_id FROM invoices WHERE id = ?", {ids[2]}),
              QStringLiteral("C"));
    // Delivery A holds its two lines in their order, at its cost.
    EXPECT_EQ(text("SELECT group_concat(line_no || ':' || batch_id || ':' || qty_base_units || ':' "
                   "|| unit_price_iqd || ':' || unit_cost_iqd || ':' || line_total_iqd || ':' || "
                   "product_name_snapshot || ':' || batch_number_snapshot || ':' || "
                   "expiry_date_snapshot, ' ') FROM (SELECT * FROM invoice_items "
                   "WHERE invoice_id = ? ORDER BY line_no)",
                   {ids[0]}),
              QStringLiteral("1:a1:2:500:500:1000:Amoxil:L-a1:2026-03-01T00:00:00.000 "
                             "2:a2:3:300:300:900:Brufen:L-a2:2027-05-01T00:00:00.000"));
    // An expiry that does not read leaves the snapshot empty.
    EXPECT_EQ(text("SELECT expiry_date_snapshot FROM invoice_items WHERE invoice_id = ?", {ids[2]}),
              QString(""));
    // The head as a posted return, the note blank, the reason its label.
    EXPECT_EQ(
        text("SELECT status || '|' || payment_method || '|' || paid_iqd || '|' || "
             "subtotal_iqd || '|' || warehouse_id || '|' || shift_id || '|' || terminal_id "
             "|| '|' || business_date || '|' || created_by || '|' || (note IS NULL) || '|' "
             "|| return_reason || '|' || (occurred_at = posted_at) FROM invoices WHERE id = ?",
             {ids[0]}),
        QStringLiteral("posted|credit|0|1900|w1|s1|t1|2026-03-10|u1|1|منتهية الصلاحية|1"));
    // One movement out per line, linked to its line.
    EXPECT_EQ(
        text("SELECT group_concat(m.qty_delta || ':' || m.unit_cost_iqd || ':' || m.note, ' ') "
             "FROM (SELECT m.* FROM stock_movements m JOIN invoice_items ii "
             "ON ii.id = m.doc_line_id WHERE m.doc_id = ? "
             "AND m.movement_type = 'purchase_return_out' "
             "AND m.doc_type = 'purchase_return' AND m.warehouse_id = 'w1' "
             "ORDER BY ii.line_no) m",
             {ids[0]}),
        QStringLiteral("-2:500:مردود شراء PRT-T-000001 -3:300:مردود شراء PRT-T-000001"));
    // On credit: the supplier is owed less, the drawer untouched.
    EXPECT_EQ(text("SELECT amount_iqd || '|' || memo || '|' || (cash_entry_id IS NULL) FROM "
                   "party_ledger WHERE doc_id = ?",
                   {ids[0]}),
              QStringLiteral("-1900|PRT-T-000001|1"));
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 0);
    // Supplier sa gets both A and C: -(1900 + 400) = -2300. B's 700 belongs to sb.
    EXPECT_EQ(balanceOf(QStringLiteral("sa")), -2300);
    EXPECT_EQ(offeredBatch(QStringLiteral("a1")).onHand, 8);
    // The 2 pieces count as returned because they went back against the delivery that is still the
    // latest for a1.
    EXPECT_EQ(offeredBatch(QStringLiteral("a1")).alreadyReturned, 2);
}

TEST_F(PurchaseReturnPostTest, ACashReturnPaysIntoTheDrawerAndKeepsTheNote) {
    // The note is given with blanks around it and is expected trimmed. The value, 2 x 700 = 1400,
    // goes into the drawer as a positive entry and also stands as the paid amount.
    const QStringList ids =
        post({line("b1", 2)}, PurchaseReturnSettlement::cash, context(), QStringLiteral("  تالف "));
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(text("SELECT amount_iqd || '|' || entry_type || '|' || doc_type || '|' || party_id "
                   "|| '|' || shift_id || '|' || memo FROM cash_ledger WHERE doc_id = ?",
                   {ids[0]}),
              QStringLiteral("1400|purchase_return_in|purchase_return|sb|s1|PRT-T-000001"));
    // Money received settles the return at once, so the supplier's account must not be touched as
    // well; a row here would count the value twice.
    EXPECT_EQ(count("SELECT count(*) FROM party_ledger"), 0);
    EXPECT_EQ(text("SELECT note || '|' || paid_iqd || '|' || payment_method FROM invoices "
                   "WHERE id = ?",
                   {ids[0]}),
              QStringLiteral("تالف|1400|cash"));
}

TEST_F(PurchaseReturnPostTest, AFailingGroupLeavesNothingAndConsumesNoNumber) {
    // The lines are read while c1 still has 10 pieces, so their own figures allow the 4. Only the
    // stock at posting time, 10 - 8 = 2, refuses them.
    const QList<PurchaseReturnLine> lines = {line("a1", 2), line("b1", 1), line("c1", 4)};
    moved("c1", "p2", -8, "sale_out");  // sold meanwhile: 2 left
    EXPECT_EQ(refusal([&] { post(lines); }),
              QStringLiteral("Brufen: الرصيد المتاح الآن 2 وحدة فقط"));
    // c1 is in the last of three groups, so documents for A and B would remain if each were saved
    // on its own. Heads, lines, movements and ledger rows are each checked.
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE doc_type = 'purchase_return'"), 0);
    // The seeded purchases have lines of their own, so they are left out of the count.
    EXPECT_EQ(count("SELECT count(*) FROM invoice_items WHERE invoice_id NOT IN ('A', 'B', 'C')"),
              0);
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE movement_type = "
                    "'purchase_return_out'"),
              0);
    EXPECT_EQ(count("SELECT count(*) FROM party_ledger"), 0);
    // The next posting gets number 1, so the failed one has given its number back and leaves no
    // gap.
    const QStringList ids = post({line("a1", 1)});
    EXPECT_EQ(text("SELECT doc_no FROM invoices WHERE id = ?", {ids[0]}),
              QStringLiteral("PRT-T-000001"));
}

TEST_F(PurchaseReturnPostTest, RefusalsOfThePosting) {
    // Taken once, with 10 on hand; the cases reuse this copy and differ in quantity, user, shift
    // or day.
    const ReturnableBatch a1 = offeredBatch(QStringLiteral("a1"));
    PostingContext closed = context(QStringLiteral("u1"), QStringLiteral("s2"));
    shift(QStringLiteral("s2"), QStringLiteral("closed"));
    // The sealed day is the one before the clock's, so only the context that names it is refused
    // and the others can go on.
    seal(QStringLiteral("2026-03-09"));
    const PostingContext sealed =
        context(QStringLiteral("u1"), QStringLiteral("s1"), QStringLiteral("2026-03-09"));
    struct Case {
        const char* name;
        QList<PurchaseReturnLine> lines;
        PostingContext ctx;
        QString message;
    };
    // The line of 0 stands beside a valid one, so a single bad line refuses the whole posting. In
    // the two-line case each 6 fits into 10, and only the sum of 12 does not.
    const std::vector<Case> cases = {
        {"no lines", {}, context(), QStringLiteral("اختر دفعة واحدة على الأقل")},
        {"a line of 0",
         {{a1, 1}, {a1, 0}},
         context(),
         QStringLiteral("الكمية يجب أن تكون أكبر من صفر")},
        {"above the on hand",
         {{a1, 11}},
         context(),
         QStringLiteral("Amoxil: الكمية أكبر من المتاح للإرجاع (10)")},
        {"two lines of one batch together above it",
         {{a1, 6}, {a1, 6}},
         context(),
         QStringLiteral("Amoxil: الكمية أكبر من المتاح للإرجاع (10)")},
        {"a cashier without the right",
         {{a1, 1}},
         context(QStringLiteral("c1")),
         QStringLiteral("حسابك لا يُرجع المواد للمذخر — الإرجاع يحتاج صلاحية الاستلام.")},
        {"a shift closed since the list",
         {{a1, 1}},
         closed,
         QStringLiteral("لا توجد وردية مفتوحة — افتح وردية ثم أصدر مستند الإرجاع")},
        {"a sealed day", {{a1, 1}}, sealed, QStringLiteral("اليوم مختوم — لا يُسجَّل فيه إرجاع")},
    };
    for (const Case& c : cases) {
        // Cash is used throughout so that the empty drawer checked at the end means something.
        EXPECT_EQ(refusal([&] { post(c.lines, PurchaseReturnSettlement::cash, c.ctx); }), c.message)
            << c.name;
    }
    // Inside the transaction, two lines of one batch are checked by their sum.
    PurchaseReturnLine stale{a1, 6};
    // Raising the figure carried by the line to 20 lets 12 pieces pass the check against the
    // offer. The stock in the database, 10, then refuses them with a different message, which
    // shows that the second check ran.
    stale.batch.onHand = 20;
    EXPECT_EQ(refusal([&] {
                  post({stale, stale});
              }),
              QStringLiteral("Amoxil: الرصيد المتاح الآن 10 وحدة فقط"));
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE doc_type = 'purchase_return'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 0);
}

// --- the list, corrections and voids -----------------------------------------

TEST_F(PurchaseReturnPostTest, VoidingPutsTheGoodsBackAndBooksTheValueToTheSupplier) {
    // Worth 2 x 500 + 1 x 300 = 1300, owed less to sa. The cash return below is worth 3 x 700 =
    // 2100 and leaves the account alone until its void.
    const QString credit = post({line("a1", 2), line("a2", 1)})[0];
    const QString cash = post({line("b1", 3)}, PurchaseReturnSettlement::cash)[0];
    ASSERT_EQ(balanceOf(QStringLiteral("sa")), -1300);

    // The terminal works on another warehouse now: the goods go back to w1.
    PostingContext elsewhere = context();
    elsewhere.warehouseId = QStringLiteral("w2");
    // The goods return to the document's warehouse, not the context's. Three characters left after
    // trimming are enough for a reason.
    EXPECT_EQ(voidIt(credit, QStringLiteral("  abc  "), elsewhere), 3);
    // The void books +1300 against the earlier -1300; the first ledger row stays, and the sum is
    // what returns to 0.
    EXPECT_EQ(balanceOf(QStringLiteral("sa")), 0);
    EXPECT_EQ(text("SELECT group_concat(warehouse_id || ':' || qty_delta || ':' || note, ' ') FROM "
                   "stock_movements WHERE doc_id = ? AND qty_delta > 0",
                   {credit}),
              QStringLiteral("w1:2:إلغاء مردود شراء PRT-T-000001 w1:1:إلغاء مردود شراء "
                             "PRT-T-000001"));
    EXPECT_EQ(offeredBatch(QStringLiteral("a1")).onHand, 10);
    EXPECT_EQ(text("SELECT old_value || '|' || new_value || '|' || doc_no FROM document_edits "
                   "WHERE doc_id = ? AND field = 'void'",
                   {credit}),
              QStringLiteral("نشط|ملغى · abc|PRT-T-000001"));

    // A cash refund stays in the drawer and is owed to the supplier.
    EXPECT_EQ(voidIt(cash), 3);
    // The one row is the refund taken in at posting. Voiding adds no payout, so the 2100 has to
    // appear on the supplier's account instead.
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 1);
    EXPECT_EQ(text("SELECT amount_iqd || '|' || memo FROM party_ledger WHERE doc_id = ?", {cash}),
              QStringLiteral("2100|إلغاء PRT-T-000002"));

    // The stamp is read back from the log: the reason without its prefix, the user's name in place
    // of the id, and the time of the clock, which stands still in these tests.
    const PurchaseReturnDoc listedVoid = listedDoc(credit);
    ASSERT_TRUE(listedVoid.voided);
    EXPECT_EQ(listedVoid.voided->reason, QStringLiteral("abc"));
    EXPECT_EQ(listedVoid.voided->voidedBy, QStringLiteral("name of u1"));
    EXPECT_EQ(listedVoid.voided->voidedAt, m_clock.now());

    struct Case {
        const char* name;
        QString id;
        QString reason;
        PostingContext ctx;
        QString message;
    };
    // A fresh return that is still posted, so each refusal below comes from its own condition and
    // not from an earlier void.
    const QString open = post({line("b1", 1)})[0];
    shift(QStringLiteral("s2"), QStringLiteral("closed"));
    seal(QStringLiteral("2026-03-09"));
    // "  ab  " is long enough only with its blanks; trimmed it has two characters and is refused.
    // The document voided above serves as the one voided twice.
    const std::vector<Case> cases = {
        {"a short reason", open, QStringLiteral("  ab  "), context(),
         QStringLiteral("اكتب سبب الإلغاء")},
        {"gone", QStringLiteral("nothing"), QStringLiteral("خطأ"), context(),
         QStringLiteral("لم يعد هذا المستند موجوداً")},
        {"twice", cash, QStringLiteral("خطأ"), context(), QStringLiteral("المستند ملغى مسبقاً")},
        {"without the right", open, QStringLiteral("خطأ"), context(QStringLiteral("c1")),
         QStringLiteral("حسابك لا يملك صلاحية «إلغاء إرجاع شراء». اطلب من صاحب الصيدلية تفعيلها من "
                        "شاشة الصلاحيات.")},
        {"a closed shift", open, QStringLiteral("خطأ"),
         context(QStringLiteral("u1"), QStringLiteral("s2")),
         QStringLiteral("لا توجد وردية مفتوحة — افتح وردية ثم ألغِ المستند")},
        {"a sealed day", open, QStringLiteral("خطأ"),
         context(QStringLiteral("u1"), QStringLiteral("s1"), QStringLiteral("2026-03-09")),
         QStringLiteral("اليوم مختوم — لا يُسجَّل فيه إلغاء")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal([&] { voidIt(c.id, c.reason, c.ctx); }), c.message) << c.name;
    // The same document went through several refused voids and must come out unchanged.
    EXPECT_EQ(text("SELECT status FROM invoices WHERE id = ?", {open}), QStringLiteral("posted"));
}

TEST_F(PurchaseReturnTest, AReturnOfNothingVoidsWithoutLedgerRowOrMovement) {
    // Written straight into the tables, because posting refuses a quantity of 0.
    seed("invoices", {{"id", "r0"},
                      {"doc_type", "purchase_return"},
                      {"doc_no", "PRT-T-000009"},
                      {"status", "posted"},
                      {"supplier_id", "sa"},
                      {"warehouse_id", "w1"},
                      {"total_iqd", "0"}});
    seed("invoice_items", {{"invoice_id", "r0"}, {"batch_id", "b"}, {"qty_base_units", "0"}});
    // A total of 0 and a line of 0 pieces would give rows without effect, so neither ledger nor
    // stock gets one; the status still has to change.
    EXPECT_EQ(voidIt(QStringLiteral("r0")), 0);
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM party_ledger"), 0);
    EXPECT_EQ(text("SELECT status FROM invoices WHERE id = 'r0'"), QStringLiteral("void"));
}

TEST_F(PurchaseReturnTest, CorrectionsChangeOnlyWhatDiffersAndLogIt) {
    const auto doc = [&](const std::string& id, const std::string& supplierId,
                         std::optional<std::string> number, std::optional<std::string> reason,
                         std::optional<std::string> note, const std::string& status = "posted") {
        // The number, reason and note are optional so that a document can be seeded with NULLs,
        // which differ from blank texts in the log.
        seed("invoices", {{"id", id},
                          {"doc_type", "purchase_return"},
                          {"doc_no", "PRT-" + id},
                          {"status", status},
                          {"supplier_id", supplierId},
                          {"supplier_doc_no", number},
                          {"return_reason", reason},
                          {"note", note}});
    };
    doc("r1", "sa", std::string("N-1"), std::string("سحب من الشركة"), std::string("ملاحظة"));
    // This one blocks N-2 for r1: same supplier and still posted. The next two each miss one of
    // these conditions, so their numbers stay free.
    doc("taken", "sa", std::string("N-2"), std::nullopt, std::nullopt);
    doc("void-same", "sa", std::string("N-3"), std::nullopt, std::nullopt, "void");
    doc("other", "sb", std::string("N-4"), std::nullopt, std::nullopt);
    // No reason but a note: the form in which the note itself holds the reason.
    doc("legacy", "sa", std::nullopt, std::nullopt, std::string("تلف أثناء النقل"));
    doc("voided", "sa", std::nullopt, std::nullopt, std::nullopt, "void");
    // The log rows in the order they were written.
    const auto edits = [&](const char* id) {
        // A NULL is shown as ∅ so that clearing a field is visible. Without rows group_concat
        // gives NULL, and the outer COALESCE turns it into an empty text.
        return text(
            "SELECT COALESCE(group_concat(field || ':' || COALESCE(old_value, '∅') || '→' "
            "|| COALESCE(new_value, '∅'), ' '), '') FROM (SELECT * FROM document_edits "
            "WHERE doc_id = ? ORDER BY rowid)",
            {QString::fromUtf8(id)});
    };

    // Nothing changes: nothing written.
    EXPECT_EQ(edit("r1", QStringLiteral(" ملاحظة "), QStringLiteral("—"), QStringLiteral("N-1")),
              0);
    // Blanks around the number do not count as a change, and an empty reason means keep the old
    // one. The call before passed a dash as the reason, which is treated the same way.
    EXPECT_EQ(edit("r1", QStringLiteral("ملاحظة"), QString(), QStringLiteral("N-1 ")), 0);
    EXPECT_EQ(edits("r1"), QString());
    // An edit that changes nothing must leave the outbox empty too, not only the log.
    EXPECT_EQ(outboxRows(), 0);
    // The same number on a void return or another supplier's return is free.
    EXPECT_EQ(edit("r1", QStringLiteral("ملاحظة"), QString(), QStringLiteral("N-3")), 1);
    EXPECT_EQ(edit("r1", QStringLiteral("ملاحظة"), QString(), QStringLiteral("N-4")), 1);
    // The refused edit also gave an empty note, yet the note is still there for the next step to
    // clear: nothing of a refused edit is kept.
    EXPECT_EQ(refusal([&] { edit("r1", {}, {}, QStringLiteral("N-2")); }),
              QStringLiteral("هذا الرقم مسجَّل على مستند آخر لنفس المذخر"));
    // A blank number and note clear them; a blank reason keeps it.
    EXPECT_EQ(edit("r1", QStringLiteral("  "), QStringLiteral(" "), QString()), 2);
    // Number and note are NULL by now, and an empty input equals that, so the reason is the one
    // change counted.
    EXPECT_EQ(edit("r1", QString(), QStringLiteral("خطأ في الصنف"), QString()), 1);
    // Five rows for the calls that gave 1, 1, 2 and 1; the refused edit left none. Within one edit
    // the number is logged before the note.
    EXPECT_EQ(edits("r1"),
              QStringLiteral("supplier_doc_no:N-1→N-3 supplier_doc_no:N-3→N-4 "
                             "supplier_doc_no:N-4→∅ note:ملاحظة→∅ reason:سحب من الشركة→خطأ في "
                             "الصنف"));
    EXPECT_EQ(text("SELECT COALESCE(supplier_doc_no, '∅') || '|' || return_reason || '|' || "
                   "COALESCE(note, '∅') FROM invoices WHERE id = 'r1'"),
              QStringLiteral("∅|خطأ في الصنف|∅"));

    // A legacy document's reason moves out of the note on a number-only edit.
    EXPECT_EQ(listedDoc(QStringLiteral("legacy")).reason, QStringLiteral("تلف أثناء النقل"));
    // The list shows the note's text as the reason and leaves the note empty, so the same text
    // does not appear twice.
    EXPECT_FALSE(listedDoc(QStringLiteral("legacy")).note);
    // The move from note to reason is written with the edit but is neither counted nor logged,
    // since what the reader sees has not changed; only the number has.
    EXPECT_EQ(edit("legacy", QString(), QString(), QStringLiteral("N-9")), 1);
    EXPECT_EQ(edits("legacy"), QStringLiteral("supplier_doc_no:∅→N-9"));
    EXPECT_EQ(text("SELECT return_reason || '|' || COALESCE(note, '∅') FROM invoices "
                   "WHERE id = 'legacy'"),
              QStringLiteral("تلف أثناء النقل|∅"));

    EXPECT_EQ(refusal([&] { edit("voided", {}, {}, QStringLiteral("N-8")); }),
              QStringLiteral("المستند ملغى — لا يُعدَّل"));
    EXPECT_EQ(refusal([&] { edit("nothing", {}, {}, QStringLiteral("N-8")); }),
              QStringLiteral("لم يعد هذا المستند موجوداً"));
    // The cashier has the right to sell alone, and correcting is refused with the same message as
    // posting.
    EXPECT_EQ(refusal([&] { edit("r1", {}, {}, QStringLiteral("N-8"), context("c1")); }),
              QStringLiteral("حسابك لا يُرجع المواد للمذخر — الإرجاع يحتاج صلاحية الاستلام."));
}

TEST_F(PurchaseReturnTest, TheListHoldsTheLatestTwoHundredWithTheirLatestVoidStamp) {
    // The documents r1000 to r1200 lie a minute apart, one more than the list holds, so r1000 is
    // the one left out. Only the newest is void, paid in cash and linked to a purchase.
    for (int i = 0; i < 201; ++i) {
        const std::string id = "r" + std::to_string(1000 + i);
        seed("invoices",
             {{"id", id},
              {"doc_type", "purchase_return"},
              {"doc_no", "PRT-" + id},
              {"status", i == 200 ? "void" : "posted"},
              {"supplier_id", i % 2 ? "sa" : "gone"},
              {"parent_invoice_id", i == 200 ? std::optional<std::string>("P") : std::nullopt},
              {"payment_method", i == 200 ? "cash" : "credit"},
              {"total_iqd", "500"},
              {"occurred_at", QDateTime(QDate(2026, 3, 1), QTime(8, 0))
                                  .addSecs(60 * i)
                                  .toUTC()
                                  .toString(Qt::ISODateWithMs)
                                  .toStdString()}});
    }
    seed("invoices", {{"id", "P"}, {"doc_type", "purchase"}, {"doc_no", "PUR-9"}});
    // Two lines of 4 and 5 pieces, so that the number of lines, 2, cannot be confused with the
    // units, 9.
    seed("invoice_items", {{"invoice_id", "r1200"}, {"qty_base_units", "4"}});
    seed("invoice_items", {{"invoice_id", "r1200"}, {"qty_base_units", "5"}});
    seed("document_edits", {{"id", "e1"},
                            {"doc_id", "r1200"},
                            {"field", "void"},
                            {"new_value", "ملغى · الأول"},
                            {"edited_by", "u1"},
                            {"occurred_at", "2026-03-09T08:00:00.000Z"}});
    // The second stamp is an hour younger and must win. Its user has no row, so a dash stands for
    // the name; u1's name there would mean that the two stamps were mixed.
    seed("document_edits", {{"id", "e2"},
                            {"doc_id", "r1200"},
                            {"field", "void"},
                            {"new_value", "ملغى · الثاني"},
                            {"edited_by", "nobody"},
                            {"occurred_at", "2026-03-09T09:00:00.000Z"}});

    const QList<PurchaseReturnDoc> docs = listed();
    // Stops on a wrong size before entries are read by position.
    ASSERT_EQ(docs.size(), 200);
    EXPECT_EQ(docs.first().id, QStringLiteral("r1200"));
    EXPECT_EQ(docs.last().id, QStringLiteral("r1001"));
    const PurchaseReturnDoc& top = docs.first();
    EXPECT_EQ(top.lines, 2);
    EXPECT_EQ(top.units, 9);
    EXPECT_EQ(top.parentDocNo, QStringLiteral("PUR-9"));
    EXPECT_EQ(top.supplierName, QStringLiteral("—"));
    EXPECT_EQ(top.settlement, PurchaseReturnSettlement::cash);
    // Neither a reason nor a note is stored, so nothing is left to show but the dash.
    EXPECT_EQ(top.reason, QStringLiteral("—"));
    ASSERT_TRUE(top.voided);
    EXPECT_EQ(top.voided->reason, QStringLiteral("الثاني"));
    EXPECT_EQ(top.voided->voidedBy, QStringLiteral("—"));
    // r1199 has no parent, no lines and no stamp. It must still be listed, with a dash and zeros,
    // and must not take over anything from r1200.
    EXPECT_EQ(docs[1].parentDocNo, QStringLiteral("—"));
    EXPECT_EQ(docs[1].supplierName, QStringLiteral("مذخر الأمل"));
    EXPECT_EQ(docs[1].lines, 0);
    EXPECT_FALSE(docs[1].voided);
}

}  // namespace
}  // namespace velora::testing
