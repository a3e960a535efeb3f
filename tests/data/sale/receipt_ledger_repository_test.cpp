// The receipts ledger's queries over posted documents: the row select with
// returned money and pieces, the range, the search, the lookup by id, the
// days and the totals, and their query plans.

#include "data/sale/receipt_ledger_repository.h"

#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/sale/returns_repository.h"
#include "domain/sale/receipt_filters.h"
#include "returns_fixture.h"
#include "support/migrated_db.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velora {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using velora::testing::await;

// Documents are seeded straight into the tables and read back through the repository's static
// queries, which take a connection. doc() writes an invoice with its lines, ledger() and search()
// return the rows, and planOf() looks at how a statement would run.
class ReceiptLedgerTest : public velora::testing::MigratedDbTest {
protected:
    // The till is seeded after the base has made the database and before any document, since rows
    // are expected to show its user and its open shift.
    void SetUp() override {
        MigratedDbTest::SetUp();
        seed([](db::Connection& c) { returns_test::seedTill(c); });
    }
    template <class F>
    void seed(F body) {
        await(db::applyTransaction(pool(), std::move(body)));
    }
    // The invoice and its lines go in together in one transaction, the lines numbered from 1 in
    // the order given. Left without lines, it is an invoice with no pieces.
    void doc(returns_test::SeededSale s, QList<returns_test::SeededLine> lines = {}) {
        seed([s, lines](db::Connection& c) {
            returns_test::sale(c, s);
            int n = 0;
            for (const auto& l : lines)
                returns_test::item(c, s.id, ++n, l);
        });
    }
    // Runs the body on a connection from the pool and hands back whatever the body returns, so one
    // helper serves rows, totals, days and plans.
    template <class F>
    auto read(F body) {
        return await(pool().read(std::move(body)));
    }
    // Leaving both ends out asks for the ledger without a range; a range needs both.
    std::vector<ReceiptRow> ledger(std::optional<QString> from = {},
                                   std::optional<QString> to = {}) {
        return read(
            [from, to](db::Connection& c) { return ReceiptLedgerRepository::ledger(c, from, to); });
    }
    std::vector<ReceiptRow> search(const QString& text) {
        return read([text](db::Connection& c) { return ReceiptLedgerRepository::search(c, text); });
    }
    // Keeps the order of the rows, so comparing ids checks the sorting too.
    QStringList idsOf(const std::vector<ReceiptRow>& rows) {
        QStringList ids;
        for (const ReceiptRow& r : rows)
            ids << r.id;
        return ids;
    }
    // The plan of a statement, one detail per line, indented by depth.
    QString planOf(const std::string& sql, db::SqlArgs args) {
        // EXPLAIN QUERY PLAN reports the plan without running the statement. Just the detail text
        // is kept, so each line begins with a word such as SCAN or SEARCH, and the startsWith
        // checks rely on that.
        return read([sql, args](db::Connection& c) {
            QStringList out;
            for (const QString& d :
                 c.queryAll("EXPLAIN QUERY PLAN " + sql, args,
                            [](const db::Row& r) { return r.get<QString>("detail"); }))
                out << d;
            return out.join('\n');
        });
    }

    TestClock m_clock{sales_test::saleTime()};
};

// A document as the ledger tests need it, with the business date cut from the first ten characters
// of the stamp: "2026-03-08T10:00:00.000Z" gives "2026-03-08". Fields not set here keep the
// defaults of SeededSale; with paid left alone, a sale counts as paid in full.
returns_test::SeededSale ledgerDoc(const char* id, const char* docNo, const char* type,
                                   const char* at, std::int64_t subtotal) {
    returns_test::SeededSale s;
    s.id = QString::fromLatin1(id);
    s.docNo = QString::fromLatin1(docNo);
    s.docType = QString::fromLatin1(type);
    s.occurredAt = QString::fromLatin1(at);
    s.businessDate = s.occurredAt.left(10);
    s.subtotal = subtotal;
    return s;
}

// An empty ledger must give zeros and not fail on sums over no rows.
TEST_F(ReceiptLedgerTest, AnEmptyDatabaseGivesNothingAndZeros) {
    EXPECT_TRUE(ledger().empty());
    EXPECT_EQ(read([](db::Connection& c) { return ReceiptLedgerRepository::totals(c, "x"); }),
              ReceiptTotals{});
    const ReceiptDays days =
        read([](db::Connection& c) { return ReceiptLedgerRepository::days(c, "2026-03-10"); });
    EXPECT_TRUE(days.days.isEmpty());
    // With no document to reach back to, the earliest day is the cutoff itself: 89 days before
    // 2026-03-10, which makes 90 days with both ends.
    EXPECT_EQ(days.min, "2025-12-11");
}

// Documents b and c share a stamp, so the order must also be settled between equal times: the
// later one, c, comes first.
TEST_F(ReceiptLedgerTest, TheLedgerIsNewestFirstAndTheRangeCutsByBusinessDate) {
    doc(ledgerDoc("a", "INV-T1-000001", "sale", "2026-03-08T10:00:00.000Z", 1000));
    doc(ledgerDoc("b", "INV-T1-000002", "sale", "2026-03-09T10:00:00.000Z", 1000));
    doc(ledgerDoc("c", "INV-T1-000003", "sale", "2026-03-09T10:00:00.000Z", 1000));
    returns_test::SeededSale unposted =
        ledgerDoc("d", "INV-T1-000004", "sale", "2026-03-10T10:00:00.000Z", 1000);
    // The newest document of all, so if drafts were let in it would head the list.
    unposted.status = "draft";
    doc(unposted);
    EXPECT_EQ(idsOf(ledger()), (QStringList{"c", "b", "a"}));
    // The same day at both ends still finds its document, so the range includes its ends.
    EXPECT_EQ(idsOf(ledger("2026-03-08", "2026-03-08")), (QStringList{"a"}));
    EXPECT_EQ(idsOf(ledger("2026-03-08", std::nullopt)), (QStringList{"c", "b", "a"}))
        << "one end alone is no range";
}

// One sale with one return, seen from both rows. The sale is 10,000 with 4,000 paid; the return is
// worth 3,000, of which 1,000 was handed back and 2,000 came off the account.
TEST_F(ReceiptLedgerTest, ARowCarriesItsPartyUserShiftAndReturns) {
    seed([](db::Connection& c) { sales_test::customer(c, "c1", std::nullopt); });
    returns_test::SeededSale s =
        ledgerDoc("s1", "INV-T1-000001", "sale", "2026-03-10T09:00:00.000Z", 10000);
    s.paid = 4000;
    s.customerId = "c1";
    s.paymentMethod = "mixed";
    doc(s, {returns_test::line("i1", 10, 1000)});
    returns_test::SeededSale r =
        ledgerDoc("r1", "RET-T1-000001", "sale_return", "2026-03-10T10:00:00.000Z", 3000);
    r.parentId = "s1";
    r.paid = 1000;
    r.paymentMethod = "mixed";
    doc(r, {returns_test::line("ri", 3, 1000).parent_("i1")});
    // A copy of the return with its own ids, but void. If it counted, the sale would show 6,000
    // and six pieces returned.
    returns_test::SeededSale voided = r;
    voided.id = "r2";
    voided.docNo = "RET-T1-000002";
    voided.status = "void";
    doc(voided, {returns_test::line("rj", 3, 1000).parent_("i1")});

    const std::vector<ReceiptRow> rows = ledger();
    ASSERT_EQ(rows.size(), 2u);
    // Newest first puts the return of ten o'clock at index 0 and the sale of nine o'clock at index
    // 1.
    const ReceiptRow& sale = rows[1];
    EXPECT_EQ(sale.partyName, "زبون c1");
    EXPECT_EQ(sale.userName, "u1");
    EXPECT_TRUE(sale.shiftOpen);
    EXPECT_EQ(sale.itemCount, 1);
    EXPECT_EQ(sale.returnedIqd, 3000);
    // The part of the return that was not handed back: 3000 - 1000.
    EXPECT_EQ(sale.returnedToAccountIqd, 2000);
    EXPECT_EQ(sale.soldPieces, 10);
    EXPECT_EQ(sale.returnedPieces, 3);
    // The money handed back does not lower the debt; just the account part does: 10000 - 4000 -
    // 2000 = 4000.
    EXPECT_EQ(sale.unpaidIqd(), 10000 - 4000 - 2000);
    // Three of ten pieces came back, so seven can still be returned.
    EXPECT_TRUE(sale.canReturn());
    // Stored in UTC and given out in local time; the expected value is converted the same way, so
    // the check holds in any zone.
    EXPECT_EQ(sale.occurredAt, QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC).toLocalTime());
    EXPECT_EQ(rows[0].methodAr(), "نقد وعلى الحساب");
    // A return is not itself something to return against.
    EXPECT_FALSE(rows[0].canReturn());
}

// Fully returned is a matter of pieces: the 100 line of a sale whose total
// the 10,000 line alone already reaches stays returnable, and so does a line
// discounted to nothing.
TEST_F(ReceiptLedgerTest, FullyReturnedIsDecidedFromPieces) {
    returns_test::SeededSale s =
        ledgerDoc("s1", "INV-T1-000001", "sale", "2026-03-10T09:00:00.000Z", 10100);
    // The lines add up to 10,100 and the rounding takes 100 off, so the total is 10,000, the same
    // as the big line alone.
    s.rounding = -100;
    doc(s, {returns_test::line("big", 1, 10000), returns_test::line("small", 1, 100)});
    ReturnsRepository returns(m_pool, m_clock);
    // Posts a real return through ReturnsRepository for one piece of one line. The line comes from
    // returnableLines, so if it is no longer offered the draft stays without lines.
    const auto returnLine = [&](const QString& id, const QString& item) {
        ReturnDraft d;
        d.id = id;
        d.saleId = "s1";
        d.saleDocNo = "INV-T1-000001";
        d.note = "سليمة";
        for (const ReturnableLine& l : await(returns.returnableLines("s1")))
            if (l.invoiceItemId == item)
                d.lines.push_back({l, 1});
        auto task = returns.postSaleReturn(sales_test::context(), d);
        return await(std::move(task));
    };
    // A return of the big line as a money-only rule let it be posted: its
    // refund alone reaches the sale's total.
    seed([](db::Connection& c) {
        returns_test::SeededSale r;
        r.id = "r1";
        r.docNo = "RET-T1-000005";
        r.docType = "sale_return";
        r.parentId = "s1";
        r.subtotal = 10000;
        returns_test::sale(c, r);
        returns_test::item(c, "r1", 1, returns_test::line("r1i", 1, 10000).parent_("big"));
    });
    // The ledger is newest first, so back() is the oldest document, the sale itself, however many
    // returns come after it.
    ReceiptRow sale = ledger().back();
    EXPECT_GE(sale.returnedIqd, sale.totalIqd) << "money alone would call it fully returned";
    // One of two pieces is back. The refund of 10,000 already equals the total, so a rule based on
    // money would refuse the small line.
    EXPECT_TRUE(sale.canReturn());
    returnLine("r2", "small");
    sale = ledger().back();
    // Now both pieces are back, and only that ends the right to return.
    EXPECT_FALSE(sale.canReturn());

    returns_test::SeededSale z =
        ledgerDoc("s2", "INV-T1-000002", "sale", "2026-03-10T11:00:00.000Z", 1500);
    z.discount = 500;
    // Line z0 costs 500 less a discount of 500, so it adds a piece but no money. The total is 1500
    // - 500 = 1000, which the return of z1 reaches alone.
    doc(z, {returns_test::line("z1", 1, 1000), returns_test::line("z0", 1, 500, 500)});
    seed([](db::Connection& c) {
        returns_test::SeededSale r;
        r.id = "rz";
        r.docNo = "RET-T1-000009";
        r.docType = "sale_return";
        r.parentId = "s2";
        r.subtotal = 1000;
        returns_test::sale(c, r);
        returns_test::item(c, "rz", 1, returns_test::line("rz1", 1, 1000).parent_("z1"));
    });
    const std::vector<ReceiptRow> rows = ledger();
    // Several documents are in the ledger by now, so the sale is looked up by id. The ASSERT after
    // it guards the dereferences that follow.
    const auto zero =
        std::find_if(rows.begin(), rows.end(), [](const ReceiptRow& r) { return r.id == "s2"; });
    ASSERT_NE(zero, rows.end());
    EXPECT_EQ(zero->returnedIqd, zero->totalIqd);
    EXPECT_TRUE(zero->canReturn()) << "the line discounted to 0 is still there to give back";
}

// Two sales and one purchase, found in turn by document number, supplier's paper number, supplier
// name and customer name.
TEST_F(ReceiptLedgerTest, SearchFindsNumbersSupplierPapersAndPartiesInAnyLatinCase) {
    doc(ledgerDoc("a", "INV-T1-000001", "sale", "2026-03-08T10:00:00.000Z", 1000));
    returns_test::SeededSale named =
        ledgerDoc("b", "INV-T1-000002", "sale", "2026-03-09T10:00:00.000Z", 1000);
    named.customerId = "c7";
    doc(named);
    seed([](db::Connection& c) {
        c.exec(
            "INSERT INTO suppliers (id, pharmacy_id, name, created_at, updated_at) "
            "VALUES ('sup', 'ph', 'مذخر النور', 'x', 'x')");
        returns_test::SeededSale p;
        p.id = "p";
        p.docNo = "PUR-T1-000001";
        p.docType = "purchase";
        returns_test::sale(c, p);
        c.exec("UPDATE invoices SET supplier_id = 'sup', supplier_doc_no = 'F-77' WHERE id = 'p'");
    });
    // Small letters find "INV", and the hits come newest first, as in the ledger.
    EXPECT_EQ(idsOf(search("inv")), (QStringList{"b", "a"}));
    // The blanks around the text are dropped before the search, and "f-77" finds the paper stored
    // as "F-77".
    EXPECT_EQ(idsOf(search("  f-77 ")), (QStringList{"p"}));
    EXPECT_EQ(idsOf(search("النور")), (QStringList{"p"}));
    EXPECT_EQ(idsOf(search("زبون c7")), (QStringList{"b"}));
    // Document a has no customer, so it is found under the label shown in place of a name.
    // Document b has one and must not match.
    EXPECT_EQ(idsOf(search("عميل عابر")), (QStringList{"a"}));
    EXPECT_TRUE(search("%").size() == 3u) << "LIKE's own wildcard in the text";
}

TEST_F(ReceiptLedgerTest, SupplierPapersInPartsCarryTheirLabels) {
    seed([](db::Connection& c) {
        // Three purchases share one supplier and one paper number and differ in the part, which is
        // what makes them one paper in three parts.
        for (int part = 1; part <= 3; ++part) {
            returns_test::SeededSale p;
            p.id = QStringLiteral("p%1").arg(part);
            p.docNo = QStringLiteral("PUR-T1-00000%1").arg(part);
            p.docType = "purchase";
            returns_test::sale(c, p);
            c.exec(
                "UPDATE invoices SET supplier_id = 'sup', supplier_doc_no = 'F-9', "
                "supplier_doc_part = ? WHERE id = ?",
                {part, p.id});
        }
        returns_test::SeededSale single;
        single.id = "q";
        single.docNo = "PUR-T1-000009";
        single.docType = "purchase";
        returns_test::sale(c, single);
        c.exec("UPDATE invoices SET supplier_id = 'sup', supplier_doc_no = 'G-1' WHERE id = 'q'");
    });
    // Runs the repository's own statement and row mapping, so the labels are checked on rows built
    // the way the repository builds them. An id that is not there gives nullopt.
    const auto byId = [this](const char* id) {
        const QString key = QString::fromLatin1(id);
        return read([key](db::Connection& c) {
            return c.queryOne(ReceiptLedgerRepository::byIdSql(), {key},
                              &ReceiptLedgerRepository::rowOf);
        });
    };
    // Looking up one part still counts all the parts of its paper. The first label gives that
    // count, the second also says which part this is.
    EXPECT_EQ(byId("p2")->supplierDocLabel(), "F-9 (3 أجزاء)");
    EXPECT_EQ(byId("p2")->supplierDocPartLabel(), "F-9 — الجزء 2 من 3");
    // A paper with a single document and no part number gets no suffix in either label.
    EXPECT_EQ(byId("q")->supplierDocLabel(), "G-1");
    EXPECT_EQ(byId("q")->supplierDocPartLabel(), "G-1");
    EXPECT_EQ(byId("nothing"), std::nullopt);
}

TEST_F(ReceiptLedgerTest, AShiftNeverPulledReadsAsClosed) {
    returns_test::SeededSale s =
        ledgerDoc("a", "INV-T1-000001", "sale", "2026-03-08T10:00:00.000Z", 1000);
    doc(s);
    seed([](db::Connection& c) { c.exec("UPDATE invoices SET shift_id = 'gone'"); });
    // front() needs the row to exist: a shift missing from the local tables may turn the flag off
    // but must not drop the document from the ledger.
    EXPECT_FALSE(ledger().front().shiftOpen);
}

// The unpaid figure leaves out what returns took off the customer's account.
TEST_F(ReceiptLedgerTest, TotalsSubtractTheAccountPartsOfReturns) {
    // On account at first: 10000 - 4000 = 6000.
    returns_test::SeededSale s =
        ledgerDoc("s1", "INV-T1-000001", "sale", "2026-03-10T09:00:00.000Z", 10000);
    s.paid = 4000;
    s.customerId = "c1";
    doc(s);
    returns_test::SeededSale paid =
        ledgerDoc("s2", "INV-T1-000002", "sale", "2026-03-09T09:00:00.000Z", 3000);
    doc(paid);
    returns_test::SeededSale r =
        ledgerDoc("r1", "RET-T1-000001", "sale_return", "2026-03-10T10:00:00.000Z", 2500);
    r.parentId = "s1";
    // Nothing was handed back, so the whole 2,500 comes off the account and leaves 3,500 unpaid.
    r.paid = 0;
    doc(r);
    // A refund on account against a fully paid sale puts the pharmacy in debt
    // to the customer; the sale's unpaid rest stays 0, never below.
    returns_test::SeededSale credit =
        ledgerDoc("r2", "RET-T1-000002", "sale_return", "2026-03-10T11:00:00.000Z", 1000);
    // Sale s2 owes nothing. Taking this 1,000 off the overall sum, and not sale by sale down to 0,
    // would give 2,500.
    credit.parentId = "s2";
    credit.paid = 0;
    doc(credit);
    const ReceiptTotals totals =
        read([](db::Connection& c) { return ReceiptLedgerRepository::totals(c, "2026-03-10"); });
    // Four documents; 13,000 from the two sales with returns not subtracted; 3,500 unpaid; and
    // three documents on the day asked for, as s2 is dated the day before.
    EXPECT_EQ(totals, (ReceiptTotals{4, 13000, 6000 - 2500, 3}));
}

// Two answers with different reach: the set of days stops at the cutoff, while min goes back to
// the first document of all.
TEST_F(ReceiptLedgerTest, DaysReachBackToTheCutoffOrTheFirstDocument) {
    for (const char* day : {"2025-11-01", "2025-12-10", "2025-12-11", "2026-03-10"}) {
        const QString at = QString::fromLatin1(day) + "T10:00:00.000Z";
        // The day doubles as id and document number, which keeps both unique. The temporary
        // Latin-1 bytes live until the call ends, and ledgerDoc copies them.
        doc(ledgerDoc(day, day, "sale", at.toLatin1().constData(), 1000));
    }
    const ReceiptDays days =
        read([](db::Connection& c) { return ReceiptLedgerRepository::days(c, "2026-03-10"); });
    // 2025-12-11 is the cutoff and is included; 2025-12-10 is one day too old.
    EXPECT_EQ(days.days, (QSet<QString>{"2025-12-11", "2026-03-10"}));
    EXPECT_EQ(days.min, "2025-11-01");
}

// No statement of the ledger scans invoices inside a correlated sub-select,
// and the supplier paper is counted only where there is one.
TEST_F(ReceiptLedgerTest, QueryPlansUseTheIndexes) {
    const struct {
        const char* what;
        std::string sql;
        db::SqlArgs args;
    } cases[] = {
        {"ledger", ReceiptLedgerRepository::ledgerSql(false), {200}},
        {"ledger of a range", ReceiptLedgerRepository::ledgerSql(true), {"a", "b", 200}},
        {"search", ReceiptLedgerRepository::searchSql(), {"inv", 200}},
        {"by id", ReceiptLedgerRepository::byIdSql(), {"x"}},
        {"totals", ReceiptLedgerRepository::totalsSql(), {"x"}},
    };
    // The arguments only have to match the placeholders in number, two more for the range; their
    // values do not matter, because no statement is run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString plan = planOf(c.sql, c.args);
        const QStringList lines = plan.split('\n');
        // Sub-selects appear as "CORRELATED SCALAR SUBQUERY n"; the only full
        // scan of invoices allowed is the outer one (search, totals).
        int scans = 0;
        for (const QString& line : lines) {
            // SQLite also writes SCAN when it walks a table along an index, so the outer pass over
            // invoices counts here even if it uses one.
            if (line.startsWith("SCAN i") || line == "SCAN invoices")
                ++scans;
            // These aliases must be reached by a search. A scan of one would be repeated for each
            // outer row, and the cost would grow with the product of the two tables.
            EXPECT_FALSE(line.startsWith("SCAN r") || line.startsWith("SCAN sp") ||
                         line.startsWith("SCAN ii") || line.startsWith("SCAN ri"))
                << plan.toStdString();
        }
        EXPECT_LE(scans, 1) << plan.toStdString();
    }
    // Walking this index gives the newest first, so the limit can stop early without sorting the
    // whole table.
    EXPECT_THAT(planOf(ReceiptLedgerRepository::ledgerSql(false), {200}).toStdString(),
                HasSubstr("lidx_invoices_occurred_at"));
    // A lookup by id has one document to find, so unlike the list statements it may not scan even
    // once.
    EXPECT_THAT(planOf(ReceiptLedgerRepository::byIdSql(), {"x"}).toStdString(),
                Not(HasSubstr("SCAN")));
    // This lookup and the next are written out here, not taken from the ledger repository; they
    // pin the indexes on the document number and on the parent line.
    EXPECT_THAT(
        planOf("SELECT id FROM invoices WHERE doc_no = ? AND status = 'posted' LIMIT 1", {"x"})
            .toStdString(),
        HasSubstr("lidx_invoices_doc_no"));
    EXPECT_THAT(
        planOf("SELECT SUM(qty_base_units) FROM invoice_items WHERE parent_item_id = ?", {"x"})
            .toStdString(),
        HasSubstr("lidx_invoice_items_parent_item_id"));
}

// The supplier paper's parts are counted only for documents that have a
// supplier and a paper number: a sale never runs that sub-select.
TEST_F(ReceiptLedgerTest, TheSupplierPaperIsCountedOnlyWhereThereIsOne) {
    const std::string& sql = ReceiptLedgerRepository::ledgerSql(false);
    const auto at = sql.find("AS supplier_doc_parts");
    ASSERT_NE(at, std::string::npos);
    // Cut just before the column's alias, so a match has to come from the text leading up to it.
    // The expected text is compared letter by letter, so even a change of spacing in the statement
    // fails here.
    const std::string column = sql.substr(0, at);
    EXPECT_THAT(column, HasSubstr("CASE WHEN i.supplier_id IS NULL OR i.supplier_doc_no IS NULL "
                                  "THEN 0 ELSE (SELECT COUNT(*) FROM invoices sp"));
    // The plan lists the sub-select even though no row is read. Where it does run, it finds the
    // parts by supplier and paper number together.
    EXPECT_THAT(planOf(sql, {200}).toStdString(),
                HasSubstr("lidx_invoices_supplier_id_supplier_doc_no"));
}

}  // namespace
}  // namespace velora
