// The cash sessions, representatives' bonus and losses documents: which rows
// each keeps, the state texts, the figures and the totals row (never one for
// losses).

#include "reports_fixture.h"

#include <ctime>

namespace velora::reports_test {
namespace {

// Fixes the time zone and holds the seeding helpers that the session, bonus and loss tests share.
// A test writes its rows, asks for one document at a detail level and compares the printed texts.
// The zone is part of the expectations, since closing times are stored in UTC and printed in local
// time.
class CashReportsTest : public ReportsDbTest {
protected:
    // The zone is set before the base SetUp, so whatever that prepares already sees it. Baghdad is
    // UTC+3 without summer time, which fixes the local times expected below whatever the machine's
    // own zone.
    void SetUp() override {
        m_savedTz = qgetenv("TZ");
        qputenv("TZ", "Asia/Baghdad");
        tzset();
        ReportsDbTest::SetUp();
        pharmacy();
        row("profiles", {{"id", "u1"}, {"full_name", "سارة"}});
    }
    // The base is torn down first, while the test's zone still holds. TZ belongs to the whole
    // process, so the C library has to read it again after the change.
    void TearDown() override {
        ReportsDbTest::TearDown();
        qputenv("TZ", m_savedTz);
        tzset();
    }

    // Defaults describe a closed session that was never counted. Designated initialisers must
    // follow the order of declaration, so moving a field here breaks calls that name it. An unset
    // optional means no value, not 0: the open session below prints "—" for its count.
    struct Shift {
        std::string id;
        std::string no;
        std::string date;
        std::string status = "closed";
        std::string openedAt = "2026-03-10T06:00:00.000Z";
        std::optional<std::string> closedAt = std::nullopt;
        std::int64_t openingFloat = 0;
        std::optional<std::int64_t> counted = std::nullopt;
        std::optional<std::int64_t> expected = std::nullopt;
        std::string openedBy = "u1";
    };
    void shift(const Shift& s) {
        row("shifts", {{"id", s.id},
                       {"shift_no", s.no},
                       {"business_date", s.date},
                       {"status", s.status},
                       {"opened_at", s.openedAt},
                       {"closed_at", s.closedAt},
                       {"opening_float_iqd", n(s.openingFloat)},
                       {"counted_cash_iqd", s.counted ? n(*s.counted) : std::nullopt},
                       {"expected_cash_iqd", s.expected ? n(*s.expected) : std::nullopt},
                       {"opened_by", s.openedBy}});
    }
    // The amount is signed: money leaving the drawer is passed as a negative, such as -2000 for
    // expense_out. No date is passed, so the entry belongs to its session by shift id alone, even
    // when the session is of another day.
    void drawer(const std::string& shiftId, const std::string& type, std::int64_t amount) {
        // Static, so the ids run on from one test to the next; no expectation may rest on a
        // particular number.
        static int next = 0;
        cash(
            {.id = "e" + std::to_string(++next), .type = type, .amount = amount, .shift = shiftId});
    }

    QByteArray m_savedTz;
};

// The four sessions in the window take different paths through the difference: matching, no stored
// expectation, short, and not counted. The difference is the count less the stored expectation,
// whereas the expected column is summed from the drawer's entries, so the two can disagree within
// one row.
TEST_F(CashReportsTest, SessionsOfTheWindowOldestFirstWithTheirCountedDifferences) {
    // Counted and matching its stored expectation.
    shift({.id = "a",
           .no = "SH-1",
           .date = "2026-03-02",
           .openedAt = "2026-03-02T06:00:00.000Z",
           .closedAt = "2026-03-02T20:00:00.000Z",
           .openingFloat = 10000,
           .counted = 50000,
           .expected = 50000});
    // The float is held on the shift and also as an entry here; the entries alone give the
    // expected 10,000 + 40,000 = 50,000.
    drawer("a", "opening_float", 10000);
    drawer("a", "sale_cash_in", 40000);
    invoice({.id = "i1", .date = "2026-03-02", .shift = "a"});
    invoice({.id = "i2", .date = "2026-03-02", .shift = "a"});
    // Counted without a stored expectation: the whole count is its difference,
    // while "المتوقع" is the sum of its entries.
    shift({.id = "b",
           .no = "SH-2",
           .date = "2026-03-03",
           .status = "reconciled",
           .openedAt = "2026-03-03T06:00:00.000Z",
           .closedAt = "2026-03-03T21:05:00.000Z",
           .counted = 30000,
           .openedBy = "nobody"});
    // The entries give 25,000 - 2,000 + 3,000 = 26,000 expected, but the difference is 30,000 - 0,
    // not 30,000 - 26,000.
    drawer("b", "sale_cash_in", 25000);
    drawer("b", "expense_out", -2000);
    drawer("b", "customer_payment_in", 3000);
    // Counted short of its stored expectation.
    shift({.id = "c",
           .no = "SH-3",
           .date = "2026-03-04",
           .openedAt = "2026-03-04T06:00:00.000Z",
           .closedAt = "2026-03-04T18:00:00.000Z",
           .counted = 19000,
           .expected = 20000});
    drawer("c", "sale_cash_in", 20000);
    // This entry brings the drawer down to 19,000, equal to the count, yet the difference stays
    // 19,000 - 20,000 = -1,000 because the stored expectation is what it is taken from.
    drawer("c", "over_short", -1000);
    // Still open.
    shift({.id = "d",
           .no = "SH-4",
           .date = "2026-03-10",
           .status = "open",
           .openedAt = "2026-03-10T05:00:00.000Z",
           .openingFloat = 5000});
    // This session has no opening_float entry, so its expected cash is 5,000 and not 10,000: the
    // float on the shift is shown but not added to the entries.
    drawer("d", "sale_cash_in", 5000);
    // An empty business date and a day before the window never count.
    shift({.id = "e", .no = "SH-5", .date = "", .counted = 1, .expected = 0});
    // Both dropped sessions were counted above their expectation, by 1 and by 7, so letting either
    // in would move the net difference as well as the number of sessions.
    shift({.id = "f", .no = "SH-0", .date = "2026-02-28", .counted = 7, .expected = 0});

    const ReportDoc summary = sessions(ReportDetail::summary);
    EXPECT_EQ(summary.title, QStringLiteral("الجلسات النقدية"));
    EXPECT_EQ(summary.slug, "sessions");
    EXPECT_FALSE(summary.landscape);
    EXPECT_FALSE(summary.note);
    EXPECT_EQ(titles(summary.columns),
              (QStringList{"الجلسة", "التاريخ", "المستخدم", "الافتتاح", "المبيعات النقدية",
                           "المتوقع", "المعدود", "الفرق"}));
    ASSERT_EQ(summary.rows.size(), 4);
    EXPECT_EQ(texts(summary.rows[0]), (QStringList{"SH-1", "2026-03-02", "سارة", "10,000", "40,000",
                                                   "50,000", "50,000", "0"}));
    EXPECT_EQ(texts(summary.rows[1]), (QStringList{"SH-2", "2026-03-03", "—", "0", "25,000",
                                                   "26,000", "30,000", "30,000"}));
    EXPECT_EQ(texts(summary.rows[2]), (QStringList{"SH-3", "2026-03-04", "سارة", "0", "20,000",
                                                   "19,000", "19,000", "-1,000"}));
    EXPECT_EQ(texts(summary.rows[3]),
              (QStringList{"SH-4", "2026-03-10", "سارة", "5,000", "5,000", "5,000", "—", "—"}));
    // The open session counts as recorded, not in the differences.
    EXPECT_EQ(figureValues(summary), (QStringList{"جلسات مسجلة=4", "متوسط مبيعات الجلسة=22,500",
                                                  "جلسات غير مطابقة=2", "صافي الفروقات=29,000"}));
    EXPECT_EQ(texts(*summary.totals),
              (QStringList{"الإجمالي", "", "", "15,000", "90,000", "", "", ""}));

    const ReportDoc full = sessions(ReportDetail::full);
    EXPECT_TRUE(full.landscape);
    EXPECT_EQ(
        titles(full.columns),
        (QStringList{"الجلسة", "التاريخ", "المستخدم", "الحالة", "الافتتاح", "المبيعات النقدية",
                     "القبض", "الدفع", "الفواتير", "المتوقع", "المعدود", "الفرق", "الإغلاق"}));
    EXPECT_EQ(texts(full.rows[0]).mid(3),
              (QStringList{"مغلقة", "10,000", "40,000", "0", "0", "2", "50,000", "50,000", "0",
                           "2026-03-02 23:00"}));
    EXPECT_EQ(texts(full.rows[1]).mid(3, 6),
              (QStringList{"مطابقة", "0", "25,000", "3,000", "2,000", "0"}));
    // 21:05 UTC is 00:05 of the next day in Baghdad, so the closing time reads 4 March while the
    // business date stays 3 March.
    EXPECT_EQ(texts(full.rows[1]).last(), "2026-03-04 00:05");
    EXPECT_EQ(texts(full.rows[3]).mid(3),
              (QStringList{"مفتوحة", "5,000", "5,000", "0", "0", "0", "5,000", "—", "—", "—"}));
    // Money in and out come from session b alone: neither the opening_float entry of a nor the
    // over_short entry of c enters these two columns.
    EXPECT_EQ(texts(*full.totals), (QStringList{"الإجمالي", "", "", "", "15,000", "90,000", "3,000",
                                                "2,000", "2", "", "", "", ""}));
}

// The one session lies before the window, so the average has nothing to divide by and must still
// come out as 0.
TEST_F(CashReportsTest, NoSessionInTheWindowGivesZeroFigures) {
    shift({.id = "f", .no = "SH-0", .date = "2026-02-28", .counted = 7, .expected = 0});
    const ReportDoc doc = sessions(ReportDetail::summary, ReportRange::week);
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_FALSE(doc.totals);
    EXPECT_EQ(figureValues(doc), (QStringList{"جلسات مسجلة=0", "متوسط مبيعات الجلسة=0",
                                              "جلسات غير مطابقة=0", "صافي الفروقات=0"}));
}

// Adds commitments and the entries booked against them. What is left is the promised quantity or
// amount less the entries' deltas. The reps, the product and the source invoice are stored once
// here because commitments refer to them by id.
class RepBonusReportTest : public CashReportsTest {
protected:
    void SetUp() override {
        CashReportsTest::SetUp();
        row("reps", {{"id", "r1"}, {"name", "علي"}, {"company", "فارما"}});
        row("reps", {{"id", "r2"}, {"name", "حسن"}});
        productRow("p1", "Alpha", 10);
        invoice({.id = "pur", .type = "purchase", .docNo = "PUR-1"});
    }
    struct Promise {
        std::string id;
        std::string rep;
        std::string kind = "goods";
        std::int64_t qty = 0;
        std::int64_t amount = 0;
        std::optional<std::string> expected = std::nullopt;
        std::optional<std::string> product = std::string("p1");
        std::optional<std::string> memo = std::nullopt;
        std::optional<std::string> source = std::nullopt;
    };
    // A cash commitment is stored without a product even though the field defaults to p1; its row
    // then prints the cash bonus text in place of a product name.
    void promise(const Promise& p) {
        row("rep_bonus_commitments", {{"id", p.id},
                                      {"rep_id", p.rep},
                                      {"kind", p.kind},
                                      {"product_id", p.kind == "goods" ? p.product : std::nullopt},
                                      {"promised_qty", n(p.qty)},
                                      {"promised_amount_iqd", n(p.amount)},
                                      {"promised_on", "2026-02-20"},
                                      {"expected_by", p.expected},
                                      {"memo", p.memo},
                                      {"source_invoice_id", p.source}});
    }
    void entry(const std::string& commitment, const std::string& type, std::int64_t qty,
               std::int64_t amount = 0) {
        row("rep_bonus_entries", {{"commitment_id", commitment},
                                  {"entry_type", type},
                                  {"qty_delta", n(qty)},
                                  {"amount_delta_iqd", n(amount)}});
    }
    // Six commitments for a reporting day of 2026-03-10. Left over are 6 pieces for c1, 5 for c2,
    // 30,000 for c3, 6 pieces each for c4 and c5, and nothing for c6. The expected dates sit right
    // at the limits between the states, so moving one by a day can change its state.
    void seedPromises() {
        // Due on the business date itself, deferred three times, 4 of 10 received.
        promise({.id = "c1",
                 .rep = "r1",
                 .qty = 10,
                 .expected = "2026-03-10",
                 .memo = "[تأجيل] 1 · [تأجيل] 2 · [تأجيل] 3",
                 .source = "pur"});
        entry("c1", "goods_in", 4);
        promise({.id = "c2", .rep = "r1", .qty = 5, .expected = "2026-03-23"});  // 13 days
        promise({.id = "c3",
                 .rep = "r2",
                 .kind = "cash",
                 .amount = 50000,
                 .expected = "2026-03-24"});  // 14 days
        entry("c3", "cash_in", 0, 20000);
        promise({.id = "c4", .rep = "r2", .qty = 6, .expected = "2026-03-09", .product = {}});
        // Written off with 6 pieces still outstanding.
        promise({.id = "c5", .rep = "r2", .qty = 8});
        entry("c5", "goods_in", 2);
        // The delta is 0, so 8 - 2 = 6 pieces remain in the arithmetic; the type of the entry is
        // what takes the commitment out of what is owed.
        entry("c5", "write_off", 0);
        // Paid in full.
        promise(
            {.id = "c6", .rep = "r1", .kind = "cash", .amount = 10000, .expected = "2026-03-01"});
        entry("c6", "cash_in", 0, 10000);
    }
};

TEST_F(RepBonusReportTest, OpenCommitmentsAtSummaryAndEveryOneAtFullDetail) {
    seedPromises();
    const ReportDoc summary = repBonus(ReportDetail::summary, "2026-03-10");
    EXPECT_EQ(summary.title, QStringLiteral("بونص المندوبين"));
    EXPECT_EQ(summary.slug, "rep-bonus");
    EXPECT_TRUE(summary.asOf);
    EXPECT_EQ(summary.range, ReportRange::today);
    // The window is the reporting day alone, yet commitments promised on 20 February are listed:
    // the day decides their state and does not filter them.
    EXPECT_EQ(summary.window, (ReportWindow{"2026-03-10", "2026-03-10"}));
    EXPECT_FALSE(summary.landscape);
    EXPECT_EQ(summary.note, QStringLiteral("الذمم المفتوحة فقط"));
    EXPECT_EQ(titles(summary.columns), (QStringList{"المندوب", "المادة / النوع", "قطع", "مبلغ",
                                                    "وُعد", "الاستحقاق", "الحالة"}));
    // By expected date: one day past, the day itself, 13 and 14 days away.
    const QList<QStringList> rows = {
        {"حسن", "—", "6", "—", "2026-02-20", "2026-03-09", "متأخر"},
        {"علي", "Alpha", "6", "—", "2026-02-20", "2026-03-10", "يستحق قريباً"},
        {"علي", "Alpha", "5", "—", "2026-02-20", "2026-03-23", "يستحق قريباً"},
        {"حسن", "بونص نقدي", "—", "30,000", "2026-02-20", "2026-03-24", "في الموعد"},
    };
    // The states fix the limits: the expected day itself is not yet late, 13 days ahead is still
    // due soon, and 14 days is on time. The size is asserted first because the loop indexes the
    // rows by the expected list.
    ASSERT_EQ(summary.rows.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(texts(summary.rows[i]), rows[i]) << i;
    EXPECT_EQ(texts(*summary.totals), (QStringList{"الإجمالي", "", "17", "30,000", "", "", ""}));
    // Used for both levels, since settled and written-off commitments must not change what is
    // owed. The late one is c4; c6 has an earlier date but nothing left to pay.
    const QStringList figures{"مندوبون مدينون=2", "قطع بالذمة=17", "مبالغ بالذمة=30,000",
                              "متأخرة=1"};
    EXPECT_EQ(figureValues(summary), figures);

    const ReportDoc full = repBonus(ReportDetail::full, "2026-03-10");
    EXPECT_TRUE(full.landscape);
    EXPECT_EQ(full.note, QStringLiteral("يشمل الملتزم به والمسدَّد والمشطوب"));
    EXPECT_EQ(titles(full.columns),
              (QStringList{"المندوب", "الشركة", "المادة / النوع", "قطع", "مبلغ", "وُعد", "الاستحقاق",
                           "الحالة", "القائمة", "وصل", "أُجّل"}));
    ASSERT_EQ(full.rows.size(), 6);
    EXPECT_EQ(texts(full.rows[0]), (QStringList{"علي", "فارما", "بونص نقدي", "—", "0", "2026-02-20",
                                                "2026-03-01", "تم", "—", "10,000", "0"}));
    // 10 promised less 4 received leaves 6, and the last cell counts the three deferral marks in
    // the memo.
    EXPECT_EQ(texts(full.rows[2]), (QStringList{"علي", "فارما", "Alpha", "6", "—", "2026-02-20",
                                                "2026-03-10", "يستحق قريباً", "PUR-1", "4", "3"}));
    // The written-off commitment: its outstanding pieces add to the column's
    // total but not to what is owed.
    EXPECT_EQ(texts(full.rows[5]), (QStringList{"حسن", "—", "Alpha", "6", "—", "2026-02-20", "—",
                                                "مشطوب", "—", "2", "0"}));
    // 17 pieces owed plus the 6 written off make 23; the settled cash commitment adds 0 to the
    // amounts.
    EXPECT_EQ(texts(*full.totals),
              (QStringList{"الإجمالي", "", "", "23", "30,000", "", "", "", "", "", ""}));
    EXPECT_EQ(figureValues(full), figures);
}

// The paid commitment is hidden at summary, which leaves no rows to total, while full detail still
// lists it.
TEST_F(RepBonusReportTest, NothingOwedGivesAnEmptyDocumentAtSummary) {
    promise({.id = "c6", .rep = "r1", .kind = "cash", .amount = 10000});
    entry("c6", "cash_in", 0, 10000);
    const ReportDoc doc = repBonus(ReportDetail::summary);
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_FALSE(doc.totals);
    EXPECT_EQ(figureValues(doc),
              (QStringList{"مندوبون مدينون=0", "قطع بالذمة=0", "مبالغ بالذمة=0", "متأخرة=0"}));
    EXPECT_EQ(repBonus(ReportDetail::full).rows.size(), 1);
}

class LossesReportTest : public CashReportsTest {
protected:
    // The quantity and the cost of one unit are stored; the value printed in the report is their
    // product.
    void waste(const std::string& id, const std::string& date, const std::string& status,
               const std::string& reason, std::int64_t qty, std::int64_t cost,
               const std::string& at = "2026-03-10T08:00:00.000Z",
               std::optional<std::string> note = std::nullopt, const std::string& batch = "b1") {
        row("waste_records", {{"id", id},
                              {"doc_no", "WST-" + id},
                              {"business_date", date},
                              {"reported_at", at},
                              {"status", status},
                              {"reason", reason},
                              {"qty_base_units", n(qty)},
                              {"unit_cost_iqd", n(cost)},
                              {"note", note},
                              {"batch_id", batch},
                              {"product_id", "p1"},
                              {"reported_by", "u1"}});
    }
};

TEST_F(LossesReportTest, EveryStatusIsListedButOnlyApprovedRecordsCountAsLoss) {
    // The name is nothing but spaces, so the report prints the last argument, "شاش طبي", in its
    // place.
    productRow("p1", "   ", 1, "tablet", std::string("شاش طبي"));
    row("batches", {{"id", "b1"}, {"product_id", "p1"}, {"batch_number", "LOT-9"}});
    // The report prints this number only up to the "·", as "غير معروف".
    row("batches", {{"id", "b2"}, {"product_id", "p1"}, {"batch_number", "غير معروف·x1"}});
    // Stored in neither date nor time order: w3 of 8 March goes in first, and w1, reported at
    // 09:00, goes in before w2, reported at 08:00.
    waste("w3", "2026-03-08", "rejected", "recall", 1, 700);
    waste("w1", "2026-03-05", "approved", "expired", 4, 250, "2026-03-05T09:00:00.000Z",
          std::string("رف ٣"));
    waste("w2", "2026-03-05", "pending", "cold_chain", 2, 1000, "2026-03-05T08:00:00.000Z",
          std::nullopt, "b2");
    waste("w0", "2026-02-27", "approved", "breakage", 9, 9999);  // before the window

    const ReportDoc summary = losses(ReportDetail::summary);
    EXPECT_EQ(summary.title, QStringLiteral("تقرير الخسائر"));
    EXPECT_EQ(summary.slug, "losses");
    EXPECT_EQ(summary.note,
              QStringLiteral("القيمة بكلفة الشراء · الأرقام أعلاه للسجلات المعتمدة فقط"));
    EXPECT_EQ(titles(summary.columns), (QStringList{"التاريخ", "المستند", "المادة", "الدفعة",
                                                    "السبب", "الحالة", "الكمية", "القيمة"}));
    ASSERT_EQ(summary.rows.size(), 3);
    // By date, then the time reported.
    EXPECT_EQ(texts(summary.rows[0]),
              (QStringList{"2026-03-05", "WST-w2", "شاش طبي", "غير معروف", "انقطاع التبريد",
                           "بانتظار الموافقة", "2", "2,000"}));
    EXPECT_EQ(texts(summary.rows[1]), (QStringList{"2026-03-05", "WST-w1", "شاش طبي", "LOT-9",
                                                   "منتهية الصلاحية", "معتمد", "4", "1,000"}));
    EXPECT_EQ(texts(summary.rows[2]).mid(4), (QStringList{"سحب من السوق", "مرفوض", "1", "700"}));
    // The count takes in all three states. The value is 4 x 250 = 1,000 from w1, without the 2,000
    // still pending or the 700 rejected.
    EXPECT_EQ(figureValues(summary),
              (QStringList{"عدد السجلات=3", "قيمة الخسارة=1,000", "بانتظار الموافقة=1"}));
    // Never a totals row, even with rows.
    EXPECT_FALSE(summary.totals);

    const ReportDoc full = losses(ReportDetail::full);
    EXPECT_TRUE(full.landscape);
    EXPECT_FALSE(full.totals);
    EXPECT_EQ(titles(full.columns).mid(8), (QStringList{"سجّله", "ملاحظة"}));
    // mid(8) leaves the two columns that full detail adds; a missing note is an empty cell, not
    // "—".
    EXPECT_EQ(texts(full.rows[0]).mid(8), (QStringList{"سارة", ""}));
    EXPECT_EQ(texts(full.rows[1]).mid(8), (QStringList{"سارة", "رف ٣"}));
}

}  // namespace
}  // namespace velora::reports_test
