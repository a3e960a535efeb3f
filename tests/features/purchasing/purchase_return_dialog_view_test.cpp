// The new supplier return dialog's view: the quantities (clamped, ordered
// as chosen, kept across searches), the footer and subtitles, the delivery
// cards, the scans and the scan hold, and the text a posting reports.

#include "features/purchasing/application/purchase_return_dialog_view.h"

#include "core/providers/provider_container.h"
#include "data/inventory/inventory_scan_providers.h"
#include "features/purchasing/application/purchase_return_run.h"

#include "returns_ground.h"
#include "support/print_to.h"
#include "support/provider_fixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace velora {
namespace {

// Tests the dialog's state without widgets, in two layers. The first works on a plain
// PurchaseReturnDialogInput: set() and applyScan() change it, and of() turns it, with the batches
// currently listed, into the view. Choices live in the input and not in the list, so they survive
// a new search. The second layer drives the holder, which puts the same state on a container with
// a database behind it, follows published scans and counts as a scan hold while it lives. The
// batches made here derive their texts from the id and the invoice, so an equal invoice means the
// same delivery.
ReturnableBatch batch(const char* id, std::int64_t onHand, std::int64_t cost,
                      const char* invoice = "pi1") {
    ReturnableBatch b;
    b.batchId = QString::fromLatin1(id);
    b.productName = QStringLiteral("Item ") + b.batchId;
    b.batchNumber = QStringLiteral("L-") + b.batchId;
    b.onHand = onHand;
    b.unitCost = cost;
    b.arrivalInvoiceId = QString::fromLatin1(invoice);
    b.arrivalDocNo = QStringLiteral("PUR-") + b.arrivalInvoiceId;
    b.supplierName = QStringLiteral("مذخر ") + b.arrivalInvoiceId;
    return b;
}

// Flattens the chosen lines to texts such as "a=2", so that one comparison covers both the order
// and the quantities.
QStringList order(const PurchaseReturnDialogInput& in) {
    QStringList ids;
    for (const PurchaseReturnLine& l : purchase_return_dialog_view::lines(in))
        ids << l.batch.batchId + QLatin1Char('=') + QString::number(l.qty);
    return ids;
}

TEST(PurchaseReturnDialogViewTest, QuantitiesAreClampedAndKeepTheOrderTheyWereChosenIn) {
    // The quantity on hand is the cap: 5, 3 and 0.
    const ReturnableBatch a = batch("a", 5, 100);
    const ReturnableBatch b = batch("b", 3, 100);
    const ReturnableBatch none = batch("z", 0, 100);
    // The steps act on one input in turn, so `lines` is what stands after this step and the ones
    // before it. Reordering the table changes what is expected.
    struct Step {
        const ReturnableBatch* batch;
        std::int64_t value;
        QStringList lines;
    };
    const Step steps[] = {
        {&a, 2, {"a=2"}},           {&b, 9, {"a=2", "b=3"}},  // above the cap: the cap
        {&a, -4, {"b=3"}},                                    // below 0: 0, which drops it
        {&a, 1, {"b=3", "a=1"}},                              // chosen again: at the end
        {&none, 1, {"b=3", "a=1"}},                           // nothing returnable: never a line
        {&b, 3, {"b=3", "a=1"}},                              // changed in place keeps its place
    };
    PurchaseReturnDialogInput in;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.batch->batchId.toStdString() + " " + std::to_string(s.value));
        // set() takes the new quantity itself, not a difference to add.
        purchase_return_dialog_view::set(in, *s.batch, s.value);
        EXPECT_EQ(order(in), s.lines);
    }
    // The rows follow the list handed in, a, b, z, and not the order of choice, which is b, a by
    // now. So rows[1] is b at 3 of 3 and rows[2] is z with nothing on hand.
    const PurchaseReturnDialogView v = purchase_return_dialog_view::of({{a, b, none}, {}}, in);
    ASSERT_EQ(v.rows.size(), 3);
    EXPECT_FALSE(v.rows[2].allEnabled);
    EXPECT_FALSE(v.rows[2].plusEnabled);
    EXPECT_FALSE(v.rows[1].plusEnabled) << "plus stops at the cap";
    EXPECT_TRUE(v.rows[1].minusEnabled);
    // The tip names the cap of 3 and not what is left to add, which is 0 here.
    EXPECT_EQ(v.rows[1].allTip, QStringLiteral("الكل (3)"));
}

TEST(PurchaseReturnDialogViewTest, NextCarriesTheRunningTotalAndNeedsALine) {
    PurchaseReturnDialogInput in;
    PurchaseReturnDialogView v = purchase_return_dialog_view::of({{batch("a", 5, 2500)}, {}}, in);
    EXPECT_FALSE(v.nextEnabled);
    EXPECT_EQ(v.nextLabel, QStringLiteral("التالي"));
    // A freshly made batch is passed each time, so the row below can be found as chosen by its id
    // alone and not by the object.
    purchase_return_dialog_view::set(in, batch("a", 5, 2500), 4);
    v = purchase_return_dialog_view::of({{batch("a", 5, 2500)}, {}}, in);
    EXPECT_TRUE(v.nextEnabled);
    // 4 * 2,500. Without a line the label stands bare, as checked above, instead of showing a
    // zero.
    EXPECT_EQ(v.nextLabel, QStringLiteral("التالي · 10,000"));
    EXPECT_TRUE(v.rows[0].chosen);
    EXPECT_EQ(v.subtitle, QStringLiteral("اختر من كل المخزن — يُقسَّم على القوائم الواردة تلقائياً"));
}

TEST(PurchaseReturnDialogViewTest, ChoicesOutliveTheSearchThatListedThem) {
    PurchaseReturnDialogInput in;
    purchase_return_dialog_view::set(in, batch("a", 5, 100), 2);
    in.search = QStringLiteral("other");
    // The new search lists only b; a stays in the draft.
    const PurchaseReturnDialogView v =
        purchase_return_dialog_view::of({{batch("b", 5, 100)}, {}}, in);
    ASSERT_EQ(v.rows.size(), 1);
    EXPECT_EQ(v.rows[0].qty, 0);
    // The count and the total, 2 * 100, come from the input, although the one visible row has
    // quantity 0. The footer must not be summed from the rows.
    EXPECT_EQ(v.lineCount, 1);
    EXPECT_EQ(v.total, 200);
    // The draft still has the batch itself, not just an id that would have to be looked up in a
    // list no longer holding it.
    EXPECT_EQ(purchase_return_dialog_view::draftOf(in).lines.front().batch.batchId,
              QStringLiteral("a"));
}

TEST(PurchaseReturnDialogViewTest, TwoDeliveriesMakeTwoCardsInTheOrderTheyFirstOccur) {
    PurchaseReturnDialogInput in;
    // pi2 is met first, through c, so its card leads. The later b joins that card although pi1
    // came in between.
    purchase_return_dialog_view::set(in, batch("c", 6, 4000, "pi2"), 2);
    purchase_return_dialog_view::set(in, batch("a", 5, 2500, "pi1"), 1);
    purchase_return_dialog_view::set(in, batch("b", 5, 1000, "pi2"), 3);
    in.step = 2;
    in.settlement = PurchaseReturnSettlement::cash;
    // The list is empty on purpose: the cards are built from the chosen lines alone.
    const PurchaseReturnDialogView v = purchase_return_dialog_view::of({}, in);
    EXPECT_EQ(v.subtitle, QStringLiteral("2 مستند · 3 دفعة"));
    ASSERT_EQ(v.cards.size(), 2);
    EXPECT_EQ(v.cards[0].invoiceId, QStringLiteral("pi2"));
    // c gives 2 * 4,000 and b gives 3 * 1,000, together 11,000 from 2 batches and 5 units.
    EXPECT_EQ(v.cards[0].value, QStringLiteral("11,000"));
    EXPECT_TRUE(v.cards[0].detail.endsWith(QStringLiteral(" · 2 دفعة · 5 وحدة")));
    EXPECT_EQ(v.cards[1].value, QStringLiteral("2,500"));
    EXPECT_EQ(v.total, 13500);
    // The two escapes are the Unicode left-to-right isolate and its end, which keep the number in
    // one piece inside right-to-left text. A search for the bare amount and currency would not
    // match.
    EXPECT_TRUE(v.settlementNote.contains(QStringLiteral("\u206613,500\u2069 د.ع")));
    EXPECT_TRUE(v.settlementNote.endsWith(QStringLiteral(" إلى درج الصندوق الحالي.")));
}

TEST(PurchaseReturnDialogViewTest, AScanGoesBackToPickingAndKeepsEverythingChosen) {
    PurchaseReturnDialogInput in;
    in.expiringOnly = true;
    purchase_return_dialog_view::set(in, batch("a", 5, 100), 2);
    in.step = 2;
    in.reason = PurchaseReturnReason::recall;
    in.settlement = PurchaseReturnSettlement::cash;
    in.note = QStringLiteral("مع المندوب");
    // Exactly three things change: the step, the filter and the search. The filter has to go off,
    // or a scanned batch that is not expiring would stay hidden.
    purchase_return_dialog_view::applyScan(in, QStringLiteral("6281000000011"));
    EXPECT_EQ(in.step, 1);
    EXPECT_FALSE(in.expiringOnly);
    EXPECT_EQ(in.search, QStringLiteral("6281000000011"));
    EXPECT_EQ(order(in), QStringList{QStringLiteral("a=2")});
    EXPECT_EQ(in.reason, PurchaseReturnReason::recall);
    EXPECT_EQ(in.settlement, PurchaseReturnSettlement::cash);
    EXPECT_EQ(in.note, QStringLiteral("مع المندوب"));
}

// A single document is worded without a number; from the second case on the count is part of the
// sentence.
TEST(PurchaseReturnRunTest, TheIssuedTextCountsDocumentsAndCarriesTheValue) {
    EXPECT_EQ(purchase_return_run::issuedText(1, 12500),
              QStringLiteral("صدر مستند إرجاع بقيمة 12,500 د.ع"));
    EXPECT_EQ(purchase_return_run::issuedText(2, 74000),
              QStringLiteral("صدرت 2 مستندات إرجاع بقيمة 74,000 د.ع"));
}

class PurchaseReturnDialogHolderTest : public testing::ProviderFixture {
protected:
    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }
    void SetUp() override {
        // The base comes first, since the rows need its database.
        ProviderFixture::SetUp();
        sql(testing::returnsGround());
    }
    // A count of holders, not a flag, so two open dialogs give 2.
    int holds() { return m_container->read(inventoryScanHoldsProvider).state(); }
    // Publishes the scan on the shared provider instead of calling the holder, so the holder's own
    // listening is tested too.
    void scan(const char* code) {
        m_container->read(inventoryScanProvider)
            .set(QString::fromLatin1(code), std::nullopt, std::nullopt);
    }
    QStringList listed(const PurchaseReturnDialogViewHolder& h) {
        QStringList ids;
        for (const PurchaseReturnBatchRow& r : h.state().rows)
            ids << r.batchId;
        return ids;
    }
};

TEST_F(PurchaseReturnDialogHolderTest, OpenedWithAScanItSearchesForTheCodeWithTheFilterOff) {
    // The two arguments pull apart: the filter is asked for, yet a scan comes with it. The scan
    // wins.
    PurchaseReturnDialogViewHolder h(*m_container, /*expiringOnly=*/true,
                                     QStringLiteral("6281000000011"));
    EXPECT_EQ(h.input().search, QStringLiteral("6281000000011"));
    EXPECT_FALSE(h.state().expiringOnly);
    EXPECT_EQ(h.state().step, 1);
    // The input is set when the constructor returns, but the rows arrive later from the database.
    settleUntil([&] { return !h.state().rows.isEmpty(); });
    EXPECT_EQ(listed(h), QStringList{QStringLiteral("b1")});
}

TEST_F(PurchaseReturnDialogHolderTest, FromTheExpiryPageTheFilterStartsOnAndAScanTurnsItOff) {
    PurchaseReturnDialogViewHolder h(*m_container, /*expiringOnly=*/true, std::nullopt);
    EXPECT_TRUE(h.state().expiringOnly);
    EXPECT_TRUE(h.state().emptyShown) << "while loading the list counts as empty";
    settleUntil([&] { return !h.state().rows.isEmpty(); });
    EXPECT_EQ(listed(h), QStringList{QStringLiteral("b3")});  // only the expired batch
    EXPECT_TRUE(h.state().rows[0].expired);

    h.setQuantity(QStringLiteral("b3"), 2);
    h.next();
    ASSERT_EQ(h.state().step, 2);
    scan("6281000000011");
    // The step and the filter follow the scan at once; just the list needs waiting for.
    EXPECT_EQ(h.state().step, 1);
    EXPECT_FALSE(h.state().expiringOnly);
    // Waits for b1 by name, because the old row of b3 may still be listed and a test for any row
    // would pass too soon.
    settleUntil([&] { return listed(h) == QStringList{QStringLiteral("b1")}; });
    EXPECT_EQ(h.state().lineCount, 1) << "the earlier choice stays";
    // The first toggle takes the 20 on hand, the second goes back to 0.
    h.toggleAll(QStringLiteral("b1"));
    EXPECT_EQ(h.state().rows[0].qty, 20);
    h.toggleAll(QStringLiteral("b1"));
    EXPECT_EQ(h.state().rows[0].qty, 0);
    h.step(QStringLiteral("b1"), 1);
    // One b1 at 2,500 plus the two b3 at 4,000 chosen before the scan, which are not listed any
    // more.
    EXPECT_EQ(h.state().nextLabel, QStringLiteral("التالي · 10,500"));
}

TEST_F(PurchaseReturnDialogHolderTest, TheScanHoldIsTakenAfterSetupAndTwoHoldersAddUp) {
    // Held by pointers so that the test decides when each one is destroyed.
    auto first =
        std::make_unique<PurchaseReturnDialogViewHolder>(*m_container, false, std::nullopt);
    EXPECT_EQ(holds(), 0) << "never while the screen is being built";
    QCoreApplication::processEvents();
    EXPECT_EQ(holds(), 1);
    auto second =
        std::make_unique<PurchaseReturnDialogViewHolder>(*m_container, false, std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(holds(), 2);
    // Their lists read before they go, so no read is left behind.
    settleUntil([&] { return !first->state().rows.isEmpty() && !second->state().rows.isEmpty(); });
    first.reset();
    // The release is deferred like the taking: the holder is gone, but the count falls only when
    // the events run.
    EXPECT_EQ(holds(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(holds(), 1);
    second.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(holds(), 0);
}

}  // namespace
}  // namespace velora
