// The customer list's statement against the plain window statement it is
// measured by: the same figures, row for row, over a ledger of several days
// with returns, receipts, voided receipts, ties and overpayments; and the
// plan that reads the ledger, the voided entries and the invoices through
// their indexes.

#include "parties_fixture.h"

#include "data/parties/party_repository.h"

#include <gmock/gmock.h>

#include <QStringList>

#include <random>

namespace velora::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Owing-since as a running window sum over every charge, with grouped
// subqueries for the balances and the sales: the reference the list must
// agree with.
constexpr const char* kWindowCustomersSql =
    "WITH voided(id) AS MATERIALIZED ("
    "  SELECT reverses_entry_id FROM cash_ledger WHERE reverses_entry_id IS NOT NULL"
    "  UNION SELECT id FROM cash_ledger WHERE reverses_entry_id IS NOT NULL), "
    "totals AS MATERIALIZED ("
    "  SELECT party_id, SUM(amount_iqd) AS debt_iqd,"
    "  -SUM(CASE WHEN amount_iqd < 0 AND (cash_entry_id IS NULL"
    "    OR cash_entry_id NOT IN (SELECT id FROM voided)) THEN amount_iqd ELSE 0 END)"
    "    AS paid_in_total"
    "  FROM party_ledger WHERE party_kind = 'customer' GROUP BY party_id), "
    "charges AS ("
    "  SELECT party_id, occurred_at, SUM(amount_iqd) OVER ("
    "    PARTITION BY party_id ORDER BY occurred_at, id ROWS UNBOUNDED PRECEDING) AS charged_so_far"
    "  FROM party_ledger WHERE party_kind = 'customer' AND amount_iqd > 0"
    "  AND (cash_entry_id IS NULL OR cash_entry_id NOT IN (SELECT id FROM voided))), "
    "owing AS ("
    "  SELECT ch.party_id, MIN(ch.occurred_at) AS owing_since FROM charges ch"
    "  JOIN totals t ON t.party_id = ch.party_id"
    "  WHERE ch.charged_so_far > t.paid_in_total GROUP BY ch.party_id), "
    "sales AS ("
    "  SELECT customer_id,"
    "  SUM(CASE doc_type WHEN 'sale' THEN COALESCE(total_iqd, 0) ELSE -COALESCE(total_iqd, 0) END)"
    "    AS spent_iqd,"
    "  SUM(doc_type = 'sale') AS visits, MAX(occurred_at) AS last_visit_at FROM invoices"
    "  WHERE status = 'posted' AND doc_type IN ('sale', 'sale_return') AND customer_id IS NOT NULL"
    "  GROUP BY customer_id) "
    "SELECT cu.id, cu.name, cu.kind, cu.phone, cu.address, cu.credit_limit_iqd,"
    " COALESCE(t.debt_iqd, 0) AS debt_iqd, COALESCE(s.spent_iqd, 0) AS spent_iqd,"
    " COALESCE(s.visits, 0) AS visits, s.last_visit_at, o.owing_since,"
    " COALESCE((SELECT debt_overdue_days FROM pharmacies ORDER BY rowid LIMIT 1), 30)"
    "   AS overdue_days "
    "FROM customers cu"
    " LEFT JOIN totals t ON t.party_id = cu.id"
    " LEFT JOIN sales s ON s.customer_id = cu.id"
    " LEFT JOIN owing o ON o.party_id = cu.id "
    "WHERE cu.is_active = 1 ORDER BY cu.name, cu.id";

// Runs two SQL statements over the same seeded history and compares their rows as text.
// seedHistory() must run before rowsOf() for the comparison to mean anything; planOf() needs no
// rows.
class CustomerListTest : public PartiesDbTest {
protected:
    // Every column of every row, as text, in the statement's order.
    QStringList rowsOf(const char* sql) {
        return await(m_pool->read([sql](db::Connection& c) {
            QStringList rows;
            db::Statement s = c.prepare(sql);
            while (s.step()) {
                QStringList cells;
                // Each cell carries its column name, so a renamed or reordered column fails the
                // comparison as well as a wrong figure. NULL is spelled out to keep it apart from
                // 0 and from empty text.
                for (int i = 0; i < s.columnCount(); ++i)
                    cells << s.columnName(i) + QLatin1Char('=') +
                                 (s.isNull(i) ? QStringLiteral("NULL") : s.columnText(i));
                rows << cells.join(QLatin1Char(' '));
            }
            return rows;
        }));
    }

    QString planOf(const char* sql) {
        return await(m_pool->read([sql](db::Connection& c) {
            QStringList details;
            // EXPLAIN QUERY PLAN describes the steps without running the statement; the detail
            // column holds the readable text of each step.
            db::Statement s = c.prepare(std::string("EXPLAIN QUERY PLAN ") + sql);
            while (s.step())
                details << s.columnText("detail");
            return details.join(QLatin1Char('\n'));
        }));
    }

    // Forty customers over twelve days: sales on account and returns of
    // them, receipts (one in four voided by a reversing pair), charges that
    // share an instant, a few inactive customers, supplier rows beside them,
    // and invoices posted, drafted, voided and without a customer.
    void seedHistory() {
        await(db::applyTransaction(pool(), [](db::Connection& c) {
            // The fixed seed makes a failure repeatable. All draws share this generator, so adding
            // or removing one pick changes all the data drawn after it, and the minimum counts the
            // test asserts may need another look.
            std::mt19937 random(91);
            // Gives 0 to n - 1; n must not be 0.
            auto pick = [&random](unsigned n) { return static_cast<int>(random() % n); };
            // 45 differs from the reference statement's fallback of 30, so reading the pharmacy's
            // own setting can be told from falling back.
            c.exec(
                "INSERT INTO pharmacies (id, name, debt_overdue_days, created_at, updated_at) "
                "VALUES ('ph', 'ص', 45, 'x', 'x')");
            // The cash entries and invoices below all name shift s1, so it goes in first.
            c.exec(
                "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
                "opened_at, business_date, created_at, updated_at) "
                "VALUES ('s1', 'ph', 't1', 'SHF-1', 'open', 'u1', 'x', 'x', 'x', 'x')");
            // A positive amount raises the party's debt and a negative one lowers it. The instant
            // is bound three times, and its first ten characters become the business date.
            auto row = [&c](const QString& id, const QString& kind, const QString& party,
                            std::int64_t amount, std::optional<QString> docType,
                            std::optional<QString> cashId, const QString& at) {
                c.exec(
                    "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, "
                    "doc_type, cash_entry_id, occurred_at, business_date, created_at) "
                    "VALUES (?, 'ph', ?, ?, ?, ?, ?, ?, substr(?, 1, 10), ?)",
                    {id, kind, party, amount, docType, cashId, at, at, at});
            };
            // A receipt passes no reverses value. A reversal passes the id of the entry it voids,
            // which is how the statement finds both halves of the pair.
            auto cash = [&c](const QString& id, const QString& party, std::int64_t amount,
                             std::optional<QString> reverses, const QString& at) {
                c.exec(
                    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, "
                    "amount_iqd, party_kind, party_id, occurred_at, business_date, created_at, "
                    "created_by, reverses_entry_id) VALUES (?, 'ph', 's1', 't1', "
                    "'customer_payment_in', ?, 'customer', ?, ?, substr(?, 1, 10), ?, 'u1', ?)",
                    {id, amount, party, at, at, at, reverses});
            };
            // The document number is built from the id, so distinct ids give distinct numbers.
            auto invoice = [&c](const QString& id, const QString& type, const QString& status,
                                std::optional<QString> customer, std::int64_t total,
                                const QString& at) {
                c.exec(
                    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, "
                    "warehouse_id, shift_id, terminal_id, customer_id, total_iqd, occurred_at, "
                    "business_date, created_at, created_by, updated_at, device_created_at) "
                    "VALUES (?, 'ph', ?, ?, ?, 'w', 's1', 't1', ?, ?, ?, substr(?, 1, 10), 'x', "
                    "'u1', 'x', 'x')",
                    {id, type, QStringLiteral("INV-") + id, status, customer, total, at, at});
            };
            // Runs on across customers, so ids made of a letter and this number stay unique within
            // their table.
            int serial = 0;
            for (int k = 1; k <= 40; ++k) {
                // Padded to two digits, c01 to c40, so text order is also number order.
                const QString id = QStringLiteral("c%1").arg(k, 2, 10, QLatin1Char('0'));
                // Only seven names serve forty customers, so the list's order leans on the id to
                // break ties. Customers 13, 26 and 39 are inactive, which leaves 37 rows to list.
                c.exec(
                    "INSERT INTO customers (id, pharmacy_id, name, is_active, created_at, "
                    "updated_at) VALUES (?, 'ph', ?, ?, 'x', 'x')",
                    {id, QStringLiteral("عميل %1").arg(k % 7), std::int64_t{k % 13 == 0 ? 0 : 1}});
                // Customers 10, 20, 30 and 40 get no events, the others 3 to 16. The lone return
                // at the end then gives c10 a last visit and -7000 spent, with 0 visits and no
                // debt.
                const int events = k % 10 == 0 ? 0 : 3 + pick(14);
                for (int e = 0; e < events; ++e) {
                    const int day = 1 + pick(12);
                    // Times run from 08:00 to 19:45 in quarter hours, which leaves 21:00 free for
                    // reversals that must come later the same day.
                    const QString at =
                        canonicalInstantText(onDay(day, QTime(8 + pick(12), pick(4) * 15)));
                    // Ids out of step with time, so ties are broken by id.
                    const QString rowId = QStringLiteral("l%1").arg(pick(90000) + 10000);
                    const QString tag = QString::number(++serial);
                    const int what = pick(10);
                    // Amounts are whole thousands from 1000 to 40000, so the halves taken below
                    // are exact, such as 500 from 1000.
                    const std::int64_t amount = 1000 * (1 + pick(40));
                    // Of the ten values, 0 to 4 make a sale, 5 a return, 6 invoices that must not
                    // count, and 7 to 9 a receipt.
                    if (what < 5) {
                        invoice(QStringLiteral("i") + tag, QStringLiteral("sale"),
                                QStringLiteral("posted"), id, amount, at);
                        row(rowId + tag, QStringLiteral("customer"), id, amount,
                            QStringLiteral("sale"), std::nullopt, at);
                        // The extra charge has no invoice, so debt and spending part ways. Its id
                        // starts with l0 and the main row's with l1 to l9, so the two cannot
                        // collide and this one sorts first within the tie.
                        if (pick(3) == 0)  // a second charge at the same instant
                            row(QStringLiteral("l0") + tag, QStringLiteral("customer"), id,
                                amount / 2, QStringLiteral("sale"), std::nullopt, at);
                    } else if (what == 5) {
                        invoice(QStringLiteral("i") + tag, QStringLiteral("sale_return"),
                                QStringLiteral("posted"), id, amount / 2, at);
                        // With no cash entry, a return counts towards what the customer has paid
                        // in, just as a receipt does. The invoice lowers spending by the same half
                        // and adds no visit.
                        row(rowId + tag, QStringLiteral("customer"), id, -amount / 2,
                            QStringLiteral("sale_return"), std::nullopt, at);
                    } else if (what == 6) {
                        // Neither invoice may reach a customer's figures: this one fails the
                        // posted filter, and the next has no customer. No ledger row goes with
                        // them.
                        invoice(QStringLiteral("i") + tag, QStringLiteral("sale"),
                                pick(2) == 0 ? QStringLiteral("draft") : QStringLiteral("void"), id,
                                amount, at);
                        invoice(QStringLiteral("j") + tag, QStringLiteral("sale"),
                                QStringLiteral("posted"), std::nullopt, amount, at);
                    } else {
                        // A receipt; one in four is voided by a reversing pair.
                        const QString cashId = QStringLiteral("v") + tag;
                        // The cash ledger holds the receipt as money in, positive, while the party
                        // ledger holds it as a negative that names this cash entry.
                        cash(cashId, id, amount, std::nullopt, at);
                        row(rowId + tag, QStringLiteral("customer"), id, -amount, std::nullopt,
                            cashId, at);
                        if (pick(4) == 0) {
                            const QString later = canonicalInstantText(onDay(day, QTime(21, 0)));
                            // A voided receipt of 12000 leaves -12000 + 12000 = 0 in the debt.
                            // Both cash ids count as voided, so the receipt is not taken as
                            // payment, nor its reversal as a new charge at 21:00.
                            cash(QStringLiteral("r") + tag, id, -amount, cashId, later);
                            row(QStringLiteral("x") + tag, QStringLiteral("customer"), id, amount,
                                std::nullopt, QStringLiteral("r") + tag, later);
                        }
                    }
                    // These rows, from 10000 to 49000, would inflate a customer's debt if the
                    // statement matched on party id without party kind.
                    if (pick(6) == 0)  // the same party id on the supplier side
                        row(QStringLiteral("s") + tag, QStringLiteral("supplier"), id,
                            50000 - amount, QStringLiteral("purchase"), std::nullopt, at);
                }
                // Applies to customers 9, 18, 27 and 36. Without a cash entry the whole amount
                // counts as paid in.
                if (k % 9 == 0)  // overpaid: the pharmacy owes the customer
                    row(QStringLiteral("p") + id, QStringLiteral("customer"), id, -900000,
                        std::nullopt, std::nullopt, canonicalInstantText(onDay(12)));
            }
            // A return with no sale, for a customer with no ledger rows.
            invoice(QStringLiteral("lone"), QStringLiteral("sale_return"), QStringLiteral("posted"),
                    QStringLiteral("c10"), 7000, canonicalInstantText(onDay(4)));
        }));
    }
};

TEST_F(CustomerListTest, GivesTheWindowStatementsFiguresRowForRow) {
    seedHistory();
    // The reference dates a debt from the first charge whose running total exceeds everything paid
    // in. With charges of 10000 and then 5000 against 12000 paid, the totals are 10000 and 15000,
    // so the debt dates from the second charge. With 15000 paid no charge qualifies and
    // owing_since is NULL.
    const QStringList expected = rowsOf(kWindowCustomersSql);
    // Two empty lists would compare equal, so the size is asserted before anything else.
    ASSERT_GT(expected.size(), 30);
    ASSERT_GT(count("SELECT count(*) FROM party_ledger WHERE party_kind = 'customer'"), 200);
    // The fixture reaches every branch: owing and settled, overpaid, voided.
    EXPECT_GT(expected.filter(QStringLiteral("owing_since=NULL")).size(), 3);
    // More than ten listed customers must have an owing date, or that calculation would hardly be
    // tested.
    EXPECT_LT(expected.filter(QStringLiteral("owing_since=NULL")).size(), expected.size() - 10);
    // The minus sign right after the equals sign picks out negative debts, the overpaid customers.
    EXPECT_GT(expected.filter(QStringLiteral("debt_iqd=-")).size(), 0);
    EXPECT_GT(count("SELECT count(*) FROM cash_ledger WHERE reverses_entry_id IS NOT NULL"), 5);

    // Compares order as well as content, so ties on the name must be broken the same way in both
    // statements.
    EXPECT_EQ(rowsOf(PartyRepository::kCustomersSql), expected);

    // And the watched list maps the same rows.
    PartyRepository parties(m_pool, m_clock);
    const QList<CustomerSummary> list = settled(parties.watchCustomers());
    // Must stop the test on a mismatch, since the loop indexes expected by the list's length. Only
    // ids are compared there; the space after the id keeps it from matching a longer one.
    ASSERT_EQ(list.size(), expected.size());
    for (int i = 0; i < list.size(); ++i)
        EXPECT_TRUE(expected[i].startsWith(QStringLiteral("id=") + list[i].id + QLatin1Char(' ')))
            << i;
}

TEST_F(CustomerListTest, ReadsTheLedgerTheVoidsAndTheInvoicesThroughIndexes) {
    const std::string plan = planOf(PartyRepository::kCustomersSql).toStdString();
    // A covering index answers from its own columns without visiting the table. Reading one more
    // ledger column in the statement can lose that, and this check would then fail.
    EXPECT_THAT(plan,
                HasSubstr("COVERING INDEX lidx_party_ledger_party_kind_party_id_occurred_at"));
    EXPECT_THAT(plan, HasSubstr("COVERING INDEX lidx_invoices_customer_id_status_doc_type"));
    EXPECT_THAT(plan, HasSubstr("COVERING INDEX lidx_cash_ledger_reverses_entry_id_id"));
    // SQLite writes SEARCH where it narrows by key and SCAN where it walks a whole table or index,
    // so a full walk through an index is refused too.
    EXPECT_THAT(plan, Not(HasSubstr("SCAN party_ledger")));
    EXPECT_THAT(plan, Not(HasSubstr("SCAN invoices")));
    EXPECT_THAT(plan, Not(HasSubstr("SCAN cash_ledger")));
    // The ledger's groups come in index order: no sort of the ledger rows.
    EXPECT_THAT(plan, Not(HasSubstr("TEMP B-TREE FOR GROUP BY")));
}

}  // namespace
}  // namespace velora::testing
