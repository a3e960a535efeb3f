// One day's cash as a new user makes it, read in the three places that add it
// up: the end of day's count step, the Z (live, and frozen once sealed, on
// paper and on screen) and the cash session's card.

#include "data/documents/z_report_layout.h"
#include "data/documents/z_report_text.h"
#include "data/shifts/sessions_providers.h"
#include "domain/common/iqd.h"
#include "eod_fixture.h"
#include "features/shifts/application/cash_move.h"
#include "features/shifts/application/eod_page_view.h"
#include "features/shifts/application/sessions_view.h"
#include "support/rows.h"

namespace velora {
namespace {

using testing::await;

// A figure's text without its left-to-right isolate.
QString dayFiguresPlain(QString text) {
    return text.remove(QChar(0x2066)).remove(QChar(0x2069));
}

// "50,000", "−500" (U+2212), "-6,000", "+25,000" as a signed amount.
std::int64_t dayFiguresAmount(const QString& text) {
    QString digits = dayFiguresPlain(text);
    digits.remove(QLatin1Char(','));
    const bool negative = digits.startsWith(QChar(0x2212)) || digits.startsWith(QLatin1Char('-'));
    if (negative || digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    bool ok = false;
    const std::int64_t value = digits.toLongLong(&ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return negative ? -value : value;
}

// The section of a Z layout with that title.
ZSection dayFiguresSection(const QList<ZSection>& sections, const QString& title) {
    for (const ZSection& s : sections) {
        if (s.title == title)
            return s;
    }
    ADD_FAILURE() << "no section " << title.toStdString();
    return {};
}

// The section's lines as "label = value".
QStringList dayFiguresLines(const ZSection& section) {
    QStringList out;
    for (const ZLine& line : section.lines)
        out << line.label + QStringLiteral(" = ") + line.value;
    return out;
}

class DayFiguresTest : public testing::EodFixture {
protected:
    // The manager u2 at the till: opens, moves cash, hands over and seals.
    void managerAtTill() {
        sql(
            {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('m1', 'ph', 'manager', 'open_shift', 1, 'x'), ('m2', 'ph', "
             "'manager', 'close_own_shift', 1, 'x'), ('m3', 'ph', 'manager', 'close_day', 1, "
             "'x'), ('m4', 'ph', 'manager', 'move_cash', 1, 'x')"});
        unlock("u2", [&] { return can(Permission::closeDay) && can(Permission::moveCash); });
    }
    // A posted document and the cash it brought in or took out of the drawer.
    void posted(const char* id, const char* type, std::int64_t total, std::int64_t paid,
                std::int64_t discount, const char* cashType, std::int64_t cash) {
        sql({testing::insertRow("invoices", {{"id", id},
                                             {"doc_type", type},
                                             {"doc_no", std::string("N-") + id},
                                             {"status", "posted"},
                                             {"shift_id", m_shift},
                                             {"terminal_id", "t1"},
                                             {"total_iqd", std::to_string(total)},
                                             {"paid_iqd", std::to_string(paid)},
                                             {"discount_iqd", std::to_string(discount)},
                                             {"business_date", "2026-03-10"}}),
             testing::insertRow("cash_ledger", {{"id", std::string("c-") + id},
                                                {"shift_id", m_shift},
                                                {"terminal_id", "t1"},
                                                {"entry_type", cashType},
                                                {"amount_iqd", std::to_string(cash)},
                                                {"business_date", "2026-03-10"}})});
    }

    std::string m_shift;
};

TEST_F(DayFiguresTest, TheCountStepTheZAndTheSessionCardEachAddUpAndTheSealKeepsTheZ) {
    Iqd::groupThousands = true;
    seedOwners();
    managerAtTill();
    openShift(50000);
    m_shift = m_container->read(openShiftProvider).value()->id.toStdString();
    {
        auto moving = bookCashMove(*m_container, 25000, CashDirection::intoDrawer,
                                   QStringLiteral("فكة من الخزنة"));
        await(std::move(moving));
    }
    // Two cash sales (the first after a 500 discount), 1,000 paid now on a
    // credit sale, a cash refund and a receipt voucher.
    posted("a", "sale", 14500, 14500, 500, "sale_cash_in", 14500);
    posted("b", "sale", 2500, 2500, 0, "sale_cash_in", 2500);
    posted("c", "sale", 5000, 1000, 0, "sale_cash_in", 1000);
    posted("r", "sale_return", 6000, 6000, 0, "sale_return_cash_out", -6000);
    sql({testing::insertRow("cash_ledger", {{"id", "c-v"},
                                            {"shift_id", m_shift},
                                            {"terminal_id", "t1"},
                                            {"entry_type", "customer_payment_in"},
                                            {"amount_iqd", "1500"},
                                            {"business_date", "2026-03-10"}})});
    // Counted 88,000 at the hand-over: 500 short.
    {
        auto handing = action().close(88000, std::nullopt);
        ASSERT_TRUE(await(std::move(handing)));
    }
    settleUntil([&] { return gateIs<NoOpenShift>(); });

    // The count step: every kind of entry on its own line, adding up to the
    // drawer as it stands.
    keep(todayReportProvider);
    keep(frozenTodayReportProvider);
    keep(cashSessionsProvider);
    EodPageHolder page(*m_container);
    settleUntil([&] {
        const EodPageView& v = page.state();
        return v.mode == EodPageView::Mode::body && !v.expected.isEmpty() &&
               dayFiguresPlain(v.expected.back().amount) == QStringLiteral("88,000");
    });
    QStringList rows;
    std::int64_t sum = 0;
    const QList<EodFigure>& expected = page.state().expected;
    for (int i = 0; i < expected.size(); ++i) {
        rows << expected[i].label + QStringLiteral(" = ") + dayFiguresPlain(expected[i].amount);
        if (i + 1 < expected.size())
            sum += dayFiguresAmount(expected[i].amount);
    }
    const QString minus(QChar(0x2212));
    EXPECT_EQ(rows,
              (QStringList{
                  QStringLiteral("الدرج فتح على (فكة أمس) = 50,000"),
                  QStringLiteral("نقد داخل (مبيعات وتسديدات) = 19,500"),
                  QStringLiteral("نقد خارج (مرتجعات ومصاريف) = ") + minus + QStringLiteral("6,000"),
                  QStringLiteral("إيداع في الدرج = +25,000"),
                  QStringLiteral("فروق سُجّلت عند التسليم = ") + minus + QStringLiteral("500"),
                  QStringLiteral("المتوقع في الدرج = 88,000")}));
    EXPECT_EQ(sum, 88000);

    // The live Z: the sales before their discount, the moved cash on its own
    // line, and the hand-over's count against the expected cash.
    const ZReport live = *m_container->read(todayReportProvider).value();
    const QList<ZSection> liveLayout = ZReportLayout::of(live);
    const ZSection sales = dayFiguresSection(liveLayout, QStringLiteral("المبيعات"));
    EXPECT_EQ(
        dayFiguresLines(sales),
        (QStringList{QStringLiteral("عدد الفواتير = 3"), QStringLiteral("إجمالي البيع = 22,500"),
                     QStringLiteral("الخصومات = -500"), QStringLiteral("المردودات (1) = -6,000"),
                     QStringLiteral("صافي البيع = 16,000")}));
    EXPECT_EQ(dayFiguresAmount(sales.lines[1].value) + dayFiguresAmount(sales.lines[2].value) +
                  dayFiguresAmount(sales.lines[3].value),
              dayFiguresAmount(sales.lines[4].value));
    const ZSection drawer = dayFiguresSection(liveLayout, QStringLiteral("الصندوق"));
    EXPECT_EQ(
        dayFiguresLines(drawer),
        (QStringList{QStringLiteral("عدد الجلسات = 1"), QStringLiteral("الرصيد الافتتاحي = 50,000"),
                     QStringLiteral("نقد داخل = 19,500"), QStringLiteral("نقد خارج = -6,000"),
                     QStringLiteral("إيداع في الدرج = 25,000"), QStringLiteral("المتوقع = 88,500"),
                     QStringLiteral("المعدود = 88,000"), QStringLiteral("نقص = 500")}));
    std::int64_t drawerSum = 0;
    for (int i = 1; i < 5; ++i)
        drawerSum += dayFiguresAmount(drawer.lines[i].value);
    EXPECT_EQ(drawerSum, 88500);
    EXPECT_TRUE(live.drawerCounted);

    // The session's card: the moved cash is not a customer's payment, and the
    // count's shortage is no movement of cash: the lines add up to the 88,500
    // the drawer should have held, and the verdict tells the 500 short.
    settleUntil([&] {
        const auto list = m_container->read(cashSessionsProvider);
        return list.hasValue() && list.value().size() == 1 &&
               list.value().front().expected == 88000;
    });
    const auto sessions = m_container->read(cashSessionsProvider);
    ASSERT_TRUE(sessions.hasValue());
    SessionsInput input;
    input.selectedId = QString::fromStdString(m_shift);
    const SessionsView view =
        sessions_view::of(SessionsSources{sessions.value(), true, false, 88000}, input);
    ASSERT_TRUE(view.detail);
    QStringList card;
    std::int64_t cardSum = 0;
    for (const SessionCashLine& line : view.detail->cash) {
        card << line.label + QStringLiteral(" = ") + dayFiguresPlain(line.value);
        if (!line.total && line.label != QStringLiteral("النقد المعدود"))
            cardSum += dayFiguresAmount(line.value);
    }
    EXPECT_EQ(
        card,
        (QStringList{
            QStringLiteral("رصيد الافتتاح = 50,000"), QStringLiteral("مبيعات نقدية = 12,000"),
            QStringLiteral("قبض من عملاء = +1,500"),
            // Nothing paid out: 0 has no sign.
            QStringLiteral("دفع ومصاريف = 0"), QStringLiteral("إيداع في الدرج = +25,000"),
            QStringLiteral("حركة هذه الجلسة = 88,500"), QStringLiteral("النقد المعدود = 88,000")}));
    EXPECT_EQ(cardSum, 88500);
    EXPECT_EQ(view.detail->verdict.text, QStringLiteral("نقص 500"));

    // Sealed a little later without a count (nobody has a drawer open here):
    // the frozen Z reads exactly as the live one did, on paper and on screen.
    m_clock.advance(60 * 1000);
    auto closing = eod().close({});
    const std::optional<ZReport> sealed = await(std::move(closing));
    ASSERT_TRUE(sealed);
    settleUntil([&] {
        const auto frozen = m_container->read(frozenTodayReportProvider);
        return frozen.hasValue() && frozen.value().has_value();
    });
    const ZReport frozen = *m_container->read(frozenTodayReportProvider).value();
    EXPECT_EQ(ZReportLayout::of(frozen), liveLayout);
    EXPECT_EQ(ZReportLayout::of(frozen, [](std::int64_t v) { return Iqd::format(v); }),
              ZReportLayout::of(live, [](std::int64_t v) { return Iqd::format(v); }));
    ZReport same = live;
    same.closedAt = frozen.closedAt;
    same.closedByName = frozen.closedByName;
    same.terminalCode = frozen.terminalCode;
    same.closingFloatIqd = frozen.closingFloatIqd;
    EXPECT_EQ(frozen, same);
    EXPECT_EQ(ZReportText::render(frozen, 48), ZReportText::render(same, 48));
    EXPECT_EQ(value("SELECT cash_variance_iqd FROM day_closures"), db::SqlValue(-500));
}

}  // namespace
}  // namespace velora
