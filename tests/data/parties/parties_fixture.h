/*
 * Seeds a database row by row and reads watched queries back once they have settled. The row
 * helpers build one statement and hand it to sql(), which waits for the commit, so a later helper
 * or query sees the earlier rows. Instants come from onDay() and their stored text from at(),
 * which lets a test write one and compare with the other. The clock stands at noon on 10 March
 * 2026, the same day that context() uses as its business date.
 */
#pragma once

// A migrated database with the rows the party, voucher and representative
// suites need: people with rights, customers and suppliers, ledger rows at
// chosen instants, an open shift and sealed days. Rows are seeded through
// applyTransaction, as pulled data arrives.

#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "domain/session/posting_gate.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <string>
#include <vector>

namespace velora::testing {

// People, shifts and closures are not seeded up front. context() merely names u1, s1 and t1, so a
// suite that posts with it has to create the rows its checks look for.
class PartiesDbTest : public MigratedDbTest {
protected:
    // Noon on day `day` of March 2026, local time.
    static QDateTime onDay(int day, QTime time = QTime(12, 0)) {
        return QDateTime(QDate(2026, 3, day), time);
    }
    // The stored text of onDay() for the same arguments, meant for the occurred_at columns.
    static QString at(int day, QTime time = QTime(12, 0)) {
        return canonicalInstantText(onDay(day, time));
    }
    static QString dateOf(int day) { return QDate(2026, 3, day).toString(Qt::ISODate); }

    // Statement and arguments are captured by copy, so the queued work does not lean on the
    // caller's temporaries. Rows written this way stay out of the outbox, which lets a test count
    // outboxRows() from zero after seeding.
    void sql(const std::string& statement, db::SqlArgs args = {}) {
        await(db::applyTransaction(
            pool(), [statement, args](db::Connection& c) { c.exec(statement, args); }));
    }

    // A person whose role grants `rights` (wire names).
    void person(const QString& id, const QString& role, const std::vector<QString>& rights) {
        // The full name is derived from the id, so person u1 is shown as "name of u1".
        sql("INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
            "VALUES (?, 'ph', ?, ?, 'x', 'x')",
            {id, QStringLiteral("name of ") + id, role});
        for (const QString& right : rights) {
            // Rights belong to the role, not to the person. The id is role and right joined by a
            // colon, and a second person of the same role meets the existing row, which OR IGNORE
            // leaves alone.
            sql("INSERT OR IGNORE INTO role_permissions (id, pharmacy_id, role, permission, "
                "allowed, updated_at) VALUES (?, 'ph', ?, ?, 1, 'x')",
                {role + QLatin1Char(':') + right, role, right});
        }
    }
    void customer(const QString& id, const QString& name, bool active = true) {
        sql("INSERT INTO customers (id, pharmacy_id, name, is_active, created_at, updated_at) "
            "VALUES (?, 'ph', ?, ?, 'x', 'x')",
            {id, name, std::int64_t{active ? 1 : 0}});
    }
    void supplier(const QString& id, const QString& name, bool active = true) {
        sql("INSERT INTO suppliers (id, pharmacy_id, name, is_active, created_at, updated_at) "
            "VALUES (?, 'ph', ?, ?, 'x', 'x')",
            {id, name, std::int64_t{active ? 1 : 0}});
    }
    // A ledger row as a sale, a return or a purchase writes it.
    void ledger(const QString& id, const QString& kind, const QString& party, std::int64_t amount,
                const QString& occurredAt, std::optional<QString> docType = std::nullopt,
                std::optional<QString> docId = std::nullopt,
                std::optional<QString> memo = std::nullopt) {
        // occurredAt is bound three times: as the instant, as the source of the business date (its
        // first ten characters) and as created_at. A text without a leading ISO date would give a
        // meaningless business date.
        sql("INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, "
            "doc_type, doc_id, occurred_at, business_date, created_at, memo) "
            "VALUES (?, 'ph', ?, ?, ?, ?, ?, ?, substr(?, 1, 10), ?, ?)",
            {id, kind, party, amount, docType, docId, occurredAt, occurredAt, occurredAt, memo});
    }
    void invoice(const QString& id, const QString& docType, const QString& status,
                 std::int64_t total, const QString& occurredAt, std::optional<QString> customerId,
                 std::optional<QString> supplierId = {},
                 const QString& docNo = QStringLiteral("INV-T-000001")) {
        // The payment method is not listed, so it falls to the column's default. The business date
        // is a filler, so this row is no use to a check that reads it.
        sql("INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
            "shift_id, terminal_id, customer_id, supplier_id, total_iqd, occurred_at, "
            "business_date, created_at, created_by, updated_at, device_created_at) "
            "VALUES (?, 'ph', ?, ?, ?, 'w', 's', 't', ?, ?, ?, ?, 'x', 'x', 'u1', 'x', 'x')",
            {id, docType, docNo, status, customerId, supplierId, total, occurredAt});
    }
    void shift(const QString& id, const QString& status = QStringLiteral("open")) {
        sql("INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
            "opened_at, business_date, created_at, updated_at) "
            "VALUES (?, 'ph', 't1', ?, ?, 'u1', 'x', 'x', 'x', 'x')",
            {id, QStringLiteral("SHF-") + id, status});
    }
    // The id is made from the date, so sealing one date twice in a test collides on it.
    void seal(const QString& date) {
        sql("INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
            "created_at) VALUES (?, 'ph', ?, 'x', 'u1', 'x')",
            {QStringLiteral("dc-") + date, date});
    }

    // The posting context of the till: terminal T, shift `shiftId`.
    static PostingContext context(const QString& actor = QStringLiteral("u1"),
                                  const QString& shiftId = QStringLiteral("s1"),
                                  const QString& businessDate = QStringLiteral("2026-03-10")) {
        PostingContext c;
        c.pharmacyId = QStringLiteral("ph");
        c.actorId = actor;
        c.terminalId = QStringLiteral("t1");
        c.terminalCode = QStringLiteral("T");
        c.warehouseId = QStringLiteral("w1");
        c.shiftId = shiftId;
        c.businessDate = businessDate;
        return c;
    }

    template <class T>
    static T settled(const std::shared_ptr<db::WatchedQuery<T>>& query) {
        // Having a value is not enough: after a commit the query may still hold the list from
        // before it, so the wait also asks that no refresh is pending. On a timeout the test is
        // marked failed and carries on with an empty T, since a fatal assertion cannot be used in
        // a function that returns a value.
        EXPECT_TRUE(
            waitUntil([&] { return query->latest().has_value() && !query->isPending(); }, 20000));
        return query->latest().value_or(T{});
    }

    std::int64_t outboxRows() { return count("SELECT count(*) FROM outbox"); }

    // Initialised with the object, before SetUp runs, so a suite can pass it to its repository
    // there. Tests that move it affect what the repository sees from then on.
    TestClock m_clock{onDay(10)};
};

}  // namespace velora::testing
