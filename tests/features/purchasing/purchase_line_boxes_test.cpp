// The boxes of a purchase line without widgets: what typing into each
// editable column shows (its rules in order), what the line becomes, which
// texts are left as typed when the line changes elsewhere, and the row's
// figures and notes.

#include "features/purchasing/application/purchase_line_boxes.h"
#include "domain/common/iqd.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

const QDate kBoxesToday(2026, 5, 4);

PurchaseDraftLine boxesLine() {
    PurchaseDraftLine l;
    l.productId = QStringLiteral("P1");
    l.productName = QStringLiteral("Amoxil");
    l.pack = PackConfig::fromPieces(DosageForm::tablet, 20, 10);
    l.level = PackLevel::box;
    l.qty = 2;
    l.unitCostIqd = 5000;
    l.currentPriceIqd = 4000;
    l.qtyOnHand = 34;
    l.expiryDate = QDate(2027, 3, 1);
    l.expiryEntered = true;
    l.batchNumber = QStringLiteral("AB1");
    return l;
}

// Types `typed` one character at a time at the end of `start`, as a person
// does, each edit passing the box's rules.
QString typeInto(LineBox box, const QString& start, const QString& typed) {
    TextEditValue value = TextEditValue::collapsed(start, int(start.size()));
    for (const QChar c : typed) {
        TextEditValue next = value;
        next.text.insert(next.selectionEnd, c);
        next.selectionStart = next.selectionEnd = next.selectionEnd + 1;
        for (const TextInputFormatter& rule : purchase_line_boxes::formatters(box))
            next = rule(value, next);
        value = next;
    }
    return value.text;
}

TEST(PurchaseLineBoxes, EachColumnShowsWhatItsRulesLeave) {
    struct Case {
        LineBox box;
        const char* start;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {LineBox::qty, "", "12", "12"},
        {LineBox::qty, "", "1a2-", "12"},
        {LineBox::qty, "", "١٢", "12"},
        {LineBox::qty, "", "1,000", "1000"},
        {LineBox::loose, "", "5.", "5"},
        {LineBox::cost, "", "1250", "1,250"},
        {LineBox::cost, "", "١٢٥٠", "1,250"},
        {LineBox::cost, "1,250", ",", "1,250"},
        {LineBox::cost, "", "1234567", "1,234,567"},
        {LineBox::price, "", "x750", "750"},
        {LineBox::price, "9,750", "0", "97,500"},
        // Money stops at a trillion dinars: further digits are not taken.
        {LineBox::price, "", "9223372036854775807", "922,337,203,685"},
        {LineBox::cost, "", "10000000000000", "1,000,000,000,000"},
        {LineBox::cost, "", "1000000000001", "100,000,000,000"},
        {LineBox::expiry, "", "0326", "03/26"},
        {LineBox::expiry, "", "032026", "03/2026"},
        {LineBox::expiry, "", "0320269", "03/2026"},
        {LineBox::expiry, "", "3-26", "32/6"},
        {LineBox::expiry, "", "٠٣٢٦", "03/26"},
        {LineBox::batch, "", "ab-12", "AB-12"},
        {LineBox::batch, "", "l٣", "L3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " into " + std::to_string(int(c.box)));
        EXPECT_EQ(typeInto(c.box, QString::fromUtf8(c.start), QString::fromUtf8(c.typed)),
                  QString::fromUtf8(c.shown));
    }
}

TEST(PurchaseLineBoxes, EachBoxWritesItsFieldBack) {
    const PurchaseDraftLine line = boxesLine();
    auto after = [&](LineBox box, const char* text) {
        return purchase_line_boxes::edited(box, line, QString::fromUtf8(text));
    };
    EXPECT_EQ(after(LineBox::qty, "12")->qty, 12);
    EXPECT_EQ(after(LineBox::qty, "")->qty, 0);
    EXPECT_EQ(after(LineBox::loose, "7")->loosePieces, 7);
    EXPECT_EQ(after(LineBox::cost, "1,250")->unitCostIqd, 1250);
    EXPECT_EQ(after(LineBox::price, "4,500")->suggestedPriceIqd, 4500);
    // A text that did not pass the boxes' rules is held to the largest amount.
    EXPECT_EQ(after(LineBox::price, "9223372036854775807")->suggestedPriceIqd, 1'000'000'000'000);
    EXPECT_EQ(after(LineBox::cost, "5,000,000,000,000")->unitCostIqd, 1'000'000'000'000);
    PurchaseDraftLine priced = line;
    priced.suggestedPriceIqd = 4500;
    EXPECT_FALSE(purchase_line_boxes::edited(LineBox::price, priced, QString())->suggestedPriceIqd);
    // The batch is kept untrimmed; the posting trims it.
    EXPECT_EQ(after(LineBox::batch, "LOT 7 ")->batchNumber, QStringLiteral("LOT 7 "));

    // The expiry through the desktop line's own reading.
    const auto march = after(LineBox::expiry, "03/26");
    ASSERT_TRUE(march);
    EXPECT_EQ(march->expiryDate, QDate(2026, 3, 1));
    EXPECT_TRUE(march->expiryEntered);
    EXPECT_EQ(after(LineBox::expiry, "03/2026")->expiryDate, QDate(2026, 3, 1));
    // Two year digits are a year at once: 03/20 is March 2020 until more come.
    EXPECT_EQ(after(LineBox::expiry, "03/20")->expiryDate, QDate(2020, 3, 1));
    EXPECT_EQ(after(LineBox::expiry, "05/2199")->expiryDate, QDate(2199, 5, 1));
    // Half typed or no month: the line stays.
    for (const char* unfinished : {"03/202", "13/26", "00/26", "05/1999", "05/2200"}) {
        SCOPED_TRACE(unfinished);
        EXPECT_FALSE(after(LineBox::expiry, unfinished));
    }
    // Emptied: not entered any more, the date kept.
    const auto cleared = after(LineBox::expiry, " ");
    ASSERT_TRUE(cleared);
    EXPECT_FALSE(cleared->expiryEntered);
    EXPECT_EQ(cleared->expiryDate, line.expiryDate);
}

TEST(PurchaseLineBoxes, BoxesStayAsTypedWhileTheyReadAsTheLine) {
    PurchaseDraftLine line = boxesLine();
    using purchase_line_boxes::firstText;
    using purchase_line_boxes::inStep;
    EXPECT_EQ(firstText(LineBox::qty, line), QStringLiteral("2"));
    EXPECT_EQ(firstText(LineBox::loose, line), QString());
    EXPECT_EQ(firstText(LineBox::cost, line), Iqd::format(5000));
    EXPECT_EQ(firstText(LineBox::price, line), QString());
    EXPECT_EQ(firstText(LineBox::expiry, line), QStringLiteral("03/2027"));
    EXPECT_TRUE(inStep(LineBox::qty, line, QStringLiteral("02")));
    EXPECT_TRUE(inStep(LineBox::cost, line, QStringLiteral("5000")));
    EXPECT_TRUE(inStep(LineBox::expiry, line, QStringLiteral("03/27")));
    EXPECT_TRUE(inStep(LineBox::price, line, QString()));
    // A half-typed expiry is rewritten to the line's once the line changes.
    EXPECT_FALSE(inStep(LineBox::expiry, line, QStringLiteral("03/202")));
    EXPECT_FALSE(inStep(LineBox::batch, line, QStringLiteral("AB")));
    line.expiryEntered = false;
    EXPECT_EQ(firstText(LineBox::expiry, line), QString());
    EXPECT_TRUE(inStep(LineBox::expiry, line, QString()));
    line.suggestedPriceIqd = 4500;
    EXPECT_FALSE(inStep(LineBox::price, line, QString()));
    EXPECT_TRUE(inStep(LineBox::price, line, QStringLiteral("4,500")));
}

TEST(PurchaseTableRowView, FiguresAndNotesOfARow) {
    PurchaseDraftLine line = boxesLine();
    line.currentPriceIqd = 0;  // never sold yet: no price to go by
    PurchaseTableRowView v = purchase_table_row::of(line, 0, false, 0, kBoxesToday);
    EXPECT_EQ(v.stockText, QStringLiteral("مخزون حالي ") + line.pack->formatStock(34));
    EXPECT_TRUE(v.showLevel);
    EXPECT_EQ(v.levelNote, QStringLiteral("= 4 ") + line.pack->nameOf(PackLevel::strip));
    EXPECT_EQ(v.valueText, Iqd::format(10000));
    EXPECT_FALSE(v.expiryWarning);
    EXPECT_FALSE(v.batchWarning);
    EXPECT_FALSE(v.showLoose);  // outside opening stock, whatever the line holds
    EXPECT_FALSE(v.duplicateNote);
    EXPECT_EQ(v.profitText, QStringLiteral("—"));
    EXPECT_FALSE(v.marginText);
    EXPECT_EQ(v.priceHint, QString());
    EXPECT_EQ(v.priceUnit, QStringLiteral("/ علبة"));
    // The box price follows from the strip price: 2 boxes of 2 strips at 4,000.
    line.currentPriceIqd = 4000;
    v = purchase_table_row::of(line, 0, false, 0, kBoxesToday);
    EXPECT_EQ(v.priceHint, Iqd::format(8000));
    EXPECT_EQ(v.profitText, QStringLiteral("+") + Iqd::format(6000));
    EXPECT_EQ(v.profitTone, Tone::ok);
    EXPECT_EQ(v.marginText, QStringLiteral("هامش 37.5%"));

    // In strips: no equivalence note; a raised price and a loss.
    line = line.inLevel(PackLevel::strip);
    line.unitCostIqd = 5000;
    line.suggestedPriceIqd = 4500;
    v = purchase_table_row::of(line, 0, false, 0, kBoxesToday);
    EXPECT_FALSE(v.levelNote);
    EXPECT_TRUE(v.priceChanged);
    EXPECT_TRUE(v.priceUp);
    EXPECT_EQ(v.priceNote, QStringLiteral("▲ كان ") + Iqd::format(4000));
    EXPECT_FALSE(v.profitText.startsWith(QLatin1Char('+')));
    EXPECT_EQ(v.profitTone, Tone::danger);
    EXPECT_EQ(v.marginTone, Tone::danger);

    // A margin of 25 % or more is green, below it the primary colour.
    line.suggestedPriceIqd = 8000;  // 8000 over a cost of 5000
    EXPECT_EQ(purchase_table_row::of(line, 0, false, 0, kBoxesToday).marginTone, Tone::ok);
    line.suggestedPriceIqd = 6000;
    EXPECT_EQ(purchase_table_row::of(line, 0, false, 0, kBoxesToday).marginTone, Tone::accent);

    // Opening stock: the loose box, and the note on stock already saved.
    line = boxesLine();
    v = purchase_table_row::of(line, 0, true, 25, kBoxesToday);
    EXPECT_TRUE(v.showLoose);
    EXPECT_EQ(v.looseLabel, line.pack->nameOf(PackLevel::piece) + QStringLiteral(" سائبة"));
    EXPECT_EQ(v.duplicateNote, QStringLiteral("سبق إدخالها في الرصيد الافتتاحي: ") +
                                   line.pack->formatStock(25) +
                                   QStringLiteral(" — تأكّد أنها ليست مكرّرة"));
    EXPECT_FALSE(purchase_table_row::of(line, 0, true, 0, kBoxesToday).duplicateNote);

    // A single-level product has no selector; an empty batch and an expiry
    // not entered are tinted.
    line.pack.reset();
    line.level = PackLevel::strip;
    line.batchNumber.clear();
    line.expiryEntered = false;
    v = purchase_table_row::of(line, 0, false, 0, kBoxesToday);
    EXPECT_FALSE(v.showLevel);
    EXPECT_FALSE(v.priceUnit);
    EXPECT_TRUE(v.batchWarning);
    EXPECT_TRUE(v.expiryWarning);
    EXPECT_EQ(v.stockText, QStringLiteral("مخزون حالي ") + Iqd::format(34));
}

}  // namespace
}  // namespace velora
