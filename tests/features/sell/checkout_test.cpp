// Pressing complete sale: the gate and rights, the approvals settled in turn
// with the figures they were given for, the bill frozen while it posts, the
// reset of the posted bill only, and the upload started afterwards.

#include "features/sell/application/checkout.h"
#include "checkout_fixture.h"
#include "domain/sale/sale_failure.h"
#include "features/sell/application/submit_sale.h"
#include "support/print_to.h"
#include "support/rows.h"

#include <future>

#include <gtest/gtest.h>

namespace velora {
namespace {

using checkout_test::pieceItem;
using checkout_test::pieceLine;
using testing::await;

class CheckoutTest : public checkout_test::CheckoutFixture {
protected:
    std::int64_t overridesOf(const char* kind) {
        return count("SELECT count(*) FROM document_overrides WHERE kind = ?",
                     {QString::fromLatin1(kind)});
    }
};

TEST_F(CheckoutTest, ACashSalePostsResetsOnlyThatBillAndStartsTheUpload) {
    cart().add(pieceLine("q", 3, 1000));
    const QString posted = cart().state().id;
    const auto sale = submit();
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->invoiceId, posted);
    EXPECT_EQ(sale->docNo, QStringLiteral("INV-T1-000001"));
    EXPECT_EQ(sale->totalIqd, 3000);
    EXPECT_TRUE(std::holds_alternative<CheckoutPosted>(checkout().state()));
    EXPECT_TRUE(cart().state().isEmpty());
    EXPECT_NE(cart().state().id, posted);
    EXPECT_EQ(bills().state().order, QStringList{cart().state().id});
    EXPECT_FALSE(cart().isFrozen());
    settleUntil([&] { return *m_drains == 1; });
    EXPECT_EQ(*m_drains, 1);
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE id = ?", {posted}), 1);
}

TEST_F(CheckoutTest, RefusalsBeforeWritingLeaveTheBillAsItWas) {
    // The gate closed: nothing is read from the bill.
    cart().add(pieceLine("q", 1, 1000));
    m_container->read(checkout_test::checkoutGateProvider).set(PostingGate(NoOpenShift{}));
    EXPECT_FALSE(submit());
    EXPECT_TRUE(std::holds_alternative<CheckoutBlocked>(checkout().state()));
    EXPECT_EQ(submitNoticeFor(checkout().state()),
              (SubmitNotice{kCheckoutBlockedText, true, SubmitNotice::kRefusedMs, 340}));

    atTill(QStringLiteral("u1"), {});
    EXPECT_FALSE(submit());
    EXPECT_EQ(refusal().code(), QStringLiteral("not_permitted"));
    EXPECT_EQ(refusal(), SaleFailure::notPermitted(QStringLiteral("البيع")));

    atTill(QStringLiteral("u1"), {Permission::sell});
    cart().add(pieceLine("z", 1, 0));
    EXPECT_FALSE(submit());
    EXPECT_EQ(refusal(), SaleFailure::unpriced(QStringLiteral("مادة z")));
    EXPECT_EQ(cart().state().lineCount(), 2);
    EXPECT_EQ(count("SELECT count(*) FROM invoices"), 0);
}

TEST_F(CheckoutTest, ACashierOversellsWithoutARecordButCannotSellBelowCost) {
    // 105 pieces of q with 100 on hand: only an oversell.
    cart().add(pieceLine("q", 105, 1000));
    ASSERT_TRUE(submit());
    EXPECT_EQ(overridesOf("negative_stock"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE note IS NOT NULL"), 1);

    // 25 of p at 400 with 20 on hand at 450: the oversell is granted
    // (unrecorded) and stays in the bill, then the below-cost approval is
    // refused.
    cart().add(pieceLine("p", 25, 400));
    EXPECT_FALSE(submit());
    EXPECT_EQ(refusal(),
              SaleFailure::notPermitted(permissions::label(Permission::approveBelowCost)));
    ASSERT_EQ(cart().state().overrides.size(), 1);
    EXPECT_EQ(cart().state().overrides[0].kind, OverrideKind::negativeStock);
    EXPECT_FALSE(cart().state().overrides[0].recorded);
    EXPECT_EQ(cart().state().overrides[0].figure, 5);

    // A manager at the same till approves the rest; the oversell keeps the
    // pass it was given (a change of the person unlocked would drop it).
    atTill(QStringLiteral("m1"), checkout_test::managerRights());
    ASSERT_TRUE(submit());
    EXPECT_EQ(overridesOf("negative_stock"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM document_overrides WHERE kind = 'below_cost' AND "
                    "approved_by = 'm1' AND reason = ?",
                    {kDirectOverrideReason}),
              2);  // one per item: 20 from the batch, 5 oversold on it
}

TEST_F(CheckoutTest, AGrantCoversItsOwnFigureAndALargerOneIsAskedAgain) {
    // The manager approved selling p at 400 a piece (a loss of 50 each).
    const auto priorGrant = [](std::int64_t figure) {
        OverrideGrant grant = sales_test::grant(OverrideKind::belowCost, QStringLiteral("p"));
        grant.figure = figure;
        return grant;
    };
    const struct {
        std::int64_t price;
        bool posts;
    } cases[] = {{400, true}, {420, true}, {300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        cart().add(pieceLine("p", 2, c.price));
        cart().grantOverride(priorGrant(400));
        EXPECT_EQ(submit().has_value(), c.posts);
        if (!c.posts) {
            EXPECT_EQ(refusal(),
                      SaleFailure::notPermitted(permissions::label(Permission::approveBelowCost)));
            cart().clear();
        }
    }
    EXPECT_EQ(overridesOf("below_cost"), 2);
}

TEST_F(CheckoutTest, ADiscountAboveTheCeilingAndACustomerOverTheLimitAreAskedInTurn) {
    testing::await(db::applyTransaction(
        pool(), [](db::Connection& c) { sales_test::customer(c, "c1", 100000); }));
    sql({testing::insertRow(
        "party_ledger",
        {{"party_kind", "customer"}, {"party_id", "c1"}, {"amount_iqd", "60000"}})});
    cart().add(pieceLine("q", 50, 1100));
    cart().setLineDiscount("q", 5000);  // 9.1 % with no ceiling at all
    cart().setPaymentKind(PaymentKind::credit);
    cart().setCustomer(QStringLiteral("c1"), QStringLiteral("زبون c1"));
    atTill(QStringLiteral("m1"), checkout_test::managerRights());
    ASSERT_TRUE(submit());
    EXPECT_EQ(overridesOf("discount_over_ceiling"), 1);
    EXPECT_EQ(overridesOf("credit_limit"), 1);
    const QString detail = std::get<QString>(
        value("SELECT detail FROM document_overrides WHERE kind = 'credit_limit'"));
    EXPECT_TRUE(detail.startsWith(
        QStringLiteral(R"({"balance_after":110000,"limit":100000,"on_account":50000,"prompt":)")))
        << detail.toStdString();
}

TEST_F(CheckoutTest, AnExpiredGrantThePharmacyNoLongerAllowsIsDroppedWithANotice) {
    cart().add(pieceLine("q", 2, 1000));
    OverrideGrant stuck = sales_test::grant(OverrideKind::expiredDispense, QStringLiteral("q"));
    stuck.figure = 2;
    cart().grantOverride(stuck);
    atTill(QStringLiteral("m1"), checkout_test::managerRights(), /*allowExpired=*/false);
    ASSERT_TRUE(submit());
    const auto* posted = std::get_if<CheckoutPosted>(&checkout().state());
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->notice, Checkout::kExpiredGrantsDropped);
    EXPECT_EQ(overridesOf("expired_dispense"), 0);
    EXPECT_TRUE(
        submitNoticeFor(checkout().state())->text.endsWith(Checkout::kExpiredGrantsDropped));

    // Stock that is only expired is still refused by the setting.
    testing::await(db::applyTransaction(pool(), [](db::Connection& c) {
        sales_test::batch(c, "old", "e", "2025-12-31", "2025-06-01T08:00:00.000Z", 100);
        sales_test::stock(c, "old", "e", 10);
    }));
    cart().add(pieceLine("e", 2, 1000));
    EXPECT_FALSE(submit());
    EXPECT_EQ(refusal(), SaleFailure::expiredOverrideDisabled());
}

TEST_F(CheckoutTest, WhilePostingTheBillIsFrozenAndAScanWaitsForTheFreshBill) {
    // Two open bills: `other` parked with a line, `posting` active.
    cart().add(pieceLine("q", 1, 1000));
    const QString other = cart().state().id;
    bills().openNew();
    cart().add(pieceLine("q", 4, 1000));
    const QString posting = cart().state().id;
    const CartState otherBefore = bills().billOf(other);

    // The writer is held, so the posting waits once the approvals are settled.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto held = pool().write([released](db::Connection&) { released.wait(); });
    auto submitting = checkout().submit();
    settleUntil([&] { return std::holds_alternative<CheckoutPosting>(checkout().state()); });

    cart().addScanned(pieceItem("p", 1500), 1);
    cart().setQty("q", 9);
    bills().switchTo(other);
    bills().openNew();
    const auto second = await(checkout().submit());
    EXPECT_FALSE(second);
    EXPECT_EQ(cart().state().id, posting);
    EXPECT_EQ(cart().heldCount(), 1);

    release.set_value();
    await(std::move(held));
    const auto sale = await(std::move(submitting));
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->invoiceId, posting);
    EXPECT_EQ(sale->totalIqd, 4000);  // the quantity as it was pressed

    const BillsState tabs = bills().state();
    EXPECT_EQ(tabs.order.size(), 2);
    EXPECT_FALSE(tabs.order.contains(posting));
    EXPECT_EQ(tabs.order[0], other);
    EXPECT_EQ(tabs.activeId, cart().state().id);
    EXPECT_EQ(bills().billOf(other), otherBefore);
    ASSERT_EQ(cart().state().lineCount(), 1);
    EXPECT_EQ(cart().state().lines[0].productId, QStringLiteral("p"));
    EXPECT_EQ(count("SELECT count(*) FROM invoices"), 1);
}

}  // namespace
}  // namespace velora
