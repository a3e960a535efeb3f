// The phone buy screen's logic without widgets: the head card's fold memory,
// the line tags, the search panel and Enter's reading of the query, the
// entry sheet's save rule, hints and another batch, and the finish sheet's
// figures and blocks.

#include "features/purchasing/application/phone_buy_view.h"
#include "domain/common/iqd.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

namespace pv = phone_buy_view;

// Amoxil: boxes of 2 strips of 10 tablets, 6,000 a strip.
PurchaseDraftLine amoxil() {
    // Sets expiryDate but leaves expiryEntered at its default, so the line holds a date that still
    // counts as missing. Tests that need a known expiry set the flag themselves.
    PurchaseDraftLine l;
    l.productId = QStringLiteral("P1");
    l.productName = QStringLiteral("Amoxil");
    l.pack = PackConfig(DosageForm::tablet, 2, 10);
    l.level = PackLevel::strip;
    l.currentPriceIqd = 6000;
    l.qtyOnHand = 25;
    l.qty = 1;
    l.unitCostIqd = 4000;
    l.expiryDate = QDate(2027, 3, 1);
    return l;
}

// Runs entrySheet over fixed sources, so the typed texts and three flags are all that differ
// between calls. The last purchase is loaded and the paper is dated 10 March 2026, which the
// expiry hints count from.
pv::EntrySheetView sheetOf(const pv::EntryTexts& texts, bool editing = false, bool fromScan = false,
                           bool openedWithExpiry = false) {
    pv::EntrySheetSources s;
    s.line = amoxil();
    s.opened = amoxil();
    // Only the opened line takes the flag; s.line stays without it. This keeps what was known when
    // the sheet opened apart from what is typed into it now.
    s.opened.expiryEntered = openedWithExpiry;
    s.editing = editing;
    s.fromScan = fromScan;
    s.lastCostLoaded = true;
    s.lastCost = UnitCost{3800, 10};
    s.docDate = QDate(2026, 3, 10);
    return pv::entrySheet(s, texts);
}

TEST(PhoneBuyHeadFoldTest, AFoldHoldsForItsDraftAndOpeningDraftsStayFolded) {
    BuyHeadFold fold;
    PurchaseFormState form = PurchaseFormState::fresh();
    EXPECT_TRUE(fold.isOpen(form));
    // Folding needs the form, because the fold is remembered for that draft and not as a plain on
    // or off.
    fold.fold(form);
    EXPECT_FALSE(fold.isOpen(form));
    // Posting resets the form under a new draft id: the card opens again.
    EXPECT_TRUE(fold.isOpen(PurchaseFormState::fresh()));
    // Opening stock folded stays folded over the next opening draft.
    PurchaseFormState opening = PurchaseFormState::fresh(true);
    // An opening form is remembered by its kind, so a later opening form is folded too, while an
    // ordinary delivery still shows its card open.
    fold.fold(opening);
    EXPECT_FALSE(fold.isOpen(PurchaseFormState::fresh(true)));
    EXPECT_TRUE(fold.isOpen(PurchaseFormState::fresh()));
    // open() takes no form and also drops the memory kept for opening drafts; without that the
    // next opening draft would start folded.
    fold.open();
    EXPECT_TRUE(fold.isOpen(PurchaseFormState::fresh(true)));
}

// One line's expiry, lot and bonus, with the tag texts expected for it. The lists are compared
// whole, so the order of the tags counts as well as their wording.
struct TagCase {
    QDate expiry;  // invalid: none entered
    QString lot;
    std::int64_t bonus;
    QStringList tags;
};

class PhoneBuyTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(PhoneBuyTagTest, TagsFollowTheExpiryAgainstThePaperMonth) {
    PurchaseDraftLine line = amoxil();
    // With an invalid date the flag is off but the line keeps the fixture's March 2027 date. The
    // first case therefore proves that the tag follows the flag and not the stored date.
    line.expiryEntered = GetParam().expiry.isValid();
    if (line.expiryEntered)
        line.expiryDate = GetParam().expiry;
    line.batchNumber = GetParam().lot;
    line.bonusQty = GetParam().bonus;
    QStringList texts;
    for (const pv::Tag& t : pv::lineTags(line, QDate(2026, 3, 1)))
        texts << t.text;
    EXPECT_EQ(texts, GetParam().tags);
}

// The paper month is March 2026. February is expired, March itself is only near, and August, five
// months on, is still near; September, six months on, gets no warning. The lot " L1 " is shown
// trimmed, and a bonus of 0 adds no tag while 2 does.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhoneBuyTagTest,
    ::testing::Values(TagCase{{}, QString(), 0, {QStringLiteral("بدون تاريخ انتهاء")}},
                      TagCase{QDate(2026, 2, 1),
                              QStringLiteral(" L1 "),
                              0,
                              {QStringLiteral("02/26"), QStringLiteral("L1"),
                               QStringLiteral("منتهية")}},
                      TagCase{QDate(2026, 3, 1),
                              QString(),
                              0,
                              {QStringLiteral("03/26"), QStringLiteral("انتهاء قريب")}},
                      TagCase{QDate(2026, 8, 1),
                              QString(),
                              0,
                              {QStringLiteral("08/26"), QStringLiteral("انتهاء قريب")}},
                      TagCase{QDate(2026, 9, 1),
                              QString(),
                              2,
                              {QStringLiteral("09/26"), QStringLiteral("+2 مجاناً")}}));

TEST(PhoneBuyQueryTest, EnterReadsDigitsAsAScanAndSixDigitsAsANewBarcode) {
    // A typed scan is 8 to 14 digits once the outer spaces are cut. The cases stand on both edges:
    // 8 and 14 pass, 7 and 15 fail, and one letter among the digits is enough to refuse.
    EXPECT_TRUE(pv::isTypedScan(QStringLiteral(" 12345678 ")));
    EXPECT_TRUE(pv::isTypedScan(QStringLiteral("12345678901234")));
    EXPECT_FALSE(pv::isTypedScan(QStringLiteral("1234567")));
    EXPECT_FALSE(pv::isTypedScan(QStringLiteral("123456789012345")));
    EXPECT_FALSE(pv::isTypedScan(QStringLiteral("1234567a")));
    // An unlisted barcode may be shorter than a typed scan: six digits are enough and five are
    // not. The result is the trimmed text, or nothing when the query doesn't qualify.
    EXPECT_EQ(pv::unlistedBarcode(QStringLiteral(" 123456 ")), QStringLiteral("123456"));
    EXPECT_EQ(pv::unlistedBarcode(QStringLiteral("12345")), std::nullopt);
    EXPECT_EQ(pv::unlistedBarcode(QStringLiteral("12a456")), std::nullopt);
}

TEST(PhoneBuySearchPanelTest, AnEmptyKeyListsOnlyShortages) {
    CatalogueItem a;
    a.id = QStringLiteral("P1");
    a.name = QStringLiteral("Amoxil");
    CatalogueItem b = a;
    b.id = QStringLiteral("P2");
    b.name = QStringLiteral("Brufen");
    const CatalogueList catalogue{QList<CatalogueItem>{a, b}};
    // Both products are in the catalogue, yet an empty key lists neither, since no shortages are
    // passed in. The heading then asks for a name or a scan.
    const pv::SearchPanel none = pv::searchPanel(catalogue, {}, {}, QString(), false);
    EXPECT_TRUE(none.items.isEmpty());
    EXPECT_EQ(none.heading, QStringLiteral("لا نواقص — اكتب اسم المادة أو امسح الباركود"));
    // The key is upper case and matches a prefix of the second name, so the search ignores case.
    const pv::SearchPanel typed = pv::searchPanel(catalogue, {}, {}, QStringLiteral("BRU"), true);
    // Asserted rather than expected, because the next line indexes the first item and must not run
    // on an empty list.
    ASSERT_EQ(typed.items.size(), 1);
    EXPECT_EQ(typed.items[0].id, QStringLiteral("P2"));
    EXPECT_EQ(typed.heading, QStringLiteral("اضغط المادة لإدخال كميتها"));
    EXPECT_TRUE(typed.offerUnlisted);
    // A key that matches nothing has its own heading, distinct from the one for an empty key.
    EXPECT_EQ(pv::searchPanel(catalogue, {}, {}, QStringLiteral("zzz"), false).heading,
              QStringLiteral("لا توجد مادة بهذا الاسم"));
}

// Quantity and expiry as typed, then whether the sheet may save and how the expiry field looks.
// The two results are separate: an empty quantity blocks the save while a good expiry keeps its
// plain look.
struct SaveCase {
    const char* qty;
    const char* expiry;
    bool canSave;
    pv::FieldLook look;
};

class PhoneEntrySaveTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(PhoneEntrySaveTest, SavesWithAQuantityAndAnExpiryThatReadsOrIsEmpty) {
    pv::EntryTexts t;
    t.qty = QString::fromLatin1(GetParam().qty);
    // The cost is the same in every case, so only the quantity and the expiry can change the
    // outcome.
    t.cost = QStringLiteral("4000");
    t.expiry = QString::fromLatin1(GetParam().expiry);
    const pv::EntrySheetView v = sheetOf(t);
    EXPECT_EQ(v.canSave, GetParam().canSave);
    EXPECT_EQ(v.expiryLook, GetParam().look);
}

// An empty or zero quantity blocks the save. "06/2" and "06/20" block it too but look plain, as
// both can still grow into 06/2027, whereas month 13 is marked bad at once. An empty expiry saves
// and is marked needed. "0627" reads without its slash.
INSTANTIATE_TEST_SUITE_P(Cases, PhoneEntrySaveTest,
                         ::testing::Values(SaveCase{"", "06/27", false, pv::FieldLook::plain},
                                           SaveCase{"0", "06/27", false, pv::FieldLook::plain},
                                           SaveCase{"3", "06/2", false, pv::FieldLook::plain},
                                           SaveCase{"3", "13/27", false, pv::FieldLook::bad},
                                           SaveCase{"3", "06/20", false, pv::FieldLook::plain},
                                           SaveCase{"3", "", true, pv::FieldLook::needed},
                                           SaveCase{"3", "0627", true, pv::FieldLook::plain},
                                           SaveCase{"3", "06/2027", true, pv::FieldLook::plain}));

// The field's text before the keystroke, its text after, and what the field should then show. The
// earlier text is needed to tell an erased slash from one not yet typed.
struct TypingCase {
    const char* previous;
    const char* typed;
    const char* shown;
};

class PhoneExpiryTypingTest : public ::testing::TestWithParam<TypingCase> {};

TEST_P(PhoneExpiryTypingTest, TheSlashFollowsTheMonthUnlessJustErased) {
    EXPECT_EQ(pv::expiryTyping(QString::fromLatin1(GetParam().previous),
                               QString::fromLatin1(GetParam().typed))
                  .text,
              QString::fromLatin1(GetParam().shown));
}

// Going from "12/" to "12" must not bring the slash back, or backspace could never get past it.
// The month keeps two digits and the year four: "123/4x5" loses the 3 and the x to give 12/45, and
// "1234567" loses its 7. A slash typed after a single-digit month stays where it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhoneExpiryTypingTest,
    ::testing::Values(TypingCase{"122", "1227", "12/27"}, TypingCase{"", "1227", "12/27"},
                      TypingCase{"12/", "12", "12"}, TypingCase{"6/2", "6/27", "6/27"},
                      TypingCase{"06/202", "06/2027", "06/2027"},
                      TypingCase{"06/2027", "06/20271", "06/2027"},
                      TypingCase{"", "123/4x5", "12/45"}, TypingCase{"", "1234567", "12/3456"}));

TEST(PhoneEntrySheetTest, HintsTellTheProfitThePriceChangeAndTheExpiry) {
    // The texts go in the order quantity, cost, price, expiry, lot.
    pv::EntryTexts t{QStringLiteral("2"), QStringLiteral("4000"), QStringLiteral("6000"),
                     QStringLiteral("03/26"), QString()};
    pv::EntrySheetView v = sheetOf(t);
    // The profit is a share of the selling price: (6,000 - 4,000) / 6,000 is 33%. Taken on the
    // cost it would be 50%.
    ASSERT_TRUE(v.priceLine);
    // Last cost 3,800 for 10 pieces is 3,800 a strip of 10.
    EXPECT_EQ(v.priceLine->text, QStringLiteral("آخر شراء 3,800 · ربح 33%"));
    // The typed price equals the line's current 6,000, so no change is announced and the field
    // looks plain.
    EXPECT_FALSE(v.priceChange);
    EXPECT_EQ(v.priceLook, pv::FieldLook::plain);
    // The expiry falls in the paper's own month, so zero months are left; that counts as near and
    // not as expired.
    ASSERT_TRUE(v.expiryHint);
    EXPECT_EQ(v.expiryHint->text, QStringLiteral("تنتهي بعد 0 شهر فقط"));
    EXPECT_EQ(v.total, QStringLiteral("8,000"));

    // Price and cost are now equal. No profit at all is enough for the danger text, even though
    // the cost isn't above the price.
    t.price = QStringLiteral("4000");
    t.expiry = QStringLiteral("02/26");
    v = sheetOf(t);
    EXPECT_EQ(v.priceLine->text,
              QStringLiteral("سعر الشراء أعلى من سعر البيع — لا ربح في هذه المادة"));
    EXPECT_EQ(v.priceLine->tone, Tone::danger);
    EXPECT_EQ(v.priceChange, QStringLiteral("سيتغيّر سعر البيع للشريط من 6,000 إلى 4,000"));
    EXPECT_EQ(v.priceLook, pv::FieldLook::changed);
    EXPECT_EQ(v.expiryHint->text, QStringLiteral("هذه المادة منتهية الصلاحية"));

    // A year that doesn't read as an expiry brings the hint on how to type one, not the expired
    // message.
    t.expiry = QStringLiteral("3/1999");
    EXPECT_EQ(sheetOf(t).expiryHint->text, QStringLiteral("اكتب الشهر ثم السنة: 06/27 أو 06/2027"));
}

TEST(PhoneEntrySheetTest, ATypedPriceEqualToTheCurrentOneIsNotStored) {
    const pv::EntryTexts t{QStringLiteral("3"), QStringLiteral("4100"), QStringLiteral("6000"),
                           QStringLiteral("6/27"), QStringLiteral(" ab1 ")};
    const PurchaseDraftLine line = pv::typed(amoxil(), t);
    EXPECT_EQ(line.qty, 3);
    EXPECT_EQ(line.unitCostIqd, 4100);
    // The price typed is the current 6,000, so there is nothing to suggest. The 6,500 further down
    // differs and is kept.
    EXPECT_EQ(line.suggestedPriceIqd, std::nullopt);
    EXPECT_TRUE(line.expiryEntered);
    // A month is stored as its first day, and a one-digit month reads like a two-digit one.
    EXPECT_EQ(line.expiryDate, QDate(2027, 6, 1));
    EXPECT_EQ(line.batchNumber, QStringLiteral("ab1"));
    EXPECT_EQ(pv::typed(amoxil(), {QStringLiteral("3"), QString(), QStringLiteral("6500"),
                                   QString(), QString()})
                  .suggestedPriceIqd,
              6500);
}

TEST(PhoneEntrySheetTest, OnlyAScannedBoxOnALineWithAKnownExpiryMovesToTheNextBatch) {
    const pv::EntryTexts five{QStringLiteral("5"), QStringLiteral("4000"), QString(),
                              QStringLiteral("06/27"), QString()};
    // All three calls are editing; each of the other two drops one condition. The scan and the
    // expiry known at opening are both required, and the expiry typed in the texts doesn't replace
    // the latter.
    EXPECT_TRUE(sheetOf(five, true, true, true).movesScannedBox);
    EXPECT_FALSE(sheetOf(five, true, false, true).movesScannedBox);
    EXPECT_FALSE(sheetOf(five, true, true, false).movesScannedBox);
    // The flag sets the starting quantity: 1 when true, 0 when false. Cost carries over, but lot
    // and entered expiry do not, so the new batch must be given its own.
    const PurchaseDraftLine moved = pv::anotherBatch(amoxil(), true, QDate(2026, 3, 10));
    EXPECT_EQ(moved.qty, 1);
    EXPECT_FALSE(moved.expiryEntered);
    EXPECT_EQ(moved.expiryDate, QDate(2027, 3, 1));
    EXPECT_TRUE(moved.batchNumber.isEmpty());
    EXPECT_EQ(moved.unitCostIqd, 4000);
    EXPECT_EQ(pv::anotherBatch(amoxil(), false, QDate(2026, 3, 10)).qty, 0);
}

TEST(PhoneEntrySheetTest, BoxModeNamesTheBoxAndCountsItsStrips) {
    pv::EntrySheetSources s;
    s.line = amoxil().inLevel(PackLevel::box);
    s.opened = s.line;
    // The last cost counts as loaded but holds no value, which is how a first purchase is told
    // from a lookup still under way.
    s.lastCostLoaded = true;
    s.docDate = QDate(2026, 3, 10);
    const pv::EntrySheetView v =
        pv::entrySheet(s, {QStringLiteral("2"), QString(), QString(), QString(), QString()});
    EXPECT_TRUE(v.levelChoice);
    EXPECT_EQ(v.costLabel, QStringLiteral("سعر العلبة"));
    // Two boxes of two strips each make four strips.
    EXPECT_EQ(v.boxHint, QStringLiteral("= 4 شريط"));
    EXPECT_EQ(v.priceLine->text, QStringLiteral("أول شراء لهذه المادة"));
}

// Gives the form a supplier, so that a block on the finish sheet comes from the lines or from the
// flag passed to it.
PurchaseFormState formOf(QList<PurchaseDraftLine> lines) {
    PurchaseFormState f = PurchaseFormState::fresh();
    f.supplierId = QStringLiteral("s1");
    f.supplierName = QStringLiteral("مذخر الرافدين");
    f.lines = std::move(lines);
    return f;
}

// Keeps the order of the rows, so a test can check the sequence as well as whether a row is
// present.
QStringList keysOf(const pv::FinishSheetView& v) {
    QStringList keys;
    for (const pv::FinishRow& r : v.rows)
        keys << r.key;
    return keys;
}

TEST(PhoneFinishSheetTest, TwoLinesWithoutExpiryBlockAndPointAtTheFirst) {
    PurchaseDraftLine a = amoxil();
    a.qty = 2;
    PurchaseDraftLine b = amoxil();
    b.productId = QStringLiteral("P2");
    PurchaseDraftLine c = amoxil();
    c.productId = QStringLiteral("P3");
    c.expiryEntered = true;
    // The complete line goes first on purpose: the first line lacking an expiry is then at index
    // 1, counted from zero, and can't be confused with a default of 0.
    PurchaseFormState f = formOf({c, a, b});
    const pv::FinishSheetView v = pv::finishSheet(f, false, QDate(2026, 3, 10));
    EXPECT_EQ(v.warning, QStringLiteral("2 بند بدون تاريخ انتهاء"));
    EXPECT_EQ(v.completeIndex, 1);
    EXPECT_FALSE(v.confirmEnabled);
    // A credit delivery with nothing paid owes the whole total.
    EXPECT_TRUE(keysOf(v).contains(QStringLiteral("balance")));
}

TEST(PhoneFinishSheetTest, AnOpeningDeliveryShowsNoSettlementAndSavesWithItsTotal) {
    PurchaseDraftLine a = amoxil();
    a.expiryEntered = true;
    a.qty = 3;
    PurchaseFormState f = formOf({a});
    f.settlement = PurchaseSettlement::cash;
    // Must follow the lines, since the total is summed from them. Paid in full, the form owes
    // nothing and the balance row disappears.
    f.paidIqd = f.totalIqd();
    pv::FinishSheetView v = pv::finishSheet(f, false, QDate(2026, 3, 10));
    EXPECT_EQ(v.subtitle, QStringLiteral("مذخر الرافدين"));
    EXPECT_FALSE(keysOf(v).contains(QStringLiteral("balance")));
    EXPECT_TRUE(v.confirmEnabled);
    EXPECT_EQ(keysOf(v), (QStringList{"lines", "units", "subtotal", "profit", "margin", "total"}));
    // Three strips cost 12,000 and sell for 18,000; the profit of 6,000 is 33.3% of the sales.
    EXPECT_EQ(v.rows[4].value, QStringLiteral("33.3%"));
    // The same complete form can't be confirmed once the second argument is true.
    EXPECT_FALSE(pv::finishSheet(f, true, QDate(2026, 3, 10)).confirmEnabled);

    // No supplier is set here, and the form can still be shown: the subtitle is empty and
    // settlement is left out. The label carries the cost, 3 x 4,000.
    PurchaseFormState opening = PurchaseFormState::fresh(true);
    opening.lines = {a};
    v = pv::finishSheet(opening, false, QDate(2026, 3, 10));
    EXPECT_FALSE(v.settle);
    EXPECT_TRUE(v.subtitle.isEmpty());
    EXPECT_EQ(v.confirmLabel, QStringLiteral("حفظ · 12,000"));
}

}  // namespace
}  // namespace velora
