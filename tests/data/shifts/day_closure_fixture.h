/*
 * Seeds a database with one pharmacy, two people, three terminals and the role rights for closing
 * and reopening a day, then lets tests write a day's rows and run the day close over them. The row
 * helpers insert directly with SQL, so nothing is derived: a cash sale needs both an invoice and
 * its own cash row. After the rows are in, live() computes a report from them, close() seals the
 * day and frozen() reads the seal back. The helpers wait for their work to finish, so calls take
 * effect in the order they are written.
 */
#pragma once

// A day's documents, cash entries and shifts written straight into a migrated
// database, and the day-close repository over it.

#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/shifts/day_closure_repository.h"
#include "support/migrated_db.h"
#include "support/print_to.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velora::day_closure_test {

using testing::await;

// The default date of the helpers. It matches the clock set in SetUp, and the default opening,
// sale and hand-over times fall on it.
inline const QString kDay = QStringLiteral("2026-03-10");
// The neighbouring date, for rows that must stay out of the figures of kDay.
inline const QString kNextDay = QStringLiteral("2026-03-11");

// SetUp and the helpers share one pool, one clock and one repository per test. A test that needs a
// later moment advances m_clock itself, since the clock does not move on its own.
class DayClosureTest : public testing::MigratedDbTest {
protected:
    void SetUp() override {
        MigratedDbTest::SetUp();
        // At 21:00 the clock stands after the default hand-over at 18:00, so a shift written as
        // closed was handed over before the day is sealed.
        m_clock.setNow(QDateTime(QDate(2026, 3, 10), QTime(21, 0), QTimeZone::utc()));
        m_repo = std::make_unique<DayClosureRepository>(m_pool, m_clock);
        sql("INSERT INTO pharmacies (id, name, address, phone, license_no, created_at, "
            "updated_at) VALUES ('ph', 'صيدلية النور', 'بغداد', '0770', 'L-9', 'x', 'x')");
        // u1 closes the days: a manager, whose role holds the right.
        person("u1", "manager", "سارة");
        person("own", "owner", "المالك");
        terminal("t1", "T1");
        terminal("t2", "T2");
        terminal("t3", "T3");
        // The owner role holds the reopen right, as the backend grants it.
        sql("INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
            "updated_at) VALUES ('rp-own-reopen', 'ph', 'owner', 'reopen_day', 1, 'x'), "
            "('rp-own-close', 'ph', 'owner', 'close_day', 1, 'x'), "
            "('rp-man-close', 'ph', 'manager', 'close_day', 1, 'x')");
    }

    // Each statement is a transaction of its own, and the call returns once it is done, so the
    // next helper or report sees the row. The lambda takes copies of the text and the arguments
    // and does not depend on the caller's.
    void sql(const std::string& statement, db::SqlArgs args = {}) {
        await(db::applyTransaction(
            pool(), [statement, args](db::Connection& c) { c.exec(statement, args); }));
    }
    void person(const char* id, const char* role, const QString& name) {
        sql("INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
            "VALUES (?, 'ph', ?, ?, 'x', 'x')",
            {QString::fromLatin1(id), name, QString::fromLatin1(role)});
    }
    void terminal(const char* id, const char* code) {
        sql("INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) "
            "VALUES (?, 'ph', ?, ?, 'x', 'x')",
            {QString::fromLatin1(id), QString::fromLatin1(code), QString::fromLatin1(code)});
    }
    // A shift; a closed one is handed over at `closedAt` with an optional count.
    void shift(const QString& id, const QString& terminalId, const QString& date,
               const char* status = "open", std::optional<std::int64_t> counted = std::nullopt,
               const QString& closedAt = QStringLiteral("2026-03-10T18:00:00.000Z"),
               const QString& openedAt = QStringLiteral("2026-03-10T06:00:00.000Z"),
               const QString& by = QStringLiteral("u1")) {
        // Every status other than open fills closed_by and closed_at, with the opener as the
        // closer. The count is stored as given, whatever the status.
        const bool closed = QLatin1String(status) != QLatin1String("open");
        sql("INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
            "opened_at, business_date, closed_by, closed_at, counted_cash_iqd, created_at, "
            "updated_at) VALUES (?, 'ph', ?, ?, ?, ?, ?, ?, ?, ?, ?, 'x', 'x')",
            {id, terminalId, QStringLiteral("SHF-") + id, QString::fromLatin1(status), by, openedAt,
             date, closed ? db::SqlValue(by) : db::SqlValue(nullptr),
             closed ? db::SqlValue(closedAt) : db::SqlValue(nullptr), counted});
    }
    // A cash row another subsystem's posting writes.
    void cash(const QString& shiftId, const char* type, std::int64_t amount,
              const QString& date = kDay,
              const QString& at = QStringLiteral("2026-03-10T12:00:00.000Z"),
              const QString& terminalId = QStringLiteral("t1")) {
        // The amount is stored with the sign given: money leaving the drawer must be passed as
        // negative, such as -3000 for a refund. The random id lets a test add any number of rows
        // without naming them.
        sql("INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, "
            "amount_iqd, occurred_at, business_date, created_at, created_by) "
            "VALUES (lower(hex(randomblob(8))), 'ph', ?, ?, ?, ?, ?, ?, 'x', 'u1')",
            {shiftId, terminalId, QString::fromLatin1(type), amount, at, date});
    }
    void invoice(const char* type, const QString& docNo, std::int64_t total, std::int64_t paid,
                 std::int64_t cogs, std::int64_t discount = 0, const char* status = "posted",
                 const QString& date = kDay, const QString& shiftId = QStringLiteral("s1"),
                 const QString& at = QStringLiteral("2026-03-10T12:00:00.000Z")) {
        // Writes no cash row, so a paid amount without a matching cash() call stands for money
        // that never reached the drawer. The values are bound in column order, which differs from
        // the parameter order: shift and discount come before total, paid and cost. The terminal
        // is t1 even when the shift belongs to another one.
        sql("INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
            "shift_id, terminal_id, discount_iqd, total_iqd, paid_iqd, cogs_iqd, occurred_at, "
            "business_date, created_at, created_by, updated_at, device_created_at) VALUES "
            "(lower(hex(randomblob(8))), 'ph', ?, ?, ?, 'w1', ?, 't1', ?, ?, ?, ?, ?, ?, 'x', "
            "'u1', 'x', 'x')",
            {QString::fromLatin1(type), docNo, QString::fromLatin1(status), shiftId, discount,
             total, paid, cogs, at, date});
    }
    void movement(const char* type, std::int64_t qty, const QString& date = kDay) {
        // The quantity is signed like the stock change: 12 units sold are passed as -12, 40
        // received as 40.
        sql("INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, qty_delta, occurred_at, business_date, created_at) VALUES "
            "(lower(hex(randomblob(8))), 'ph', 'w1', 'b1', 'p1', ?, ?, 'x', ?, 'x')",
            {QString::fromLatin1(type), qty, date});
    }
    void approval(const char* requestedBy, const char* approvedBy, const QString& date = kDay) {
        // The requester comes first in the parameters but second in the bound values, because
        // approved_by is the earlier column. Passing the same person twice makes a self-approved
        // override.
        sql("INSERT INTO document_overrides (id, pharmacy_id, invoice_id, kind, approved_by, "
            "requested_by, reason, occurred_at, business_date, created_at) VALUES "
            "(lower(hex(randomblob(8))), 'ph', 'i1', 'below_cost', ?, ?, 'r', 'x', ?, 'x')",
            {QString::fromLatin1(approvedBy), QString::fromLatin1(requestedBy), date});
    }

    static SettlementContext context(const QString& date = kDay,
                                     const QString& actor = QStringLiteral("u1"),
                                     const QString& terminalCode = QStringLiteral("T1")) {
        // The date in the context is the day being worked on, not the clock's date; the two differ
        // when a test names another day.
        return SettlementContext{QStringLiteral("ph"), actor, terminalCode, date};
    }
    // With the default request the day is sealed without a drawer count. Being the owner is passed
    // apart from the actor, so a test that closes as own must set both. The terminal is T1 here;
    // sealing from another one needs a direct call to closeDay.
    ZReport close(CloseDayRequest request = {}, const QString& date = kDay,
                  const QString& actor = QStringLiteral("u1"), bool isOwner = false) {
        auto task = m_repo->closeDay(QStringLiteral("سارة"), context(date, actor), isOwner,
                                     std::move(request));
        return await(std::move(task));
    }
    ZReport live(const QString& date = kDay, ZReportRequest request = {}) {
        auto task =
            m_repo->buildReport(date, QStringLiteral("سارة"), context(date), std::move(request));
        return await(std::move(task));
    }
    // Empty when the date has no closure, or only a reopened one.
    std::optional<ZReport> frozen(const QString& date = kDay) {
        auto task = m_repo->frozenReport(date);
        return await(std::move(task));
    }

    // The code of the DayClosureFailure `run` throws, or "" when it throws none.
    template <class F>
    static QString refusal(F run) {
        // Only the day close's own failure is turned into a code. Another exception passes through
        // and fails the test instead of looking like a refusal.
        try {
            run();
        } catch (const DayClosureFailure& failure) {
            return failure.code();
        }
        return {};
    }

    std::int64_t balance(const QString& date = kDay) {
        // Sums the whole date over all shifts and terminals, over/short rows included. Without
        // rows SUM gives NULL, which COALESCE turns into 0.
        return count("SELECT COALESCE(SUM(amount_iqd), 0) FROM cash_ledger WHERE business_date = ?",
                     {date});
    }
    // One column of the date's live closure.
    db::SqlValue closure(const char* column, const QString& date = kDay) {
        // A column name cannot be bound as a parameter, so it is joined into the text, while the
        // date is bound. Reopened closures stay in the table, which is why the filter on
        // reopened_at is needed to reach the live one.
        return value(std::string("SELECT ") + column +
                         " FROM day_closures WHERE business_date = ? AND reopened_at IS NULL",
                     {date});
    }
    // Rows written by anything, captured or not.
    std::int64_t written() {
        // A rise in this total between two readings shows that a call wrote something. Closed
        // shifts are counted by status because handing one over updates a row and would not change
        // the number of shifts.
        return count(
            "SELECT (SELECT count(*) FROM outbox) + (SELECT count(*) FROM day_closures) + "
            "(SELECT count(*) FROM cash_ledger) + (SELECT count(*) FROM shifts WHERE status = "
            "'closed')");
    }

    TestClock m_clock;
    std::unique_ptr<DayClosureRepository> m_repo;
};

// Builds a value to compare with what closure() returns. The literal is read as UTF-8, so Arabic
// text works as well.
inline db::SqlValue text(const char* s) {
    return db::SqlValue(QString::fromUtf8(s));
}

}  // namespace velora::day_closure_test
