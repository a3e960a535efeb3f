// The bonus dialogs and the bonus worklist as tables of cases, without widgets.

#include "features/parties/application/bonus_views.h"
#include "domain/purchasing/purchase_field_text.h"
#include "domain/sale/sale_failure.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velora {
namespace {

// Runs the functions behind the cash bonus dialog, the goods receiving dialog and the bonus
// worklist on plain values, and compares the views they return. Two builders make goods and cash
// commitments; a fixture holds the input for the receiving dialog and another for the worklist. A
// test changes that input and asks for the view again, because a view already returned does not
// follow later edits. Whatever depends on the date is measured from the one fixed day below, so
// the results do not move with the calendar.
const QDate kBonusViewToday(2026, 5, 4);

// Without a company argument the field stays an empty optional. Both forms matter to the label
// checks: "سامر — دلتا" needs a company, while "ليث" stands alone.
Rep bonusViewRep(QString id, QString name, std::optional<QString> company = std::nullopt) {
    Rep r;
    r.id = std::move(id);
    r.name = std::move(name);
    r.company = std::move(company);
    return r;
}

// The debt is never stored: it is promised less settled, so 10 and 4 leave 6. The promise date is
// fixed because card and row texts quote it as 05/03/2026; the expected date stays unset for a
// test to fill in.
BonusCommitment bonusViewGoods(QString id, QString repId, QString productId, QString product,
                               std::int64_t promised, std::int64_t settled = 0) {
    BonusCommitment c;
    c.id = std::move(id);
    c.repId = std::move(repId);
    c.kind = BonusKind::goods;
    c.productId = std::move(productId);
    c.productName = std::move(product);
    c.promisedQty = promised;
    c.settledQty = settled;
    c.promisedOn = QDate(2026, 3, 5);
    return c;
}

// Sets the dinar fields and leaves the quantities alone. The settlement way is not set either, and
// the first cash test relies on its default being offInvoice.
BonusCommitment bonusViewCash(QString id, QString repId, std::int64_t promised,
                              std::int64_t settled = 0) {
    BonusCommitment c;
    c.id = std::move(id);
    c.repId = std::move(repId);
    c.kind = BonusKind::cash;
    c.promisedAmountIqd = promised;
    c.settledAmountIqd = settled;
    c.promisedOn = QDate(2026, 3, 5);
    return c;
}

// ---- shared -----------------------------------------------------------------

TEST(BonusViews, ShortDateAndFailureTexts) {
    // Day and month differ and are both below ten, so a swapped order or a missing leading zero
    // would show.
    EXPECT_EQ(bonus_views::shortDate(QDate(2025, 3, 5)), QStringLiteral("05/03/2025"));
    const SaleFailure refusal = SaleFailure::imbalance(QStringLiteral("لم يبقَ بذمته إلا 500 د.ع"));
    // A SaleFailure keeps its own message word for word, since that text tells the user what was
    // refused.
    EXPECT_EQ(bonus_views::failureText(std::make_exception_ptr(refusal)), refusal.message());
    // An unexpected failure must not leave the dialog silent.
    EXPECT_EQ(bonus_views::failureText(std::make_exception_ptr(std::runtime_error("disk"))),
              QStringLiteral("تعذّر الحفظ — خطأ غير متوقّع. أعد المحاولة"));
}

// ---- cash settlement --------------------------------------------------------

TEST(CashBonusView, StartsWithTheWholeRemainderAndItsOwnSettlement) {
    // 1,000,000 promised less 200,000 settled leaves 800,000. The field is filled with bare
    // digits, while the hint further down groups the same number as 800,000.
    BonusCommitment c = bonusViewCash("c1", "r1", 1'000'000, 200'000);
    auto in = cash_bonus_view::start(c);
    EXPECT_EQ(in.amount, QStringLiteral("800000"));
    EXPECT_EQ(in.settlement, CashSettlement::offInvoice);
    // The settlement is copied from the commitment when the input is started, so the input has to
    // be started again to pick up this change.
    c.cashSettlement = CashSettlement::toDrawer;
    in = cash_bonus_view::start(c);
    EXPECT_EQ(in.settlement, CashSettlement::toDrawer);
    // The input still holds the full 800,000, so saving is allowed and there is no remainder to
    // announce.
    const auto v = cash_bonus_view::of(c, {bonusViewRep("r1", "سامر", QStringLiteral("دلتا"))}, in);
    EXPECT_TRUE(v.saveEnabled);
    EXPECT_EQ(v.remainNote, std::nullopt);
    EXPECT_EQ(v.subtitle, QStringLiteral("سامر — دلتا"));
    EXPECT_EQ(v.hint, QStringLiteral("بذمته 800,000 د.ع"));
    // The name is looked up by the commitment's repId; with no match in the list the subtitle is
    // absent, not blank.
    EXPECT_EQ(cash_bonus_view::of(c, {}, in).subtitle, std::nullopt);
}

// Every case is typed against a debt of 1,000,000. Empty, zero and unreadable text only hold back
// saving; the error mark is kept for a readable amount above the debt, such as 1,000,001. The
// limit itself may be paid and leaves no note, while 250,000 leaves 750,000 however its digits and
// separators are written.
TEST(CashBonusView, AmountDecidesSaveErrorAndRemainder) {
    const BonusCommitment c = bonusViewCash("c1", "r1", 1'000'000);
    struct Case {
        const char* typed;
        bool save;
        bool error;
        // An empty optional means that no note may appear at all, which is not the same as an
        // empty note.
        std::optional<const char*> remain;
    } const cases[] = {
        {"", false, false, std::nullopt},
        {"0", false, false, std::nullopt},
        {"abc", false, false, std::nullopt},
        {"1000000", true, false, std::nullopt},
        {"1000001", false, true, std::nullopt},
        {"250000", true, false, "سيبقى بذمته 750,000 د.ع."},
        {"250,000", true, false, "سيبقى بذمته 750,000 د.ع."},
        {"٢٥٠٬٠٠٠", true, false, "سيبقى بذمته 750,000 د.ع."},
        {"1", true, false, "سيبقى بذمته 999,999 د.ع."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        // A fresh start for each case leaves the amount as the only difference between them.
        CashBonusInput in = cash_bonus_view::start(c);
        in.amount = QString::fromUtf8(k.typed);
        const auto v = cash_bonus_view::of(c, {}, in);
        EXPECT_EQ(v.saveEnabled, k.save);
        EXPECT_EQ(v.amountError, k.error);
        // The expected text becomes a QString first, so that the optionals compare by content and
        // not by pointer.
        EXPECT_EQ(v.remainNote,
                  k.remain ? std::optional<QString>(QString::fromUtf8(*k.remain)) : std::nullopt);
    }
}

TEST(CashBonusView, SettlementPicksTheNoteAndBusyLocksTheButtons) {
    const BonusCommitment c = bonusViewCash("c1", "r1", 5000);
    // Only the two ways that bypass the invoice carry a note; the drawer and the outside payment
    // each have their own.
    const std::pair<CashSettlement, CashBonusNote> cases[] = {
        {CashSettlement::offInvoice, CashBonusNote::none},
        {CashSettlement::toDrawer, CashBonusNote::drawer},
        {CashSettlement::outside, CashBonusNote::outside},
    };
    for (const auto& [settlement, note] : cases) {
        CashBonusInput in = cash_bonus_view::start(c);
        in.settlement = settlement;
        EXPECT_EQ(cash_bonus_view::of(c, {}, in).note, note);
    }
    // The started input already holds the full 5,000 and could be saved, so busy alone accounts
    // for both buttons being off.
    CashBonusInput in = cash_bonus_view::start(c);
    in.busy = true;
    const auto busy = cash_bonus_view::of(c, {}, in);
    EXPECT_FALSE(busy.saveEnabled);
    EXPECT_FALSE(busy.cancelEnabled);
}

// ---- receiving goods --------------------------------------------------------

struct ReceiveFixture {
    // Two representatives are needed to show later that a missing one is not quietly replaced by
    // the other.
    QList<Rep> reps{bonusViewRep("r1", "سامر"), bonusViewRep("r2", "ليث")};
    // g1 owes 10 - 4 = 6 pieces and g2 owes 6. The cash commitment is there to prove that the
    // receiving dialog leaves money out.
    QList<BonusCommitment> commitments{
        bonusViewGoods("g1", "r1", "p1", "أموكسيل", 10, 4),
        bonusViewGoods("g2", "r1", "p2", "بنادول", 6),
        bonusViewCash("k1", "r1", 5000),
    };
    ReceiveBonusInput input;

    // Both opened ids are set before the lines are filled, so the fill can see which commitment
    // the dialog was opened for.
    ReceiveFixture() {
        input.openedRepId = QStringLiteral("r1");
        input.openedCommitmentId = QStringLiteral("g1");
        receive_bonus_view::fillLines(input, receive_bonus_view::listed(commitments));
    }
    // Builds the view from the fields as they stand now, with 90 days as the shortest shelf life
    // accepted. Call it again after changing a field.
    ReceiveBonusView view() const {
        return receive_bonus_view::of(input, reps, commitments, 90, kBonusViewToday);
    }
};

TEST(ReceiveBonusView, ListsGoodsAndTicksTheOneItWasOpenedFor) {
    ReceiveFixture f;
    // These two are appended after the lines were filled. g3 has 5 of 5 settled and owes nothing;
    // g4 still owes 5 but is closed by decision, so each is left out for a different reason.
    f.commitments.append(bonusViewGoods("g3", "r1", "p3", "مدفوع", 5, 5));  // paid up
    BonusCommitment closed = bonusViewGoods("g4", "r1", "p4", "مشطوب", 5);
    closed.closedByDecision = true;
    f.commitments.append(closed);
    const auto v = f.view();
    // Five commitments come down to g1 and g2. The assertion stops the test here because the
    // checks after it index into the cards.
    ASSERT_EQ(v.cards.size(), 2);
    EXPECT_EQ(v.cards[0].commitmentId, QStringLiteral("g1"));
    EXPECT_TRUE(v.cards[0].ticked);
    // The proposed quantity is what is still owed, 10 - 4, and not the 10 first promised.
    EXPECT_EQ(v.cards[0].quantity, 6);
    EXPECT_EQ(v.cards[0].detail,
              QStringLiteral("بذمته 6 قطعة · وصل 4 قطعة من 10 قطعة سابقاً · وُعد 05/03/2026"));
    EXPECT_FALSE(v.cards[1].ticked);
    EXPECT_EQ(v.repId, QStringLiteral("r1"));
    EXPECT_FALSE(v.confirmEnabled);  // no batch, no expiry yet
}

// The first case can be confirmed and the others each change one thing. An expiry counts to the
// end of its month: from 4 May 2026, July ends 88 days on and misses the 90, while August ends 119
// days on and passes. April 2026 is already over.
TEST(ReceiveBonusView, ConfirmRule) {
    struct Case {
        const char* name;
        std::int64_t quantity;
        const char* batch;
        const char* expiry;
        bool confirm;
        // Kept apart from confirm because a refusal is only for a readable expiry that is past or
        // too near. Blank or unreadable fields and wrong quantities hold the button back without
        // one.
        bool refused;
    } const cases[] = {
        {"complete", 6, "B-1", "3/2027", true, false},
        {"blank_batch", 6, "   ", "3/2027", false, false},
        {"no_expiry", 6, "B-1", "", false, false},
        {"half_typed_expiry", 6, "B-1", "3/2", false, false},
        {"month_13", 6, "B-1", "13/2027", false, false},
        {"year_9999", 6, "B-1", "3/9999", false, false},
        {"zero_pieces", 0, "B-1", "3/2027", false, false},
        {"over_remainder", 7, "B-1", "3/2027", false, false},
        {"expired_last_month", 6, "B-1", "04/2026", false, true},
        {"short_shelf_life", 6, "B-1", "07/2026", false, true},
        // 1 August is only 89 days on, but August ends 119 days on.
        {"good_to_month_end", 6, "B-1", "08/2026", true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new fixture per case, so that no edit carries over into the next.
        ReceiveFixture f;
        // Taken by reference, so the assignments land in the input that view() reads.
        ReceiveBonusLine& line = f.input.lines[QStringLiteral("g1")];
        line.quantity = k.quantity;
        line.batch = QString::fromUtf8(k.batch);
        line.expiryText = QString::fromUtf8(k.expiry);
        const auto v = f.view();
        EXPECT_EQ(v.confirmEnabled, k.confirm);
        EXPECT_EQ(v.cards[0].refusal.has_value(), k.refused);
        // The refusal takes the place of the remainder line, so a card shows exactly one of the
        // two, even when its expiry is still blank.
        EXPECT_EQ(v.cards[0].remainLine.has_value(), !k.refused);
    }
}

TEST(ReceiveBonusView, MarksAndRepresentativeRules) {
    ReceiveFixture f;
    ReceiveBonusLine& line = f.input.lines[QStringLiteral("g1")];
    // Taking 2 of the 6 owed leaves the 4 that the remainder line names.
    line.quantity = 2;
    line.batch = QStringLiteral("B-1");
    // There is no month 13, so the expiry is marked, while the filled batch beside it stays
    // unmarked.
    line.expiryText = QStringLiteral("13/27");
    auto v = f.view();
    EXPECT_TRUE(v.cards[0].expiryError);
    EXPECT_FALSE(v.cards[0].batchError);
    EXPECT_EQ(v.cards[0].remainLine, QStringLiteral("سيبقى بذمته 4 قطعة"));
    // Arabic-Indic digits are read like Latin ones, and the month is held as its first day.
    line.expiryText = QStringLiteral("٠٣/٢٠٢٧");
    v = f.view();
    EXPECT_EQ(v.cards[0].expiry, QDate(2027, 3, 1));
    EXPECT_TRUE(v.confirmEnabled);
    // A representative who is no longer active cannot receive.
    f.reps.removeFirst();
    // The dialog was opened for r1, and r2 is still listed. The choice becomes empty instead of
    // moving to r2, which would book the goods to someone else.
    v = f.view();
    EXPECT_EQ(v.repId, std::nullopt);
    EXPECT_FALSE(v.confirmEnabled);
    // Without a choice and without one to open for, the first active one.
    ReceiveBonusInput none;
    EXPECT_EQ(receive_bonus_view::currentRepId(none, f.reps), QStringLiteral("r2"));
    EXPECT_EQ(receive_bonus_view::currentRepId(none, {}), std::nullopt);
    EXPECT_TRUE(receive_bonus_view::of(none, {}, {}, 90, kBonusViewToday).emptyShown);
}

TEST(ReceiveBonusView, ClampsTypedQuantity) {
    // Each entry is the typed text, the maximum and the expected result. Unreadable text counts as
    // 0 and too much is cut to the maximum, so 60 with 6 owed gives 6, and 3 with nothing owed
    // gives 0.
    const std::tuple<const char*, std::int64_t, std::int64_t> cases[] = {
        {"", 6, 0}, {"abc", 6, 0}, {"4", 6, 4}, {"60", 6, 6}, {"٥", 6, 5}, {"3", 0, 0},
    };
    for (const auto& [typed, maximum, expected] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(receive_bonus_view::clampQuantity(QString::fromUtf8(typed), maximum), expected);
    }
}

// The dialog reads "-" and "." between a month and a four-digit year; the buy
// fields' own parser is left as it is ("3-26" unreadable there and here).
TEST(ReceiveBonusView, ReadsTypedExpiries) {
    // An invalid QDate stands for text that must not be read; the loop turns it into an empty
    // optional. A two-digit year is taken only after a slash, so "3/27" reads and "3.27" does not.
    const std::pair<const char*, QDate> cases[] = {
        {"3/27", QDate(2027, 3, 1)},
        {"03-2027", QDate(2027, 3, 1)},
        {"3.2027", QDate(2027, 3, 1)},
        {"٠٣/٢٠٢٧", QDate(2027, 3, 1)},
        {"٠٣.٢٠٢٧", QDate(2027, 3, 1)},
        {" 12-2030 ", QDate(2030, 12, 1)},
        {"13/2027", QDate()},
        {"3/2", QDate()},
        {"13-2027", QDate()},
        {"3.9999", QDate()},
        {"3-26", QDate()},
        {"3.27", QDate()},
        {"", QDate()},
        {"03-20", QDate()},
    };
    for (const auto& [typed, month] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(receive_bonus_view::readExpiry(QString::fromUtf8(typed)),
                  month.isValid() ? std::optional<QDate>(month) : std::nullopt);
    }
    // The same texts go through the buy fields' parser, to pin down that "3.2027" is accepted by
    // this dialog alone.
    EXPECT_EQ(purchase_field_text::parseExpiry(QStringLiteral("3-26")), std::nullopt);
    EXPECT_EQ(purchase_field_text::parseExpiry(QStringLiteral("3.2027")), std::nullopt);
    EXPECT_EQ(receive_bonus_view::expiryText(QDate(2027, 3, 1)), QStringLiteral("03/2027"));

    // The field marks what it cannot read, not what is still empty.
    ReceiveFixture f;
    ReceiveBonusLine& line = f.input.lines[QStringLiteral("g1")];
    // The quantity is still the 6 the fixture filled in, so once the batch is set only the expiry
    // decides whether confirming is allowed.
    line.batch = QStringLiteral("B-1");
    line.expiryText = QStringLiteral("3.2027");
    auto v = f.view();
    EXPECT_EQ(v.cards[0].expiry, QDate(2027, 3, 1));
    EXPECT_FALSE(v.cards[0].expiryError);
    EXPECT_TRUE(v.confirmEnabled);
    line.expiryText = QStringLiteral("3/2");
    v = f.view();
    EXPECT_TRUE(v.cards[0].expiryError);
    EXPECT_FALSE(v.confirmEnabled);
}

// ---- worklist ---------------------------------------------------------------

struct WorklistFixture {
    // One representative has a company and one has none, which gives the labels and the search
    // both forms to work on.
    QList<Rep> reps{bonusViewRep("r1", "سامر", QStringLiteral("دلتا فارما")),
                    bonusViewRep("r2", "ليث")};
    QList<BonusCommitment> open;
    BonusWorklistInput input;

    // The dates sit on the limits, counted from today: a day ago is late, 13 days ahead is due
    // soon and 14 is on time. The last commitment has no date and names a representative who is
    // not in the list.
    WorklistFixture() {
        BonusCommitment late = bonusViewGoods("g1", "r1", "p1", "أموكسيل", 10, 4);
        late.expectedBy = kBonusViewToday.addDays(-1);
        late.sourceDocNo = QStringLiteral("PUR-7");
        BonusCommitment soon = bonusViewCash("k1", "r2", 50'000);
        soon.expectedBy = kBonusViewToday.addDays(13);
        BonusCommitment later = bonusViewGoods("g2", "r2", "p1", "أموكسيل", 5);
        later.expectedBy = kBonusViewToday.addDays(14);
        BonusCommitment orphan = bonusViewCash("k2", "gone", 7000);
        open = {late, soon, later, orphan};
    }
    // The counts are taken from the whole open list before the filter and search in input apply,
    // which is why they can stay equal while the rows change.
    BonusWorklistView view(bool mayWriteOff = true) const {
        return bonus_worklist_view::of(open, BonusWorklistCounts::from(open, kBonusViewToday),
                                       kBonusViewToday, reps, mayWriteOff, input);
    }
    // Gives the group keys in display order: "r:" with a representative's id, "p:" with a
    // product's id, or plain "cash".
    static QStringList keys(const BonusWorklistView& v) {
        QStringList out;
        for (const auto& g : v.groups)
            out.append(g.key);
        return out;
    }
};

// Filter and search both have to match: "ليث" has a cash and a goods commitment, and under the
// goods filter only g2 is left. Spaces around the search text are ignored.
TEST(BonusWorklistView, FiltersAndSearchKeepTheCounts) {
    struct Case {
        BonusFilter filter;
        const char* search;
        // The ids in the order the groups show them, r1, then r2, then the unknown one.
        QStringList ids;
    } const cases[] = {
        {BonusFilter::all, "", {"g1", "k1", "g2", "k2"}},
        {BonusFilter::late, "", {"g1"}},
        {BonusFilter::dueSoon, "", {"k1"}},
        {BonusFilter::cash, "", {"k1", "k2"}},
        {BonusFilter::goods, "", {"g1", "g2"}},
        {BonusFilter::all, "  فارما ", {"g1"}},  // part of a company
        {BonusFilter::all, "أموكسيل", {"g1", "g2"}},
        {BonusFilter::goods, "ليث", {"g2"}},
        {BonusFilter::all, "لا أحد", {}},
    };
    WorklistFixture f;
    // Taken before a filter or search is set, as the measure for the figures that must not move.
    const auto before = f.view();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.search);
        f.input.filter = k.filter;
        f.input.search = QString::fromUtf8(k.search);
        const auto v = f.view();
        QStringList ids;
        for (const auto& g : v.groups)
            for (const auto& r : g.rows)
                ids.append(r.commitmentId);
        EXPECT_EQ(ids, k.ids);
        EXPECT_EQ(v.stats, before.stats);
        EXPECT_EQ(v.chips.size(), 5);
        EXPECT_TRUE(v.barsShown);
        // An empty result under a filter keeps the bars, so the filter can still be changed, and
        // has its own text, unlike a worklist with nothing open.
        EXPECT_EQ(v.emptySubtitle, k.ids.isEmpty() ? std::optional<QString>(
                                                         QStringLiteral("لا نتائج ضمن هذا الفلتر"))
                                                   : std::nullopt);
    }
    EXPECT_EQ(before.chips[0].label, QStringLiteral("الكل 4"));
    EXPECT_EQ(before.chips[1].label, QStringLiteral("متأخر 1"));
    // 50,000 and 7,000 from the two cash commitments; goods add nothing to it.
    EXPECT_EQ(before.stats[2].value, QStringLiteral("57,000"));
    EXPECT_TRUE(before.stats[3].warn);
}

TEST(BonusWorklistView, GroupsByRepresentativeOrProduct) {
    WorklistFixture f;
    auto v = f.view();
    // A commitment whose representative is unknown is not dropped: it gets a group from its id,
    // labelled with a dash.
    EXPECT_EQ(WorklistFixture::keys(v), (QStringList{"r:r1", "r:r2", "r:gone"}));
    EXPECT_EQ(v.groups[0].label, QStringLiteral("سامر — دلتا فارما"));
    EXPECT_EQ(v.groups[1].count, QStringLiteral("2 التزام"));
    EXPECT_EQ(v.groups[2].label, QStringLiteral("—"));
    EXPECT_EQ(v.groups[1].rows[0].title, QStringLiteral("بونص نقدي"));

    f.input.grouping = BonusGrouping::product;
    v = f.view();
    // g1 and g2 come from different representatives but share product p1. Cash has no product, so
    // it gathers under one key of its own.
    EXPECT_EQ(WorklistFixture::keys(v), (QStringList{"p:p1", "cash"}));
    EXPECT_EQ(v.groups[1].label, QStringLiteral("بونص نقدي"));
    // The row title names what the group header does not: the representative here, the product or
    // the cash bonus when grouping by representative.
    EXPECT_EQ(v.groups[1].rows[0].title, QStringLiteral("ليث"));
    EXPECT_EQ(v.groups[1].rows[1].title, QStringLiteral("—"));
    EXPECT_EQ(v.groups[0].rows[0].subtitle, QStringLiteral("دلتا فارما"));

    // A collapsed group keeps its header and count but shows no rows.
    f.input.grouping = BonusGrouping::rep;
    // The set holds group keys, so an entry has to be spelled exactly as keys() returns it.
    f.input.collapsed = {QStringLiteral("r:r2")};
    f.input.filter = BonusFilter::late;
    f.input.filter = BonusFilter::all;
    v = f.view();
    EXPECT_TRUE(v.groups[1].collapsed);
    EXPECT_TRUE(v.groups[1].rows.isEmpty());
    EXPECT_EQ(v.groups[1].count, QStringLiteral("2 التزام"));
}

TEST(BonusWorklistView, RowBadgeProgressAndWriteOff) {
    WorklistFixture f;
    auto v = f.view();
    // This reference and the one for cash point into v, so v must not be reassigned before the
    // last check that uses them.
    const BonusWorklistRow& late = v.groups[0].rows[0];
    EXPECT_EQ(late.owed, QStringLiteral("6 قطعة"));
    EXPECT_EQ(late.progressText, QStringLiteral("وصل 4 من 10"));
    // 4 arrived of 10 promised.
    EXPECT_DOUBLE_EQ(*late.progress, 0.4);
    EXPECT_EQ(late.list, QStringLiteral("PUR-7"));
    EXPECT_EQ(late.promised, QStringLiteral("وُعد 05/03/2026"));
    EXPECT_EQ(late.badge.age, BonusAge::late);
    EXPECT_EQ(late.badge.status, QStringLiteral("متأخر 1 يوم"));
    EXPECT_TRUE(late.writeOffShown);
    const BonusWorklistRow& cash = v.groups[1].rows[0];
    // The two marks isolate the digits as a left-to-right run inside the Arabic text; the currency
    // stays outside them.
    EXPECT_EQ(cash.owed, QStringLiteral("\u206650,000\u2069 د.ع"));
    EXPECT_EQ(cash.list, QStringLiteral("بلا قائمة"));
    EXPECT_EQ(cash.progress, std::nullopt);
    EXPECT_EQ(cash.badge.status, QStringLiteral("يستحق قريباً"));
    EXPECT_EQ(v.groups[1].rows[1].badge.status, QStringLiteral("في الموعد"));
    EXPECT_FALSE(f.view(false).groups[0].rows[0].writeOffShown);

    // Without an expected date a commitment is never late, whatever it owes: the age stays onTime
    // and the status is a dash.
    BonusCommitment undated = bonusViewCash("k9", "r1", 100);
    undated.memo = QStringLiteral("x");
    const auto b = bonus_worklist_view::badge(undated, kBonusViewToday);
    EXPECT_EQ(b.date, QStringLiteral("بلا موعد"));
    EXPECT_EQ(b.status, QStringLiteral("—"));
    EXPECT_EQ(b.age, BonusAge::onTime);
    EXPECT_EQ(b.deferred, std::nullopt);
    // Deferrals are counted from the tagged entries in the memo: two of them read ×2, while the
    // plain "x" before gave none.
    undated.memo = QStringLiteral("[تأجيل] 2026-05-01\n[تأجيل] 2026-05-03");
    EXPECT_EQ(bonus_worklist_view::badge(undated, kBonusViewToday).deferred,
              QStringLiteral("أُجّل ×2"));
    // This is the 50,000 cash commitment; the message names the amount that will be given up.
    EXPECT_EQ(bonus_worklist_view::writeOffMessage(f.open[1]),
              QStringLiteral("سيُغلق هذا الالتزام نهائياً و«\u206650,000\u2069 د.ع» لن تظهر بعده "
                             "على أي قائمة."));
}

TEST(BonusWorklistView, EmptyWorklistHidesTheBars) {
    // Nothing is open at all here, and the day is left out too, so the view has to manage without
    // one.
    const auto v = bonus_worklist_view::of({}, {}, std::nullopt, {}, true, {});
    EXPECT_FALSE(v.barsShown);
    EXPECT_EQ(v.emptySubtitle, QStringLiteral("كل ما وُعد به وصل — لا شيء معلّق على المندوبين"));
}

}  // namespace
}  // namespace velora
