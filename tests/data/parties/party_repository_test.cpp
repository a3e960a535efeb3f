// Customers and suppliers over the party ledger: the lists with their
// balances, debt age and sales figures, the statement, the invoices and the
// saves.

#include "parties_fixture.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "data/parties/party_providers.h"
#include "data/parties/party_repository.h"
#include "domain/parties/party_failure.h"
#include "domain/sale/sale_failure.h"

namespace velora::testing {
namespace {

// Seeds parties, ledger rows and invoices, then checks what PartyRepository derives from them and
// what its saves write. Lists are watched queries read through settled(), while the statement, the
// invoices and the saves are one-shot tasks that are awaited. The ledger is the source of balances
// and debt age, and the invoices of the sales figures, so a test seeds whichever its figures come
// from. SetUp makes u1 a manager with manage_parties, the actor of the saves.
class PartyRepositoryTest : public PartiesDbTest {
protected:
    void SetUp() override {
        PartiesDbTest::SetUp();
        m_parties = std::make_unique<PartyRepository>(m_pool, m_clock);
        person(QStringLiteral("u1"), QStringLiteral("manager"), {QStringLiteral("manage_parties")});
    }

    QList<CustomerSummary> customers() { return settled(m_parties->watchCustomers()); }
    // Searches the customer list, so an inactive customer gives nullopt just like an unknown id.
    // The list is a temporary, and the match is returned as a copy.
    std::optional<CustomerSummary> customerNamed(const QString& id) {
        for (const CustomerSummary& c : customers()) {
            if (c.id == id)
                return c;
        }
        return std::nullopt;
    }
    QList<SupplierSummary> suppliers() { return settled(m_parties->watchSuppliers()); }

    // Fixes the fields the tests do not vary. An empty id inserts a supplier and a given id edits
    // that one. A refusal comes out of await as an exception, so callers wrap this call in try or
    // EXPECT_THROW.
    QString saveSupplier(std::optional<QString> id, std::int64_t opening,
                         std::optional<QString> businessDate = QStringLiteral("2026-03-10"),
                         SupplierRating rating = SupplierRating::unrated) {
        auto task = m_parties->saveSupplier(
            QStringLiteral("u1"), QStringLiteral("شارع الرشيد"), businessDate,
            QStringLiteral("بغداد"), QStringLiteral("أبو علي"), id, QStringLiteral("مذخر النور"),
            opening, 30, QStringLiteral("ph"), QStringLiteral("0770"), rating);
        return await(std::move(task));
    }

    std::unique_ptr<PartyRepository> m_parties;
};

// Owing-since, first in first out: the first charge the payments do not reach.
TEST_F(PartyRepositoryTest, OwingSinceIsTheFirstChargeThePaymentsDoNotReach) {
    struct Row {
        std::int64_t amount;
        int day;
    };
    struct Case {
        const char* what;
        std::vector<Row> rows;
        std::optional<int> owingDay;
        std::int64_t debt;
    };
    // Payments are pooled and spent on the charges in order of time. In the first case 120000
    // covers the 100000 of day 1 and 20000 of the 50000 of day 5, which leaves 30000 owing since
    // day 5. In the early-payment case the 30000 of day 1 covers day 2 and half of day 3, so 10000
    // is owing since day 3. A balance of zero or below has no owing date.
    const std::vector<Case> cases = {
        {"payments cover the first charge only", {{100000, 1}, {50000, 5}, {-120000, 6}}, 5, 30000},
        {"no payments", {{100000, 1}, {50000, 5}}, 1, 150000},
        {"exactly covered: nothing owed", {{100000, 1}, {50000, 5}, {-150000, 6}}, std::nullopt, 0},
        {"overpaid: the pharmacy owes", {{100000, 1}, {-110000, 2}}, std::nullopt, -10000},
        {"a payment before the charges still settles them",
         {{-30000, 1}, {20000, 2}, {20000, 3}},
         3,
         10000},
        {"no rows", {}, std::nullopt, 0},
    };
    int n = 0;
    // The cases are seeded together before the first is read, so the walk also has to keep one
    // customer's rows apart from another's. Both loops number from c1 in the same order.
    for (const Case& c : cases) {
        const QString id = QStringLiteral("c%1").arg(++n);
        customer(id, QString::fromUtf8(c.what));
        int k = 0;
        // Charges carry the document type "sale" and payments none, as the sign of the amount
        // decides.
        for (const Row& r : c.rows)
            ledger(id + QStringLiteral("-%1").arg(++k), QStringLiteral("customer"), id, r.amount,
                   at(r.day),
                   r.amount > 0 ? std::optional<QString>(QStringLiteral("sale")) : std::nullopt);
    }
    n = 0;
    for (const Case& c : cases) {
        const auto found = customerNamed(QStringLiteral("c%1").arg(++n));
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(found->debtIqd, c.debt) << c.what;
        // The owing date is the instant of the charge itself, here noon of its day, not a date cut
        // to midnight.
        EXPECT_EQ(found->owingSince,
                  c.owingDay ? std::optional<QDateTime>(onDay(*c.owingDay)) : std::nullopt)
            << c.what;
    }
}

TEST_F(PartyRepositoryTest, DaysOwingIsZeroTodayAndOneAfterLocalMidnight) {
    customer(QStringLiteral("c1"), QStringLiteral("أحمد"));
    ledger(QStringLiteral("l1"), QStringLiteral("customer"), QStringLiteral("c1"), 100000,
           at(10, QTime(8, 0)), QStringLiteral("sale"));
    // The summary is read once and kept. The age is worked out from the date handed to daysOwing,
    // so it can change without a new read.
    const auto c = customerNamed(QStringLiteral("c1"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->daysOwing(m_clock.now().date()), 0);
    // About sixteen hours after the 08:00 charge, yet one day: the age counts local calendar
    // dates, not spans of 24 hours.
    m_clock.setNow(onDay(11, QTime(0, 0, 1)));
    EXPECT_EQ(c->daysOwing(m_clock.now().date()), 1);
}

TEST_F(PartyRepositoryTest, SalesFiguresCountPostedSalesAndReturnsOnly) {
    customer(QStringLiteral("c1"), QStringLiteral("أحمد"));
    customer(QStringLiteral("c2"), QStringLiteral("بشير"));
    invoice(QStringLiteral("i1"), QStringLiteral("sale"), QStringLiteral("posted"), 30000, at(1),
            QStringLiteral("c1"));
    invoice(QStringLiteral("i2"), QStringLiteral("sale"), QStringLiteral("posted"), 20000, at(3),
            QStringLiteral("c1"));
    invoice(QStringLiteral("i3"), QStringLiteral("sale_return"), QStringLiteral("posted"), 5000,
            at(4), QStringLiteral("c1"));
    // The draft and the voided sale carry large totals and later days than the posted rows, so
    // counting either would show in the spending, the visits and the last visit.
    invoice(QStringLiteral("i4"), QStringLiteral("sale"), QStringLiteral("draft"), 99000, at(5),
            QStringLiteral("c1"));
    invoice(QStringLiteral("i5"), QStringLiteral("sale"), QStringLiteral("void"), 99000, at(6),
            QStringLiteral("c1"));
    // A return with no sale: negative spending and no visit.
    invoice(QStringLiteral("i6"), QStringLiteral("sale_return"), QStringLiteral("posted"), 7000,
            at(2), QStringLiteral("c2"));
    const QList<CustomerSummary> list = customers();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].name, QStringLiteral("أحمد")) << "ordered by name";
    // 30000 + 20000 sold less 5000 returned. The return lowers the spending but is not a visit, so
    // two visits remain.
    EXPECT_EQ(list[0].spentIqd, 45000);
    EXPECT_EQ(list[0].visits, 2);
    // The return of day 4 sets the last visit although it is not counted among the visits.
    EXPECT_EQ(list[0].lastVisitAt, onDay(4));
    EXPECT_EQ(list[1].spentIqd, -7000);
    EXPECT_EQ(list[1].visits, 0);
    EXPECT_EQ(list[1].lastVisitAt, onDay(2));
    EXPECT_EQ(list[0].overdueDays, 30) << "no pharmacy row";

    // Added after the first read to show the fallback of 30 days giving way to the pharmacy's own
    // setting.
    sql("INSERT INTO pharmacies (id, name, created_at, updated_at, debt_overdue_days) "
        "VALUES ('ph', 'ص', 'x', 'x', 45)");
    EXPECT_EQ(customers()[1].overdueDays, 45);
}

TEST_F(PartyRepositoryTest, InactivePartiesLeaveTheListsButKeepTheirHistory) {
    customer(QStringLiteral("c1"), QStringLiteral("نشط"));
    customer(QStringLiteral("c2"), QStringLiteral("موقوف"), false);
    supplier(QStringLiteral("s1"), QStringLiteral("موقوف"), false);
    supplier(QStringLiteral("s2"), QStringLiteral("النور"));
    // Both rows hang on the inactive customer, so the statement and the invoices at the end have
    // something to find.
    ledger(QStringLiteral("l1"), QStringLiteral("customer"), QStringLiteral("c2"), 1000, at(1),
           QStringLiteral("sale"), QStringLiteral("i1"));
    invoice(QStringLiteral("i1"), QStringLiteral("sale"), QStringLiteral("posted"), 1000, at(1),
            QStringLiteral("c2"));
    ledger(QStringLiteral("l2"), QStringLiteral("supplier"), QStringLiteral("s2"), 70000, at(1),
           QStringLiteral("purchase"));
    ledger(QStringLiteral("l3"), QStringLiteral("supplier"), QStringLiteral("s2"), -20000, at(2));
    invoice(QStringLiteral("p1"), QStringLiteral("purchase"), QStringLiteral("posted"), 70000,
            at(1), std::nullopt, QStringLiteral("s2"));
    // A draft purchase, which must stay out of the order count.
    invoice(QStringLiteral("p2"), QStringLiteral("purchase"), QStringLiteral("draft"), 10, at(1),
            std::nullopt, QStringLiteral("s2"));

    const auto cs = customers();
    ASSERT_EQ(cs.size(), 1);
    EXPECT_EQ(cs[0].id, QStringLiteral("c1"));
    const auto ss = suppliers();
    ASSERT_EQ(ss.size(), 1);
    // 70000 bought less 20000 paid. The balance comes from the ledger alone: the invoices add to
    // the order count but not to it.
    EXPECT_EQ(ss[0].balanceIqd, 50000);
    EXPECT_EQ(ss[0].orderCount, 1);

    // History is read by kind and id and does not ask whether the party is active.
    auto statement = m_parties->statement(PartyKind::customer, QStringLiteral("c2"));
    EXPECT_EQ(await(std::move(statement)).size(), 1);
    auto invoices = m_parties->invoices(PartyKind::customer, QStringLiteral("c2"));
    EXPECT_EQ(await(std::move(invoices)).size(), 1);
}

TEST_F(PartyRepositoryTest, StatementRunsTheBalanceAndLabelsEachRow) {
    supplier(QStringLiteral("s1"), QStringLiteral("النور"));
    // The document number has blanks around it. The label expected below has them trimmed.
    invoice(QStringLiteral("p1"), QStringLiteral("purchase"), QStringLiteral("posted"), 70000,
            at(2), std::nullopt, QStringLiteral("s1"), QStringLiteral(" PUR-T-000007 "));
    const QString k = QStringLiteral("supplier");
    const QString s = QStringLiteral("s1");
    // Inserted before row "a" at the same instant. The lower id still comes first, so the running
    // balance goes 10000, 80000, 50000, 45000, and swapping the two would change the balance of
    // the first row.
    ledger(QStringLiteral("b"), k, s, 70000, at(2), QStringLiteral("purchase"),
           QStringLiteral("p1"));
    // Same instant: the id breaks the tie.
    ledger(QStringLiteral("a"), k, s, 10000, at(2), std::nullopt, std::nullopt,
           QStringLiteral("رصيد افتتاحي"));
    // A memo of blanks counts as no memo, so the row gets the general label for an account
    // movement.
    ledger(QStringLiteral("c"), k, s, -30000, at(3), std::nullopt, std::nullopt,
           QStringLiteral("   "));
    // The document does not exist here, so the label is the one for the type with no number after
    // it.
    ledger(QStringLiteral("d"), k, s, -5000, at(4), QStringLiteral("purchase_return"),
           QStringLiteral("gone"));
    // The same id under the other kind. A statement that matched on the id alone would start with
    // this 999 and shift the balances after it.
    ledger(QStringLiteral("e"), QStringLiteral("customer"), s, 999, at(1));
    auto task = m_parties->statement(PartyKind::supplier, s);
    const QList<StatementEntry> rows = await(std::move(task));
    const QList<StatementEntry> expected = {
        {10000, onDay(2), QStringLiteral("رصيد افتتاحي"), 10000},
        {70000, onDay(2), QStringLiteral("فاتورة شراء PUR-T-000007"), 80000},
        {-30000, onDay(3), QStringLiteral("حركة حساب"), 50000},
        {-5000, onDay(4), QStringLiteral("إرجاع للمذخر"), 45000},
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(PartyRepositoryTest, InvoicesArePostedNewestFirstAndAtMostFifty) {
    // Fifty-five posted sales spread over days 1 to 20, so the list has to drop five. The number
    // in the id is padded to two digits because ids are compared as text: unpadded, "i9" would
    // sort after "i39".
    for (int i = 0; i < 55; ++i)
        invoice(QStringLiteral("i%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("sale"),
                QStringLiteral("posted"), 100 + i, at(1 + i % 20), QStringLiteral("c1"));
    // Both rows of day 25 would head the list if they were let in: one is a draft, the other a
    // purchase whose supplier happens to have the customer's id.
    invoice(QStringLiteral("draft"), QStringLiteral("sale"), QStringLiteral("draft"), 1, at(25),
            QStringLiteral("c1"));
    invoice(QStringLiteral("sup"), QStringLiteral("purchase"), QStringLiteral("posted"), 1, at(25),
            std::nullopt, QStringLiteral("c1"));
    auto task = m_parties->invoices(PartyKind::customer, QStringLiteral("c1"));
    const QList<PartyInvoice> list = await(std::move(task));
    ASSERT_EQ(list.size(), 50);
    // Day 20 holds i19, i39: the later id first.
    EXPECT_EQ(list[0].id, QStringLiteral("i39"));
    EXPECT_EQ(list[1].id, QStringLiteral("i19"));
    EXPECT_EQ(list[0].occurredAt, onDay(20));
    // The seeding leaves the payment method out, so this is the column's default.
    EXPECT_EQ(list[0].paymentMethod, QStringLiteral("cash"));
    auto supplierSide = m_parties->invoices(PartyKind::supplier, QStringLiteral("c1"));
    const QList<PartyInvoice> bought = await(std::move(supplierSide));
    ASSERT_EQ(bought.size(), 1);
    EXPECT_EQ(bought[0].id, QStringLiteral("sup"));
}

TEST_F(PartyRepositoryTest, SaveCustomerInsertsThenUpdatesOnlyTheFormsColumns) {
    // With no id given the customer is inserted, and the new id comes back from the task.
    auto created = m_parties->saveCustomer(
        QStringLiteral("u1"), QStringLiteral("الكرادة"), 50000, std::nullopt, CustomerKind::chronic,
        QStringLiteral("أحمد"), QStringLiteral("ph"), QStringLiteral("0770"));
    const QString id = await(std::move(created));
    EXPECT_GT(outboxRows(), 0) << "captured for upload";
    // Sets two columns the form does not carry. The update below has to leave them as they are.
    sql("UPDATE customers SET allergies = 'بنسلين', is_active = 0 WHERE id = ?", {id});
    // Without a step of the clock the two times would be equal and the strict comparison of
    // created_at and updated_at below would fail.
    m_clock.advance(60000);
    // The pharmacy passed here differs on purpose: an update keeps the stored "ph". An absent
    // credit limit clears the stored one.
    auto updated = m_parties->saveCustomer(QStringLiteral("u1"), std::nullopt, std::nullopt, id,
                                           CustomerKind::wholesale, QStringLiteral("أحمد علي"),
                                           QStringLiteral("other"), std::nullopt);
    EXPECT_EQ(await(std::move(updated)), id);
    // The columns are joined into one text to compare them at once. In SQL a NULL operand makes
    // the whole join NULL, so the credit limit goes in as an IS NULL test instead of its value.
    EXPECT_EQ(value("SELECT name || '|' || kind || '|' || pharmacy_id || '|' || is_active || '|' "
                    "|| allergies || '|' || (credit_limit_iqd IS NULL) || '|' || "
                    "(created_at < updated_at) FROM customers WHERE id = ?",
                    {id}),
              db::SqlValue(QStringLiteral("أحمد علي|wholesale|ph|0|بنسلين|1|1")));
}

TEST_F(PartyRepositoryTest, UpdatingAVanishedPartyIsRefused) {
    auto customerTask = m_parties->saveCustomer(
        QStringLiteral("u1"), std::nullopt, std::nullopt, QStringLiteral("gone"),
        CustomerKind::walkIn, QStringLiteral("x"), QStringLiteral("ph"), std::nullopt);
    // EXPECT_THROW checks the type alone. The inner catch looks at the message and throws again so
    // that the outer check still sees the exception.
    EXPECT_THROW(
        {
            try {
                await(std::move(customerTask));
            } catch (const PartyFailure& failure) {
                EXPECT_EQ(failure.message(), QStringLiteral("لم يعد هذا الحساب موجوداً"));
                throw;
            }
        },
        PartyFailure);
    EXPECT_THROW(saveSupplier(QStringLiteral("gone"), 0), PartyFailure);
    // An update that meets no row must not turn into an insert, and the refusal must leave nothing
    // queued for upload.
    EXPECT_EQ(count("SELECT count(*) FROM customers") + count("SELECT count(*) FROM suppliers"), 0);
    EXPECT_EQ(outboxRows(), 0);
}

TEST_F(PartyRepositoryTest, NewSupplierCarriesItsOpeningBalanceOnce) {
    const QString id =
        saveSupplier(std::nullopt, 250000, QStringLiteral("2026-03-10"), SupplierRating::b);
    // The opening row is a plain ledger entry: the four links to a document, a cash entry and a
    // shift are NULL together, and it occurs at the moment it is created.
    EXPECT_EQ(value("SELECT amount_iqd || '|' || memo || '|' || business_date || '|' || "
                    "created_by || '|' || (doc_type IS NULL AND doc_id IS NULL AND "
                    "cash_entry_id IS NULL AND shift_id IS NULL) || '|' || "
                    "(occurred_at = created_at) FROM party_ledger WHERE party_id = ?",
                    {id}),
              db::SqlValue(QStringLiteral("250000|رصيد افتتاحي|2026-03-10|u1|1|1")));
    EXPECT_EQ(value("SELECT rating FROM suppliers WHERE id = ?", {id}),
              db::SqlValue(QStringLiteral("B")));
    // An edit never writes the balance again, and unrated is stored as NULL.
    saveSupplier(id, 999999, QStringLiteral("2026-03-10"), SupplierRating::unrated);
    EXPECT_EQ(count("SELECT count(*) FROM party_ledger"), 1);
    EXPECT_EQ(value("SELECT rating FROM suppliers WHERE id = ?", {id}), db::SqlValue(nullptr));
    // Nothing to carry: no row.
    saveSupplier(std::nullopt, 0);
    // A negative opening is accepted with the supplier but writes no ledger row, the same as zero.
    // The next call shows that a missing business date does no harm when there is no balance to
    // date.
    saveSupplier(std::nullopt, -5000);
    saveSupplier(std::nullopt, 0, std::nullopt);
    EXPECT_EQ(count("SELECT count(*) FROM party_ledger"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM suppliers"), 4);
    const auto list = suppliers();
    ASSERT_EQ(list.size(), 4);
    // The four suppliers share one name, so their order says little. Summing the balances avoids
    // leaning on it.
    EXPECT_EQ(list[0].balanceIqd + list[1].balanceIqd + list[2].balanceIqd + list[3].balanceIqd,
              250000);
}

// The opening balance is what the pharmacy owes: refused rather than dropped.
TEST_F(PartyRepositoryTest, OpeningBalanceWithoutAnOpenDateIsRefused) {
    // An absent date and an empty one are the same refusal with the same message.
    for (const std::optional<QString>& date :
         {std::optional<QString>(), std::optional<QString>(QString())}) {
        try {
            saveSupplier(std::nullopt, 250000, date);
            // Reached when nothing was thrown. Without it an accepted save would pass this block
            // unnoticed.
            ADD_FAILURE() << "an opening balance without a business date was accepted";
        } catch (const PartyFailure& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("تاريخ العمل لم يُحمَّل بعد — أعد المحاولة"));
        }
    }
    // A date that is present but sealed is refused by the posting rules, so the failure is a
    // SaleFailure with a code rather than the PartyFailure of a missing date.
    seal(QStringLiteral("2026-03-09"));
    try {
        saveSupplier(std::nullopt, 250000, QStringLiteral("2026-03-09"));
        ADD_FAILURE() << "an opening balance on a sealed day was accepted";
    } catch (const SaleFailure& failure) {
        EXPECT_EQ(failure.code(), QStringLiteral("day_closed"));
    }
    // Supplier and opening balance are one transaction. Three refusals have happened by now, and
    // none may leave a supplier without the balance it came with.
    EXPECT_EQ(count("SELECT count(*) FROM suppliers"), 0) << "nothing half-written";
    EXPECT_EQ(count("SELECT count(*) FROM party_ledger"), 0);
    // A sealed day does not stop a supplier without a balance.
    saveSupplier(std::nullopt, 0, QStringLiteral("2026-03-09"));
    EXPECT_EQ(count("SELECT count(*) FROM suppliers"), 1);
}

TEST_F(PartyRepositoryTest, ProvidersFollowTheLedgerAndReadPerParty) {
    // The overrides put the providers on the seeded database and the fixed clock.
    ProviderContainer container(
        {databaseProvider.overrideWithValue(m_pool), clockProvider.overrideWithValue(&m_clock)});
    customer(QStringLiteral("c1"), QStringLiteral("أحمد"));
    // Declared before the subscription, which writes to it by reference and is destroyed first.
    QList<CustomerSummary> seen;
    auto subscription = container.listen(customerSummariesProvider,
                                         [&](const AsyncValue<QList<CustomerSummary>>& v) {
                                             if (const auto* list = v.valueOrNull())
                                                 seen = *list;
                                         });
    // The customer must be seen without a debt first. The wait after the ledger row then shows
    // that the commit itself refreshed the provider.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    ledger(QStringLiteral("l1"), QStringLiteral("customer"), QStringLiteral("c1"), 40000, at(3),
           QStringLiteral("sale"));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1 && seen[0].debtIqd == 40000; }));
    EXPECT_EQ(PartyRef::ofCustomer(seen[0]).balanceIqd, 40000);

    // The statement provider is keyed by kind and id together, as one id can stand for a customer
    // and a supplier.
    const PartyKey key{PartyKind::customer, QStringLiteral("c1")};
    std::optional<QList<StatementEntry>> statement;
    auto statementSubscription = container.listen(partyStatementProvider(key),
                                                  [&](const AsyncValue<QList<StatementEntry>>& v) {
                                                      if (const auto* rows = v.valueOrNull())
                                                          statement = *rows;
                                                  });
    ASSERT_TRUE(waitUntil([&] { return statement.has_value(); }));
    ASSERT_EQ(statement->size(), 1);
    EXPECT_EQ(statement->first().label, QStringLiteral("فاتورة بيع"));
}

}  // namespace
}  // namespace velora::testing
