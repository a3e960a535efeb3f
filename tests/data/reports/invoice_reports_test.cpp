// The invoice log, the voucher log and the sales report over a small
// pharmacy: what each lists, what its figures count, and its totals row.

#include "reports_fixture.h"

namespace velora::reports_test {
namespace {

// Seeds one pharmacy with a customer, a supplier and a user, on which the three documents are
// tested. Each test stores invoices, lines or cash entries, builds the document at one or both
// levels and compares its texts. Figures and totals row are checked separately because they may
// count different things: the voucher log, for one, totals voided vouchers that its figures leave
// out.
class InvoiceReportsTest : public ReportsDbTest {
protected:
    void SetUp() override {
        ReportsDbTest::SetUp();
        pharmacy();
        row("customers", {{"id", "c1"}, {"name", "أحمد علي"}});
        row("suppliers", {{"id", "s1"}, {"name", "شركة الدواء"}});
        row("profiles", {{"id", "u1"}, {"full_name", "سارة"}});
    }
    // A month of documents around 10 March: every type, a walk-in and named
    // parties, an overpaid sale, and what never counts.
    void seedInvoices() {
        // There is no customer id, only a printed name, which the log shows as the party. The
        // default instant falls after the 08:00 UTC of i2, so i1 is listed second on its day
        // although it is stored first.
        invoice({.id = "i1",
                 .docNo = "INV-1",
                 .date = "2026-03-02",
                 .total = 10000,
                 .paid = 10000,
                 .cogs = 7000,
                 .snapshot = "زبون مطبوع"});
        invoice({.id = "i2",
                 .docNo = "INV-2",
                 .date = "2026-03-02",
                 .total = 8000,
                 .paid = 3000,
                 .cogs = 5000,
                 .at = "2026-03-02T08:00:00.000Z",
                 .customerId = "c1"});
        // 4,000 less 5,000 would be -1,000; the log shows and adds 0 as the unpaid part.
        invoice({.id = "i3",
                 .docNo = "INV-3",
                 .date = "2026-03-05",
                 .total = 4000,
                 .paid = 5000,
                 .cogs = 2000});  // overpaid, walk-in
        invoice({.id = "r1",
                 .type = "sale_return",
                 .docNo = "RET-1",
                 .date = "2026-03-05",
                 .total = 1000,
                 .paid = 0,
                 .cogs = 700,
                 .customerId = "c1"});
        invoice({.id = "p1",
                 .type = "purchase",
                 .docNo = "PUR-1",
                 .date = "2026-03-06",
                 .total = 50000,
                 .paid = 20000,
                 .supplierId = "s1"});
        // Shares date and instant with PUR-1 and is stored after it, so it can come first in the
        // log only through the order by number.
        invoice({.id = "p2",
                 .type = "purchase_return",
                 .docNo = "PRT-1",
                 .date = "2026-03-06",
                 .total = 2500,
                 .paid = 2500,
                 .supplierId = "s1"});
        // The draft and the void keep the default date, 10 March, which lies within the window;
        // their status alone shuts them out.
        invoice({.id = "d1", .docNo = "DRF-1", .total = 999, .status = "draft"});
        invoice({.id = "v1", .docNo = "VOI-1", .total = 999, .status = "void"});
        invoice({.id = "o1", .docNo = "OLD-1", .date = "2026-02-28", .total = 999});
        // The log counts lines, not pieces: i1 has 2, i2 and r1 have 1 each, which makes the total
        // of 4. The draft's line must not raise it.
        line({.invoiceId = "i1", .lineNo = 1, .qty = 2, .price = 2500, .total = 5000});
        line({.invoiceId = "i1", .lineNo = 2, .qty = 1, .price = 5000, .total = 5000});
        line({.invoiceId = "i2", .qty = 4, .price = 2000, .total = 8000});
        line({.invoiceId = "r1", .qty = 1, .price = 1000, .total = 1000});
        line({.invoiceId = "d1", .qty = 9, .total = 999});
    }
};

TEST_F(InvoiceReportsTest, TheInvoiceLogListsPostedInvoicesOfTheWindowWithTheirParty) {
    seedInvoices();
    const ReportDoc doc = invoices(ReportDetail::summary);
    EXPECT_EQ(doc.title, QStringLiteral("سجل الفواتير"));
    EXPECT_EQ(doc.slug, "invoices");
    EXPECT_EQ(doc.pharmacyName, QStringLiteral("صيدلية النور"));
    // The month runs from its first day to the reporting day, 10 March, not to its last day.
    EXPECT_EQ(doc.window, (ReportWindow{"2026-03-01", "2026-03-10"}));
    EXPECT_EQ(doc.range, ReportRange::month);
    EXPECT_FALSE(doc.landscape);
    EXPECT_FALSE(doc.asOf);
    EXPECT_FALSE(doc.note);
    EXPECT_EQ(doc.generatedAt, m_clock.now().toLocalTime());
    // QDateTime compares instants, so a UTC value would pass the check above; the local form needs
    // its own.
    EXPECT_EQ(doc.generatedAt.timeSpec(), Qt::LocalTime);

    // "غير المسدد" adds every type's unpaid part; the overpaid sale adds nothing.
    EXPECT_EQ(figureValues(doc),
              (QStringList{"عدد الفواتير=6", "إجمالي البيع=22,000", "إجمالي الشراء=50,000",
                           "المرتجعات=3,500", "غير المسدد=36,000"}));
    ASSERT_EQ(doc.rows.size(), 6);
    // Same day: the earlier instant first.
    EXPECT_EQ(texts(doc.rows[0]), (QStringList{"INV-2", "بيع", "أحمد علي", "2026-03-02", "1",
                                               "8,000", "3,000", "5,000"}));
    EXPECT_EQ(texts(doc.rows[1]), (QStringList{"INV-1", "بيع", "زبون مطبوع", "2026-03-02", "2",
                                               "10,000", "10,000", "0"}));
    // With neither a customer id nor a printed name, the sale gets the walk-in text as its party.
    EXPECT_EQ(texts(doc.rows[2]),
              (QStringList{"INV-3", "بيع", "عميل عابر", "2026-03-05", "0", "4,000", "5,000", "0"}));
    EXPECT_EQ(texts(doc.rows[3]).mid(0, 3), (QStringList{"RET-1", "مردود بيع", "أحمد علي"}));
    // Same instant: by number.
    EXPECT_EQ(texts(doc.rows[4]).mid(0, 3), (QStringList{"PRT-1", "مردود شراء", "شركة الدواء"}));
    EXPECT_EQ(texts(doc.rows[5]).mid(0, 3), (QStringList{"PUR-1", "شراء", "شركة الدواء"}));
    ASSERT_TRUE(doc.totals);
    // 75,500 - 40,500 would give 35,000. The column adds up to 36,000 because each row stops at 0
    // before it is summed, so the extra 1,000 paid on i3 lowers nothing.
    EXPECT_EQ(texts(*doc.totals),
              (QStringList{"الإجمالي", "", "", "", "4", "75,500", "40,500", "36,000"}));
    EXPECT_EQ(doc.columns[0].title, QStringLiteral("رقم الفاتورة"));
    EXPECT_TRUE(doc.columns[0].ltr);
    EXPECT_TRUE(doc.columns[4].summed);
}

TEST_F(InvoiceReportsTest, DraftsAndVoidsOnlyGiveAnEmptyLogWithZeroFigures) {
    invoice({.id = "d1", .total = 999, .status = "draft"});
    invoice({.id = "v1", .total = 999, .paid = 0, .status = "void"});
    for (const ReportDetail detail : {ReportDetail::summary, ReportDetail::full}) {
        const ReportDoc doc = invoices(detail);
        EXPECT_TRUE(doc.isEmpty());
        EXPECT_FALSE(doc.totals);
        EXPECT_EQ(figureValues(doc),
                  (QStringList{"عدد الفواتير=0", "إجمالي البيع=0", "إجمالي الشراء=0", "المرتجعات=0",
                               "غير المسدد=0"}));
        // An empty log keeps its eight headings at both levels.
        EXPECT_EQ(doc.columns.size(), 8);
    }
}

TEST_F(InvoiceReportsTest, AtFullDetailTheLogListsLinesInTheUnitTheyWereSoldIn) {
    // The invoice says 20,000 while its lines add up to 19,500, which tells the two sources apart:
    // the totals row sums the lines and the figures stay with the invoice.
    invoice({.id = "i1", .docNo = "INV-1", .total = 20000, .snapshot = "زبون"});
    line({.invoiceId = "i1",
          .lineNo = 2,
          .name = "أموكسيل",
          .batch = "غير معروف·abc",
          .qty = 25,
          .price = 400,
          .total = 10000,
          .factor = 10,
          .unitName = "شريط"});
    // 20 / 10 gives exactly 2 strips. The price stays at the stored 400 a piece, so 2 strips still
    // cost 20 x 400 = 8,000.
    line({.invoiceId = "i1",
          .lineNo = 1,
          .name = "أموكسيل",
          .batch = "LOT-7",
          .qty = 20,
          .price = 400,
          .total = 8000,
          .factor = 10,
          .unitName = "شريط"});
    line({.invoiceId = "i1", .lineNo = 3, .name = "شاش", .qty = 3, .price = 500, .total = 1500});
    // A return line counts its pieces as they are stored.
    invoice(
        {.id = "r1", .type = "sale_return", .docNo = "RET-1", .date = "2026-03-11", .total = 500});
    line({.invoiceId = "r1", .qty = 1, .price = 500, .total = 500});

    const ReportDoc doc = invoices(ReportDetail::full);
    QStringList headers;
    for (const ReportColumn& c : doc.columns)
        headers.append(c.title);
    EXPECT_EQ(headers, (QStringList{"رقم الفاتورة", "التاريخ", "الجهة", "المادة", "الدفعة",
                                    "الكمية", "السعر", "الإجمالي"}));
    ASSERT_EQ(doc.rows.size(), 3);  // the return lies after the window
    EXPECT_EQ(texts(doc.rows[0]), (QStringList{"INV-1", "2026-03-10", "زبون", "أموكسيل", "LOT-7",
                                               "2 شريط", "400", "8,000"}));
    EXPECT_EQ(texts(doc.rows[1])[4], QStringLiteral("غير معروف"));
    EXPECT_EQ(texts(doc.rows[1])[5], QStringLiteral("25/10 شريط"));
    // Without an amount the cell stays out of the column's sum, since strips and pieces cannot be
    // added together.
    EXPECT_FALSE(doc.rows[1][5].amount);
    EXPECT_EQ(doc.rows[2][5], (ReportCell{"3", 3, std::nullopt}));
    // The quantity total counts only the lines shown as pieces.
    EXPECT_EQ(texts(*doc.totals), (QStringList{"الإجمالي", "", "", "", "", "3", "", "19,500"}));
    // The figures are the invoices', whatever the level.
    EXPECT_EQ(doc.summary, invoices(ReportDetail::summary).summary);
}

// The full log prints the entry's memo as the voucher number and takes the note from elsewhere:
// the latest edit if there is one, else the party entry's memo. A reversal gets no row of its own;
// it marks the voucher it points to as "ملغى".
TEST_F(InvoiceReportsTest, VoidedVouchersAreListedOnceAndCountOnlyWhileTheirReversalIsOutside) {
    // A receipt standing, with its note corrected twice and a receipt number.
    cash({.id = "e1",
          .amount = 25000,
          .at = "2026-03-10T09:00:00.000Z",
          .memo = "RCV-T1-1",
          .partyKind = "customer",
          .partyId = "c1"});
    // The party's side has the opposite sign to the drawer's: 25,000 received is -25,000 here.
    // This memo never shows, as the edits below replace it.
    row("party_ledger", {{"party_kind", "customer"},
                         {"party_id", "c1"},
                         {"amount_iqd", "-25000"},
                         {"cash_entry_id", "e1"},
                         {"memo", "دفعة أولى"}});
    // Of the two edits of one field the later, at 12:00, is shown. The ext_no edit is a different
    // field and is printed in front of the note.
    edit("e1", "note", "تصحيح أول", "2026-03-10T11:00:00.000Z");
    edit("e1", "note", "تصحيح ثان", "2026-03-10T12:00:00.000Z");
    edit("e1", "ext_no", "EXT-9", "2026-03-10T11:30:00.000Z");
    // A payment standing, its note only on the party entry.
    cash({.id = "e2",
          .type = "supplier_payment_out",
          .amount = -40000,
          .at = "2026-03-10T10:00:00.000Z",
          .memo = "PAY-T1-1",
          .partyKind = "supplier",
          .partyId = "s1"});
    row("party_ledger", {{"party_kind", "supplier"},
                         {"party_id", "s1"},
                         {"amount_iqd", "40000"},
                         {"cash_entry_id", "e2"},
                         {"memo", "دفعة المورد"}});
    // A receipt voided within the window: the pair nets out.
    cash({.id = "e3", .amount = 7000, .date = "2026-03-09", .memo = "RCV-T1-2"});
    cash(
        {.id = "e3r", .amount = -7000, .date = "2026-03-09", .memo = "RCV-T1-2", .reverses = "e3"});
    // A payment whose reversal falls after the window.
    cash({.id = "e4",
          .type = "supplier_payment_out",
          .amount = -3000,
          .date = "2026-03-08",
          .memo = "PAY-T1-2",
          .partyKind = "supplier",
          .partyId = "s1"});
    // Falls two days after the window ends. It still marks e4 as voided, but its 3,000 cannot
    // offset the payment made inside the window.
    cash({.id = "e4r",
          .type = "supplier_payment_out",
          .amount = 3000,
          .date = "2026-03-12",
          .memo = "PAY-T1-2",
          .reverses = "e4"});
    // Other cash entries are no vouchers.
    cash({.id = "e5", .type = "sale_cash_in", .amount = 99000});

    const ReportDoc doc = vouchers(ReportDetail::full);
    EXPECT_EQ(doc.title, QStringLiteral("سجل الوصولات"));
    EXPECT_EQ(doc.slug, "vouchers");
    // Payments are 40,000 + 3,000, the second from e4. That voucher adds its amount but not to the
    // count, which holds just the standing e1 and e2. The net is 25,000 - 43,000 = -18,000.
    EXPECT_EQ(figureValues(doc), (QStringList{"عدد الوصولات=2", "إجمالي القبض=25,000",
                                              "إجمالي الدفع=43,000", "الصافي=-18,000"}));
    ASSERT_EQ(doc.rows.size(), 4);
    EXPECT_EQ(texts(doc.rows[0]), (QStringList{"PAY-T1-2", "دفع · ملغى", "شركة الدواء",
                                               "2026-03-08", "3,000", "سارة", ""}));
    EXPECT_EQ(texts(doc.rows[1]),
              (QStringList{"RCV-T1-2", "قبض · ملغى", "", "2026-03-09", "7,000", "سارة", ""}));
    EXPECT_EQ(texts(doc.rows[2]), (QStringList{"RCV-T1-1", "قبض", "أحمد علي", "2026-03-10",
                                               "25,000", "سارة", "EXT-9 · تصحيح ثان"}));
    EXPECT_EQ(texts(doc.rows[3]), (QStringList{"PAY-T1-1", "دفع", "شركة الدواء", "2026-03-10",
                                               "40,000", "سارة", "دفعة المورد"}));
    // The totals row sums what is listed, voided vouchers included.
    EXPECT_EQ(texts(*doc.totals), (QStringList{"الإجمالي", "", "", "", "75,000", "", ""}));

    const ReportDoc summary = vouchers(ReportDetail::summary);
    EXPECT_EQ(summary.columns.size(), 5);
    EXPECT_EQ(summary.rows[2].size(), 5);
    EXPECT_EQ(summary.summary, doc.summary);
}

// Each listed day has at least one posted sale or return. Returns are taken off pieces, revenue
// and cost but are not counted as invoices, so a day can be listed with 0 invoices.
TEST_F(InvoiceReportsTest, SalesSumDaysNetOfReturnsAndAverageOverListedDaysOnly) {
    invoice({.id = "a1", .date = "2026-03-02", .total = 10000, .cogs = 6000});
    invoice({.id = "a2", .date = "2026-03-02", .total = 5001, .cogs = 3000});
    invoice({.id = "ar", .type = "sale_return", .date = "2026-03-02", .total = 1000, .cogs = 600});
    line({.invoiceId = "a1", .qty = 10});
    line({.invoiceId = "a2", .qty = 4});
    line({.invoiceId = "ar", .qty = 3});
    // A day with only a return; a day of one sale without lines.
    invoice({.id = "br", .type = "sale_return", .date = "2026-03-04", .total = 2000, .cogs = 1500});
    line({.invoiceId = "br", .qty = 2});
    // Having no lines, it adds 0 pieces but still counts as an invoice with its full revenue.
    invoice({.id = "c1", .date = "2026-03-07", .total = 3000, .cogs = 1000});
    // Purchases, drafts, voids and other months never count.
    invoice({.id = "p1", .type = "purchase", .date = "2026-03-07", .total = 90000});
    invoice({.id = "d1", .date = "2026-03-07", .total = 90000, .status = "draft"});
    invoice({.id = "v1", .date = "2026-03-07", .total = 90000, .status = "void"});
    invoice({.id = "o1", .date = "2026-02-27", .total = 90000});

    const ReportDoc doc = sales(ReportDetail::full);
    EXPECT_EQ(doc.title, QStringLiteral("تقرير المبيعات"));
    ASSERT_EQ(doc.rows.size(), 3);
    // Pieces 10 + 4 - 3 = 11, revenue 10,000 + 5,001 - 1,000 = 14,001, cost 6,000 + 3,000 - 600 =
    // 8,400. The average, 14,001 / 2 = 7,000.5, rounds up to 7,001.
    EXPECT_EQ(texts(doc.rows[0]),
              (QStringList{"2026-03-02", "2", "11", "14,001", "8,400", "5,601", "7,001"}));
    // With no sale to divide by, the average is 0 although the revenue is negative.
    EXPECT_EQ(texts(doc.rows[1]),
              (QStringList{"2026-03-04", "0", "-2", "-2,000", "-1,500", "-500", "0"}));
    EXPECT_EQ(texts(doc.rows[2]),
              (QStringList{"2026-03-07", "1", "0", "3,000", "1,000", "2,000", "3,000"}));
    // The negative day is included: 14,001 - 2,000 + 3,000 = 15,001. The average column gets no
    // total, since averages do not add up.
    EXPECT_EQ(texts(*doc.totals),
              (QStringList{"الإجمالي", "3", "9", "15,001", "7,900", "7,101", ""}));
    // 15,001 / 3 invoices = 5,000.33; over the 3 listed days (of 10) likewise.
    EXPECT_EQ(figureValues(doc),
              (QStringList{"إجمالي الإيراد=15,001", "الربح الإجمالي=7,101", "عدد الفواتير=3",
                           "معدل الفاتورة=5,000", "معدل الإيراد اليومي=5,000"}));

    const ReportDoc summary = sales(ReportDetail::summary);
    EXPECT_EQ(summary.columns.size(), 4);
    EXPECT_EQ(texts(summary.rows[1]), (QStringList{"2026-03-04", "0", "-2", "-2,000"}));

    // A day window holds only its own day; an empty one has zero figures.
    const ReportDoc oneDay = sales(ReportDetail::summary, ReportRange::today, "2026-03-04");
    EXPECT_EQ(oneDay.window, (ReportWindow{"2026-03-04", "2026-03-04"}));
    EXPECT_EQ(oneDay.rows.size(), 1);
    const ReportDoc empty = sales(ReportDetail::full, ReportRange::today, "2026-03-05");
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.totals);
    // Covers the two averages as well, which have neither invoices nor days to divide by here.
    for (const ReportSummaryFigure& f : empty.summary)
        EXPECT_EQ(f.amount, 0) << f.label.toStdString();
}

TEST_F(InvoiceReportsTest, HalvesOfTheAveragesRoundAwayFromZero) {
    invoice({.id = "a1", .date = "2026-03-02", .total = 2001});
    invoice({.id = "a2", .date = "2026-03-03", .total = 2000});
    invoice({.id = "a3", .date = "2026-03-03", .total = 1});
    invoice({.id = "a4", .date = "2026-03-04", .total = 1, .cogs = 0});
    // 4,003 over 4 invoices is 1,000.75; over 3 days 1,334.33; day 3: 2,001 / 2.
    const ReportDoc doc = sales(ReportDetail::full);
    EXPECT_EQ(doc.summary[3].value, "1,001");
    EXPECT_EQ(doc.summary[4].value, "1,334");
    // 1,000.5 is the exact half among the three averages: rounding halves to even would give 1,000
    // here, while the other two would come out the same.
    EXPECT_EQ(doc.rows[1][6].text, "1,001");
}

}  // namespace
}  // namespace velora::reports_test
