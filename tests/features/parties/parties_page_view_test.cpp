// The parties page's view as tables of cases, without widgets.

#include "features/parties/application/parties_page_view.h"
#include "core/utils/clock.h"
#include "domain/common/iqd.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Checks how party records become a page that is ready to draw: rows, cards, badges, drawers and
// their texts. partiesSources builds a small pharmacy, tests pass it with a PartiesPageInput to
// parties_page::of, and the resulting ids, texts and tones are compared. Drawer and invoice texts
// are also checked by calling their own functions directly. Amounts are printed according to the
// static Iqd::groupThousands, so the tests that compare amounts set it before they build a view.
// The add menu is tested apart from the page, on a clock the test moves by hand.
const QDate kPartiesToday(2026, 3, 10);
// The view writes negative amounts with the Unicode minus sign U+2212, not the ASCII hyphen, so an
// expected text typed with "-" would not match.
const QString kMinus(QChar(0x2212));
// U+2066 opens a left-to-right isolate and U+2069, in kPdi, closes it. Amounts sit between the two
// so that the surrounding Arabic text cannot move the sign to the other side of the digits.
const QString kLri(QChar(0x2066));
const QString kPdi(QChar(0x2069));
const QString kDash(QChar(0x2014));

// A positive debt is money the customer owes, a negative one is credit in the customer's favour.
// Leaving out the phone gives no phone at all, while passing QString() gives one that is present
// but empty; the drawer test depends on that difference.
CustomerSummary partiesCustomer(QString id, QString name, std::int64_t debt, std::int64_t spent,
                                CustomerKind kind = CustomerKind::walkIn,
                                std::optional<QString> phone = std::nullopt) {
    CustomerSummary c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.debtIqd = debt;
    c.spentIqd = spent;
    c.kind = kind;
    c.phone = std::move(phone);
    return c;
}

// The sign is seen from the pharmacy's debts: a positive balance is owed to the supplier, a
// negative one is owed by the supplier.
SupplierSummary partiesSupplier(QString id, QString name, std::int64_t balance,
                                std::int64_t orders) {
    SupplierSummary s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.balanceIqd = balance;
    s.orderCount = orders;
    return s;
}

// The figures are small enough to check totals by hand. Sales are 9,000 + 40,000 + 1,000 + 20,000
// = 70,000 and supplier orders are 4 + 9 + 2 = 15. Both lists hold a zero and a negative amount,
// which the debt filter and the debt cards must leave out. Changing a row here moves the expected
// values of several tests.
PartiesPageSources partiesSources() {
    PartiesPageSources s;
    s.today = kPartiesToday;
    s.mayManage = true;
    s.customers = {
        partiesCustomer("c1", "بلال", 0, 9000, CustomerKind::wholesale, "07701112222"),
        partiesCustomer("c2", "أحمد", 15000, 40000, CustomerKind::chronic, "07809998888"),
        partiesCustomer("c3", "سعاد", -2000, 1000, CustomerKind::walkIn),
        partiesCustomer("c4", "زينب", 5000, 20000, CustomerKind::chronic, "07715550000"),
    };
    s.suppliers = {partiesSupplier("s1", "مذخر النور", 0, 4),
                   partiesSupplier("s2", "مذخر الشفاء", 120000, 9),
                   partiesSupplier("s3", "مذخر الرافدين", -500, 2)};
    Rep active;
    active.id = QStringLiteral("r1");
    active.name = QStringLiteral("كريم");
    // The first representative keeps the default, which is active, so this one alone makes the
    // badge (2) differ from the card (1).
    Rep inactive;
    inactive.id = QStringLiteral("r2");
    inactive.name = QStringLiteral("ليث");
    inactive.active = false;
    s.reps = {active, inactive};
    return s;
}

// The ids come out in row order, so one comparison checks both which customers pass the filters
// and how they are sorted.
QStringList partiesCustomerIds(const PartiesPageView& v) {
    QStringList ids;
    for (const CustomerRowView& r : v.customers)
        ids.append(r.customer.id);
    return ids;
}

QStringList partiesSupplierIds(const PartiesPageView& v) {
    QStringList ids;
    for (const SupplierRowView& r : v.suppliers)
        ids.append(r.supplier.id);
    return ids;
}

TEST(PartiesPageViewTest, CustomerRowsFollowSearchKindChipAndSort) {
    struct Case {
        const char* what;
        PartiesPageInput input;
        QStringList ids;
    };
    // An input of {} means the customer tab, sorted by sales and unfiltered. Filtered rows keep
    // that order: "077" matches the phones of c1 and c4, and c4 comes first because 20,000 is more
    // than 9,000. In the combined case "0771" drops c1, whose number continues with 0770, and c2
    // has no match at all.
    const std::vector<Case> cases = {
        {"by sales, largest first", {}, {"c2", "c4", "c1", "c3"}},
        {"by debt", {.sort = PartiesSort::balance}, {"c2", "c4", "c1", "c3"}},
        // Plain character codes: أ (U+0623) < ب < ز < س.
        {"by name", {.sort = PartiesSort::name}, {"c2", "c1", "c4", "c3"}},
        {"phone digits", {.search = QStringLiteral("077")}, {"c4", "c1"}},
        {"blank query", {.search = QStringLiteral("   ")}, {"c2", "c4", "c1", "c3"}},
        {"name, any case and spaces", {.search = QStringLiteral(" سعاد ")}, {"c3"}},
        {"kind", {.kind = CustomerKind::chronic}, {"c2", "c4"}},
        // Zero and money in credit are not debts.
        {"debt only", {.debtOnly = true}, {"c2", "c4"}},
        {"all together",
         {.search = QStringLiteral("0771"), .kind = CustomerKind::chronic, .debtOnly = true},
         {"c4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(partiesCustomerIds(parties_page::of(partiesSources(), c.input)), c.ids);
    }
}

TEST(PartiesPageViewTest, CardsAndBadgesCountTheWholeListWhateverTheFilter) {
    Iqd::groupThousands = true;
    const PartiesPageSources sources = partiesSources();
    const PartiesPageView all = parties_page::of(sources, {});
    // The search finds c3 alone, and its -2,000 is not a debt, so the two filters together leave
    // no row. Cards and badges taken from the visible rows would fall to zero here and differ from
    // the unfiltered view.
    const PartiesPageView filtered =
        parties_page::of(sources, {.search = QStringLiteral("سعاد"), .debtOnly = true});
    EXPECT_EQ(filtered.stats, all.stats);
    EXPECT_EQ(filtered.counts, all.counts);
    EXPECT_TRUE(filtered.customers.isEmpty());
    ASSERT_TRUE(filtered.empty.has_value());
    // A list emptied by filters and a pharmacy with no customers get different titles; the second
    // is checked further down with empty sources.
    EXPECT_EQ(filtered.empty->title, QStringLiteral("لا توجد نتائج"));

    // This has to be an ASSERT, because the next lines index into the list and would read past its
    // end if it were shorter.
    ASSERT_EQ(all.stats.size(), 3);
    EXPECT_EQ(all.stats[0].value, QStringLiteral("70,000"));
    // Only positive debts count: 15,000 + 5,000, the credit of 2,000 adds nothing.
    EXPECT_EQ(all.stats[1].value, QStringLiteral("20,000"));
    EXPECT_EQ(all.stats[1].tone, Tone::warn);
    EXPECT_EQ(all.stats[1].ink, Tone::danger);
    EXPECT_EQ(all.stats[2].lead, QStringLiteral("2"));
    EXPECT_EQ(all.stats[2].value, QStringLiteral("4"));
    // The badge order is customers, suppliers, representatives, whichever tab is open.
    EXPECT_EQ(all.counts, (std::array<std::int64_t, 3>{4, 3, 2}));

    const PartiesPageView suppliers = parties_page::of(sources, {.tab = PartiesTab::supplier});
    EXPECT_EQ(suppliers.stats[0].value, QStringLiteral("15"));
    // Only s2 counts. The -500 of s3 is not set off against it, which would give 119,500.
    EXPECT_EQ(suppliers.stats[1].value, QStringLiteral("120,000"));
    EXPECT_EQ(suppliers.stats[2].lead, QStringLiteral("1"));

    // The badge counts every representative, the card the active ones only.
    const PartiesPageView reps = parties_page::of(sources, {.tab = PartiesTab::rep});
    EXPECT_EQ(reps.counts[2], 2);
    EXPECT_EQ(reps.stats[0].value, QStringLiteral("1"));
    EXPECT_FALSE(reps.showFilters);

    // Sources with no parties: the debt card loses its warning tone, and each tab has its own
    // title for the empty list.
    PartiesPageSources none;
    const PartiesPageView empty = parties_page::of(none, {});
    EXPECT_EQ(empty.stats[1].tone, Tone::plain);
    ASSERT_TRUE(empty.empty.has_value());
    EXPECT_EQ(empty.empty->title, QStringLiteral("لا يوجد عملاء"));
    EXPECT_EQ(parties_page::of(none, {.tab = PartiesTab::supplier}).empty->title,
              QStringLiteral("لا توجد مذاخر"));
    EXPECT_EQ(parties_page::of(none, {.tab = PartiesTab::rep}).empty->title,
              QStringLiteral("لا يوجد مندوبون"));
}

TEST(PartiesPageViewTest, DebtCellAndLateMark) {
    struct Case {
        const char* what;
        std::int64_t debt;
        // How many days before kPartiesToday the debt began. With nullopt owingSince stays unset,
        // and the amount is then shown without a late mark, since there is no age to count.
        std::optional<int> owingDaysAgo;
        QString debtText;
        std::optional<QString> late;
    };
    // The limit is inclusive. Thirty days before 10 March 2026 is 8 February, which is marked
    // late; 9 February is 29 days back and is not. The mark states the full age, 45 days in the
    // last case, not the days beyond the limit.
    const std::vector<Case> cases = {
        {"nothing owed", 0, std::nullopt, kDash, std::nullopt},
        {"in credit", -3000, std::nullopt, kDash, std::nullopt},
        {"owes, date unknown", 4000, std::nullopt, QStringLiteral("4,000"), std::nullopt},
        {"one day short", 4000, 29, QStringLiteral("4,000"), std::nullopt},
        {"exactly the overdue days", 4000, 30, QStringLiteral("4,000"),
         QStringLiteral("متأخر 30 يوم")},
        {"well past", 4000, 45, QStringLiteral("4,000"), QStringLiteral("متأخر 45 يوم")},
    };
    Iqd::groupThousands = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PartiesPageSources s;
        s.today = kPartiesToday;
        CustomerSummary customer = partiesCustomer("c", "ع", c.debt, 0);
        if (c.owingDaysAgo)
            customer.owingSince = QDateTime(kPartiesToday.addDays(-*c.owingDaysAgo), QTime(9, 0));
        s.customers = {customer};
        const PartiesPageView v = parties_page::of(s, {});
        ASSERT_EQ(v.customers.size(), 1);
        EXPECT_EQ(v.customers[0].debt, c.debtText);
        EXPECT_EQ(v.customers[0].late, c.late);
        // The ink changes at a debt of 1: zero and credit show a muted dash, anything owed is a
        // warning.
        EXPECT_EQ(v.customers[0].debtInk, c.debt >= 1 ? Tone::warn : Tone::muted);
    }
}

// The open id lives in the input, and each call looks it up again among the rows then visible. The
// view holds only the result, so hiding a row closes its drawer without losing the choice.
TEST(PartiesPageViewTest, TheOpenRowKeepsItsIdThroughFiltersAndTabSwitches) {
    const PartiesPageSources s = partiesSources();
    PartiesPageInput in{.openId = QStringLiteral("c4")};
    PartiesPageView v = parties_page::of(s, in);
    // openRow is a position in the sorted rows, not in the sources: by sales c2 is row 0 and c4 is
    // row 1, although c4 is the last customer supplied.
    EXPECT_EQ(v.openRow, 1);
    ASSERT_TRUE(v.customerDrawer.has_value());
    EXPECT_EQ(v.customerDrawer->customer.id, QStringLiteral("c4"));

    // Filtered away: no drawer; back in view: the drawer again.
    in.search = QStringLiteral("بلال");
    v = parties_page::of(s, in);
    EXPECT_FALSE(v.openRow.has_value());
    EXPECT_FALSE(v.customerDrawer.has_value());
    in.search.clear();
    EXPECT_TRUE(parties_page::of(s, in).customerDrawer.has_value());

    // The supplier tab keeps the chip and applies it to balances.
    in.debtOnly = true;
    in.tab = PartiesTab::supplier;
    in.openId.reset();
    v = parties_page::of(s, in);
    // Balances of 0 and -500 are dropped by the same rule as customer debts, which leaves 120,000
    // alone.
    EXPECT_EQ(partiesSupplierIds(v), QStringList{QStringLiteral("s2")});
    EXPECT_EQ(v.chipLabel, QStringLiteral("علينا رصيد"));
    EXPECT_FALSE(v.showKind);
    EXPECT_EQ(v.sortLabels[0], QStringLiteral("ترتيب: قوائم الشراء"));
}

TEST(PartiesPageViewTest, CustomerDrawerFiguresAndInvoices) {
    Iqd::groupThousands = true;
    CustomerSummary c =
        partiesCustomer("c", "أحمد علي", -2500, 70000, CustomerKind::wholesale, QString());
    c.visits = 7;
    c.lastVisitAt = QDateTime(QDate(2026, 3, 9), QTime(10, 0));

    // While the invoices load the drawer says so, not that there are none.
    const CustomerDrawerView loading = parties_page::customerDrawer(c, std::nullopt);
    EXPECT_TRUE(loading.invoicesLoading);
    EXPECT_NE(loading.invoicesLine, QStringLiteral("لا توجد فواتير مسجلة لهذا العميل"));
    EXPECT_FALSE(loading.invoicesLine.isEmpty());
    EXPECT_FALSE(loading.phone.has_value()) << "an empty phone shows no phone row";
    EXPECT_EQ(loading.initials.size(), 2);
    ASSERT_EQ(loading.figures.size(), 4);
    EXPECT_EQ(loading.figures[0].value, QStringLiteral("70,000"));
    // Money in credit: its magnitude, in grey.
    EXPECT_EQ(loading.figures[1].value, QStringLiteral("2,500"));
    EXPECT_EQ(loading.figures[1].ink, Tone::muted);
    EXPECT_EQ(loading.figures[2].value, QStringLiteral("7"));
    EXPECT_EQ(loading.figures[3].value, QStringLiteral("2026-03-09"));

    // An empty list means the invoices were loaded and there are none, while nullopt means they
    // have not arrived yet. Passing one for the other would tell the user something untrue.
    const CustomerDrawerView none = parties_page::customerDrawer(c, QList<PartyInvoice>{});
    EXPECT_EQ(none.invoicesLine, QStringLiteral("لا توجد فواتير مسجلة لهذا العميل"));

    struct Case {
        QString docType;
        QString method;
        QString kind;
        QString amount;
        Tone ink;
    };
    // The total is 5,000 in each case, so sign and ink come from the document type alone: the two
    // returns get a minus inside the isolate and a warning ink. "opening" has no label of its own
    // and falls back to the general word for a document. A "card" payment carries the same label
    // as "cash".
    const std::vector<Case> cases = {
        {"sale", "cash", QStringLiteral("فاتورة بيع · نقد"), kLri + QStringLiteral("5,000") + kPdi,
         Tone::accent},
        {"sale_return", "credit", QStringLiteral("إرجاع · آجل"),
         kLri + kMinus + QStringLiteral("5,000") + kPdi, Tone::warn},
        {"purchase", "mixed", QStringLiteral("فاتورة شراء · مختلط"),
         kLri + QStringLiteral("5,000") + kPdi, Tone::accent},
        {"purchase_return", "card", QStringLiteral("إرجاع للمذخر · نقد"),
         kLri + kMinus + QStringLiteral("5,000") + kPdi, Tone::warn},
        {"opening", "cash", QStringLiteral("مستند · نقد"), kLri + QStringLiteral("5,000") + kPdi,
         Tone::accent},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.docType.toStdString());
        PartyInvoice invoice;
        invoice.docNo = QStringLiteral("INV-T1-000001");
        invoice.docType = k.docType;
        invoice.paymentMethod = k.method;
        invoice.totalIqd = 5000;
        invoice.occurredAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
        const PartiesInvoiceRow row = parties_page::invoiceRow(invoice);
        EXPECT_EQ(row.kind, k.kind);
        EXPECT_EQ(row.amount, k.amount);
        EXPECT_EQ(row.ink, k.ink);
        EXPECT_EQ(row.date, QStringLiteral("2026-03-01"));
    }
}

TEST(PartiesPageViewTest, SupplierDrawerFigures) {
    struct Case {
        const char* what;
        std::int64_t balance;
        std::optional<QString> city;
        SupplierRating rating;
        std::int64_t terms;
        QString balanceText;
        Tone ink;
        QString cityText;
        std::optional<QString> pill;
        QString termsText;
    };
    // The balance is printed as a magnitude and the ink tells its direction: 120,000 owed to the
    // supplier warns, while -4,000 prints as "4,000" with the ok tone. Zero prints "0" here,
    // unlike the dash in a customer's debt cell. Terms of zero days read as cash, 30 as credit for
    // 30 days, and an unrated supplier has no pill.
    const std::vector<Case> cases = {
        {"owed, rated, on terms", 120000, QStringLiteral("بغداد"), SupplierRating::a, 30,
         QStringLiteral("120,000"), Tone::warn, QStringLiteral("بغداد"), QStringLiteral("تقييم A"),
         QStringLiteral("آجل 30 يوم")},
        {"owes us, unrated, empty city", -4000, QString(), SupplierRating::unrated, 0,
         QStringLiteral("4,000"), Tone::ok, kDash, std::nullopt, QStringLiteral("نقد")},
        {"nothing either way", 0, std::nullopt, SupplierRating::c, 0, QStringLiteral("0"), Tone::ok,
         kDash, QStringLiteral("تقييم C"), QStringLiteral("نقد")},
    };
    Iqd::groupThousands = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SupplierSummary s = partiesSupplier("s", "م", c.balance, 3);
        s.city = c.city;
        s.rating = c.rating;
        s.paymentTermsDays = c.terms;
        const SupplierDrawerView d = parties_page::supplierDrawer(s);
        EXPECT_EQ(d.figures[0].value, c.balanceText);
        EXPECT_EQ(d.figures[0].ink, c.ink);
        EXPECT_EQ(d.figures[2].value, c.cityText);
        // A missing city and an empty one are treated alike: the figure shows a dash and the city
        // field holds nothing.
        EXPECT_EQ(d.city.has_value(), c.cityText != kDash);
        EXPECT_EQ(d.ratingPill, c.pill);
        EXPECT_EQ(d.figures[3].value, c.termsText);
    }
}

TEST(PartiesPageViewTest, RepresentativeRowsSumWhatEachOwes) {
    Iqd::groupThousands = true;
    PartiesPageSources s = partiesSources();
    auto commitment = [](QString rep, BonusKind kind, std::int64_t promised,
                         std::optional<QDate> by) {
        BonusCommitment c;
        // The id is built before rep is moved from on the next line; in the other order it could
        // lose its prefix. The promised figure keeps the three ids apart: r112, r13 and r150000.
        c.id = rep + QString::number(promised);
        c.repId = std::move(rep);
        c.kind = kind;
        if (kind == BonusKind::goods)
            c.promisedQty = promised;
        else
            c.promisedAmountIqd = promised;
        c.expectedBy = by;
        return c;
    };
    // Pieces add up to 12 + 3 = 15 and cash is summed apart. Late counts commitments of both kinds
    // whose date lies before today: one goods, one cash. The commitment without a date still adds
    // its 3 pieces but is never late.
    s.openCommitments = {commitment("r1", BonusKind::goods, 12, kPartiesToday.addDays(-1)),
                         commitment("r1", BonusKind::goods, 3, std::nullopt),
                         commitment("r1", BonusKind::cash, 50000, kPartiesToday.addDays(-5))};
    const PartiesPageView v = parties_page::of(s, {.tab = PartiesTab::rep});
    // The inactive representative has a row too, so the second row is r2, who has no commitments.
    ASSERT_EQ(v.reps.size(), 2);
    EXPECT_EQ(v.reps[0].owedPieces, QStringLiteral("15 قطعة"));
    // The figure is isolated left to right, its "د.ع" outside the run.
    EXPECT_EQ(v.reps[0].owedCash, QStringLiteral("\u206650,000\u2069 د.ع"));
    EXPECT_EQ(v.reps[0].late, QStringLiteral("2"));
    // Owing nothing and late with nothing: dashes in both columns.
    EXPECT_FALSE(v.reps[1].owedPieces || v.reps[1].owedCash || v.reps[1].late);
    EXPECT_EQ(v.reps[1].company, kDash);
    EXPECT_EQ(v.stats[3].tone, Tone::warn);
}

TEST(PartiesAddMenuTest, ItemsRevealInTurnAndAQuickCloseLeavesNoneBehind) {
    // Time passes only through advance(), so the reveal steps are checked exactly and without
    // sleeping.
    TestClock clock;
    PartiesAddMenu menu(clock);
    using Shown = std::array<bool, 3>;
    menu.setOpen(true);
    // The first item shows as soon as the menu opens, the others follow 50 ms apart. The extra
    // parentheses keep the commas inside the braces from being read as separate macro arguments.
    EXPECT_EQ(menu.shown(), (Shown{true, false, false}));
    clock.advance(50);
    EXPECT_EQ(menu.shown(), (Shown{true, true, false}));
    clock.advance(50);
    EXPECT_EQ(menu.shown(), (Shown{true, true, true}));

    // Closed within 100 ms: the pending reveal must not show an item later.
    menu.setOpen(false);
    menu.setOpen(true);
    // At 60 ms the second item is out and the third is still waiting for 100 ms. Advancing well
    // past that after the close proves that the waiting reveal has no effect.
    clock.advance(60);
    menu.setOpen(false);
    clock.advance(200);
    EXPECT_EQ(menu.shown(), (Shown{false, false, false}));
    EXPECT_FALSE(menu.isOpen());

    // Reopened: the reveal starts again from the first item.
    menu.setOpen(true);
    EXPECT_EQ(menu.shown(), (Shown{true, false, false}));
    // One timer for each of the two hidden items: both are scheduled when the menu opens, not one
    // after the other.
    EXPECT_EQ(clock.pendingTimers(), 2);
}

}  // namespace
}  // namespace velora
