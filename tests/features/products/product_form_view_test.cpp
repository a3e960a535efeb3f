// The product form's view without widgets: which problems show on which step,
// the pack's prices and hints, the footer, the review of an edit, and the draft
// the save writes.

#include "features/products/application/product_form_view.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

namespace formView = product_form_view;
using F = ProductFormField;

// A stored product whose numbers divide evenly, so tests can check them by hand. The box of 30 is
// 3 strips of 10 and its price of 3,000 is 3 times the strip's 1,000. Stock and the low stock
// level are in single units: 40 on hand is 4 strips and 20 is 2 strips, which is how the form
// shows them in the edit test.
CatalogueItem productFormTestItem() {
    CatalogueItem item;
    item.id = QStringLiteral("p1");
    item.name = QStringLiteral("Panadol");
    item.dosageForm = DosageForm::tablet;
    item.unitsPerPack = 30;  // 3 strips of 10
    item.unitsPerStrip = 10;
    item.defaultPriceIqd = 1000;
    item.boxPriceIqd = 3000;
    item.qtyOnHand = 40;
    item.lowStockUnits = 20;
    return item;
}

// Sources with the gate open and the fields loaded, so a test only has to close what it wants
// closed. Without an argument they describe a new product, with an item the edit of that item. The
// orig values are not set here: the caller takes them from its own input before changing anything,
// because the view compares against them.
ProductFormSources productFormTestSources(std::optional<CatalogueItem> existing = std::nullopt) {
    ProductFormSources s;
    s.existing = std::move(existing);
    s.posting = PostingContext{};
    s.fieldsLoaded = true;
    // The second name keeps a space at each end on purpose of the data: the medical supplies test
    // relies on it being recognised all the same and shown as stored.
    for (const auto& [id, name] :
         {std::pair{"cat1", "مسكنات"}, std::pair{"cat2", " مستلزمات طبية "}}) {
        CategorySummary c;
        c.id = QString::fromUtf8(id);
        c.name = QString::fromUtf8(name);
        s.categories.append(c);
    }
    return s;
}

// A new product's sources and input, with the opening values as the original.
struct ProductFormTestNew {
    ProductFormSources sources = productFormTestSources();
    ProductFormInput input = formView::initialInput(std::nullopt, std::nullopt);
    // Runs after both members are built, so orig equals the untouched input and whatever a test
    // types later counts as a change.
    ProductFormTestNew() { sources.orig = formView::values(input); }
};

// The view is a plain function of sources and input, so each step of the test changes the input
// and calls of() again; a view computed earlier does not update itself.
TEST(ProductFormView, AStepShowsItsProblemsOnlyOnceTried) {
    ProductFormTestNew f;
    ProductFormView v = formView::of(f.sources, f.input);
    EXPECT_EQ(v.title, QStringLiteral("مادة جديدة"));
    EXPECT_FALSE(v.nameError);
    EXPECT_FALSE(v.priceInvalid);
    EXPECT_FALSE(v.formError);
    // The price line is shared: it carries a hint while the step is untried and turns into the
    // error text once it is tried, with priceLineIsError telling the two apart.
    EXPECT_EQ(v.priceLine, QStringLiteral("الكلفة تأتي مع أول قائمة شراء"));
    // Fatal, because the tabs are indexed right after it.
    ASSERT_EQ(v.tabs.size(), 3);
    EXPECT_FALSE(v.tabs[0].locked);
    EXPECT_TRUE(v.tabs[1].locked);
    EXPECT_FALSE(v.tabs[0].error);
    EXPECT_FALSE(v.packShown);

    // The tried set holds step indexes. Only step 0 goes in, so the second tab must stay without
    // an error mark.
    f.input.tried.insert(0);
    v = formView::of(f.sources, f.input);
    EXPECT_EQ(v.nameError, QStringLiteral("الاسم مطلوب"));
    EXPECT_TRUE(v.priceInvalid);
    EXPECT_TRUE(v.priceLineIsError);
    EXPECT_EQ(v.priceLine, QStringLiteral("أدخل سعر البيع"));
    EXPECT_EQ(v.formError, QStringLiteral("اختر الشكل الدوائي"));
    EXPECT_TRUE(v.tabs[0].error);
    EXPECT_FALSE(v.tabs[1].error);

    // Filled in, the step is clean and the next one opens.
    f.input.text(F::name) = QStringLiteral("Panadol");
    // The grouping comma is part of what a user may type, and the price must still be read as
    // 3000.
    f.input.text(F::price) = QStringLiteral("3,000");
    f.input.form = DosageForm::tablet;
    // No button is pressed here, so the move to the second step is made by hand: reached unlocks
    // the tab, and tab selects it.
    f.input.reached = 1;
    f.input.tab = 1;
    v = formView::of(f.sources, f.input);
    EXPECT_FALSE(v.tabs[0].error);
    EXPECT_TRUE(v.tabs[0].done);
    EXPECT_FALSE(v.tabs[1].locked);
    EXPECT_TRUE(v.packShown);
    EXPECT_TRUE(formView::errors(f.sources, f.input).empty());
}

// Runs each pack through both the view and the draft, so what the form shows and what the save
// writes are held to the same rows. The pills are counted for the whole box: 30 pills in 3 strips
// give 10 pieces a strip. A box price of 3,100 gives 1,033.3 a strip, which rounds up to 1,250,
// while 2,900 gives 966.7 and rounds up to 1,000.
TEST(ProductFormView, ThePackSetsTheLevelsPricesAndDraft) {
    const struct {
        const char* strips;
        const char* pills;
        const char* price;
        const char* stripPrice;
        std::int64_t stripIqd;               // what the draft sells a strip for
        // Empty when the box is a single strip, since the strip's price then says it all. With 3
        // strips and no price typed it is 0, not empty.
        std::optional<std::int64_t> boxIqd;  // the draft's box price
        // Whole pieces only: 20 pills over 3 strips give 6, and the row expects the pills error
        // beside it.
        std::int64_t piecesPerStrip;
        // This stays the price worked out from the box even when another one is typed: with 1,100
        // typed, the placeholder still reads 1,000.
        const char* placeholder;  // the strip price's
        // Null means no message is expected. No step is marked as tried in these rows, so this
        // error, unlike the name's, does not wait for that.
        const char* pillsError;
        // False only for the pack of one strip with one pill. One strip of 10 pills is still
        // labelled a box, although its draft has no separate box price.
        bool boxPrice;  // the price typed is the box's
    } cases[] = {
        {"1", "1", "1,000", "", 1000, std::nullopt, 1, "1,000", nullptr, false},
        {"3", "30", "3,000", "", 1000, 3000, 10, "1,000", nullptr, true},
        // Per strip, rounded up to 250.
        {"3", "30", "2,900", "", 1000, 2900, 10, "1,000", nullptr, true},
        {"3", "30", "3,100", "", 1250, 3100, 10, "1,250", nullptr, true},
        {"3", "30", "3,000", "1,100", 1100, 3000, 10, "1,000", nullptr, true},
        {"1", "10", "1,000", "", 1000, std::nullopt, 10, "1,000", nullptr, true},
        {"3", "20", "3,000", "", 1000, 3000, 6, "1,000",
         "عدد الحبات في العلبة لا ينقسم على عدد الأشرطة (3)", true},
        {"3", "30", "", "", 0, 0, 10, "", "سعر العلبة يكون أكبر من صفر", true},
    };
    for (const auto& c : cases) {
        // Names the failing row by its four typed texts. The first one is made a std::string so
        // that + joins text instead of adding to a pointer.
        SCOPED_TRACE(std::string(c.strips) + "/" + c.pills + "/" + c.price + "/" + c.stripPrice);
        ProductFormTestNew f;
        f.input.text(F::name) = QStringLiteral("Panadol");
        f.input.form = DosageForm::tablet;
        f.input.text(F::strips) = QString::fromUtf8(c.strips);
        f.input.text(F::pills) = QString::fromUtf8(c.pills);
        f.input.text(F::price) = QString::fromUtf8(c.price);
        f.input.text(F::stripPrice) = QString::fromUtf8(c.stripPrice);
        const ProductFormView v = formView::of(f.sources, f.input);
        const ProductDraft d = formView::draft(f.sources, f.input);
        EXPECT_EQ(d.stripPriceIqd, c.stripIqd);
        EXPECT_EQ(d.boxPriceIqd, c.boxIqd);
        EXPECT_EQ(d.piecesPerStrip, c.piecesPerStrip);
        EXPECT_EQ(v.stripPricePlaceholder, QString::fromUtf8(c.placeholder));
        // No error and an empty text compare as equal here, which lets a null in the table stand
        // for both.
        EXPECT_EQ(v.pillsError.value_or(QString()),
                  c.pillsError ? QString::fromUtf8(c.pillsError) : QString());
        // The expected values come from the draft rather than the table: a strip price is offered
        // only when the box has several strips, and a piece price only when a strip has several
        // pieces.
        EXPECT_EQ(v.stripPriceShown, d.stripsPerBox > 1);
        EXPECT_EQ(v.piecePriceShown, d.piecesPerStrip > 1);
        EXPECT_EQ(v.priceLabel,
                  c.boxPrice ? QStringLiteral("سعر بيع العلبة") : QStringLiteral("سعر البيع"));
    }
}

// The same input is checked before and after the category is chosen, so the category alone must
// lift the need for a dosage form.
TEST(ProductFormView, MedicalSuppliesNeedNoFormAndAreStoredAsDevices) {
    ProductFormTestNew f;
    f.input.text(F::name) = QStringLiteral("Gauze");
    f.input.text(F::price) = QStringLiteral("500");
    // All three steps are marked as tried, so a missing form would show as formError if it were
    // still required.
    f.input.tried = {0, 1, 2};
    EXPECT_TRUE(formView::errors(f.sources, f.input).contains(QStringLiteral("form")));
    f.input.categoryId = QStringLiteral("cat2");
    const ProductFormView v = formView::of(f.sources, f.input);
    EXPECT_FALSE(v.formRowShown);
    EXPECT_FALSE(v.formError);
    EXPECT_TRUE(v.packShown);
    EXPECT_EQ(v.categoryValue, QStringLiteral(" مستلزمات طبية "));
    // No form was chosen in the input; device comes from the category when the draft is made.
    EXPECT_EQ(formView::draft(f.sources, f.input).dosageForm, DosageForm::device);
}

// A new product walks through the steps with next and ends with save, while an edit offers review.
// The new product's rows leave the required fields blank and still expect an enabled button,
// whereas an edit with its price cleared is held back with its own label.
TEST(ProductFormView, TheFooterFollowsTheStepTheChangesAndTheGate) {
    const CatalogueItem item = productFormTestItem();
    const struct {
        bool existing;
        int tab;
        // Null leaves the opening price alone, while an empty text clears it. The two lead to
        // different labels on an edit: no changes, or required fields to complete.
        const char* price;  // typed over the opening value, when given
        bool gate;
        bool fieldsLoaded;
        bool saving;
        ProductFormView::Primary primary;
        // On an edit the number in brackets is the count of changes, 1 for the price alone.
        const char* label;
        bool enabled;
    } cases[] = {
        {false, 0, nullptr, true, true, false, ProductFormView::Primary::next, "التالي: التعريف",
         true},
        {false, 1, nullptr, true, true, false, ProductFormView::Primary::next, "التالي: المزيد",
         true},
        {false, 2, nullptr, true, true, false, ProductFormView::Primary::save, "حفظ المادة", true},
        {false, 2, nullptr, false, true, false, ProductFormView::Primary::save, "حفظ المادة",
         false},
        {false, 2, nullptr, true, true, true, ProductFormView::Primary::save, "جارٍ الحفظ…", false},
        {true, 0, nullptr, true, true, false, ProductFormView::Primary::review, "لا توجد تعديلات",
         false},
        {true, 0, "3,500", true, true, false, ProductFormView::Primary::review, "حفظ (1)", true},
        {true, 0, "3,500", false, true, false, ProductFormView::Primary::review, "حفظ (1)", false},
        {true, 0, "3,500", true, false, false, ProductFormView::Primary::review, "حفظ (1)", false},
        {true, 0, "", true, true, false, ProductFormView::Primary::review, "أكمل الحقول المطلوبة",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + (c.gate ? " gate" : " shut"));
        const std::optional<CatalogueItem> existing =
            c.existing ? std::optional(item) : std::nullopt;
        ProductFormSources s = productFormTestSources(existing);
        ProductFormInput in = formView::initialInput(existing, std::nullopt);
        // Taken before the price is typed below. Taken after it, orig would already hold 3,500 and
        // the edit would show no change.
        s.orig = formView::values(in);
        if (!c.gate)
            s.posting.reset();
        s.fieldsLoaded = c.fieldsLoaded;
        s.saving = c.saving;
        in.tab = c.tab;
        // A step that is open must also count as reached; max leaves a higher value from
        // initialInput in place.
        in.reached = std::max(in.reached, c.tab);
        if (c.price)
            in.text(F::price) = QString::fromUtf8(c.price);
        const ProductFormView v = formView::of(s, in);
        EXPECT_EQ(v.primary, c.primary);
        EXPECT_EQ(v.primaryLabel, QString::fromUtf8(c.label));
        EXPECT_EQ(v.primaryEnabled, c.enabled);
        EXPECT_EQ(v.backShown, !c.existing && c.tab > 0);
        // Saving turns the back button off but does not hide it, as the row with tab 2 and saving
        // set checks.
        EXPECT_EQ(v.backEnabled, v.backShown && !c.saving);
    }
}

TEST(ProductFormView, AnEditReviewsOnlyWhatChangedAndKeepsTheRest) {
    const CatalogueItem item = productFormTestItem();
    ProductFormSources s = productFormTestSources(item);
    ProductFormInput in = formView::initialInput(item, std::nullopt);
    // The stored strip price is the box's third: no strip price is typed.
    EXPECT_EQ(in.text(F::price), QStringLiteral("3,000"));
    EXPECT_EQ(in.text(F::stripPrice), QString());
    // The low stock level is typed in strips: 20 units over strips of 10 is 2. The quantity text
    // below follows the same rule, 40 units being 4.
    EXPECT_EQ(in.text(F::minQty), QStringLiteral("2"));
    s.orig = formView::values(in);
    ProductFormView v = formView::of(s, in);
    EXPECT_EQ(v.title, QStringLiteral("تعديل المادة"));
    EXPECT_EQ(v.subtitle, QStringLiteral("Panadol"));
    EXPECT_TRUE(v.changes.isEmpty());
    EXPECT_EQ(v.qtyText, QStringLiteral("4"));
    ProductDraft d = formView::draft(s, in);
    // With nothing touched, the draft marks the low stock level and the reference cost as kept.
    EXPECT_TRUE(d.keep.lowStock);
    EXPECT_TRUE(d.keep.referenceCost);
    EXPECT_FALSE(d.keep.boxPrice);  // a box price is stored

    in.text(F::price) = QStringLiteral("3,600");
    in.rx = true;
    v = formView::of(s, in);
    // Fatal, since both entries are indexed below. They come in the form's order, price before
    // prescription, each with its old and new value as display text.
    ASSERT_EQ(v.changes.size(), 2);
    EXPECT_EQ(v.changes[0],
              (ProductFormChange{QStringLiteral("سعر البيع"), QStringLiteral("3,000 د.ع"),
                                 QStringLiteral("3,600 د.ع")}));
    EXPECT_EQ(v.changes[1], (ProductFormChange{QStringLiteral("يحتاج وصفة"), QStringLiteral("لا"),
                                               QStringLiteral("نعم")}));
    EXPECT_TRUE(v.priceChanged);
    // The price sits on the first step and the prescription switch on the third, so the middle tab
    // must stay unmarked.
    EXPECT_TRUE(v.tabs[0].changed);
    EXPECT_FALSE(v.tabs[1].changed);
    EXPECT_TRUE(v.tabs[2].changed);
    d = formView::draft(s, in);
    EXPECT_EQ(d.boxPriceIqd, 3600);
    // No strip price was typed, so it follows the new box price: 3,600 over 3 is 1,200, rounded up
    // to the next 250.
    EXPECT_EQ(d.stripPriceIqd, 1250);
    EXPECT_TRUE(d.requiresPrescription);
}

// Goes through three states of one typed code: free, owned by another product, and not readable.
// The other fields are valid, so what blocks is the code.
TEST(ProductFormView, CodesOfOthersAndUnreadableCodesBlockTheSave) {
    ProductFormTestNew f;
    f.input.text(F::name) = QStringLiteral("Panadol");
    f.input.text(F::price) = QStringLiteral("1,000");
    f.input.form = DosageForm::tablet;
    f.input.tried = {0, 1, 2};
    f.input.text(F::barcode) = QStringLiteral("6281234567890");
    ProductFormView v = formView::of(f.sources, f.input);
    EXPECT_TRUE(v.addBarcodeEnabled);
    // The code counts although it is still only typed in the field and was not added to a list.
    EXPECT_EQ(formView::effectiveBarcodes(f.input), QStringList{QStringLiteral("6281234567890")});

    // The typed code belongs to a product that is not in the catalogue read.
    f.sources.clash = BarcodeOwner{QStringLiteral("Brufen"), QStringLiteral("p9")};
    v = formView::of(f.sources, f.input);
    EXPECT_FALSE(v.addBarcodeEnabled);
    EXPECT_TRUE(v.barcodeInvalid);
    EXPECT_TRUE(v.tabs[1].error);
    ASSERT_TRUE(v.clashNote);
    EXPECT_EQ(v.clashNote->text, QStringLiteral("هذا الباركود مسجّل على «Brufen»."));
    EXPECT_FALSE(v.clashNote->actionEnabled);
    // A clash is told through its own note and the tab's mark; barcodeProblem is for codes that
    // cannot be read.
    EXPECT_FALSE(v.barcodeProblem);
    // The owner gets the clash's id but keeps the name Panadol, not Brufen, so the action to open
    // it is enabled by the id.
    CatalogueItem owner = productFormTestItem();
    owner.id = QStringLiteral("p9");
    f.sources.catalogue = {owner};
    v = formView::of(f.sources, f.input);
    EXPECT_TRUE(v.clashNote->actionEnabled);
    EXPECT_EQ(v.clashNote->action, QStringLiteral("فتح المادة"));

    // A code cut short by the scanner is refused before it is saved.
    f.sources.clash.reset();
    // The clash is cleared just before, so the refusal can only come from the code itself.
    f.input.text(F::barcode) = QStringLiteral("]C1123");
    v = formView::of(f.sources, f.input);
    ASSERT_TRUE(v.barcodeProblem);
    EXPECT_EQ(v.barcodeProblem->text,
              QStringLiteral("رمز مربّع لم يُقرأ كاملاً — لن يُحفظ هذا الرمز."));
    EXPECT_TRUE(formView::errors(f.sources, f.input).contains(QStringLiteral("barcodes")));
}

// An error alone is plain text. The action appears once the clashing product is known, and is
// enabled only while nothing is being saved and the gate is open.
TEST(ProductFormView, ARefusedNameOffersTheAdoptionWhileTheGateIsOpen) {
    ProductFormTestNew f;
    f.sources.error = QStringLiteral("الاسم مستخدم");
    ProductFormView v = formView::of(f.sources, f.input);
    ASSERT_TRUE(v.error);
    EXPECT_EQ(v.error->text, QStringLiteral("الاسم مستخدم"));
    EXPECT_TRUE(v.error->action.isEmpty());

    f.sources.nameClash = ProductClash{QStringLiteral("p1"), QStringLiteral("Panadol")};
    v = formView::of(f.sources, f.input);
    EXPECT_EQ(v.error->action, QStringLiteral("أضف الباركود إليها"));
    EXPECT_TRUE(v.error->actionEnabled);
    f.sources.saving = true;
    EXPECT_FALSE(formView::of(f.sources, f.input).error->actionEnabled);
    // Saving is switched off again so that the next check fails for the closed gate alone.
    f.sources.saving = false;
    f.sources.posting.reset();
    EXPECT_FALSE(formView::of(f.sources, f.input).error->actionEnabled);
}

// The lock comes with the sources, not the input, so the same untouched input is viewed in all
// three states: unlocked, locked without rights, and locked with them.
TEST(ProductFormView, ALockedPackOffersTheCorrectionToWhoMayCountStock) {
    const CatalogueItem item = productFormTestItem();
    ProductFormSources s = productFormTestSources(item);
    const ProductFormInput in = formView::initialInput(item, std::nullopt);
    s.orig = formView::values(in);
    EXPECT_FALSE(formView::of(s, in).packNote);
    s.packLocked = true;
    ProductFormView v = formView::of(s, in);
    EXPECT_TRUE(v.packReadOnly);
    EXPECT_FALSE(v.stripsHint);
    ASSERT_TRUE(v.packNote);
    EXPECT_TRUE(v.packNote->action.isEmpty());
    // Both rights are granted together. Before that the note explains the lock but has no action.
    s.canManage = s.canCount = true;
    v = formView::of(s, in);
    EXPECT_EQ(v.packNote->action, QStringLiteral("تصحيح التعبئة"));
    EXPECT_TRUE(v.packNote->actionEnabled);
}

}  // namespace
}  // namespace velora
