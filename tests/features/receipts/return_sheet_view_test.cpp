// The return sheet's view, made from the sale's lines, the action's state
// and what the person chose: pack levels, the stepper's bounds, the figures,
// the refund kind, the notes and when the confirm button may be used.

#include "features/receipts/application/return_sheet_view.h"
#include "receipts_fixture.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// A line of `sold` pieces (returned `returned`) at 100 a piece, 10 to a
// strip and 3 strips to a box when `packed`.
ReturnableLine sheetLine(const QString& id, std::int64_t sold, std::int64_t returned = 0,
                         bool packed = false, std::optional<std::int64_t> unitFactor = {}) {
    // The id links a line to a test's choices: quantities and picked levels are maps keyed by this
    // same invoiceItemId, so "a" here is "a" in the input.
    ReturnableLine l;
    l.invoiceItemId = id;
    l.productId = "p-" + id;
    l.productNameSnapshot = "مادة " + id;
    l.batchNumberSnapshot = "L-1";
    l.expiryDateSnapshot = QDate(2027, 6, 30);
    l.unitPriceIqd = 100;
    // The gross follows the sold count, so a piece refunds 100 whatever the quantity: 3 sold gives
    // 300, and one back gives 300 / 3 = 100. Tests that need another price overwrite grossIqd
    // afterwards.
    l.grossIqd = 100 * sold;
    l.soldQty = sold;
    l.returnedQty = returned;
    l.unitFactor = unitFactor;
    // Without this the pack stays empty and the line has no levels at all. With it a strip holds
    // 10 pieces and a box 3 * 10 = 30, the figures behind the pack cases below.
    if (packed)
        l.pack = PackConfig(DosageForm::tablet, 3, 10);
    return l;
}

// These sources are already fully read, so a view made from them reaches the form at once. A test
// then changes the one thing it is about, such as the action, the split or the rounding.
ReturnSheetSources sheetSources(QList<ReturnableLine> lines, bool customer = false) {
    ReturnSheetSources s;
    s.receipt.id = "sale-1";
    s.receipt.docNo = "INV-T1-000001";
    s.receipt.totalIqd = 10000;
    // A customer's sale has 4,000 of its 10,000 paid, which leaves a debt a refund can reduce. A
    // sale without a customer is paid in full.
    s.receipt.paidIqd = customer ? 4000 : 10000;
    if (customer)
        s.receipt.customerId = "c1";
    s.linesLoading = false;
    s.lines = std::move(lines);
    // An engaged but default basis means the rounding is known and is nothing. An empty optional
    // would mean it is not read yet, and the sheet would stay at its loading stage.
    s.rounding = ReturnRoundingBasis{};
    return s;
}

// With nothing picked, the level is the largest one that the remaining pieces still fill, and not
// the one the line was sold by: 60 - 40 = 20 is under a box of 30 but over a strip of 10, so it
// starts at the strip.
TEST(ReturnSheetView, TheLevelStartsWhereTheRemainingPiecesFill) {
    const struct {
        std::int64_t sold;
        std::int64_t returned;
        PackLevel level;
    } cases[] = {
        {60, 0, PackLevel::box},     // 2 boxes left, sold by the box
        {60, 40, PackLevel::strip},  // 20 pieces: less than a box
        {60, 55, PackLevel::piece},  // 5 pieces: less than a strip
    };
    for (const auto& c : cases) {
        EXPECT_EQ(return_sheet_view::levelOf(sheetLine("a", c.sold, c.returned, true, 30), {}),
                  c.level)
            << c.returned;
    }
    // All 60 pieces remain, which alone would start at the box, so only the picked level can give
    // the piece here.
    EXPECT_EQ(
        return_sheet_view::levelOf(sheetLine("a", 60, 0, true, 30), {{"a", PackLevel::piece}}),
        PackLevel::piece)
        << "a picked level holds";
    // The check is that the optional is empty. A line without a pack has no level, which differs
    // from having the piece level.
    EXPECT_FALSE(return_sheet_view::levelOf(sheetLine("a", 6), {})) << "no pack, no level";
}

TEST(ReturnSheetView, TheStepperStopsAtTheRemainingPieces) {
    // 3 pieces left of a strip of 10 → piece level, steps of 1.
    ReturnSheetInput input;
    // Quantities are kept in pieces at every level. Here 30 - 27 = 3 pieces are left and all three
    // are chosen, so the stepper already stands at its upper bound.
    input.quantities = {{"a", 3}};
    ReturnSheetView v = return_sheet_view::of(sheetSources({sheetLine("a", 30, 27, true)}), input);
    // An assertion, since the checks below index the first line and must not run on an empty list.
    ASSERT_EQ(v.lines.size(), 1u);
    EXPECT_EQ(v.lines[0].level, PackLevel::piece);
    EXPECT_FALSE(v.lines[0].plusEnabled);
    EXPECT_TRUE(v.lines[0].minusEnabled);
    EXPECT_TRUE(v.lines[0].levels.isEmpty()) << "only one level fits 3 pieces";

    // 25 left at the strip level: two strips fit, a third does not.
    input.quantities = {{"a", 20}};
    // The picked level changes the step and the shown count but not the stored quantity: 20 pieces
    // at 10 to a strip show as 2.
    input.levels = {{"a", PackLevel::strip}};
    v = return_sheet_view::of(sheetSources({sheetLine("a", 30, 5, true)}), input);
    EXPECT_EQ(v.lines[0].count, "2");
    // One more strip would make 30 pieces, over the 30 - 5 = 25 that remain. The step is not cut
    // down to the 5 loose pieces; they can be reached only at the piece level.
    EXPECT_FALSE(v.lines[0].plusEnabled);
    // The box is not offered, because 25 pieces do not fill one of 30. The larger level comes
    // first.
    EXPECT_EQ(v.lines[0].levels, (QList<PackLevel>{PackLevel::strip, PackLevel::piece}));
    EXPECT_EQ(v.lines[0].figure, "2,000");
    // Each amount is split at the strip level: 25 left is 2 strips and 5 pieces, 30 sold is 3
    // strips, and 5 returned is 0 strips and 5 pieces.
    EXPECT_EQ(v.lines[0].status,
              "قابل للإرجاع 2 شريط + 5 حبة من 3 شريط · أُرجع سابقاً 0 شريط + 5 حبة");
}

// Both conditions are needed together. The reason is measured without its outer spaces: " abc "
// passes with three characters, while "ab" and five spaces fail. The label carries the amount as
// soon as something is chosen, even while the button is still off.
TEST(ReturnSheetView, TheConfirmWaitsForPiecesAndAReason) {
    const struct {
        std::int64_t qty;
        QString reason;
        bool enabled;
        QString label;
    } cases[] = {
        {0, "العلبة سليمة", false, "تأكيد الإرجاع"},
        {1, "ab", false, "تأكيد الإرجاع · 100"},
        {1, "     ", false, "تأكيد الإرجاع · 100"},
        {1, " abc ", true, "تأكيد الإرجاع · 100"},
    };
    for (const auto& c : cases) {
        ReturnSheetInput input;
        // A zero leaves the map empty, so the first case is a line that nobody touched and not an
        // entry holding 0.
        if (c.qty)
            input.quantities = {{"a", c.qty}};
        input.reason = c.reason;
        const ReturnSheetView v = return_sheet_view::of(sheetSources({sheetLine("a", 3)}), input);
        EXPECT_EQ(v.confirmEnabled, c.enabled) << c.reason.toStdString();
        EXPECT_EQ(v.confirmLabel, c.label);
    }
    // The quantity and the reason below would enable the button on their own, so the running post
    // is the only thing left that can turn it off.
    ReturnSheetSources posting = sheetSources({sheetLine("a", 3)});
    posting.action = ReturnPosting{};
    ReturnSheetInput input;
    input.quantities = {{"a", 1}};
    input.reason = "العلبة سليمة";
    const ReturnSheetView busy = return_sheet_view::of(posting, input);
    EXPECT_FALSE(busy.confirmEnabled);
    EXPECT_FALSE(busy.cancelEnabled);
    EXPECT_EQ(busy.confirmLabel, "جارٍ الترحيل…");
}

TEST(ReturnSheetView, KindNotesAndStagesFollowTheSaleAndTheAction) {
    ReturnSheetInput input;
    // Credit is asked for on a sale without a customer, so the view has to overrule the choice: it
    // reports cash and explains why in the hint.
    input.kind = PaymentKind::credit;
    input.quantities = {{"a", 1}};
    ReturnSheetView walkIn = return_sheet_view::of(sheetSources({sheetLine("a", 3)}), input);
    EXPECT_FALSE(walkIn.allowCredit);
    EXPECT_EQ(walkIn.kind, PaymentKind::cash);
    EXPECT_EQ(walkIn.kindHint, "الفاتورة بلا عميل مسجّل — الإرجاع نقدي فقط");
    EXPECT_FALSE(walkIn.splitNote);

    // The split note belongs to a cash refund. RefundSplit holds the cash part first and the part
    // taken off the debt second.
    input.kind = PaymentKind::cash;
    ReturnSheetSources owed = sheetSources({sheetLine("a", 3)}, true);
    owed.split = RefundSplit{0, 100};
    EXPECT_EQ(return_sheet_view::of(owed, input).splitNote->text,
              "هذه الفاتورة لم تُدفع بعد — يُخصم المبلغ كاملاً من دين العميل ولا يخرج نقد من "
              "الصندوق.");
    // A mixed split names both parts, 40 in cash and 60 off the debt. The invisible marks around
    // each figure are Unicode isolates, which keep the digits from being reordered within the
    // right-to-left sentence.
    owed.split = RefundSplit{40, 60};
    EXPECT_EQ(return_sheet_view::of(owed, input).splitNote->text,
              "يُعاد \u206640\u2069 د.ع نقداً، ويُخصم \u206660\u2069 د.ع من دين العميل — الجزء الذي "
              "لم يُدفع من الفاتورة.");
    // When everything goes out as cash there is nothing to explain, so the note is absent and not
    // just empty.
    owed.split = RefundSplit{100, 0};
    EXPECT_FALSE(return_sheet_view::of(owed, input).splitNote);

    // The tone tells two groups apart: a post that was tried and failed is danger, while a state
    // of the till or the day that forbids posting is a warning.
    const struct {
        ReturnState action;
        Tone tone;
        QString text;
    } notes[] = {
        {ReturnFailed{SaleFailure::emptyCart()}, Tone::danger, "لا توجد أصناف في السلة"},
        {ReturnErrored{}, Tone::danger,
         "تعذّر ترحيل المردود — خطأ غير متوقّع. لم يُسجَّل شيء ولم يتغيّر المخزون، أعد المحاولة."},
        {ReturnBlocked{DayClosed{"2026-03-10"}}, Tone::warn,
         "تم إغلاق يوم العمل (\u20662026-03-10\u2069) — لا يمكن ترحيل مردود فيه."},
        {ReturnBlocked{NoOpenShift{}}, Tone::warn,
         "لا توجد جلسة نقدية مفتوحة — افتح الصندوق أولاً."},
    };
    for (const auto& n : notes) {
        ReturnSheetSources s = sheetSources({sheetLine("a", 3)});
        s.action = n.action;
        const ReturnSheetView v = return_sheet_view::of(s, input);
        ASSERT_TRUE(v.stateNote);
        EXPECT_EQ(*v.stateNote, (ReturnSheetNote{n.tone, n.text}));
    }

    // The input still asks for one piece of "a", but 3 of 3 and 1 of 1 are already back. The stage
    // follows what remains and not what was chosen.
    const ReturnSheetView done =
        return_sheet_view::of(sheetSources({sheetLine("a", 3, 3), sheetLine("b", 1, 1)}), input);
    EXPECT_EQ(done.stage, ReturnSheetView::Stage::nothingLeft);
    EXPECT_FALSE(done.confirmShown);
    EXPECT_EQ(done.lines[0].status, "أُرجعت كل الكمية (3)");

    ReturnSheetSources posted = sheetSources({sheetLine("a", 3)});
    // The total is 8,000 and 6,000 of it went to the account, so the cash is the remaining 2,000.
    // These figures come from the posted return; the input's single piece would come to only 100.
    posted.action = ReturnPosted{PostedReturn{"RET-T1-000001", 8000, 6000, 16}};
    const ReturnSheetView success = return_sheet_view::of(posted, input);
    EXPECT_EQ(success.stage, ReturnSheetView::Stage::posted);
    EXPECT_EQ(success.postedCash, "\u20662,000\u2069 د.ع");
    EXPECT_EQ(success.postedAccount, "\u20666,000\u2069 د.ع");

    // One box of 20 comes back: counted as the receipt counts it.
    ReturnableLine box = sheetLine("b", 40);
    // The line has a sold unit of 20 pieces but no pack, so the count comes from the unit factor:
    // 20 / 20 = 1.
    box.unitFactor = 20;
    box.unitNameSnapshot = QStringLiteral("علبة");
    ReturnSheetSources boxPosted = sheetSources({box});
    boxPosted.action = ReturnPosted{PostedReturn{"RET-T1-000002", 2000, 0, 20}};
    ReturnSheetInput oneBox;
    oneBox.quantities = {{"b", 20}};
    EXPECT_EQ(return_sheet_view::of(boxPosted, oneBox).postedUnits, "1");
}

TEST(ReturnSheetView, ADiscountedLineShowsGrossDiscountAndRefund) {
    ReturnableLine l = sheetLine("a", 3);
    // Three pieces for 1,000 do not divide evenly. One piece back gives 333 gross and 33 of the
    // 100 discount, and 333 - 33 = 300 is the refund.
    l.grossIqd = 1000;
    l.discountIqd = 100;
    ReturnSheetInput input;
    input.quantities = {{"a", 1}};
    const ReturnSheetView v = return_sheet_view::of(sheetSources({l}), input);
    EXPECT_TRUE(v.discountShown);
    EXPECT_EQ(v.grossText, "333");
    EXPECT_EQ(v.discountText, "\u2066\u221233\u2069");
    // The refund's "د.ع" follows its figure's isolate, outside it.
    EXPECT_EQ(v.refundText, "\u2066300\u2069 د.ع");
}

TEST(ReturnSheetView, TheRefundShownIsTheRefundPostedWithTheSalesRounding) {
    // Each line is sold as 10 pieces at 1,000 (or one of 10,101); the sale's
    // rounding is prorated over its net as the posting does.
    const struct {
        std::int64_t gross;
        std::int64_t sold;
        std::int64_t returned;
        std::int64_t qty;
        // The basis holds the sale's net, its rounding and the net already returned, in that
        // order.
        ReturnRoundingBasis basis;
        QString rounding;
        QString label;
    } cases[] = {
        {10101, 1, 0, 1, {10101, -101, 0}, "\u2066\u2212101\u2069", "تأكيد الإرجاع · 10,000"},
        {10000, 10, 0, 1, {10100, -100, 0}, "\u2066\u22129\u2069", "تأكيد الإرجاع · 991"},
        {10000, 10, 1, 1, {10100, -100, 1000}, "\u2066\u221210\u2069", "تأكيد الإرجاع · 990"},
        {10000, 10, 0, 10, {10000, 0, 0}, "", "تأكيد الإرجاع · 10,000"},
    };
    // The rounding is shared out cumulatively. The first piece takes 100 * 1,000 / 10,100 = 9.9,
    // cut to 9, which leaves 991. After a second piece the running share is 19.8, cut to 19, so
    // that piece takes 19 - 9 = 10 and refunds 990.
    for (const auto& c : cases) {
        ReturnableLine l = sheetLine("a", c.sold, c.returned);
        l.grossIqd = c.gross;
        ReturnSheetSources s = sheetSources({l});
        s.rounding = c.basis;
        ReturnSheetInput input;
        input.quantities = {{"a", c.qty}};
        const ReturnSheetView v = return_sheet_view::of(s, input);
        EXPECT_EQ(v.roundingText, c.rounding) << c.label.toStdString();
        EXPECT_EQ(v.confirmLabel, c.label);
    }

    ReturnSheetSources reading = sheetSources({sheetLine("a", 3)});
    // The lines are read, yet an unknown rounding alone holds the sheet at loading.
    reading.rounding.reset();
    EXPECT_EQ(return_sheet_view::of(reading, {}).stage, ReturnSheetView::Stage::loading)
        << "no refund is offered before the sale's rounding is known";
    reading.roundingFailed = true;
    EXPECT_EQ(return_sheet_view::of(reading, {}).stage, ReturnSheetView::Stage::failed);
}

}  // namespace

namespace testing {
namespace {

// Runs the sheet's holder against seeded rows. The seeded sale and the receipt handed to the
// holder are built separately, so a test has to pass the same paid amount to both.
class ReturnSheetHolderTest : public ReceiptsFixture {
protected:
    // A sale of net 10,100 rounded to 10,000: 10 pieces at 1,000 and one at
    // 100, left partly on a customer's account.
    void seedRoundedSale(std::int64_t paid) {
        returns_test::SeededSale s;
        s.subtotal = 10100;
        s.rounding = -100;
        s.paid = paid;
        s.customerId = QStringLiteral("c1");
        seedSale(s, {returns_test::line("i1", 10), returns_test::line("i2", 1, 100)});
    }
    ReceiptRow receipt(std::int64_t paid) const {
        ReceiptRow r;
        r.id = "sale-1";
        r.docNo = "INV-T1-000001";
        r.customerId = QStringLiteral("c1");
        // The net of 10,100 less the rounding of 100, which must agree with the seeded sale.
        r.totalIqd = 10000;
        r.paidIqd = paid;
        return r;
    }
    // Chooses one piece of i1 and posts it; the label it confirmed with and
    // the refund posted.
    std::pair<QString, PostedReturn> returnOnePiece(std::int64_t paid) {
        // The holder lives only for this call, so each return starts from a fresh sheet with no
        // quantity or reason left over.
        ReturnSheetViewHolder sheet(*m_container, receipt(paid));
        // Stepping has to wait for the form, which appears once the lines and the rounding have
        // been read.
        settleUntil([&] { return sheet.state().stage == ReturnSheetView::Stage::form; });
        sheet.stepUp("i1");
        sheet.setReason("العلبة سليمة");
        settleUntil([&] { return sheet.state().confirmEnabled; });
        // Read before confirming, because the label changes as soon as the posting starts.
        const QString label = sheet.state().confirmLabel;
        sheet.confirm();
        settleUntil([&] { return sheet.state().stage == ReturnSheetView::Stage::posted; });
        return {label, *sheet.state().posted};
    }
};

TEST_F(ReturnSheetHolderTest, EachReturnOfARoundedSaleConfirmsWhatItPosts) {
    seedTill();
    seedRoundedSale(10000);
    const auto [firstLabel, first] = returnOnePiece(10000);
    EXPECT_EQ(firstLabel, "تأكيد الإرجاع · 991");
    EXPECT_EQ(first.totalIqd, 991);
    // The outcome of the first return outlives its sheet. It is cleared so that the second sheet
    // opens at the form and not at the posted stage.
    action().reset();
    const auto [secondLabel, second] = returnOnePiece(10000);
    EXPECT_EQ(secondLabel, "تأكيد الإرجاع · 990") << "after the first return's part";
    EXPECT_EQ(second.totalIqd, 990);
}

TEST_F(ReturnSheetHolderTest, TheSplitNoteSplitsTheRefundPosted) {
    // 9,500 paid of 10,000: 500 still owed, so 491 of the 991 goes to cash.
    seedTill();
    seedRoundedSale(9500);
    // The customer's balance is seeded with the same 500 that the sale leaves unpaid, so the debt
    // and the invoice agree.
    await(db::applyTransaction(
        pool(), [](db::Connection& c) { returns_test::balance(c, "c1", 500, "pl1"); }));
    ReturnSheetViewHolder sheet(*m_container, receipt(9500));
    settleUntil([&] { return sheet.state().stage == ReturnSheetView::Stage::form; });
    sheet.stepUp("i1");
    // The note can arrive after the form, so it needs a wait of its own. No reason is set and
    // nothing is posted: choosing a quantity is enough to work out the split.
    settleUntil([&] { return sheet.state().splitNote.has_value(); });
    // The debt is taken first and the cash is what remains: 991 - 500 = 491.
    EXPECT_EQ(sheet.state().splitNote->text,
              "يُعاد \u2066491\u2069 د.ع نقداً، ويُخصم \u2066500\u2069 د.ع من دين العميل — الجزء "
              "الذي لم يُدفع من "
              "الفاتورة.");
}

}  // namespace
}  // namespace testing
}  // namespace velora
