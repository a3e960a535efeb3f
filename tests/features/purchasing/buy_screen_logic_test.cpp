// The buy screen's logic without widgets: the messages a posting leaves, the
// shortage-first picker, the expiry and number helpers, the summary's figures
// and flags, and the add bar's dropdown.

#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/purchasing/application/buy_functions.h"
#include "features/purchasing/application/buy_page_view.h"
#include "features/purchasing/application/purchase_add_bar_view.h"
#include "features/purchasing/application/purchase_summary_view.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velora {
namespace {

using buy_functions::BuyMessage;

// One row of the parameter table: a cost variance in IQD, and whether it is expected to add a
// warning after the success message.
struct VarianceCase {
    std::int64_t variance;
    bool second;
};

class BuyVarianceMessageTest : public ::testing::TestWithParam<VarianceCase> {};

// Runs once per row of the table instantiated below. Everything but the variance is held fixed, so
// the number of messages can depend on nothing else.
TEST_P(BuyVarianceMessageTest, OnlyAVarianceAbove100EitherWayAddsTheSecondMessage) {
    PostedPurchase posted;
    posted.docNo = QStringLiteral("PUR-0007");
    posted.receivedUnits = 1200;
    posted.totalIqd = 118800;
    posted.costVarianceIqd = GetParam().variance;
    const QList<BuyMessage> messages = buy_functions::postedMessages(posted);
    // A fatal assertion, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(messages.size(), GetParam().second ? 2 : 1);
    EXPECT_EQ(messages[0].tone, Tone::ok);
    EXPECT_EQ(messages[0].durationMs, 3000);
    // The warning follows the success message, which stays first whatever the variance. It is also
    // shown for longer, 6000 ms against 3000.
    if (GetParam().second) {
        EXPECT_EQ(messages[1].tone, Tone::warn);
        EXPECT_EQ(messages[1].width, 460);
        EXPECT_EQ(messages[1].durationMs, 6000);
        // A positive variance is given an explicit plus sign. For a negative one nothing is put in
        // front, so its sign has to come from Iqd::withSymbol. Just the start of the text is
        // checked, which leaves the wording after the amount free to change.
        EXPECT_TRUE(messages[1].text.startsWith(
            QStringLiteral("فرق كلفة ") +
            (GetParam().variance > 0 ? QStringLiteral("+") : QString()) +
            Iqd::withSymbol(GetParam().variance)));
    }
}

// The limit is exclusive on both sides: 100 and -100 stay silent, while 101 and -101 add the
// warning. Zero and 5000 cover the plain cases away from the edge.
INSTANTIATE_TEST_SUITE_P(Cases, BuyVarianceMessageTest,
                         ::testing::Values(VarianceCase{0, false}, VarianceCase{100, false},
                                           VarianceCase{-100, false}, VarianceCase{101, true},
                                           VarianceCase{-101, true}, VarianceCase{5000, true}));

// One posting is built up in three steps, each keeping the fields set before it, so the later
// texts show which of those fields still count.
TEST(BuyPostedMessageTest, NamesThePartOfAPaperPostedInPartsAndTheOpeningStock) {
    PostedPurchase posted;
    posted.docNo = QStringLiteral("PUR-0008");
    posted.receivedUnits = 40;
    posted.totalIqd = 9000;
    // Document numbers are Latin text inside an Arabic sentence. Each is isolated as left to right
    // so that the bidirectional layout does not reorder its characters or those around it.
    EXPECT_EQ(buy_functions::postedMessages(posted)[0].text,
              isolate(QStringLiteral("PUR-0008"), {.leftToRight = true}) +
                  QStringLiteral(" • 40 وحدة • ") + Iqd::withSymbol(9000));
    // With a supplier document and a part number set, the part phrase goes between our own number
    // and the unit count.
    posted.supplierDocNo = QStringLiteral("A-77");
    posted.supplierDocPart = 2;
    EXPECT_EQ(buy_functions::postedMessages(posted)[0].text,
              isolate(QStringLiteral("PUR-0008"), {.leftToRight = true}) +
                  QStringLiteral(" • الجزء 2 من القائمة ") +
                  isolate(QStringLiteral("A-77"), {.leftToRight = true}) +
                  QStringLiteral(" • 40 وحدة • ") + Iqd::withSymbol(9000));
    // Opening stock replaces the whole sentence. The document number, the supplier's paper and the
    // total are all still set here, yet none of them appears; the 40 units do.
    posted.opening = true;
    EXPECT_EQ(buy_functions::postedMessages(posted)[0].text,
              QStringLiteral("حُفظ في الرصيد الافتتاحي • 40 وحدة — متاحة للبيع الآن، تابع الإدخال "
                             "متى شئت"));
}

// The second argument of refusalOf tells whether the user has already chosen to continue past a
// clash. The same failure therefore gives a question the first time and a plain message the
// second.
TEST(BuyRefusalTest, AClashAsksOnceAndEveryOtherRefusalSaysItsMessage) {
    const PurchaseState clash = PurchaseFailed{
        SaleFailure::duplicateSupplierDoc(QStringLiteral("PUR-0001"), QStringLiteral("A-77"))};
    EXPECT_TRUE(buy_functions::refusalOf(clash, false).askDocClash);
    // The question stands in for the message, so the user does not get both for one clash.
    EXPECT_FALSE(buy_functions::refusalOf(clash, false).message);
    // A second clash on the continuing post is shown like any failure.
    const auto again = buy_functions::refusalOf(clash, true);
    EXPECT_FALSE(again.askDocClash);
    // The message is optional, so its presence is asserted before it is dereferenced; the same is
    // done for the blocked case below.
    ASSERT_TRUE(again.message);
    EXPECT_EQ(again.message->text, std::get<PurchaseFailed>(clash).failure.message());
    EXPECT_EQ(again.message->tone, Tone::warn);

    const auto blocked = buy_functions::refusalOf(PurchaseBlocked{}, false);
    ASSERT_TRUE(blocked.message);
    EXPECT_EQ(blocked.message->text, QStringLiteral("لا يمكن الترحيل حالياً — تحقّق من الجلسة"));
    EXPECT_EQ(blocked.message->durationMs, 4000);
    // An incomplete form gives a default-built refusal, so the text held in PurchaseIncomplete is
    // not passed on as a message here.
    EXPECT_EQ(buy_functions::refusalOf(PurchaseIncomplete{QStringLiteral("اختر المورد")}, false),
              buy_functions::SubmitRefusal{});
}

TEST(BuyHelpersTest, MonthsShortExpiryAndDigits) {
    // Months are counted by calendar month and the day is ignored. 1 to 31 March is 0, and 31
    // December 2026 to 1 January 2027 is 1 although the dates are a day apart. The date asked
    // about comes first and today second; a past month is negative.
    EXPECT_EQ(buy_functions::monthsUntil(QDate(2026, 3, 31), QDate(2026, 3, 1)), 0);
    EXPECT_EQ(buy_functions::monthsUntil(QDate(2026, 2, 1), QDate(2026, 3, 31)), -1);
    EXPECT_EQ(buy_functions::monthsUntil(QDate(2027, 1, 1), QDate(2026, 12, 31)), 1);
    EXPECT_EQ(buy_functions::expiryShort(QDate(2026, 3, 1)), QStringLiteral("03/26"));
    // The year is cut to its last two digits, so 2100 prints as 00 and the century cannot be read
    // back from the short form.
    EXPECT_EQ(buy_functions::expiryShort(QDate(2100, 11, 1)), QStringLiteral("11/00"));
    // Grouping commas are skipped and leading zeros dropped. Text without ASCII digits gives 0,
    // and so do Arabic-Indic digits. The largest 64-bit value is still read exactly, while a
    // number beyond it gives 0 instead of wrapping or being clamped.
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {{"", 0},
                 {"abc", 0},
                 {"1,250", 1250},
                 {"٣٤", 0},
                 {"007", 7},
                 {"9223372036854775807", 9223372036854775807},
                 {"99999999999999999999", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(buy_functions::digits(QString::fromUtf8(c.text)), c.value) << c.text;
    // A one-digit month is accepted, the two-digit year is read as 2026, and the result is the
    // first day of the month.
    EXPECT_EQ(buy_functions::readExpiry(QStringLiteral("3/26")).month, QDate(2026, 3, 1));
}

// Builds a catalogue item that is well stocked by default.
CatalogueItem buyPickerProduct(const char* id, const char* name, std::int64_t onHand = 50) {
    CatalogueItem item;
    item.id = QString::fromLatin1(id);
    item.name = QString::fromLatin1(name);
    item.qtyOnHand = onHand;
    // Every item claims a high level, so a low or out level seen in a picker result must have come
    // from the shortage row.
    item.stockLevel = StockLevel::high;
    return item;
}

// The names are deliberately not in alphabetical order while the ids are. A result sorted by name
// would start c, a, d, so the expected id lists can tell catalogue order from name order.
CatalogueList pickerCatalogue() {
    return CatalogueList(
        QList<CatalogueItem>{buyPickerProduct("a", "Amoxil"), buyPickerProduct("b", "Brufen"),
                             buyPickerProduct("c", "Amaryl"), buyPickerProduct("d", "Augmentin"),
                             buyPickerProduct("e", "Zinnat")});
}

ShortageRow pickerShortage(const char* id, const char* name, std::int64_t onHand) {
    ShortageRow row;
    row.productId = QString::fromLatin1(id);
    row.displayName = QString::fromLatin1(name);
    row.onHand = onHand;
    row.effectiveReorderPoint = 10;
    // The suggestion is computed by the production function, not written by hand. With a reorder
    // point of 10 the tests below expect 30 less the stock on hand.
    row.suggestedQty = ShortageRow::suggestedQtyFor(10, onHand);
    return row;
}

QList<ShortageRow> pickerShortages() {
    // Zinnat is out, Augmentin low, Amaryl above its reorder point (a
    // reorder point of the floor counted otherwise).
    return {pickerShortage("e", "Zinnat", 0), pickerShortage("d", "Augmentin", 4),
            pickerShortage("c", "Amaryl", 12)};
}

QStringList pickerIdsOf(const QList<PickerItem>& items) {
    QStringList ids;
    for (const PickerItem& i : items)
        ids << i.id;
    return ids;
}

TEST(BuyShortageFirstTest, ShortagesComeFirstInCatalogueOrderThenTheRest) {
    // Keys match without regard to case and anywhere in the name: "a" finds Zinnat too and leaves
    // out just Brufen. "am" drops Augmentin, and Amaryl still precedes Amoxil because it is a
    // shortage.
    const struct {
        const char* key;
        QStringList ids;
    } cases[] = {
        {"", {"c", "d", "e", "a", "b"}},
        {"a", {"c", "d", "e", "a"}},
        {"am", {"c", "a"}},
        {"br", {"b"}},
        {"zz", {}},
    };
    for (const auto& c : cases) {
        const auto items = buy_functions::pickerItems(pickerCatalogue(), pickerShortages(), {},
                                                      QString::fromLatin1(c.key));
        EXPECT_EQ(pickerIdsOf(items), c.ids) << c.key;
    }
    // Still loading: what is loaded so far.
    EXPECT_TRUE(buy_functions::pickerItems(CatalogueList(), pickerShortages(), {}, {}).isEmpty());
    // Without shortages the picker is the catalogue in its own order.
    EXPECT_EQ(pickerIdsOf(buy_functions::pickerItems(pickerCatalogue(), {}, {}, {})),
              (QStringList{"a", "b", "c", "d", "e"}));
}

TEST(BuyShortageFirstTest, AShortageCarriesItsLevelAndSuggestion) {
    // Costs are keyed by product id. Only Augmentin has one, so the others must come back without
    // a cost and not with zero.
    const QHash<QString, std::int64_t> costs{{QStringLiteral("d"), 4500}};
    const auto items = buy_functions::pickerItems(pickerCatalogue(), pickerShortages(), costs, {});
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0].level, StockLevel::high);  // 12 above a reorder point of 10
    // Worked from a reorder point of 10: 12 on hand suggests 18, 4 suggests 26 and 0 suggests 30.
    EXPECT_EQ(items[0].suggestedQty, 18);
    EXPECT_EQ(items[1].level, StockLevel::low);
    EXPECT_EQ(items[1].suggestedQty, 26);
    EXPECT_EQ(items[1].costIqd, 4500);
    EXPECT_EQ(items[2].level, StockLevel::out);
    EXPECT_EQ(items[2].suggestedQty, 30);
    // The fourth item is Amoxil, which has no shortage row, so it carries no suggestion at all.
    EXPECT_EQ(items[3].suggestedQty, std::nullopt);
    EXPECT_EQ(items[3].costIqd, std::nullopt);
}

// The same sources are changed from step to step, so each check depends on the shortages left by
// the lines before it. The last argument of the view says whether the dropdown is open.
TEST(BuyAddBarViewTest, TheDropdownListsShortagesOrResults) {
    PurchaseAddBarSources s;
    s.catalogue = pickerCatalogue();
    s.shortages = pickerShortages();
    s.onForm = {QStringLiteral("d")};
    auto v = purchase_add_bar_view::of(s, {}, true);
    EXPECT_EQ(v.heading, QStringLiteral("مواد بحاجة إلى شراء"));
    // With no search text just the shortages are listed, not the rest of the catalogue. Augmentin
    // stays in the list although it is already on the form; that fact is reported separately in
    // onForm.
    EXPECT_EQ(pickerIdsOf(v.items), (QStringList{"c", "d", "e"}));
    EXPECT_EQ(v.onForm, QStringList{QStringLiteral("d")});
    // The text is trimmed and its case ignored, so this finds Amaryl and Amoxil, the 2 in the
    // heading.
    v = purchase_add_bar_view::of(s, QStringLiteral(" AM "), true);
    EXPECT_EQ(v.heading, QStringLiteral("نتائج البحث (2)"));
    v = purchase_add_bar_view::of(s, QStringLiteral("qq"), true);
    EXPECT_EQ(v.emptyText, QStringLiteral("لا توجد نتائج — استخدم «مادة غير مسجّلة»"));
    // An empty list has two explanations: a search that found nothing, above, and no shortages to
    // offer while nothing is typed, here.
    s.shortages.clear();
    EXPECT_EQ(purchase_add_bar_view::of(s, {}, true).emptyText,
              QStringLiteral("لا نواقص — اكتب اسم المادة أو امسح الباركود"));
    // A closed dropdown has no items even though "a" would match four products.
    EXPECT_TRUE(purchase_add_bar_view::of(s, QStringLiteral("a"), false).items.isEmpty());

    // Blank text has no first match; it does not fall back to the first product.
    EXPECT_EQ(purchase_add_bar_view::firstMatch(s, QStringLiteral("   ")), std::nullopt);
    // The shortages are put back so that the first match for "a" is Amaryl, a shortage, ahead of
    // Amoxil, which comes first in the catalogue.
    s.shortages = pickerShortages();
    EXPECT_EQ(purchase_add_bar_view::firstMatch(s, QStringLiteral("a"))->id, QStringLiteral("c"));
}

TEST(BuyAddBarViewTest, SearchResultsStopAtEight) {
    QList<CatalogueItem> many;
    // The temporary byte arrays live until the end of the whole statement, so their pointers are
    // still valid while buyPickerProduct copies the text. All twelve names match the search below.
    for (int i = 0; i < 12; ++i)
        many << buyPickerProduct(QByteArray("p" + QByteArray::number(i)).constData(),
                                 QByteArray("Panadol " + QByteArray::number(i)).constData());
    PurchaseAddBarSources s;
    s.catalogue = CatalogueList(many);
    const auto v = purchase_add_bar_view::of(s, QStringLiteral("pan"), true);
    EXPECT_EQ(v.items.size(), 8);
    // The heading counts the items listed after the cut, 8, not the 12 that matched.
    EXPECT_EQ(v.heading, QStringLiteral("نتائج البحث (8)"));
}

// A complete line with batch and expiry filled in. Each test then spoils or adds just what it is
// about.
PurchaseDraftLine summaryLine(const char* id, std::int64_t qty, std::int64_t cost) {
    PurchaseDraftLine l;
    l.productId = QString::fromLatin1(id);
    l.productName = QString::fromLatin1(id);
    l.qty = qty;
    l.unitCostIqd = cost;
    l.batchNumber = QStringLiteral("L1");
    l.expiryDate = QDate(2027, 3, 1);
    // Kept apart from the date: a line with this flag off counts as having no expiry even while
    // expiryDate is set, as the repriced line below shows.
    l.expiryEntered = true;
    return l;
}

PurchaseSummarySources summarySources(QList<PurchaseDraftLine> lines) {
    PurchaseSummarySources s;
    s.form = PurchaseFormState::fresh();
    s.form.supplierId = QStringLiteral("s1");
    s.form.supplierName = QStringLiteral("Alpha");
    s.form.lines = std::move(lines);
    s.form.settlement = PurchaseSettlement::cash;
    s.canReceiveStock = true;
    // A fixed day keeps the expiry results independent of the clock.
    s.today = QDate(2026, 5, 4);
    // The row has the same id as the form's supplier, which lets the summary find the city.
    s.suppliers = {SupplierRow{
        QStringLiteral("s1"), QStringLiteral("Alpha"), {}, {}, 0, QStringLiteral("البصرة")}};
    return s;
}

QStringList summaryLabelsOf(const PurchaseSummaryView& v) {
    QStringList labels;
    for (const auto& r : v.rows)
        labels << r.label;
    return labels;
}

// The view of the page after a change, built from the one before it, is
// the view built afresh: whichever input of a line changed, its row and card
// follow.
TEST(BuyPageViewTest, AViewBuiltFromTheOneBeforeIsTheViewBuiltAfresh) {
    BuyPageSources s;
    s.form = PurchaseFormState::fresh();
    s.form.lines = {summaryLine("a", 10, 1000), summaryLine("b", 5, 2000),
                    summaryLine("c", 4, 3000)};
    s.today = QDate(2026, 5, 4);
    // The changes pile up on one set of sources, so order matters: the date change brings the
    // March 2027 expiries to one month away, and removing the first line shifts the others to new
    // positions before another is appended.
    const std::vector<std::function<void(BuyPageSources&)>> changes = {
        [](BuyPageSources& x) { x.form.lines[1].qty = 6; },
        [](BuyPageSources& x) { x.form.lines[0].bonusQty = 2; },
        [](BuyPageSources& x) { x.form.supplierDiscountPercent = 10; },
        [](BuyPageSources& x) { x.form.opening = true; },
        [](BuyPageSources& x) { x.openingSaved.insert(QStringLiteral("c"), 40); },
        [](BuyPageSources& x) { x.today = QDate(2027, 2, 20); },
        [](BuyPageSources& x) { x.form.lines.removeAt(0); },
        [](BuyPageSources& x) { x.form.lines.append(summaryLine("d", 1, 500)); },
    };
    BuyPageView shown = buy_page_view::of(s, 1366);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // Names the index of the change in any failure message.
        SCOPED_TRACE(i);
        changes[i](s);
        const BuyPageView fresh = buy_page_view::of(s, 1366);
        // The earlier view is passed by pointer and is replaced only after the comparison, so it
        // stays unchanged while the next one is built from it.
        const BuyPageView next = buy_page_view::of(s, 1366, &shown);
        EXPECT_TRUE(next == fresh);
        // The reused view becomes the next starting point, so something stale would be carried
        // into the later steps and caught there.
        shown = next;
    }
}

// Three lines, each with its own peculiarity, so every flag below counts exactly one of them.
TEST(PurchaseSummaryViewTest, FreeGoodsAPromiseAndAPriceChange) {
    PurchaseDraftLine free = summaryLine("a", 10, 1000);
    free.bonusQty = 2;
    PurchaseDraftLine promised = summaryLine("b", 5, 2000);
    promised.promisedBonusQty = 3;
    promised.repId = QStringLiteral("r1");
    promised.batchNumber.clear();
    PurchaseDraftLine repriced = summaryLine("c", 4, 3000);
    repriced.currentPriceIqd = 3500;
    // The suggested price differs from the current 3500, which makes this the line counted in the
    // price update flag.
    repriced.suggestedPriceIqd = 4200;
    repriced.expiryEntered = false;
    auto s = summarySources({free, promised, repriced});

    const auto closed = purchase_summary_view::of(s, false);
    // A closed summary leaves out the rows but still shows the city, the flags and the total.
    EXPECT_TRUE(closed.rows.isEmpty());
    EXPECT_EQ(closed.city, QStringLiteral("البصرة"));
    ASSERT_EQ(closed.flags.size(), 3);
    EXPECT_EQ(closed.flags[0].text, QStringLiteral("1 بند بدون تاريخ انتهاء"));
    EXPECT_EQ(closed.flags[1].text, QStringLiteral("1 بند بدون رقم دفعة"));
    EXPECT_EQ(closed.flags[2].text, QStringLiteral("سيتم تحديث سعر بيع 1 مادة"));
    EXPECT_EQ(closed.total, Iqd::format(s.form.totalIqd()));

    const auto open = purchase_summary_view::of(s, true);
    // Only the first three labels are pinned, so rows after them can change without failing this
    // test.
    EXPECT_EQ(summaryLabelsOf(open).mid(0, 3),
              (QStringList{QStringLiteral("عدد المواد"), QStringLiteral("منها مجاناً"),
                           QStringLiteral("قبل الخصم")}));
    // Two bonus units have arrived and three are promised; the row says 2, not 5.
    EXPECT_EQ(open.rows[1].value, QStringLiteral("2"));  // the promise is not received
    EXPECT_EQ(open.rows[1].tone, Tone::ok);
}

TEST(PurchaseSummaryViewTest, DiscountsMarginAndCredit) {
    PurchaseDraftLine a = summaryLine("a", 10, 1000);
    a.discountIqd = 500;
    a.currentPriceIqd = 1250;
    auto s = summarySources({a});
    s.form.supplierDiscountPercent = 10;
    s.form.settlement = PurchaseSettlement::credit;
    const auto v = purchase_summary_view::of(s, true);
    EXPECT_TRUE(summaryLabelsOf(v).contains(QStringLiteral("خصم على البنود")));
    EXPECT_TRUE(summaryLabelsOf(v).contains(QStringLiteral("خصم المذخر 10%")));
    // The value is checked just for the matching row. The label check above is what guarantees
    // that the row exists and the loop does not pass without testing anything.
    for (const auto& r : v.rows) {
        if (r.label == QStringLiteral("خصم على البنود")) {
            // The sign is the typographic minus, U+2212, not a hyphen. The escape takes exactly
            // four hex digits, so the 500 after it is plain text.
            EXPECT_EQ(r.value, QStringLiteral("\u2212500"));
        }
    }
    EXPECT_EQ(v.creditLeft, Iqd::format(s.form.balanceIqd()));

    // 25.0 is green, 24.9 is not.
    const struct {
        // The margin is taken on the selling price: (1000 - 750) / 1000 is 25.0 percent, and a
        // cost of 751 gives 24.9.
        std::int64_t cost;
        std::int64_t price;
        Tone tone;
    } margins[] = {{750, 1000, Tone::ok}, {751, 1000, Tone::accent}};
    for (const auto& m : margins) {
        PurchaseDraftLine l = summaryLine("m", 10, m.cost);
        l.currentPriceIqd = m.price;
        const auto view = purchase_summary_view::of(summarySources({l}), true);
        // The margin is expected as the last row, so a row added after it would break this check.
        EXPECT_EQ(view.rows.last().label, QStringLiteral("متوسط الهامش"));
        EXPECT_EQ(view.rows.last().tone, m.tone) << view.rows.last().value.toStdString();
    }
}

TEST(PurchaseSummaryViewTest, ProblemsPostingAndRights) {
    // An untouched form shows no problem, yet it cannot be posted and offers nothing to clear.
    auto empty = summarySources({});
    empty.form.supplierId.reset();
    auto v = purchase_summary_view::of(empty, false);
    EXPECT_FALSE(v.problem);
    EXPECT_FALSE(v.postEnabled);
    EXPECT_FALSE(v.clearShown);
    EXPECT_TRUE(v.city.isEmpty());

    // Zero quantity and zero cost, together with the missing supplier, make three problems. The
    // summary names the first and counts the other two as +2.
    PurchaseDraftLine bad = summaryLine("a", 0, 0);
    auto s = summarySources({bad});
    s.form.supplierId.reset();
    v = purchase_summary_view::of(s, false);
    EXPECT_EQ(v.problem, QStringLiteral("اختر المورد +2"));
    EXPECT_TRUE(v.clearShown);

    s = summarySources({summaryLine("a", 1, 100)});
    v = purchase_summary_view::of(s, false);
    EXPECT_TRUE(v.postEnabled);
    EXPECT_EQ(v.postLabel, QStringLiteral("إدخال القائمة للمخزن"));
    // While a posting is under way the button is disabled even though the form is valid, which
    // prevents a second submission.
    s.posting = true;
    v = purchase_summary_view::of(s, false);
    EXPECT_FALSE(v.postEnabled);
    EXPECT_TRUE(v.posting);

    // Posting is switched off again so that the missing right alone explains the disabled button.
    s.posting = false;
    s.canReceiveStock = false;
    v = purchase_summary_view::of(s, false);
    EXPECT_FALSE(v.postEnabled);
    ASSERT_TRUE(v.rightsNote);
    EXPECT_TRUE(v.rightsNote->contains(QStringLiteral("استلام قوائم الشراء")));
    // Opening stock needs no such right.
    s.form.opening = true;
    // The right is still missing here; marking the form as opening stock is enough to remove the
    // note and change the button's label.
    v = purchase_summary_view::of(s, false);
    EXPECT_FALSE(v.rightsNote);
    EXPECT_EQ(v.postLabel, QStringLiteral("حفظ في الرصيد الافتتاحي"));
}

}  // namespace
}  // namespace velora
