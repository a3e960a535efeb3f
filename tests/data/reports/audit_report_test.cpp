// The activity audit as a report document: the window of local days, the
// summary against the full level, the kind texts of returns, the times in
// local time, the columns and the figures.

#include "reports_fixture.h"

namespace velora::reports_test {
namespace {

// The instant of a local date and time, as stored ("…Z").
std::string localAt(int day, int hour, int minute) {
    // The QDateTime is built in the machine's own time zone and then converted, so the tests hold
    // in whatever zone they run. At UTC+3, for example, localAt(10, 0, 5) gives
    // "2026-03-09T21:05:00.000Z", a UTC date one day earlier than the local one.
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute))
        .toUTC()
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

// Seeds the people and the terminal that the events name by id, writes events as raw rows, and
// reads the finished document back as plain lists to compare. u1 performs the logins and returns;
// u2 is the owner, who records the original sales.
class AuditReportTest : public ReportsDbTest {
protected:
    void SetUp() override {
        ReportsDbTest::SetUp();
        pharmacy();
        row("profiles", {{"id", "u1"}, {"full_name", "سارة"}});
        row("profiles", {{"id", "u2"}, {"full_name", "المالك"}});
        row("terminals", {{"id", "t1"}, {"code", "T1"}, {"name", "الكاونتر"}});
    }
    // The kind is stored as given, so a test must pass the database's own spelling. Without an
    // attempt the column receives nullopt rather than a number.
    void login(const char* id, const std::string& at, const char* kind,
               std::optional<std::string> attempt = std::nullopt) {
        row("login_events", {{"id", id},
                             {"profile_id", "u1"},
                             {"terminal_id", "t1"},
                             {"kind", kind},
                             {"attempt", attempt},
                             {"occurred_at", at}});
    }
    // Writes a posted sale and then the return that points to it, so the parent exists first. Both
    // ids derive from the given one, which must therefore differ between calls. The returned
    // amount is passed as positive and stored negated: 5000 becomes -5000. The sale is fixed at
    // 08:00 on 10 March, so the return should be later than that.
    void saleAndReturn(const char* id, std::int64_t saleTotal, std::int64_t returned,
                       const std::string& at) {
        const std::string sale = std::string("s-") + id;
        row("invoices", {{"id", sale},
                         {"doc_type", "sale"},
                         {"doc_no", "S-" + std::string(id)},
                         {"status", "posted"},
                         {"terminal_id", "t1"},
                         {"total_iqd", n(saleTotal)},
                         {"created_by", "u2"},
                         {"occurred_at", localAt(10, 8, 0)}});
        row("invoices", {{"id", id},
                         {"doc_type", "sale_return"},
                         {"doc_no", "R-" + std::string(id)},
                         {"status", "posted"},
                         {"terminal_id", "t1"},
                         {"parent_invoice_id", sale},
                         {"total_iqd", n(-returned)},
                         {"created_by", "u1"},
                         {"note", "علبة تالفة"},
                         {"occurred_at", at}});
    }
    ReportDoc audit(ReportDetail detail, ReportRange range = ReportRange::today,
                    const char* day = "2026-03-10") {
        auto task = m_repo->audit(QString::fromLatin1(day), detail, range);
        return await(std::move(task));
    }
    static QStringList column(const ReportDoc& doc, int index) {
        QStringList out;
        for (const auto& cells : doc.rows)
            out << (index < cells.size() ? cells[index].text : QStringLiteral("<none>"));
        return out;
    }
    // A figure without an amount becomes -1, so it cannot pass for a real zero in the comparisons.
    static QList<std::int64_t> figures(const ReportDoc& doc) {
        QList<std::int64_t> out;
        for (const ReportSummaryFigure& f : doc.summary)
            out << f.amount.value_or(-1);
        return out;
    }
};

TEST_F(AuditReportTest, NoEventsGiveNoRowsAndZeroFigures) {
    // The month range runs from the first of the month to the given day, not to the month's end,
    // as the file name below shows.
    const ReportDoc doc = audit(ReportDetail::summary, ReportRange::month);
    EXPECT_EQ(doc.title, QStringLiteral("سجل النشاط"));
    EXPECT_EQ(doc.fileName(), QStringLiteral("audit-2026-03-01_2026-03-10"));
    EXPECT_EQ(doc.pharmacyName, QStringLiteral("صيدلية النور"));
    EXPECT_TRUE(doc.rows.isEmpty());
    EXPECT_FALSE(doc.totals);
    QStringList labels;
    for (const ReportSummaryFigure& f : doc.summary)
        labels << f.label;
    // This order gives the positions in every figures() list below: index 2 counts cancellations
    // and returns, index 4 failed PINs.
    EXPECT_EQ(labels, (QStringList{"أيام أُعيد فتحها", "أسعار عُدّلت", "إلغاءات وإرجاعات",
                                   "مبيعات بتجاوز", "محاولات PIN فاشلة"}));
    EXPECT_EQ(figures(doc), (QList<std::int64_t>{0, 0, 0, 0, 0}));
}

TEST_F(AuditReportTest, SummaryKeepsOnlyFailedPinsAmongLoginEvents) {
    login("a", localAt(10, 9, 0), "password_sign_in");
    login("b", localAt(10, 9, 1), "pin_unlock");
    login("c", localAt(10, 9, 2), "pin_failed", "3");
    login("d", localAt(10, 9, 3), "lock");
    login("e", localAt(10, 9, 4), "sign_out");

    const ReportDoc summary = audit(ReportDetail::summary);
    EXPECT_EQ(column(summary, 1), (QStringList{"محاولة PIN فاشلة"}));
    EXPECT_EQ(figures(summary), (QList<std::int64_t>{0, 0, 0, 0, 1}));
    EXPECT_FALSE(summary.landscape);
    // Asserted rather than expected, because the next check indexes into the columns.
    ASSERT_EQ(summary.columns.size(), 4);
    EXPECT_EQ(summary.columns[2].width, 12);

    const ReportDoc full = audit(ReportDetail::full);
    EXPECT_EQ(full.rows.size(), 5);
    // The figures do not depend on the detail level: four more rows are listed here, yet the
    // counts equal those of the summary.
    EXPECT_EQ(figures(full), (QList<std::int64_t>{0, 0, 0, 0, 1}));
    EXPECT_TRUE(full.landscape);
    ASSERT_EQ(full.columns.size(), 5);
    EXPECT_EQ(full.columns[2].width, 10);
    EXPECT_EQ(full.columns[4].title, QStringLiteral("التفاصيل"));
    EXPECT_EQ(full.fileName(), QStringLiteral("audit-2026-03-10-detailed"));
    // Newest first; the failed PIN's attempt is its detail.
    EXPECT_EQ(column(full, 4)[2], QStringLiteral("المحاولة 3"));
    // Row 0 is the sign-out at 09:04, the latest event. The terminal appears by its name, not its
    // code T1.
    EXPECT_EQ(column(full, 3)[0], QStringLiteral("الكاونتر"));
    // Amounts occur only inside sentences, so no column is numeric or summed and there is nothing
    // to total.
    for (const ReportColumn& c : full.columns) {
        EXPECT_FALSE(c.numeric || c.summed) << c.title.toStdString();
    }
    for (const auto& cells : full.rows) {
        for (const ReportCell& cell : cells)
            EXPECT_FALSE(cell.amount || cell.percent);
    }
    EXPECT_FALSE(full.totals) << "no totals row even with rows";
}

TEST_F(AuditReportTest, TodayIsTheLocalCalendarDayWhateverTheDayStart) {
    sql("UPDATE pharmacies SET day_start_time = '06:00'");
    login("before", localAt(9, 23, 59), "pin_failed");
    login("early", localAt(10, 0, 5), "pin_failed");
    login("late", localAt(10, 23, 59), "pin_failed");
    login("after", localAt(11, 0, 0), "pin_failed");

    const ReportDoc doc = audit(ReportDetail::summary);
    ASSERT_EQ(doc.rows.size(), 2);
    // The times matter as well as the count. A day starting at 06:00 would also hold two events,
    // 23:59 on the 10th and 00:00 on the 11th. The midnight event also proves that the window's
    // end is exclusive.
    EXPECT_EQ(column(doc, 0), (QStringList{"2026-03-10 23:59", "2026-03-10 00:05"}));
}

TEST_F(AuditReportTest, FullAndPartialReturnsAreTheirOwnKinds) {
    saleAndReturn("r-full", 18500, 18500, localAt(10, 10, 0));
    saleAndReturn("r-part", 18500, 5000, localAt(10, 11, 0));

    const ReportDoc doc = audit(ReportDetail::full);
    // Newest first, so the partial return from 11:00 leads. Returning 18,500 of 18,500 reads as a
    // cancelled invoice, 5,000 of 18,500 as a return, and both count in the same figure.
    EXPECT_EQ(column(doc, 1), (QStringList{"إرجاع", "إلغاء فاتورة"}));
    EXPECT_EQ(figures(doc), (QList<std::int64_t>{0, 0, 2, 0, 0}));
    // The person and time named are those of the original sale, u2 at 08:00, not those of the
    // return by u1.
    EXPECT_EQ(column(doc, 4)[0],
              QStringLiteral("سجّلها المالك 2026-03-10 08:00 — السبب: علبة تالفة"));
    // The sentence writes amounts grouped whatever the pharmacy's setting.
    EXPECT_TRUE(column(doc, 2)[0].contains(QStringLiteral("5,000")))
        << column(doc, 2)[0].toStdString();
}

TEST_F(AuditReportTest, DetailsOfEachKind) {
    // Takes and returns the event by value, so each case starts from a fresh one. The actor is
    // always u1, which makes an approvedBy of u1 a self-approval.
    auto base = [](auto e) {
        e.id = QStringLiteral("x");
        e.actorId = QStringLiteral("u1");
        return e;
    };
    OverrideEvent byOther = base(OverrideEvent{});
    byOther.approvedBy = QStringLiteral("u2");
    byOther.approver = QStringLiteral("المالك");
    OverrideEvent bySelf = base(OverrideEvent{});
    bySelf.approvedBy = QStringLiteral("u1");
    // Self-approval is spelled out for a discount, whereas the same situation on an override
    // leaves the detail empty.
    DiscountEvent discount = base(DiscountEvent{});
    discount.approvedBy = QStringLiteral("u1");
    LoginEvent locked = base(LoginEvent{});
    // Four digits, so that the thousands separator shows in the expected text.
    locked.attempt = 1234;
    locked.lockedUntil = QDateTime(QDate(2026, 3, 10), QTime(9, 5));
    PriceEvent price = base(PriceEvent{});
    price.purchaseDocNo = QStringLiteral("P-7");
    ReopenEvent open = base(ReopenEvent{});
    ReopenEvent reclosed = base(ReopenEvent{});
    reclosed.reason = QStringLiteral("فاتورة منسية");
    reclosed.reclosedAt = QDateTime(QDate(2026, 3, 10), QTime(14, 0));

    struct Case {
        AuditEvent event;
        QString detail;
    };
    const Case cases[] = {
        {byOther, QStringLiteral("وافق المالك")},
        {bySelf, QString()},
        {discount, QStringLiteral("وافق عليه بنفسه")},
        {base(LoginEvent{}), QString()},
        {locked, QStringLiteral("المحاولة 1,234 — أُقفل حتى 2026-03-10 09:05")},
        {price, QStringLiteral("مع الشراء P-7")},
        {base(PriceEvent{}), QString()},
        {open, QStringLiteral(" — لم يُغلق مجدداً")},
        {reclosed, QStringLiteral("فاتورة منسية — أُغلق مجدداً 2026-03-10 14:00")},
    };
    // Calls the detail function directly, without the database. EXPECT lets the remaining cases
    // run after a mismatch, and the message identifies the case by its expected text.
    for (const Case& c : cases) {
        EXPECT_EQ(ReportExportRepository::auditDetail(c.event), c.detail) << c.detail.toStdString();
    }
}

}  // namespace
}  // namespace velora::reports_test
