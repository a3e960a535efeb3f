// The cart panel's figures without widgets: the change at the tender pad, the
// paid-now chips and debt of a credit bill, the footer's rounding and
// discount rows, the below-cost banner and when the create button is enabled.

#include "features/sell/application/cart_panel_view.h"
#include "cart_lines.h"
#include "domain/common/bidi_text.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Builds the input most of these tests start from: one bill with the given lines and its totals at
// a cash step of 250. The totals are a snapshot taken here, so a test that changes amounts in
// s.cart afterwards must call cartTotalsOf again, while one that only varies the tendered cash can
// write it straight into s.totals.
CartPanelSources cartPanelSources(QList<CartLine> lines, PaymentKind kind = PaymentKind::cash,
                                  std::int64_t cashStep = 250) {
    CartPanelSources s;
    s.cart = freshCart(QStringLiteral("bill"), kind);
    s.cart.lines = std::move(lines);
    s.totals = cartTotalsOf(s.cart, cashStep, 0);
    s.showTenderPad = true;
    return s;
}

TEST(CartPanelTender, ChangeAndShortfall) {
    struct Case {
        std::int64_t tendered;
        // An empty optional expects no change row at all, which differs from a change of "0" for
        // exact cash.
        std::optional<TenderChange> change;
    };
    // The bill is 3,250, already a multiple of the 250 step, so rounding plays no part. 5,000
    // leaves 5,000 - 3,250 = 1,750 to give back. 1,000 falls short by 2,250, shown as a positive
    // figure under the other label with isShort set.
    const Case cases[] = {
        {0, std::nullopt},
        {5000, TenderChange{QStringLiteral("الباقي"), QStringLiteral("1,750"), false}},
        {1000, TenderChange{QStringLiteral("المتبقي على الزبون"), QStringLiteral("2,250"), true}},
        {3250, TenderChange{QStringLiteral("الباقي"), QStringLiteral("0"), false}},
    };
    for (const Case& c : cases) {
        CartPanelSources s = cartPanelSources({sell_test::cartLine("a", 1, 3250)});
        s.totals.tenderedIqd = c.tendered;
        const CartPanelView v = cart_panel_view::of(s);
        // Asserted rather than expected because the next line dereferences the optional.
        ASSERT_TRUE(v.tender) << c.tendered;
        EXPECT_EQ(v.tender->change, c.change) << c.tendered;
        // Ties the view to the totals. With nothing tendered the right side is false, so isShort()
        // must also be false at 0 although 0 is below the total: an untouched pad is not a
        // shortfall.
        EXPECT_EQ(s.totals.isShort(), c.change && c.change->isShort) << c.tendered;
        // A short tender never holds the sale back.
        EXPECT_TRUE(v.createEnabled) << c.tendered;
    }
}

TEST(CartPanelTender, QuickAmountsAndExact) {
    struct Case {
        std::int64_t tendered;
        std::optional<std::int64_t> highlighted;  // quick amount
        bool exact;
    };
    // Nothing tendered counts as exact, so 0 expects the last chip selected. 3,250 is the total
    // but none of the fixed amounts, 5,000 is a fixed amount but not the total, and 1,200 is
    // neither and selects nothing.
    const Case cases[] = {
        {0, std::nullopt, true},
        {5000, 5000, false},
        {3250, std::nullopt, true},
        {1200, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // Filled by position, with the tendered cash last. A change to the order of the fields in
        // CartTotals would change what these cases mean.
        CartTotals totals{3250, 0, 0, 3250, c.tendered};
        const TenderPadView pad = cart_panel_view::tenderOf(totals);
        // Guards the indexing below, which reaches entry 7.
        ASSERT_EQ(pad.quick.size(), 8);
        const std::int64_t amounts[] = {250, 500, 1000, 5000, 10000, 25000, 50000};
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(pad.quick[i].amountIqd, amounts[i]);
            // An empty optional compares unequal to each amount, so a case without a highlight
            // expects all seven fixed chips to be unselected.
            EXPECT_EQ(pad.quick[i].selected, c.highlighted == amounts[i]) << c.tendered;
        }
        EXPECT_EQ(pad.quick[7].label, QStringLiteral("مضبوط"));
        // The last chip carries the total of the bill instead of a fixed amount, which is why it
        // is checked outside the loop.
        EXPECT_EQ(pad.quick[7].amountIqd, 3250);
        EXPECT_EQ(pad.quick[7].selected, c.exact) << c.tendered;
    }
}

TEST(CartPanelTender, ShownOnlyOnACashBillWithLinesAndTheSettingOn) {
    struct Case {
        bool lines;
        PaymentKind kind;
        bool setting;
        bool tender;
        bool paidNow;
    };
    // The tender pad needs a cash bill, at least one line and the setting. The paid-now part needs
    // a credit bill with a line and shows here with the setting on. The two are never expected
    // together, and an empty bill gets neither.
    const Case cases[] = {
        {true, PaymentKind::cash, true, true, false},
        {true, PaymentKind::cash, false, false, false},
        {false, PaymentKind::cash, true, false, false},
        {true, PaymentKind::credit, true, false, true},
        {false, PaymentKind::credit, true, false, false},
    };
    for (const Case& c : cases) {
        QList<CartLine> lines;
        if (c.lines)
            lines.append(sell_test::cartLine("a", 1, 3000));
        CartPanelSources s = cartPanelSources(lines, c.kind);
        s.showTenderPad = c.setting;
        const CartPanelView v = cart_panel_view::of(s);
        EXPECT_EQ(v.tender.has_value(), c.tender);
        EXPECT_EQ(v.paidNow.has_value(), c.paidNow);
    }
}

TEST(CartPanelPaidNow, ChipsBelowTheTotal) {
    // Only amounts strictly below the total are offered: at 1,000 the 1,000 chip is gone, and at
    // 5,000 the list stops at 1,000. The 0 chip stays in each case.
    const std::pair<std::int64_t, QList<std::int64_t>> cases[] = {
        {3000, {0, 1000}},
        {1000, {0}},
        {30000, {0, 1000, 5000, 10000, 25000}},
        {5000, {0, 1000}},
    };
    for (const auto& [total, chips] : cases) {
        // The bill has no lines, because paidNowOf is given the total through CartTotals.
        CartState cart = freshCart(QStringLiteral("bill"), PaymentKind::credit);
        const PaidNowView part =
            cart_panel_view::paidNowOf(cart, CartTotals{total, 0, 0, total, 0});
        QList<std::int64_t> amounts;
        for (const AmountChip& chip : part.chips)
            amounts.append(chip.amountIqd);
        EXPECT_EQ(amounts, chips) << total;
        EXPECT_EQ(part.chips.first().label, QStringLiteral("بدون"));
    }
}

TEST(CartPanelPaidNow, SplitAndDebtWording) {
    const QString name = QStringLiteral("سارة");
    struct Case {
        std::int64_t total;
        std::int64_t paid;
        bool customer;
        std::int64_t paidNow;
        std::int64_t onAccount;
        QString label;
    };
    // The part paid now is the smaller of the paid amount and the total, and the rest is debt:
    // 10,000 with 5,000 paid leaves 5,000, while 7,000 with 8,000 paid gives 7,000 and 0. The
    // whole-amount wording appears only when nothing is paid now; the other wording stays even
    // when the debt is 0. Without a customer the label asks for one instead. The name goes through
    // isolate() here, so the view has to wrap it the same way.
    const Case cases[] = {
        {10000, 0, true, 0, 10000, QStringLiteral("كامل المبلغ ديناً على ") + isolate(name)},
        {10000, 5000, true, 5000, 5000, QStringLiteral("يُسجَّل ديناً على ") + isolate(name)},
        {10000, 10000, true, 10000, 0, QStringLiteral("يُسجَّل ديناً على ") + isolate(name)},
        // The total fell under what was paid: shown limited to it.
        {7000, 8000, true, 7000, 0, QStringLiteral("يُسجَّل ديناً على ") + isolate(name)},
        {10000, 0, false, 0, 10000, QStringLiteral("اختر العميل لتسجيل الدين")},
    };
    for (const Case& c : cases) {
        CartState cart = freshCart(QStringLiteral("bill"), PaymentKind::credit);
        // Written directly into the state, which lets a case hold more paid cash than the total.
        cart.cashPaidIqd = c.paid;
        if (c.customer) {
            cart.customerId = QStringLiteral("c1");
            cart.customerName = name;
        }
        const PaidNowView part =
            cart_panel_view::paidNowOf(cart, CartTotals{c.total, 0, 0, c.total, 0});
        EXPECT_EQ(part.paidNowIqd, c.paidNow) << c.total << " " << c.paid;
        EXPECT_EQ(part.onAccountIqd, c.onAccount);
        EXPECT_EQ(part.debtLabel, c.label);
        EXPECT_EQ(part.asksCustomer, !c.customer);
        // The first chip stands for paying nothing now, so it is selected exactly when the
        // paid-now figure is 0.
        EXPECT_EQ(part.chips.first().selected, c.paidNow == 0);
    }
}

TEST(CartPanelFooter, RoundingAndDiscountRows) {
    // The view writes the minus as U+2212, not the ASCII hyphen, and the strings are compared
    // exactly. The plus of a rounding up is the ASCII sign.
    const QString minus(QChar(0x2212));
    struct Case {
        std::int64_t price;
        std::int64_t discount;
        // Empty when the total needs no rounding, in which case the row is left out.
        std::optional<QString> rounding;
        bool accent;
        std::optional<QString> discountLabel;
        QString discountText;
        QString total;
    };
    // With a step of 250, 10,100 is nearer to 10,000 and loses 100, while 10,125 lies halfway and
    // goes up to 10,250. Only the rounding up is accented. A discount of 1,250 on 10,000 is 12.5%,
    // and 1,000 is written as 10% without a decimal. Both discounted totals, 8,750 and 9,000, are
    // multiples of 250, so no rounding row joins them.
    const Case cases[] = {
        {10100, 0, minus + QStringLiteral("100"), false, std::nullopt, QString(),
         QStringLiteral("10,000")},
        {10125, 0, QStringLiteral("+125"), true, std::nullopt, QString(), QStringLiteral("10,250")},
        {10000, 1250, std::nullopt, false, QStringLiteral("الخصم · 12.5% من 10,000"),
         minus + QStringLiteral("1,250"), QStringLiteral("8,750")},
        {10000, 1000, std::nullopt, false, QStringLiteral("الخصم · 10% من 10,000"),
         minus + QStringLiteral("1,000"), QStringLiteral("9,000")},
    };
    for (const Case& c : cases) {
        const CartPanelView v = cart_panel_view::of(
            cartPanelSources({sell_test::cartLine("a", 1, c.price, c.discount)}));
        EXPECT_EQ(v.roundingText, c.rounding) << c.price;
        EXPECT_EQ(v.roundingAccent, c.accent) << c.price;
        EXPECT_EQ(v.discountLabel, c.discountLabel) << c.price;
        EXPECT_EQ(v.discountText, c.discountText) << c.price;
        EXPECT_EQ(v.totalText, c.total) << c.price;
    }
}

TEST(CartPanelLines, InvoiceDiscountShowsOnEachLine) {
    CartPanelSources s =
        cartPanelSources({sell_test::cartLine("a", 2, 2500), sell_test::cartLine("b", 1, 5000)});
    s.cart.invoiceDiscountIqd = 1000;
    // The helper took its totals before the discount was set, so they are computed again.
    s.totals = cartTotalsOf(s.cart, 250, 0);
    const CartPanelView v = cart_panel_view::of(s);
    // Guards the indexing of both lines below.
    ASSERT_EQ(v.lines.size(), 2);
    EXPECT_EQ(v.lines[0].grossText, QStringLiteral("5,000"));
    // Both lines are worth 5,000 gross, so the 1,000 off the invoice splits into 500 each and
    // leaves 4,500 net. Equal lines cannot tell a split by value from an even one; that would need
    // lines of different worth.
    EXPECT_EQ(v.lines[0].netText, QStringLiteral("4,500"));
    EXPECT_EQ(v.lines[0].qtyTimesPrice, QStringLiteral("2 × 2,500"));
    EXPECT_EQ(v.lines[1].grossText, QStringLiteral("5,000"));
    EXPECT_EQ(v.lines[1].netText, QStringLiteral("4,500"));
    // A quantity of one has no multiplication to show, so the text is absent rather than "1 ×
    // 5,000".
    EXPECT_EQ(v.lines[1].qtyTimesPrice, std::nullopt);
    EXPECT_EQ(v.discountText, QString(QChar(0x2212)) + QStringLiteral("1,000"));
}

TEST(CartPanelFooter, EmptyCart) {
    CartPanelSources s = cartPanelSources({});
    // The right to discount is granted so that the hidden discount chip below can only come from
    // the empty bill. The tender pad setting, already on in the helper, does the same for the
    // missing pad.
    s.canDiscount = true;
    s.businessDate = QStringLiteral("2026-12-16");
    const CartPanelView v = cart_panel_view::of(s);
    EXPECT_TRUE(v.empty);
    EXPECT_FALSE(v.showClear);
    EXPECT_FALSE(v.showDiscountChip);
    EXPECT_FALSE(v.tender);
    EXPECT_FALSE(v.paidNow);
    EXPECT_FALSE(v.banner);
    EXPECT_FALSE(v.createEnabled);
    EXPECT_EQ(v.totalText, QStringLiteral("0"));
    EXPECT_EQ(v.dateText, QStringLiteral("2026-12-16"));
    EXPECT_EQ(v.customerText, QStringLiteral("نقد"));
}

TEST(CartPanelCreate, Enabling) {
    struct Case {
        PaymentKind kind;
        bool customer;
        bool posting;
        bool enabled;
    };
    // A cash bill needs no customer, but a credit bill does, since its debt has to be recorded on
    // someone. A sale being posted disables the button even for a bill that is otherwise ready.
    const Case cases[] = {
        {PaymentKind::cash, false, false, true},
        {PaymentKind::credit, false, false, false},
        {PaymentKind::credit, true, false, true},
        {PaymentKind::cash, false, true, false},
    };
    for (const Case& c : cases) {
        CartPanelSources s = cartPanelSources({sell_test::cartLine("a", 1, 3000)}, c.kind);
        if (c.customer) {
            s.cart.customerId = QStringLiteral("c1");
            s.cart.customerName = QStringLiteral("سارة");
        }
        s.posting = c.posting;
        EXPECT_EQ(cart_panel_view::of(s).createEnabled, c.enabled);
    }
}

TEST(CartPanelBanner, CountAndRightWording) {
    struct Case {
        int count;
        bool canApprove;
        std::optional<QString> text;
    };
    // The Arabic wording has separate forms for one line and for two, neither with a digit, and
    // starts with the number at three. The second half depends on canApprove: either the right is
    // lacking or the owner will be told. A count of 0 gives no banner.
    const Case cases[] = {
        {0, true, std::nullopt},
        {1, false, QStringLiteral("سطر واحد بأقل من الكلفة — لا تملك صلاحية البيع بأقل من الكلفة")},
        {2, true, QStringLiteral("سطران بأقل من الكلفة — سيُبلَّغ المالك بهذا البيع")},
        {3, true, QStringLiteral("3 أسطر بأقل من الكلفة — سيُبلَّغ المالك بهذا البيع")},
    };
    for (const Case& c : cases) {
        CartPanelSources s = cartPanelSources({sell_test::cartLine("a", 1, 3000)});
        // The count is set by hand on a bill with a single line, so the view must take it from its
        // sources and not work it out from the lines.
        s.belowCostCount = c.count;
        s.canApproveBelowCost = c.canApprove;
        const CartPanelView v = cart_panel_view::of(s);
        // Maps the banner to its text first, so a missing banner and a wrong text are caught by
        // one comparison without dereferencing an empty optional.
        EXPECT_EQ(v.banner ? std::optional<QString>(v.banner->text) : std::nullopt, c.text);
        if (v.banner) {
            EXPECT_EQ(v.banner->canApprove, c.canApprove);
        }
        // The banner informs only; checkout settles the approval.
        EXPECT_TRUE(v.createEnabled);
    }
}

}  // namespace
}  // namespace velora
