// The line extras modal's view: when "تم" is ready, what the returned line
// carries, the settle card (which never hides an over-settlement and always
// returns the commitment it shows), the cost boxes and the line's chip.

#include "features/purchasing/application/line_extras_view.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// The base line of these tests: 10 paid units at 1,000 each, with no pack, batch or extras. The
// tests build a LineExtrasInput from it, change the typed texts and chosen ids, and pass it with
// the sources to line_extras_view::of, which computes the whole view, including the edited line to
// return. No widget or database takes part, so a changed input needs a new call to of().
PurchaseDraftLine extrasLine() {
    PurchaseDraftLine l;
    l.productId = QStringLiteral("P1");
    l.productName = QStringLiteral("Amoxil");
    l.qty = 10;
    l.unitCostIqd = 1000;
    return l;
}

// Quantities are in pieces, and what is still owed is promised minus settled. The product and
// representative ids match those in extrasSources().
BonusCommitment openCommitment(const char* id, std::int64_t promised, std::int64_t settled) {
    BonusCommitment c;
    c.id = QString::fromLatin1(id);
    c.repId = QStringLiteral("r1");
    c.productId = QStringLiteral("P1");
    c.promisedQty = promised;
    c.settledQty = settled;
    c.promisedOn = QDate(2026, 4, 2);
    return c;
}

// Without an argument there are no open commitments, which leaves the settle card nothing to show.
// The single representative has the id that openCommitment() names.
LineExtrasSources extrasSources(QList<BonusCommitment> open = {}) {
    Rep rep;
    rep.id = QStringLiteral("r1");
    rep.name = QStringLiteral("Rep");
    rep.company = QStringLiteral("Co");
    return LineExtrasSources{extrasLine(), open, {rep}};
}

TEST(LineExtrasViewTest, APromiseNeedsARepresentative) {
    LineExtrasInput input = LineExtrasInput::of(extrasLine());
    // A promised quantity without a representative blocks the modal, and it also brings up the
    // picker that lets the user fix this.
    input.promisedText = QStringLiteral("3");
    input.promisedDate = QDate(2026, 6, 1);
    LineExtrasView view = line_extras_view::of(extrasSources(), input);
    EXPECT_FALSE(view.ready);
    EXPECT_TRUE(view.showRepPicker);
    // The prompt takes index 0, so the first representative stands at index 1, which is what
    // selectedRep gives below. The company is isolated so that its Latin letters keep their order
    // inside right-to-left text.
    EXPECT_EQ(view.repLabels,
              (QStringList{QStringLiteral("اختر المندوب…"),
                           QStringLiteral("Rep — ") + isolate(QStringLiteral("Co"))}));
    input.repId = QStringLiteral("r1");
    view = line_extras_view::of(extrasSources(), input);
    EXPECT_TRUE(view.ready);
    EXPECT_EQ(view.selectedRep, 1);
    EXPECT_EQ(view.edited.promisedBonusQty, 3);
    EXPECT_EQ(view.edited.promisedExpectedBy, QDate(2026, 6, 1));
    EXPECT_TRUE(view.showProjection);

    // The input still holds r1 and the date here. With the promise gone, both are left out of the
    // edited line, so a stale choice cannot reach the draft without a quantity.
    input.promisedText.clear();
    view = line_extras_view::of(extrasSources(), input);
    EXPECT_TRUE(view.ready);
    EXPECT_EQ(view.edited.repId, std::nullopt);
    EXPECT_EQ(view.edited.promisedExpectedBy, std::nullopt);
    EXPECT_EQ(view.edited.promisedBonusQty, 0);
    EXPECT_FALSE(view.showRepPicker);
}

TEST(LineExtrasViewTest, TheSettleCardShowsWithFreeUnitsAndOpenCommitments) {
    // The card needs both conditions, and each is taken away in turn: first an open commitment
    // without free units, then free units without a commitment, and last the two together.
    LineExtrasInput input = LineExtrasInput::of(extrasLine());
    EXPECT_FALSE(
        line_extras_view::of(extrasSources({openCommitment("c1", 5, 0)}), input).showSettleCard);
    input.freeText = QStringLiteral("٢");  // Arabic-Indic digits read too
    EXPECT_FALSE(line_extras_view::of(extrasSources(), input).showSettleCard);
    const LineExtrasView view =
        line_extras_view::of(extrasSources({openCommitment("c1", 5, 0)}), input);
    EXPECT_TRUE(view.showSettleCard);
    // Showing the card does not settle anything by itself. With no settlesId in the input, the 2
    // free units stay a plain bonus.
    EXPECT_FALSE(view.settleOn);
    EXPECT_EQ(view.settleHeaderLine, QStringLiteral("بذمته 5 قطعة من هذه المادة"));
    EXPECT_EQ(view.edited.bonusQty, 2);
    EXPECT_EQ(view.edited.settlesCommitmentId, std::nullopt);
}

// 8 free units against 5 remaining: said plainly and "تم" stays off, instead
// of "0 left" and a refusal at posting.
TEST(LineExtrasViewTest, AnOverSettlementIsWarnedAndNotReady) {
    LineExtrasInput input = LineExtrasInput::of(extrasLine());
    input.freeText = QStringLiteral("8");
    input.settlesId = QStringLiteral("c1");
    const LineExtrasView over =
        line_extras_view::of(extrasSources({openCommitment("c1", 5, 0)}), input);
    // 5 − 8 would be −3, but the text stops at 0 and so reads the same as an exact settlement. The
    // warning and the ready flag are what tell the two apart.
    EXPECT_EQ(over.settleRemainLine, QStringLiteral("سيبقى بذمته 0 قطعة"));
    EXPECT_TRUE(over.overSettleWarning.has_value());
    EXPECT_FALSE(over.ready);
    input.freeText = QStringLiteral("5");
    const LineExtrasView exact =
        line_extras_view::of(extrasSources({openCommitment("c1", 5, 0)}), input);
    EXPECT_FALSE(exact.overSettleWarning.has_value());
    EXPECT_TRUE(exact.ready);
}

// Commitments are held in pieces, a line counts in its level: two boxes of
// twenty settle forty pieces owed; one box is more than ten pieces owed.
TEST(LineExtrasViewTest, FreeBoxesAreWeighedAgainstACommitmentInPieces) {
    PurchaseDraftLine boxes = extrasLine();
    boxes.pack = PackConfig(DosageForm::tablet, 2, 10);
    boxes.level = PackLevel::box;
    // 2 × 10 makes 20 pieces to a box. The numbers below rest on this factor, so the test stops
    // here if it differs.
    ASSERT_EQ(boxes.unitFactor(), 20);
    // The name is taken from the line itself, so the expected texts follow whatever word the pack
    // uses for a box.
    const QString box = boxes.unitName().value_or(QString());
    LineExtrasSources sources = extrasSources({openCommitment("c1", 40, 0)});
    sources.line = boxes;
    LineExtrasInput input = LineExtrasInput::of(boxes);
    // 2 boxes × 20 = 40 pieces, just what is owed. The header turns the same 40 pieces into 2
    // boxes.
    input.freeText = QStringLiteral("2");
    input.settlesId = QStringLiteral("c1");
    const LineExtrasView two = line_extras_view::of(sources, input);
    EXPECT_EQ(two.settleHeaderLine,
              QStringLiteral("بذمته 2 ") + box + QStringLiteral(" من هذه المادة"));
    EXPECT_EQ(two.settleRemainLine, QStringLiteral("سيبقى بذمته 0 ") + box);
    EXPECT_FALSE(two.overSettleWarning.has_value());
    EXPECT_TRUE(two.ready);
    EXPECT_EQ(two.edited.settlesCommitmentId, QStringLiteral("c1"));

    // One box is 20 pieces against 10 owed, so it settles too much. 10 pieces are less than a box,
    // which is why the warning falls back to pieces while the remain line still counts in boxes.
    sources.commitments = QList<BonusCommitment>{openCommitment("c1", 10, 0)};
    input.freeText = QStringLiteral("1");
    const LineExtrasView one = line_extras_view::of(sources, input);
    // An assertion, because the next line reads through the optional and must not run when it is
    // empty.
    ASSERT_TRUE(one.overSettleWarning.has_value());
    EXPECT_TRUE(one.overSettleWarning->contains(QStringLiteral("10 قطعة")))
        << "ten pieces make no whole box";
    EXPECT_EQ(one.settleRemainLine, QStringLiteral("سيبقى بذمته 0 ") + box);
    EXPECT_FALSE(one.ready);

    // A promise in boxes is said in boxes.
    input.promisedText = QStringLiteral("3");
    EXPECT_EQ(line_extras_view::of(sources, input).promiseSummary, QStringLiteral("3 ") + box);
}

// A chosen id that is no longer open reads as the first commitment, and the
// returned line names that first one, the one the card shows.
TEST(LineExtrasViewTest, TheSettledIdIsTheOneShown) {
    LineExtrasInput input = LineExtrasInput::of(extrasLine());
    input.freeText = QStringLiteral("2");
    // Matches neither c1 nor c2, as when the chosen commitment was settled elsewhere in the
    // meantime.
    input.settlesId = QStringLiteral("gone");
    const LineExtrasView view = line_extras_view::of(
        extrasSources({openCommitment("c1", 5, 1), openCommitment("c2", 9, 0)}), input);
    EXPECT_EQ(view.selectedCommitment, 0);
    EXPECT_EQ(view.edited.settlesCommitmentId, QStringLiteral("c1"));
    // 5 promised − 1 settled = 4 left.
    EXPECT_EQ(view.commitmentLabels[0], QStringLiteral("باقي 4 من 5 · وُعد 02/04/2026"));
}

TEST(LineExtrasViewTest, SettlingFreeUnitsDoNotLowerTheUnitCost) {
    LineExtrasInput input = LineExtrasInput::of(extrasLine());
    input.freeText = QStringLiteral("10");
    // The grouping comma is accepted in a typed amount: this reads as 2,000.
    input.discountText = QStringLiteral("2,000");
    const LineExtrasView diluting = line_extras_view::of(extrasSources(), input);
    EXPECT_EQ(diluting.dilutedCostText, Iqd::format(400));  // 8,000 over 20 units
    EXPECT_EQ(diluting.unitLine, QStringLiteral("10 مدفوعة + 10 مجاناً = 20 وحدة"));
    EXPECT_EQ(diluting.grossText, Iqd::format(10000));
    EXPECT_EQ(diluting.discountRowText, QStringLiteral("−") + Iqd::format(2000));
    EXPECT_EQ(diluting.netText, Iqd::format(8000));
    // Units that settle a debt were owed already, so they drop out of the divisor: 8,000 over the
    // 10 paid units gives 800 instead of 400. The commitment of 20 leaves room for all 10 free
    // units, so no over-settlement mixes in.
    input.settlesId = QStringLiteral("c1");
    const LineExtrasView settling =
        line_extras_view::of(extrasSources({openCommitment("c1", 20, 0)}), input);
    EXPECT_EQ(settling.dilutedCostText, Iqd::format(800));
}

TEST(LineExtrasViewTest, SubtitleAndChip) {
    // The line has no batch number, so a dash stands in its place.
    EXPECT_EQ(line_extras_view::of(extrasSources(), LineExtrasInput::of(extrasLine())).subtitle,
              QStringLiteral("دفعة —"));
    PurchaseDraftLine line = extrasLine();
    // With no extras the chip shows its general label and is inactive.
    EXPECT_EQ(line_extras_view::chipText(line), QStringLiteral("مجاناً وخصم المادة"));
    EXPECT_FALSE(line_extras_view::chipActive(line));
    // The chip joins the parts in a fixed order: promise, free units, discount. The 3 free units
    // read as a settlement because a commitment id is set with them.
    line.promisedBonusQty = 2;
    line.bonusQty = 3;
    line.settlesCommitmentId = QStringLiteral("c1");
    line.discountIqd = 1500;
    EXPECT_EQ(line_extras_view::chipText(line),
              QStringLiteral("بذمته 2 · تسديد 3 · خصم ") + Iqd::format(1500));
    EXPECT_TRUE(line_extras_view::chipActive(line));
}

}  // namespace
}  // namespace velora
