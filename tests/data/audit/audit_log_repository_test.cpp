// The activity audit read back from the tables other areas write: the six
// sources with their joins, repeats and pairings, the order across sources,
// the filter lists, the terminals heard from lately, and a damaged row that
// is left out instead of emptying the audit.

#include "data/audit/audit_log_repository.h"

#include "core/database/connection.h"
#include "core/database/synced_transaction.h"
#include "core/utils/logger.h"
#include "support/migrated_db.h"
#include "support/print_to.h"
#include "support/rows.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <gtest/gtest.h>

namespace velora::testing {
namespace {

// The text carries a trailing Z and milliseconds, the same form the rows below are stored in, so
// an expected time can be compared directly with one read back.
QDateTime auditUtc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

// The warnings of the "audit" logger; the reader thread logs them.
class AuditLogCapture {
public:
    // The listener keeps a raw pointer to this object and runs on whichever thread logs, so its
    // access to m_lines goes through the mutex and it must be removed before the object dies.
    AuditLogCapture() {
        logging::setListener([this](const LogRecord& r) {
            // Records of other loggers are dropped, so a test can count the lines exactly.
            if (r.logger != QStringLiteral("audit"))
                return;
            QMutexLocker lock(&m_mutex);
            // The level name comes first, which lets a test check severity by prefix, as in
            // "WARNING ...".
            m_lines.push_back(logLevelName(r.level) + QLatin1Char(' ') + r.message);
        });
    }
    // Clearing the listener here, before the members are destroyed, keeps a later log call from
    // writing into a dead list.
    ~AuditLogCapture() { logging::setListener({}); }
    // Returns a copy taken under the lock, so the caller can go through it while logging
    // continues.
    QStringList lines() {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    QMutex m_mutex;
    QStringList m_lines;
};

// Gives each test a migrated database holding two people, one terminal and one posted sale. By
// default the helpers make u1 the one who acts and u2 the one who approves, and u2 also rang up
// sale i1, so a test can tell the roles apart by name.
class AuditLogRepositoryTest : public MigratedDbTest {
protected:
    // The base set-up must run first, because the repository and the inserts below need its pool.
    void SetUp() override {
        MigratedDbTest::SetUp();
        m_repo = std::make_unique<AuditLogRepository>(m_pool);
        row("profiles", {{"id", "u1"}, {"full_name", "سارة"}});
        row("profiles", {{"id", "u2"}, {"full_name", "المالك"}});
        row("terminals", {{"id", "t1"}, {"code", "T1"}, {"name", "الكاونتر"}});
        // The figures agree with each other: 20000 less 1500 gives 18500. The discount test
        // expects the first two as fallback values, and the returns test expects the total, the
        // creator and the time of this sale.
        row("invoices", {{"id", "i1"},
                         {"doc_type", "sale"},
                         {"doc_no", "S-1"},
                         {"status", "posted"},
                         {"terminal_id", "t1"},
                         {"subtotal_iqd", "20000"},
                         {"discount_iqd", "1500"},
                         {"total_iqd", "18500"},
                         {"created_by", "u2"},
                         {"occurred_at", "2026-03-10T07:00:00.000Z"}});
    }

    // Waits for the write to finish, so a read that follows sees the row. The statement is
    // captured by value, so the callback does not depend on the caller's string.
    void sql(const std::string& statement) {
        await(db::applyTransaction(pool(), [statement](db::Connection& c) { c.exec(statement); }));
    }
    void row(const std::string& table, const RowCells& cells) { sql(insertRow(table, cells)); }

    // Inserts an override that u1 asked for. A null detail becomes an absent cell, which is a
    // different case from the text "{}". An invoice id without a row stands for a sale that is not
    // on this device.
    void override(const char* id, const char* kind, const char* at, const char* detail,
                  const char* invoice = "i1", const char* approvedBy = "u2") {
        row("document_overrides",
            {{"id", id},
             {"kind", kind},
             {"occurred_at", at},
             {"invoice_id", invoice},
             {"requested_by", "u1"},
             {"approved_by", approvedBy},
             {"detail", detail ? std::optional<std::string>(detail) : std::nullopt}});
    }
    // Inserts a sign-in event of u1; the defaults make it a failed PIN on terminal t1.
    void login(const char* id, const char* at, const char* kind = "pin_failed",
               const char* terminal = "t1") {
        row("login_events", {{"id", id},
                             {"profile_id", "u1"},
                             {"terminal_id", terminal},
                             {"kind", kind},
                             {"occurred_at", at}});
    }

    // Reads the audit from a lower bound that lies before most of the rows the tests write.
    // Without an upper bound, even events dated in the future come back.
    std::vector<AuditEvent> events(const char* from = "2026-03-01T00:00:00.000Z",
                                   std::optional<QDateTime> to = std::nullopt) {
        auto task = m_repo->events(auditUtc(from), std::move(to));
        return await(std::move(task));
    }
    // Picks one alternative out of the event variant and keeps the repository's order. The results
    // run newest first, so index 0 is the latest event of that type.
    template <class Event>
    std::vector<Event> only(const std::vector<AuditEvent>& all) {
        std::vector<Event> out;
        for (const AuditEvent& e : all) {
            if (const auto* one = std::get_if<Event>(&e))
                out.push_back(*one);
        }
        return out;
    }
    // Reads the id through the part that all event types share, so the order can be checked across
    // sources.
    static QStringList ids(const std::vector<AuditEvent>& all) {
        QStringList out;
        for (const AuditEvent& e : all)
            out << audit_event::base(e).id;
        return out;
    }

    std::unique_ptr<AuditLogRepository> m_repo;
};

// Seven rows go in and four come out, newest first: o7 (07:07), o4 (07:03), o3 (07:02) and o1
// (07:01). Rows repeat each other when invoice, kind and trimmed product name are equal, and the
// earliest of them stands for the group.
TEST_F(AuditLogRepositoryTest, OverridesKeepTheEarliestOfEachInvoiceKindAndProduct) {
    // Written before o1 but four minutes later in time, so the earliest has to be found by
    // occurred_at and not by insertion order. The spaces around the name must be trimmed for the
    // two to count as one product.
    override("o2", "below_cost", "2026-03-10T07:05:00.000Z",
             R"({"product_name":" باراسيتامول ","loss_iqd":300})");
    override("o1", "below_cost", "2026-03-10T07:01:00.000Z",
             R"({"product_name":"باراسيتامول","loss_iqd":250})");
    override("o3", "below_cost", "2026-03-10T07:02:00.000Z", R"({"product_name":"أموكسيسيلين"})");
    override("o4", "negative_stock", "2026-03-10T07:03:00.000Z", R"({"requested":5})");
    // Text that is not JSON yields no product name, and neither does o4's detail, so both fall
    // into the same group and the later o5 is dropped.
    override("o5", "negative_stock", "2026-03-10T07:04:00.000Z", "not json");
    // A batch substitution is not among the listed kinds, so this row yields no event.
    override("o6", "batch_substitution", "2026-03-10T07:06:00.000Z", "{}");
    // An array is valid JSON but not an object, so the detail reads as empty. Requester and
    // approver are both u1, which makes selfApproved() true.
    override("o7", "below_cost", "2026-03-10T07:07:00.000Z", "[1,2]", "i-elsewhere", "u1");

    const auto overrides = only<OverrideEvent>(events());
    ASSERT_EQ(overrides.size(), 4u);
    const OverrideEvent& away = overrides[0];
    EXPECT_EQ(away.id, QStringLiteral("o7")) << "an override without a local sale is still listed";
    EXPECT_EQ(away.docNo, std::nullopt);
    EXPECT_EQ(away.terminalId, std::nullopt);
    EXPECT_EQ(away.till, std::nullopt);
    EXPECT_TRUE(away.detail.isEmpty()) << "a detail of another shape reads as empty";
    EXPECT_TRUE(away.selfApproved());

    EXPECT_EQ(overrides[1].id, QStringLiteral("o4")) << "o5 has no product name either";
    EXPECT_EQ(overrides[1].kind, SaleOverrideKind::negativeStock);
    EXPECT_EQ(overrides[1].requested(), 5);
    EXPECT_EQ(overrides[2].id, QStringLiteral("o3"));
    const OverrideEvent& first = overrides[3];
    EXPECT_EQ(first.id, QStringLiteral("o1"));
    EXPECT_EQ(first.at, auditUtc("2026-03-10T07:01:00.000Z"));
    EXPECT_EQ(first.productName, QStringLiteral("باراسيتامول"));
    // The loss comes from o1's own detail, not from the repeat o2, which says 300.
    EXPECT_EQ(first.lossIqd(), 250);
    EXPECT_EQ(first.docNo, QStringLiteral("S-1"));
    EXPECT_EQ(first.terminalId, QStringLiteral("t1"));
    EXPECT_EQ(first.till, QStringLiteral("الكاونتر"));
    EXPECT_EQ(first.who, QStringLiteral("سارة"));
    EXPECT_EQ(first.approver, QStringLiteral("المالك"));
}

// A discount is shown against its sale, so a row without a local sale is dropped, whereas an
// override in the same position is still listed.
TEST_F(AuditLogRepositoryTest, DiscountsNeedTheirSaleAndFallBackToItsFigures) {
    // With no detail at all, subtotal and discount are taken from invoice i1: 20000 and 1500.
    override("d1", "discount_over_ceiling", "2026-03-10T07:00:00.000Z", nullptr);
    // The fractional 12000.6 is rounded to the nearest whole amount, 12001, and not cut to 12000.
    override("d2", "discount_over_ceiling", "2026-03-10T07:10:00.000Z",
             R"({"subtotal_iqd":12000.6,"discount_iqd":2400})");
    override("d3", "discount_over_ceiling", "2026-03-10T07:20:00.000Z", "{}", "i-elsewhere");

    const auto discounts = only<DiscountEvent>(events());
    ASSERT_EQ(discounts.size(), 2u) << "d3's sale is not on this device";
    EXPECT_EQ(discounts[0].id, QStringLiteral("d2"));
    EXPECT_EQ(discounts[0].subtotalIqd, 12001);
    EXPECT_EQ(discounts[0].discountIqd, 2400);
    EXPECT_EQ(discounts[1].subtotalIqd, 20000);
    EXPECT_EQ(discounts[1].discountIqd, 1500);
    EXPECT_EQ(discounts[1].docNo, QStringLiteral("S-1"));
    EXPECT_EQ(discounts[1].approvedBy, QStringLiteral("u2"));
    EXPECT_EQ(discounts[1].till, QStringLiteral("الكاونتر"));
    // The same table feeds both event types, so this checks that a discount row is not listed a
    // second time as an override.
    EXPECT_TRUE(only<OverrideEvent>(events()).empty());
}

// Of the four returns, r2 is dropped because its parent sale has no row and r3 because it is a
// draft.
TEST_F(AuditLogRepositoryTest, ReturnsArePostedOnesOfALocalSale) {
    // Every return gets the same time, so r4 coming before r1 below shows that equal times are
    // ordered by descending id.
    const auto ret = [this](const char* id, const char* parent, const char* status,
                            const char* note) {
        row("invoices", {{"id", id},
                         {"doc_type", "sale_return"},
                         {"doc_no", std::string("R-") + id},
                         {"status", status},
                         {"terminal_id", "t1"},
                         {"parent_invoice_id", parent},
                         {"total_iqd", "-5000"},
                         {"created_by", "u1"},
                         {"note", note},
                         {"occurred_at", "2026-03-10T09:00:00.000Z"}});
    };
    ret("r1", "i1", "posted", "  علبة تالفة ");
    ret("r2", "i-elsewhere", "posted", "x");
    ret("r3", "i1", "draft", "x");
    // A note made only of spaces reads as no note, while r1's note is kept with its outer spaces
    // trimmed.
    ret("r4", "i1", "posted", "   ");

    const auto refunds = only<RefundEvent>(events());
    ASSERT_EQ(refunds.size(), 2u);
    EXPECT_EQ(refunds[0].id, QStringLiteral("r4"));
    EXPECT_EQ(refunds[0].note, std::nullopt);
    const RefundEvent& r = refunds[1];
    EXPECT_EQ(r.returnDocNo, QStringLiteral("R-r1"));
    EXPECT_EQ(r.invoiceDocNo, QStringLiteral("S-1"));
    // The return is stored as -5000, and the event gives the amount as a positive number.
    EXPECT_EQ(r.amountIqd, 5000);
    EXPECT_EQ(r.invoiceTotalIqd, 18500);
    // The cashier is whoever rang up the original sale, u2, not u1 who entered the return. Both
    // therefore count as involved further down.
    EXPECT_EQ(r.cashierId, QStringLiteral("u2"));
    EXPECT_EQ(r.cashier, QStringLiteral("المالك"));
    EXPECT_EQ(r.soldAt, auditUtc("2026-03-10T07:00:00.000Z"));
    EXPECT_EQ(r.note, QStringLiteral("علبة تالفة"));
    EXPECT_EQ(audit_event::involvedIds(r),
              (QSet<QString>{QStringLiteral("u1"), QStringLiteral("u2")}));
}

// Covers a change with all its references present and one with none. c2 is a minute later, so it
// is prices[0].
TEST_F(AuditLogRepositoryTest, PriceChangesNameTheirFieldProductAndDelivery) {
    row("products", {{"id", "p1"}, {"name", "باراسيتامول"}});
    // Only the number of this purchase is needed: c1 points to it, and the event shows P-7 as the
    // delivery behind the new price.
    row("invoices", {{"id", "buy1"}, {"doc_type", "purchase"}, {"doc_no", "P-7"}});
    row("price_changes", {{"id", "c1"},
                          {"product_id", "p1"},
                          {"field", "default"},
                          {"old_price_iqd", "2000"},
                          {"new_price_iqd", "2300"},
                          {"changed_by", "u1"},
                          {"terminal_id", "t1"},
                          {"purchase_invoice_id", "buy1"},
                          {"occurred_at", "2026-03-10T08:00:00.000Z"}});
    // Product and person have no rows, so their names read as a dash. The terminal, the new price
    // and the delivery stay absent, not zero or empty.
    row("price_changes", {{"id", "c2"},
                          {"product_id", "gone"},
                          {"field", "piece"},
                          {"old_price_iqd", "250"},
                          {"new_price_iqd", std::nullopt},
                          {"changed_by", "nobody"},
                          {"terminal_id", std::nullopt},
                          {"occurred_at", "2026-03-10T08:01:00.000Z"}});

    const auto prices = only<PriceEvent>(events());
    ASSERT_EQ(prices.size(), 2u);
    EXPECT_EQ(prices[0].product, QStringLiteral("—"));
    EXPECT_EQ(prices[0].who, QStringLiteral("—"));
    EXPECT_EQ(prices[0].field, PriceKind::piece);
    EXPECT_EQ(prices[0].newPriceIqd, std::nullopt);
    EXPECT_EQ(prices[0].terminalId, std::nullopt);
    EXPECT_EQ(prices[0].purchaseDocNo, std::nullopt);
    // The stored field "default" maps to the strip price.
    EXPECT_EQ(prices[1].field, PriceKind::strip);
    EXPECT_EQ(prices[1].product, QStringLiteral("باراسيتامول"));
    EXPECT_EQ(prices[1].oldPriceIqd, 2000);
    EXPECT_EQ(prices[1].purchaseDocNo, QStringLiteral("P-7"));
    EXPECT_EQ(prices[1].till, QStringLiteral("الكاونتر"));
}

TEST_F(AuditLogRepositoryTest, EachReopeningIsPairedWithTheFirstClosingAfterIt) {
    // Writes closures of the one business date 2026-03-09, so that the rows form a chain of
    // closing, reopening and closing again. A reason is stored only when somebody is named as
    // reopening.
    const auto closure = [this](const char* id, const char* closedAt, const char* closedBy,
                                std::optional<std::string> reopenedAt,
                                std::optional<std::string> reopenedBy) {
        row("day_closures",
            {{"id", id},
             {"business_date", "2026-03-09"},
             {"closed_at", closedAt},
             {"closed_by", closedBy},
             {"reopened_at", reopenedAt},
             {"reopened_by", reopenedBy},
             {"reopen_reason", reopenedBy ? "فاتورة منسية" : std::optional<std::string>()},
             {"total_sales_iqd", "90000"},
             {"invoice_count", "12"},
             {"closing_cash_iqd", "85000"}});
    };
    // This row was never reopened, so it gives no event of its own, but it is the closing that
    // ends c2's reopening. It is written first to show that pairing follows the times, not the
    // insertion order.
    closure("c3", "2026-03-10T14:00:00.000Z", "u2", std::nullopt, std::nullopt);
    closure("c1", "2026-03-10T10:00:00.000Z", "u1", "2026-03-10T11:00:00.000Z", "u2");
    // This row plays two parts: its closing at 12:00 ends c1's reopening of 11:00, and its own
    // reopening at 13:00 is ended by c3 at 14:00.
    closure("c2", "2026-03-10T12:00:00.000Z", "u1", "2026-03-10T13:00:00.000Z", std::nullopt);
    // Another business date closed at 11:30, between c1's reopening and c2's closing. Pairing that
    // ignored the business date would pick this row for c1.
    row("day_closures", {{"id", "other"},
                         {"business_date", "2026-03-08"},
                         {"closed_at", "2026-03-10T11:30:00.000Z"}});

    const auto reopens = only<ReopenEvent>(events());
    ASSERT_EQ(reopens.size(), 2u);
    const ReopenEvent& second = reopens[0];
    EXPECT_EQ(second.id, QStringLiteral("c2"));
    // A reopening without a recorded person gives an empty id and a dash as the name, and the
    // event is still listed.
    EXPECT_EQ(second.actorId, QString());
    EXPECT_EQ(second.who, QStringLiteral("—"));
    EXPECT_EQ(second.reason, QString());
    EXPECT_EQ(second.reclosedBy, QStringLiteral("u2"));
    EXPECT_EQ(second.reclosedName, QStringLiteral("المالك"));
    EXPECT_EQ(second.reclosedAt, auditUtc("2026-03-10T14:00:00.000Z"));
    EXPECT_EQ(second.terminalId, std::nullopt);
    const ReopenEvent& first = reopens[1];
    EXPECT_EQ(first.id, QStringLiteral("c1"));
    EXPECT_EQ(first.who, QStringLiteral("المالك"));
    EXPECT_EQ(first.businessDate, QStringLiteral("2026-03-09"));
    EXPECT_EQ(first.reason, QStringLiteral("فاتورة منسية"));
    EXPECT_EQ(first.reclosedBy, QStringLiteral("u1")) << "c2 closed the day again at 12:00";
    EXPECT_EQ(first.reclosedAt, auditUtc("2026-03-10T12:00:00.000Z"));
    EXPECT_EQ(first.totalSalesIqd, 90000);
    EXPECT_EQ(first.invoiceCount, 12);
    EXPECT_EQ(first.closingCashIqd, 85000);
}

// The lower bound is inclusive and the upper one exclusive. l-early lies one millisecond before
// the window and is left out, while l-from sits exactly on its start and is kept.
TEST_F(AuditLogRepositoryTest, TheWindowAndTheOrderAcrossSources) {
    login("l-early", "2026-02-28T23:59:59.999Z");
    login("l-from", "2026-03-01T00:00:00.000Z", "lock");
    login("l-future", "2099-01-01T00:00:00.000Z", "sign_out");
    login("b", "2026-03-10T08:00:00.000Z", "pin_unlock");
    // Rows a, b and c come from three different tables but share one instant, so only the
    // tie-break can order them: c, b, a, by descending id.
    row("price_changes", {{"id", "a"},
                          {"product_id", "p1"},
                          {"field", "box"},
                          {"changed_by", "u1"},
                          {"occurred_at", "2026-03-10T08:00:00.000Z"}});
    override("c", "credit_limit", "2026-03-10T08:00:00.000Z", "{}");

    EXPECT_EQ(ids(events()),
              (QStringList{QStringLiteral("l-future"), QStringLiteral("c"), QStringLiteral("b"),
                           QStringLiteral("a"), QStringLiteral("l-from")}));
    // The bound equals the instant shared by a, b and c, so all three drop out, and so does
    // l-future.
    EXPECT_EQ(ids(events("2026-03-01T00:00:00.000Z", auditUtc("2026-03-10T08:00:00.000Z"))),
              QStringList{QStringLiteral("l-from")})
        << "the upper bound is excluded";

    // From 10 March on, two sign-in events remain: l-future at index 0 and b at index 1.
    const auto logins = only<LoginEvent>(events("2026-03-10T00:00:00.000Z"));
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].kind, LoginKind::pinUnlock);
    EXPECT_EQ(logins[1].till, QStringLiteral("الكاونتر"));
    EXPECT_FALSE(logins[1].forApproval);
}

TEST_F(AuditLogRepositoryTest, LoginEventsCarryAttemptLockAndApproval) {
    // The profile has no row, so the name reads as a dash while the id is kept. The attempt, the
    // lock time and the approval flag are all set.
    row("login_events", {{"id", "l1"},
                         {"profile_id", "ghost"},
                         {"terminal_id", std::nullopt},
                         {"kind", "pin_failed"},
                         {"attempt", "3"},
                         {"locked_until", "2026-03-10T08:05:00.000Z"},
                         {"for_approval", "1"},
                         {"occurred_at", "2026-03-10T08:00:00.000Z"}});
    // Here only the lock time is unreadable. The event stays and just loses that value, whereas a
    // row whose own occurred_at is unreadable is left out entirely.
    row("login_events", {{"id", "l2"},
                         {"profile_id", "u1"},
                         {"kind", "pin_failed"},
                         {"locked_until", "soon"},
                         {"occurred_at", "2026-03-10T07:00:00.000Z"}});
    const auto logins = only<LoginEvent>(events());
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].who, QStringLiteral("—"));
    EXPECT_EQ(logins[0].actorId, QStringLiteral("ghost"));
    EXPECT_EQ(logins[0].attempt, 3);
    EXPECT_EQ(logins[0].lockedUntil, auditUtc("2026-03-10T08:05:00.000Z"));
    EXPECT_TRUE(logins[0].forApproval);
    EXPECT_EQ(logins[0].terminalId, std::nullopt);
    EXPECT_EQ(logins[1].attempt, std::nullopt);
    EXPECT_EQ(logins[1].lockedUntil, std::nullopt) << "an unreadable lock time is no lock";
}

// A synced row with a damaged time must not take the whole audit with it. A
// text that is no date at all ("garbage") sorts after every upper bound and
// never enters a window; one that starts like a date does.
TEST_F(AuditLogRepositoryTest, ARowWhoseTimeDoesNotReadIsLeftOutWithAWarning) {
    // Must be in place before the events are read, since the warning is logged during the read.
    AuditLogCapture log;
    login("good-1", "2026-03-10T08:00:00.000Z");
    // Its prefix is a date inside the window, so the row is selected and then fails to parse,
    // which produces the one warning.
    login("bad", "2026-03-10Tgarbage");
    login("worse", "garbage");
    login("good-2", "2026-03-10T09:00:00.000Z", "lock");

    EXPECT_EQ(ids(events("2000-01-01T00:00:00.000Z")),
              (QStringList{QStringLiteral("good-2"), QStringLiteral("good-1")}));
    const QStringList lines = log.lines();
    // Exactly one line shows that "worse" was never selected, as it would otherwise have been
    // reported too.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("WARNING "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("login_events"))) << lines[0].toStdString();
    // The blank and the comma around the id make sure that the row's whole id is named, not just a
    // word containing it.
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" bad,"))) << lines[0].toStdString();
}

// Both lists are ordered by name, not by id: u2 comes before u1, and t1 before t0.
TEST_F(AuditLogRepositoryTest, PeopleAndTillsByName) {
    row("terminals", {{"id", "t0"}, {"code", "T0"}, {"name", "المخزن"}, {"is_active", "0"}});
    auto people = m_repo->people();
    EXPECT_EQ(await(std::move(people)),
              (std::vector<AuditNamed>{{QStringLiteral("u2"), QStringLiteral("المالك")},
                                       {QStringLiteral("u1"), QStringLiteral("سارة")}}));
    auto tills = m_repo->tills();
    EXPECT_EQ(await(std::move(tills)),
              (std::vector<AuditNamed>{{QStringLiteral("t1"), QStringLiteral("الكاونتر")},
                                       {QStringLiteral("t0"), QStringLiteral("المخزن")}}))
        << "inactive terminals are listed too";
}

// With now at 10 March 12:00, the limit is 3 March 12:00. t1 is left out as the asking terminal,
// t-off as inactive, t7 because it lies exactly on the limit and t8 because it is a day older.
// Only t6 remains.
TEST_F(AuditLogRepositoryTest, TillsHeardAreOtherActiveOnesOfTheLastSevenDays) {
    const QDateTime now = auditUtc("2026-03-10T12:00:00.000Z");
    const auto terminal = [this](const char* id, const char* name, const char* active) {
        row("terminals", {{"id", id}, {"code", id}, {"name", name}, {"is_active", active}});
    };
    terminal("t-off", "قديم", "0");
    terminal("t6", "الصالة", "1");
    terminal("t7", "الباب", "1");
    terminal("t8", "البعيد", "1");
    login("l-this", "2026-03-10T11:00:00.000Z", "pin_unlock", "t1");
    login("l-off", "2026-03-10T11:00:00.000Z", "pin_unlock", "t-off");
    // This sign-in alone is too old to count. The shift opened on 4 March brings t6 back, so a
    // terminal's last sign of life is the later of the two sources.
    login("l6-old", "2026-03-01T11:00:00.000Z", "lock", "t6");
    sql(shift({.id = "s6", .terminal_id = "t6", .opened_at = "2026-03-04T12:00:00.000Z"}));
    login("l7", "2026-03-03T12:00:00.000Z", "lock", "t7");  // exactly 7 days old
    login("l8", "2026-03-02T12:00:00.000Z", "lock", "t8");

    auto heard = m_repo->tillsHeard(now, QStringLiteral("t1"));
    EXPECT_EQ(
        await(std::move(heard)),
        (std::vector<AuditTillHeard>{{QStringLiteral("t6"), auditUtc("2026-03-04T12:00:00.000Z"),
                                      QStringLiteral("الصالة")}}))
        << "the shift is t6's latest sign of life";

    // Moving now back by one millisecond moves the limit to 3 March 11:59:59.999, so t7's event
    // falls inside. Without an own id t1 counts as well, while t8 is still too old. The order is
    // latest first.
    auto all = m_repo->tillsHeard(now.addMSecs(-1), std::nullopt);
    const auto everyActive = await(std::move(all));
    ASSERT_EQ(everyActive.size(), 3u) << "with no id of its own every active terminal counts";
    EXPECT_EQ(everyActive[0].id, QStringLiteral("t1"));
    EXPECT_EQ(everyActive[1].id, QStringLiteral("t6"));
    EXPECT_EQ(everyActive[2].id, QStringLiteral("t7")) << "a millisecond inside the week";
}

// Terminals pulled without a name (a table laid out without the local NOT
// NULL) read as "—" in every list that names them.
TEST_F(AuditLogRepositoryTest, ATerminalWithoutANameReadsAsADash) {
    // The new table has only these three columns and a single row, so the reads below must work
    // without the others. The fixture's t1 is gone with the old table.
    await(pool().writeRaw([](db::Connection& c) {
        c.exec("DROP TABLE terminals");
        c.exec("CREATE TABLE terminals (id TEXT PRIMARY KEY, name TEXT, is_active INTEGER)");
        c.exec("INSERT INTO terminals VALUES ('t9', NULL, 1)");
    }));
    login("l9", "2026-03-10T11:00:00.000Z", "pin_unlock", "t9");
    auto heard = m_repo->tillsHeard(auditUtc("2026-03-10T12:00:00.000Z"), QStringLiteral("t1"));
    const auto list = await(std::move(heard));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, QStringLiteral("—"));
    auto tills = m_repo->tills();
    EXPECT_EQ(await(std::move(tills)),
              (std::vector<AuditNamed>{{QStringLiteral("t9"), QStringLiteral("—")}}));
    const auto logins = only<LoginEvent>(events());
    ASSERT_EQ(logins.size(), 1u);
    // The lists put a dash in place of the missing name, but an event passes the absence on.
    EXPECT_EQ(logins[0].till, std::nullopt) << "an event's terminal name stays absent";
}

}  // namespace
}  // namespace velora::testing
