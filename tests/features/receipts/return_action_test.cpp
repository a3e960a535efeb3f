// The return action: the gate and the right before anything else, the
// states it ends in, the draft id kept until a return is posted (so a retry
// after a lost answer replays), and what follows a posted return.

#include "features/receipts/application/return_action.h"
#include "receipts_fixture.h"

#include <gtest/gtest.h>

namespace velora::testing {
namespace {

using returns_test::line;
using returns_test::SeededSale;

// Runs the action without any widgets, against the same seeded database as the page. Each test
// submits quantities by sold line id and then checks the action's state, the documents written and
// the follow-ups recorded in m_afterwards.
class ReturnActionTest : public ReceiptsFixture {
protected:
    // A cash sale of 3 pieces at 1,000 without a customer.
    void seedCashSale() {
        SeededSale s;
        s.subtotal = 3000;
        seedSale(s, {line("i1", 3)});
    }
    // Reads the sold lines again on each call, so a second return sees what the first one took. An
    // empty result means that nothing was posted; the reason is then in the action's state.
    std::optional<PostedReturn> submit(QHash<QString, std::int64_t> qty,
                                       PaymentKind kind = PaymentKind::cash,
                                       QString reason = QStringLiteral("العلبة سليمة")) {
        auto task =
            action().submit(linesOf("sale-1"), "INV-T1-000001", "sale-1", qty, reason, kind);
        return await(std::move(task));
    }
    // Empty for any state other than a failure, so a blocked or errored action cannot pass for a
    // refusal with a code.
    QString failureCode() {
        const auto* failed = std::get_if<ReturnFailed>(&action().state());
        return failed ? failed->failure.code() : QString();
    }
    std::int64_t returnsPosted() {
        return count("SELECT count(*) FROM invoices WHERE doc_type = 'sale_return'");
    }
};

TEST(ReturnGate, EachClosedGateHasItsOwnReason) {
    const struct {
        ClosedGate gate;
        QString reason;
    } cases[] = {
        {SessionLoading{}, "جارٍ تحميل بيانات الجلسة…"},
        {DayClosed{"2026-03-10"},
         "تم إغلاق يوم العمل (\u20662026-03-10\u2069) — لا يمكن ترحيل مردود فيه."},
        {NoOpenShift{}, "لا توجد جلسة نقدية مفتوحة — افتح الصندوق أولاً."},
        {NoTerminal{}, "لا يمكن ترحيل مردود الآن — تحقّق من تسجيل هذا الجهاز وحالته."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(return_gate::reason(c.gate), c.reason);
    // An open gate yields no closed reason, while a closed one comes back with its details, here
    // the date.
    EXPECT_FALSE(return_gate::closedOf(PostingGate{PostingContext{}}));
    EXPECT_EQ(return_gate::closedOf(PostingGate{DayClosed{"d"}}), ClosedGate{DayClosed{"d"}});
}

TEST(ReturnAfterwards, ACashPartOpensTheDrawerOnceAndAutomaticReceiptsPrintTheReturn) {
    const struct {
        bool autoReceipt;
        std::int64_t cash;
        ReturnAfterwardsPlan plan;
    } cases[] = {
        {false, 0, {false, false, false}},
        {false, 2000, {false, false, true}},
        {true, 0, {true, false, false}},
        {true, 2000, {true, true, false}},
    };
    // The first flag follows the automatic receipt. Cash sets the second when a receipt is printed
    // and the third when none is, never both, so 2,000 in cash opens the drawer once in either
    // case.
    for (const auto& c : cases)
        EXPECT_EQ(planAfterReturn(c.autoReceipt, c.cash), c.plan) << c.autoReceipt << c.cash;
}

TEST_F(ReturnActionTest, AClosedGateBlocksWithWhatClosedIt) {
    seedTill(/*openShift=*/false);
    seedCashSale();
    EXPECT_FALSE(submit({{"i1", 1}}));
    EXPECT_EQ(action().state(), ReturnState{ReturnBlocked{NoOpenShift{}}});

    // The shift is opened in the same step as the day is closed, so the missing shift can no
    // longer be the reason and only the closed day remains.
    sql({"UPDATE shifts SET status = 'open' WHERE id = 's1'",
         "INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
         "created_at) VALUES ('dc', 'ph', '2026-03-10', 'x', 'u1', 'x')"});
    settleUntil([&] { return gateIs<DayClosed>(); });
    EXPECT_FALSE(submit({{"i1", 1}}));
    EXPECT_EQ(action().state(), ReturnState{ReturnBlocked{DayClosed{"2026-03-10"}}});
    EXPECT_EQ(returnsPosted(), 0);
}

TEST_F(ReturnActionTest, RefusalsBeforePostingKeepNothing) {
    seedTill();
    seedCashSale();
    // Three drafts fail in turn on a sale of 3 pieces: none chosen, 4 of 3, and a refund on
    // account where the sale has no customer to credit.
    EXPECT_FALSE(submit({{"i1", 0}}));
    EXPECT_EQ(failureCode(), "empty_cart");
    EXPECT_FALSE(submit({{"i1", 4}}));
    EXPECT_EQ(failureCode(), "return_exceeds_original");
    EXPECT_FALSE(submit({{"i1", 1}}, PaymentKind::credit));
    EXPECT_EQ(failureCode(), "refund_needs_customer");

    sql({"DELETE FROM role_permissions WHERE id = 'cashier:return_sale'"});
    // The right is withdrawn in the database and reaches the action through its provider;
    // submitting sooner could still post.
    settleUntil([&] { return !m_container->read(canProvider(Permission::returnSale)); });
    EXPECT_FALSE(submit({{"i1", 1}}));
    EXPECT_EQ(failureCode(), "not_permitted");
    const auto* failed = std::get_if<ReturnFailed>(&action().state());
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->failure.message().contains("إرجاع مبيعات"));
    EXPECT_EQ(returnsPosted(), 0);
    EXPECT_TRUE(m_afterwards.isEmpty());
}

TEST_F(ReturnActionTest, APostedReturnIsShownAsPostedAndTheNextGetsANewId) {
    seedTill();
    seedCashSale();
    const QString firstId = action().draftId();
    const auto posted = submit({{"i1", 2}});
    ASSERT_TRUE(posted);
    // 2 pieces at 1,000 give 2,000, all in cash because the sale has no customer.
    EXPECT_EQ(*posted, (PostedReturn{"RET-T1-000001", 2000, 0, 2}));
    EXPECT_EQ(action().state(), ReturnState{ReturnPosted{*posted}});
    EXPECT_EQ(m_afterwards, QStringList{firstId + ":2000"}) << "the drawer opens for the cash";
    EXPECT_NE(action().draftId(), firstId);

    // Takes the third and last piece. It succeeds as a document of its own only because the draft
    // id has changed; under the old id it would replay the first return.
    ASSERT_TRUE(submit({{"i1", 1}}));
    EXPECT_EQ(returnsPosted(), 2) << "a new return after one was posted";
    action().reset();
    EXPECT_EQ(action().state(), ReturnState{ReturnIdle{}});
}

TEST_F(ReturnActionTest, ARetryAfterALostAnswerReplaysInsteadOfPostingTwice) {
    seedTill();
    seedCashSale();
    // A refusal keeps the id.
    const QString id = action().draftId();
    // 9 of 3 pieces is refused before posting, and the id must survive that.
    EXPECT_FALSE(submit({{"i1", 9}}));
    EXPECT_EQ(action().draftId(), id);

    // The return commits under that id but its answer is lost (the error is
    // raised after the commit): the sheet still holds the same id.
    ReturnDraft draft;
    draft.id = id;
    draft.saleId = "sale-1";
    draft.saleDocNo = "INV-T1-000001";
    draft.note = "العلبة سليمة";
    draft.lines = {ReturnDraftLine{linesOf("sale-1").first(), 1}};
    // Posts through the repository directly, so the action never hears of the success and keeps
    // its id. The gate must be open here, since std::get throws on any other alternative.
    auto committed =
        m_container->read(returnsRepositoryProvider)
            ->postSaleReturn(std::get<PostingContext>(m_container->read(postingGateProvider)),
                             draft);
    const PostedReturn first = await(std::move(committed));

    const auto retried = submit({{"i1", 1}});
    ASSERT_TRUE(retried);
    // The same id brings back the first answer, number and amounts included, and the count stays
    // at one document.
    EXPECT_EQ(*retried, first);
    EXPECT_EQ(returnsPosted(), 1);
}

TEST_F(ReturnActionTest, AnUnexpectedErrorEndsErroredAndKeepsTheId) {
    seedTill();
    seedCashSale();
    // Posting a cash refund needs this table, so its absence makes the posting fail with an error
    // that is not one of the known refusals.
    sql({"DROP TABLE cash_ledger"});
    const QString id = action().draftId();
    EXPECT_FALSE(submit({{"i1", 1}}));
    EXPECT_EQ(action().state(), ReturnState{ReturnErrored{}});
    // After such an error the caller cannot tell whether the return was committed, so the id is
    // kept for a retry. The count below shows that here no document stayed behind.
    EXPECT_EQ(action().draftId(), id);
    EXPECT_EQ(returnsPosted(), 0);
}

}  // namespace
}  // namespace velora::testing
