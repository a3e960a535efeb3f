/*
 * Reads and writes customers and suppliers, taking what they owe or are owed from the party ledger
 * rather than from a stored balance. Reads run a fixed statement, map each row with a plain
 * function and gather the rows into a QList; the two lists stay watched, while invoices and
 * statements are read once. Saves settle the id and the time first, then hand a body to
 * gate::guardedWrite together with the manageParties right. A body that throws a failure refuses
 * the save.
 */
#include "data/parties/party_repository.h"

#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/gate/guarded_write.h"
#include "domain/common/new_id.h"
#include "domain/parties/party_failure.h"
#include "domain/sale/sale_failure.h"

#include <QTimeZone>

#include <vector>

namespace velora {

namespace {

// The customer list in one statement. Owing-since is first in, first out:
// payments settle the oldest charges first, so the debt's age is that of the
// first charge the payments do not reach. A voided voucher and its reversal
// are left out of both the charges and the payments (the reversal is not a
// new charge: counting it would restart the age on the day of the void); the
// debt still sums every row. The ledger is read once, in the party index's
// order, and velora_owing_since walks each customer's charges as it goes;
// the sales figures come from the invoices' customer index.
constexpr const char* kPartyCustomersSql =
    "WITH voided(id) AS MATERIALIZED ("
    "  SELECT reverses_entry_id FROM cash_ledger WHERE reverses_entry_id IS NOT NULL"
    "  UNION SELECT id FROM cash_ledger WHERE reverses_entry_id IS NOT NULL), "
    "ledger AS MATERIALIZED ("
    "  SELECT party_id, SUM(amount_iqd) AS debt_iqd,"
    "  velora_owing_since(amount_iqd, occurred_at, id, CASE WHEN cash_entry_id IS NULL THEN 1"
    "    ELSE cash_entry_id NOT IN (SELECT id FROM voided) END) AS owing_since"
    "  FROM party_ledger WHERE party_kind = 'customer' GROUP BY party_id), "
    "sales AS MATERIALIZED ("
    "  SELECT customer_id,"
    "  SUM(CASE doc_type WHEN 'sale' THEN COALESCE(total_iqd, 0) ELSE -COALESCE(total_iqd, 0) END)"
    "    AS spent_iqd,"
    "  SUM(doc_type = 'sale') AS visits, MAX(occurred_at) AS last_visit_at FROM invoices"
    "  WHERE status = 'posted' AND doc_type IN ('sale', 'sale_return') AND customer_id IS NOT NULL"
    "  GROUP BY customer_id) "
    "SELECT cu.id, cu.name, cu.kind, cu.phone, cu.address, cu.credit_limit_iqd,"
    " COALESCE(l.debt_iqd, 0) AS debt_iqd, COALESCE(s.spent_iqd, 0) AS spent_iqd,"
    " COALESCE(s.visits, 0) AS visits, s.last_visit_at, l.owing_since,"
    " COALESCE((SELECT debt_overdue_days FROM pharmacies ORDER BY rowid LIMIT 1), 30)"
    "   AS overdue_days "
    "FROM customers cu"
    " LEFT JOIN ledger l ON l.party_id = cu.id"
    " LEFT JOIN sales s ON s.customer_id = cu.id "
    "WHERE cu.is_active = 1 ORDER BY cu.name, cu.id";

// Ledger and invoices are each summed per supplier before the join. Joining the raw rows would
// multiply them: 3 ledger rows and 2 purchases would give 6 rows, counting each amount twice and
// each purchase three times. The LEFT JOINs keep a supplier with no history, whose figures then
// read 0.
constexpr const char* kPartySuppliersSql =
    "WITH balances AS ("
    "  SELECT party_id, SUM(amount_iqd) AS balance_iqd FROM party_ledger"
    "  WHERE party_kind = 'supplier' GROUP BY party_id), "
    "orders AS ("
    "  SELECT supplier_id, count(*) AS order_count FROM invoices"
    "  WHERE status = 'posted' AND doc_type = 'purchase' AND supplier_id IS NOT NULL"
    "  GROUP BY supplier_id) "
    "SELECT su.id, su.name, su.rating, su.payment_terms_days, su.phone, su.city, su.address,"
    " su.contact_person, COALESCE(b.balance_iqd, 0) AS balance_iqd,"
    " COALESCE(o.order_count, 0) AS order_count "
    "FROM suppliers su"
    " LEFT JOIN balances b ON b.party_id = su.id"
    " LEFT JOIN orders o ON o.supplier_id = su.id "
    "WHERE su.is_active = 1 ORDER BY su.name, su.id";

// Sales and returns both appear, since only the status is filtered. The id breaks ties between
// invoices of the same instant, so which 50 rows make the cut does not vary from read to read.
constexpr const char* kPartyCustomerInvoicesSql =
    "SELECT id, doc_no, doc_type, total_iqd, occurred_at, payment_method FROM invoices "
    "WHERE customer_id = ? AND status = 'posted' ORDER BY occurred_at DESC, id DESC LIMIT 50";
constexpr const char* kPartySupplierInvoicesSql =
    "SELECT id, doc_no, doc_type, total_iqd, occurred_at, payment_method FROM invoices "
    "WHERE supplier_id = ? AND status = 'posted' ORDER BY occurred_at DESC, id DESC LIMIT 50";

// The LEFT JOIN keeps ledger rows that have no invoice, such as the opening balance saveSupplier
// writes with a null doc_id; their doc_no is null. The ascending order is what statement() relies
// on for its running balance.
constexpr const char* kPartyStatementSql =
    "SELECT pl.amount_iqd, pl.occurred_at, pl.memo, pl.doc_type, i.doc_no "
    "FROM party_ledger pl LEFT JOIN invoices i ON i.id = pl.doc_id "
    "WHERE pl.party_kind = ? AND pl.party_id = ? ORDER BY pl.occurred_at, pl.id";

// A day counts as sealed while it has a closure row that was not reopened; a reopened closure no
// longer blocks posting.
constexpr const char* kPartySealedDateSql =
    "SELECT 1 FROM day_closures WHERE business_date = ? AND reopened_at IS NULL LIMIT 1";

// A stored instant in local time; none when empty or unreadable.
std::optional<QDateTime> partyLocalTime(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    const auto at = parseInstant(*text);
    if (!at)
        return std::nullopt;
    return at->toLocalTime();
}

// The same, with the epoch for what does not read.
QDateTime partyLocalTimeOrEpoch(const std::optional<QString>& text) {
    // Used where the target field is not optional: a missing or unreadable instant becomes the
    // start of 1970 instead of an invalid date.
    return partyLocalTime(text).value_or(
        QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()).toLocalTime());
}

// Debt, spending and visits are read as plain integers because the statement already turns their
// nulls into 0. Fields that may be unknown stay optional, so a customer without a credit limit is
// not confused with one whose limit is 0.
CustomerSummary partyCustomerOf(const db::Row& row) {
    CustomerSummary c;
    c.id = row.get<QString>("id");
    c.name = row.get<std::optional<QString>>("name").value_or(QString());
    c.kind = customer_kind::fromWire(row.get<std::optional<QString>>("kind"));
    c.debtIqd = row.get<std::int64_t>("debt_iqd");
    c.spentIqd = row.get<std::int64_t>("spent_iqd");
    c.visits = row.get<std::int64_t>("visits");
    c.phone = row.get<std::optional<QString>>("phone");
    c.address = row.get<std::optional<QString>>("address");
    c.creditLimitIqd = row.get<std::optional<std::int64_t>>("credit_limit_iqd");
    c.lastVisitAt = partyLocalTime(row.get<std::optional<QString>>("last_visit_at"));
    c.owingSince = partyLocalTime(row.get<std::optional<QString>>("owing_since"));
    // The statement already falls back to 30 when there is no pharmacy row or no threshold set;
    // this default repeats the same figure and the two should change together.
    c.overdueDays = row.get<std::optional<std::int64_t>>("overdue_days").value_or(30);
    return c;
}

SupplierSummary partySupplierOf(const db::Row& row) {
    SupplierSummary s;
    s.id = row.get<QString>("id");
    s.name = row.get<std::optional<QString>>("name").value_or(QString());
    s.rating = supplier_rating::fromWire(row.get<std::optional<QString>>("rating"));
    s.balanceIqd = row.get<std::int64_t>("balance_iqd");
    s.orderCount = row.get<std::int64_t>("order_count");
    // Terms that were never set read as 0 days, the same as terms stored as 0.
    s.paymentTermsDays = row.get<std::optional<std::int64_t>>("payment_terms_days").value_or(0);
    s.phone = row.get<std::optional<QString>>("phone");
    s.city = row.get<std::optional<QString>>("city");
    s.address = row.get<std::optional<QString>>("address");
    s.contactPerson = row.get<std::optional<QString>>("contact_person");
    return s;
}

// Fills gaps so that a row always yields a usable invoice: no type reads as a sale, no payment
// method as cash, no total as 0.
PartyInvoice partyInvoiceOf(const db::Row& row) {
    PartyInvoice i;
    i.id = row.get<QString>("id");
    i.docNo = row.get<std::optional<QString>>("doc_no").value_or(QString());
    i.docType = row.get<std::optional<QString>>("doc_type").value_or(QStringLiteral("sale"));
    i.totalIqd = row.get<std::optional<std::int64_t>>("total_iqd").value_or(0);
    i.occurredAt = partyLocalTimeOrEpoch(row.get<std::optional<QString>>("occurred_at"));
    i.paymentMethod =
        row.get<std::optional<QString>>("payment_method").value_or(QStringLiteral("cash"));
    return i;
}

// A statement row before its running balance.
StatementEntry partyStatementRowOf(const db::Row& row) {
    StatementEntry e;
    e.amountIqd = row.get<std::optional<std::int64_t>>("amount_iqd").value_or(0);
    e.occurredAt = partyLocalTimeOrEpoch(row.get<std::optional<QString>>("occurred_at"));
    // The label is built from the memo, the document type and the invoice number, and the last is
    // null for rows without an invoice. balanceIqd is left for statement() to fill, since it
    // depends on the rows before this one.
    e.label = party_ledger::statementLabel(row.get<std::optional<QString>>("memo"),
                                           row.get<std::optional<QString>>("doc_type"),
                                           row.get<std::optional<QString>>("doc_no"));
    return e;
}

// Takes the vector by value and moves its elements out, so the strings in each row are not copied
// on the way into the QList.
template <class T>
QList<T> partyListOf(std::vector<T> rows) {
    return QList<T>(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

}  // namespace

const char* const PartyRepository::kCustomersSql = kPartyCustomersSql;

// Rows go through partyCustomerOf one by one and the finished vector through partyListOf. No
// parameters are bound, because the statement covers all active customers.
std::shared_ptr<db::WatchedQuery<QList<CustomerSummary>>> PartyRepository::watchCustomers() const {
    return m_database->watchAll<CustomerSummary>(kPartyCustomersSql, {}, &partyCustomerOf,
                                                 &partyListOf<CustomerSummary>);
}

std::shared_ptr<db::WatchedQuery<QList<SupplierSummary>>> PartyRepository::watchSuppliers() const {
    return m_database->watchAll<SupplierSummary>(kPartySuppliersSql, {}, &partySupplierOf,
                                                 &partyListOf<SupplierSummary>);
}

// The kind only picks the column the party is matched on; any kind other than supplier takes the
// customer statement. The lambda holds its own copy of the id, since the read may run after this
// function has returned.
QCoro::Task<QList<PartyInvoice>> PartyRepository::invoices(PartyKind kind, QString partyId) const {
    const char* sql =
        kind == PartyKind::supplier ? kPartySupplierInvoicesSql : kPartyCustomerInvoicesSql;
    return m_database->read([sql, partyId](db::Connection& c) {
        return partyListOf(c.queryAll(sql, {partyId}, &partyInvoiceOf));
    });
}

QCoro::Task<QList<StatementEntry>> PartyRepository::statement(PartyKind kind,
                                                              QString partyId) const {
    const QString kindText = party_kind::wire(kind);
    return m_database->read([kindText, partyId](db::Connection& c) {
        QList<StatementEntry> entries =
            partyListOf(c.queryAll(kPartyStatementSql, {kindText, partyId}, &partyStatementRowOf));
        // The balance is summed in ledger order, so each row shows the debt just after it. Amounts
        // of 50000, -20000 and 5000 give balances of 50000, 30000 and 35000, and the last one
        // equals the sum the lists show. Sorting the rows otherwise before this loop would make
        // the balances in between meaningless.
        std::int64_t balance = 0;
        for (StatementEntry& e : entries) {
            balance += e.amountIqd;
            e.balanceIqd = balance;
        }
        return entries;
    });
}

// An absent id means insert and a given id means update; nothing is guessed from the name or
// phone. The id and the time are fixed before the write is queued, so the row and the yielded id
// agree, and a new customer has equal created_at and updated_at.
QCoro::Task<QString> PartyRepository::saveCustomer(QString actorId, std::optional<QString> address,
                                                   std::optional<std::int64_t> creditLimitIqd,
                                                   std::optional<QString> id, CustomerKind kind,
                                                   QString name, QString pharmacyId,
                                                   std::optional<QString> phone) const {
    const bool isNew = !id.has_value();
    const QString customerId = id.value_or(newId());
    const QString now = canonicalInstantText(m_clock->now());
    const QString kindText = customer_kind::wire(kind);
    // Captures by value because the body may run after this function has returned and its
    // parameters are gone. Capturing by reference here would leave it reading dead objects.
    auto body = [=](db::Connection& c) -> QString {
        if (isNew) {
            c.exec(
                "INSERT INTO customers (id, pharmacy_id, name, phone, kind, address, "
                "credit_limit_iqd, is_active, created_at, updated_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)",
                {customerId, pharmacyId, name, phone, kindText, address, creditLimitIqd, now, now});
            return customerId;
        }
        // An UPDATE that matches no row succeeds without changing anything, so without this
        // look-up a save of a vanished customer would yield its id as if it had been stored.
        // Checking on the same connection keeps the look-up and the update in one transaction.
        if (!c.queryOne<bool>("SELECT 1 FROM customers WHERE id = ?", {customerId}))
            throw PartyFailure::partyGone();
        // Rewrites every editable column, so a null phone, address or credit limit clears the
        // stored one; callers must pass the values they want to keep. The pharmacy, the active
        // flag and created_at are left alone.
        c.exec(
            "UPDATE customers SET name = ?, phone = ?, kind = ?, address = ?, "
            "credit_limit_iqd = ?, updated_at = ? WHERE id = ?",
            {name, phone, kindText, address, creditLimitIqd, now, customerId});
        return customerId;
    };
    return gate::guardedWrite(*m_database,
                              gate::WriteGuard::right(std::move(actorId), Permission::manageParties,
                                                      gate::saleRefusals()),
                              std::move(body));
}

QCoro::Task<QString> PartyRepository::saveSupplier(
    QString actorId, std::optional<QString> address, std::optional<QString> businessDate,
    std::optional<QString> city, std::optional<QString> contactPerson, std::optional<QString> id,
    QString name, std::int64_t openingBalanceIqd, std::int64_t paymentTermsDays, QString pharmacyId,
    std::optional<QString> phone, SupplierRating rating) const {
    const bool isNew = !id.has_value();
    // Only a new supplier with a balance above 0 gets an opening row. For an update the balance
    // and the business date are ignored, and a new supplier with 0 needs no date at all.
    const bool opening = isNew && openingBalanceIqd > 0;
    // Dropping the balance silently would lose what the pharmacy owes; the
    // form keeps its entries and asks again once the date has loaded.
    if (opening && (!businessDate || businessDate->isEmpty()))
        return failedTask<QString>(PartyFailure::businessDateNotLoaded());
    const QString supplierId = id.value_or(newId());
    const QString now = canonicalInstantText(m_clock->now());
    const std::optional<QString> ratingText = supplier_rating::stored(rating);
    auto body = [=](db::Connection& c) -> QString {
        if (!isNew) {
            // As with customers, a missing row must be caught here, because the UPDATE alone would
            // report nothing.
            if (!c.queryOne<bool>("SELECT 1 FROM suppliers WHERE id = ?", {supplierId}))
                throw PartyFailure::partyGone();
            c.exec(
                "UPDATE suppliers SET name = ?, phone = ?, city = ?, address = ?, "
                "contact_person = ?, rating = ?, payment_terms_days = ?, updated_at = ? "
                "WHERE id = ?",
                {name, phone, city, address, contactPerson, ratingText, paymentTermsDays, now,
                 supplierId});
            return supplierId;
        }
        // The early return above guarantees a date whenever opening is true, and the short-circuit
        // keeps it from being dereferenced otherwise. The seal is checked inside the transaction,
        // just before the inserts, because the day may have been closed since the form was opened.
        if (opening && c.queryOne<bool>(kPartySealedDateSql, {*businessDate}))
            throw SaleFailure::dayClosed(*businessDate);
        c.exec(
            "INSERT INTO suppliers (id, pharmacy_id, name, phone, city, address, contact_person, "
            "rating, payment_terms_days, is_active, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)",
            {supplierId, pharmacyId, name, phone, city, address, contactPerson, ratingText,
             paymentTermsDays, now, now});
        // The supplier and its opening row are written by one body, so neither stands without the
        // other. The amount is positive, meaning the pharmacy owes it: 250000 here makes the
        // supplier's balance 250000 and is the first line of its statement. Document, cash entry
        // and shift are null because no purchase or payment lies behind it, so no drawer is
        // affected.
        if (opening) {
            c.exec(
                "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, "
                "doc_type, doc_id, cash_entry_id, shift_id, occurred_at, business_date, "
                "created_at, created_by, memo) "
                "VALUES (?, ?, 'supplier', ?, ?, NULL, NULL, NULL, NULL, ?, ?, ?, ?, ?)",
                {newId(), pharmacyId, supplierId, openingBalanceIqd, now, *businessDate, now,
                 actorId, party_ledger::openingBalanceMemo()});
        }
        return supplierId;
    };
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::right(actorId, Permission::manageParties, gate::saleRefusals()),
        std::move(body));
}

}  // namespace velora
