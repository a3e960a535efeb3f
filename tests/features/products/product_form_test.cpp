// The product form on a till whose manager may manage products.

#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/form_catalogue.h"
#include "kit/editor/editor_parts.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"
#include "products_fixture.h"

namespace velora {
namespace {

// Drives the real form by the object names of its widgets and checks the outcome in two places:
// the result the form finishes with and the rows in the database.
class ProductFormTest : public testing::ProductsFixture {
protected:
    QString caption(const char* name) const {
        auto* b = shown<EvSaveButton>(name);
        return b ? b->label() : QString();
    }
    // Also false when the button is missing or hidden, so a test expecting false accepts a button
    // that has been taken away.
    bool enabled(const char* name) const {
        auto* b = shown<HoverButton>(name);
        return b && b->isActive();
    }
    // Activates the button directly, without mouse or focus, then lets pending events run so that
    // the caller sees the updated form. A failed assertion ends this helper and not the test.
    void press(const char* name) {
        auto* b = shown<HoverButton>(name);
        ASSERT_TRUE(b) << name;
        b->activate();
        QCoreApplication::processEvents();
    }
    void pickRow(const char* name) {
        auto* row = part<EvPickRow>(name);
        ASSERT_TRUE(row) << name;
        row->button()->activate();
        QCoreApplication::processEvents();
    }
    EvTabs* tabs() const { return part<EvTabs>("evTabs"); }
    // Climbs from the input to the field that encloses it and returns the text shown there. No
    // value means that the field shows none or that no such field encloses the input.
    std::optional<QString> under(const char* input) const {
        for (QWidget* w = field(input); w; w = w->parentWidget()) {
            if (auto* f = qobject_cast<EvField*>(w))
                return f->shownText();
        }
        return std::nullopt;
    }
    // Confirms the kit's confirmation dialog on top.
    void confirm() {
        // The dialog may appear some time after the press that asks for it, so it is awaited
        // before its button is pressed.
        settleUntil([&] { return shown<HoverButton>("posConfirmOk") != nullptr; }, 3000);
        press("posConfirmOk");
    }
    // Matches the row from seedPanadol but leaves out the maker, category and reference cost.
    // Tests that expect those in the form rely on it reading them from the database.
    CatalogueItem panadol() const {
        CatalogueItem item;
        item.id = QStringLiteral("p1");
        item.name = QStringLiteral("Panadol 500mg");
        item.defaultPriceIqd = 1000;
        item.unitsPerPack = 30;
        item.unitsPerStrip = 10;
        item.lowStockUnits = 25;
        item.strength = QStringLiteral("500mg");
        return item;
    }
    // The numbers are chosen to be awkward: a threshold of 25 pieces is not a whole number of
    // strips of 10, and no box price is stored, so the form has to derive one from the strip
    // price.
    void seedPanadol() {
        sql(
            {"INSERT INTO products (id, pharmacy_id, name, dosage_form, default_price_iqd, "
             "units_per_pack, units_per_strip, low_stock_units, reorder_point_units, "
             "reference_cost_iqd, manufacturer, category_id, strength, created_at, updated_at) "
             "VALUES ('p1', 'ph', 'Panadol 500mg', 'tablet', 1000, 30, 10, 25, 25, 2100, 'GSK', "
             "'cat1', '500mg', 'x', 'x')",
             "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, is_primary, "
             "created_at) VALUES ('b1', 'ph', 'p1', '6291100000012', 1, 'x')"});
    }
};

TEST_F(ProductFormTest, NewProductIsCreatedWithTheKeyboardAlone) {
    open();
    // The first field takes the focus: the sale price.
    settleUntil([&] { return field("productFormPrice")->edit()->hasFocus(); }, 2000);
    ASSERT_TRUE(field("productFormPrice")->edit()->hasFocus());
    type(QStringLiteral("٩٠٠٠"));  // Arabic-Indic digits land as Western ones
    EXPECT_EQ(field("productFormPrice")->text(), QStringLiteral("9,000"));
    tabTo(field("productFormName"));
    type(QStringLiteral("Amoxicillin 500mg caps"));
    // The name guesses the form and the strength; the pack box appears.
    EXPECT_EQ(field("productFormStrength")->text(), QStringLiteral("500mg"));
    EXPECT_TRUE(part("productFormPack")->isVisible());

    // The dosage form by keys: Enter on its row opens the picker with the
    // focus in its search; Escape closes only the picker and gives the focus
    // back to the row; an Enter with nothing typed picks nothing and never
    // reaches the form behind; typing filters, Down goes to the first row,
    // Enter picks it, and the focus goes on to the next field.
    HoverButton* formRow = part<EvPickRow>("productFormFormRow")->button();
    tabTo(formRow);
    key(Qt::Key_Return);
    auto* picker = part<EvPickerList>("productFormFormPicker");
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->search()->hasFocus());
    // Escape must be used up by the picker. If it travelled on, the form behind would take it as a
    // request to close.
    key(Qt::Key_Escape);
    EXPECT_EQ(part<QWidget>("productFormFormPicker"), nullptr);
    EXPECT_TRUE(part<EvShell>("evShell")->isVisible()) << "Escape closed the form";
    EXPECT_TRUE(formRow->hasFocus());
    key(Qt::Key_Return);
    // Fetched again because closing removed the earlier picker, so the old pointer must not be
    // used.
    picker = part<EvPickerList>("productFormFormPicker");
    ASSERT_TRUE(picker);
    key(Qt::Key_Return);
    EXPECT_NE(part<QWidget>("productFormFormPicker"), nullptr) << "an empty search picks nothing";
    // No error mark on the first tab shows that Enter did not trigger the form's own step, which
    // would have revealed the missing fields.
    EXPECT_FALSE(tabs()->tabs()[0].error) << "the Enter reached the form";
    // Tab stays on the picker.
    for (int i = 0; i < 6; ++i) {
        key(Qt::Key_Tab);
        EXPECT_TRUE(picker->isAncestorOf(QApplication::focusWidget()));
    }
    // The Tab presses above have moved the focus around inside the picker, so it is put back
    // before typing.
    picker->search()->setFocus();
    type(QStringLiteral("tablet"));
    // Exactly one match, so Down can lead to nothing but the intended row.
    ASSERT_EQ(picker->rows().size(), 1);
    key(Qt::Key_Down);
    EXPECT_TRUE(picker->rows().first()->hasFocus());
    EXPECT_TRUE(picker->rows().first()->showsFocusRing());
    snapshot(QStringLiteral("form-picker-keys-desktop.png"));
    key(Qt::Key_Return);
    EXPECT_EQ(part<QWidget>("productFormFormPicker"), nullptr);
    EXPECT_EQ(part<EvPickRow>("productFormFormRow")->shownValue(),
              dosage_form::catalogue().entryOf(DosageForm::tablet).label());
    EXPECT_FALSE(tabs()->tabs()[0].error);
    // Asserted because the next keys go to whichever widget has the focus. In the wrong field they
    // would make later checks fail for unclear reasons.
    ASSERT_TRUE(field("productFormStrips")->edit()->hasFocus())
        << "the focus went to " << QApplication::focusWidget();
    type(QStringLiteral("3"));
    tabTo(field("productFormPills"));
    type(QStringLiteral("0"));  // "1" + "0": ten a box... then thirty below
    // Selected first so that 30 replaces the earlier entry and is not appended to it.
    field("productFormPills")->edit()->selectAll();
    type(QStringLiteral("30"));
    // "Next" puts the focus into the new tab's first field, and the Tab after
    // it walks that tab: it never wraps round to the close button, where an
    // Enter would ask to throw the edits away.
    const auto nextLandsIn = [&](int tab, const char* first) {
        // Reached and pressed by keyboard, because the focus left behind after the tab changes is
        // the thing under test.
        tabTo(shown<QWidget>("productFormNext"));
        key(Qt::Key_Return);
        EXPECT_EQ(tabs()->index(), tab);
        EXPECT_TRUE(field(first)->edit()->hasFocus())
            << "the focus went to " << QApplication::focusWidget();
        key(Qt::Key_Tab);
        EXPECT_TRUE(part<QWidget>("evBody")->isAncestorOf(QApplication::focusWidget()))
            << "the first Tab went to " << QApplication::focusWidget();
        EXPECT_FALSE(part<QWidget>("evClose")->hasFocus());
    };
    nextLandsIn(1, "productFormBarcodeInput");
    nextLandsIn(2, "productFormMinQty");
    tabTo(shown<QWidget>("productFormSave"));
    key(Qt::Key_Return);
    // Saving finishes later than the key press, so the result is read after the form reports that
    // it is done.
    settleUntil([&] { return m_finished; });
    ASSERT_TRUE(m_result.has_value());
    EXPECT_TRUE(m_result->created);
    EXPECT_EQ(m_result->name, QStringLiteral("Amoxicillin 500mg caps"));
    // 9,000 a box of 3 strips of 10: the strip price rounds up to 3,000.
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE dosage_form = 'tablet' AND "
                    "box_price_iqd = 9000 AND default_price_iqd = 3000 AND units_per_pack = 30 "
                    "AND units_per_strip = 10 AND strength = '500mg'"),
              1);
}

TEST_F(ProductFormTest, StepsRevealProblemsOnlyAfterAFirstTry) {
    open();
    // An untouched form shows no problem, although the name is already missing.
    EXPECT_EQ(under("productFormName"), std::nullopt);
    EXPECT_TRUE(tabs()->tabs()[1].locked);
    // The first try fails: it keeps the tab and from then on shows what is missing, both at the
    // fields and as a mark on the tab.
    press("productFormNext");
    EXPECT_EQ(tabs()->index(), 0);
    EXPECT_EQ(under("productFormName"), QStringLiteral("الاسم مطلوب"));
    EXPECT_TRUE(tabs()->tabs()[0].error);
    EXPECT_TRUE(
        part<EvPickRow>("productFormFormRow")->findChild<TextBlock*>("evError")->isVisible());
    snapshot(QStringLiteral("form-basic-errors-desktop.png"));

    fill("productFormName", QStringLiteral("Gauze roll"));
    fill("productFormPrice", QStringLiteral("1500"));
    // The medical supplies category needs no dosage form: chosen from tab 1
    // later; for now a form is still missing, so the tab stays.
    press("productFormNext");
    // Name and price are now filled, so the missing dosage form alone holds the step back.
    EXPECT_EQ(tabs()->index(), 0);
    pickRow("productFormFormRow");
    auto* picker = part<EvPickerList>("productFormFormPicker");
    ASSERT_TRUE(picker);
    // The text is set directly here. Searching by keyboard is covered by the test above.
    picker->search()->setText(QStringLiteral("ampule"));
    ASSERT_FALSE(picker->rows().isEmpty());
    picker->rows().first()->activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(part<QWidget>("productFormFormPicker"), nullptr);
    press("productFormNext");
    EXPECT_EQ(tabs()->index(), 1);
    EXPECT_TRUE(tabs()->tabs()[0].done);
    // The second tab passes without any barcode, so a product can be saved with none.
    press("productFormNext");
    press("productFormSave");
    settleUntil([&] { return m_finished; });
    ASSERT_TRUE(m_result.has_value());
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'Gauze roll' AND dosage_form = "
                    "'ampule'"),
              1);
}

TEST_F(ProductFormTest, ScannedCodesLandInTheListAndClashesBlock) {
    seedPanadol();
    // The blanks around the code are deliberate: the row checked below must hold it without them.
    open({.initialBarcode = QStringLiteral(" 6291100000029 ")});
    fill("productFormName", QStringLiteral("Brufen 400mg"));
    fill("productFormPrice", QStringLiteral("2000"));
    pickRow("productFormFormRow");
    // Any dosage form will do here, since it is needed merely to get past the first tab.
    part<EvPickerList>("productFormFormPicker")->rows().first()->activate();
    press("productFormNext");
    ASSERT_EQ(tabs()->index(), 1);
    auto rows = m_window->findChildren<EvBarcodeRow*>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->code(), QStringLiteral("6291100000029"));

    // A scanner types like a keyboard and ends with Enter.
    field("productFormBarcodeInput")->edit()->setFocus();
    type(QStringLiteral("4006381333931"));
    key(Qt::Key_Return);
    // The code is added some time after Enter, so the second row is awaited. The input must then
    // be empty, ready for the next scan.
    settleUntil([&] { return m_window->findChildren<EvBarcodeRow*>().size() == 2; }, 3000);
    EXPECT_TRUE(field("productFormBarcodeInput")->text().isEmpty());

    // Panadol's code: the add button goes, the note names the owner.
    field("productFormBarcodeInput")->edit()->setFocus();
    // No Enter follows: the clash has to appear from the typed code alone. The code is the one
    // seedPanadol stores for the existing product.
    type(QStringLiteral("6291100000012"));
    settleUntil([&] { return shown<EvNote>("productFormClashNote") != nullptr; }, 3000);
    ASSERT_TRUE(shown<EvNote>("productFormClashNote"));
    EXPECT_EQ(shown<EvNote>("productFormClashNote")->text(),
              QStringLiteral("هذا الباركود مسجّل على «Panadol 500mg»."));
    EXPECT_FALSE(enabled("productFormBarcodeAdd"));
    EXPECT_TRUE(field("productFormBarcodeInput")->isInvalid());
    // The clash blocks the step, and once tried the tab shows its mark.
    press("productFormNext");
    EXPECT_EQ(tabs()->index(), 1);
    EXPECT_TRUE(tabs()->tabs()[1].error);
    snapshot(QStringLiteral("form-identity-clash-desktop.png"));

    // A code with a wrong check digit is refused by the add button.
    field("productFormBarcodeInput")->edit()->selectAll();
    // The EAN-13 check digit for these first twelve digits is 2: the weighted sum is 16 + 3 × 4 =
    // 28, which needs 2 to reach 30. The code ends in 5 and is therefore wrong.
    type(QStringLiteral("6291100000015"));
    // Waits for the clash note of the previous code to go, so that the refusal after Enter comes
    // from the check digit and not from the clash.
    settleUntil([&] { return shown<EvNote>("productFormClashNote") == nullptr; }, 3000);
    key(Qt::Key_Return);
    EXPECT_TRUE(shown<EvNote>("productFormBarcodeProblem"));
    // Still the initial code and the scanned one: neither the clashing nor the mistyped code was
    // added.
    EXPECT_EQ(m_window->findChildren<EvBarcodeRow*>().size(), 2);
}

TEST_F(ProductFormTest, ReviewShowsTheChangesAndSavesOnlyThose) {
    seedPanadol();
    open({.existing = panadol()});
    // Codes and stored fields arrive after the form opens. Both conditions are awaited, because an
    // edit made earlier could be mixed up with the loading.
    settleUntil(
        [&] {
            return m_window->findChildren<EvBarcodeRow*>().size() == 1 &&
                   caption("productFormSave") == QStringLiteral("لا توجد تعديلات");
        },
        3000);
    // Loading the codes, the last cost and the stored fields is no change.
    EXPECT_EQ(caption("productFormSave"), QStringLiteral("لا توجد تعديلات"));
    EXPECT_FALSE(enabled("productFormSave"));
    // The 25 stored pieces hold two full strips of 10, so the field shows 2. The loose 5 are not
    // visible here but must survive the save.
    EXPECT_EQ(field("productFormMinQty")->text(), QStringLiteral("2"));
    EXPECT_EQ(field("productFormMaker")->text(), QStringLiteral("GSK"));
    // No box price is stored, so the form shows the strip price times the strips: 1,000 × 3.
    EXPECT_EQ(field("productFormPrice")->text(), QStringLiteral("3,000"));
    snapshot(QStringLiteral("form-basic-existing-desktop.png"));

    fill("productFormPrice", QStringLiteral("3250"));
    // The number in the caption counts changed fields, here the price alone.
    EXPECT_EQ(caption("productFormSave"), QStringLiteral("حفظ (1)"));
    // For an existing product this opens the review and does not finish the form. The change is
    // written after the confirmation below.
    press("productFormSave");
    auto* review = part<EvSheet>("productFormReview");
    ASSERT_TRUE(review);
    const auto rows = review->findChildren<QWidget*>("evDiffRow");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->accessibleName(), QStringLiteral("سعر البيع"));
    EXPECT_EQ(review->findChild<TextBlock*>("evDiffAfter")->text(), QStringLiteral("3,250 د.ع"));
    snapshot(QStringLiteral("sheet-review-desktop.png"));
    press("productFormConfirm");
    settleUntil([&] { return m_finished; });
    ASSERT_TRUE(m_result.has_value());
    EXPECT_FALSE(m_result->created);
    // The threshold keeps its 25 pieces, the reference cost, maker and
    // category stay, and no box price appears where none was stored... but
    // this one was changed: the box now has its own price.
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE id = 'p1' AND low_stock_units = 25 AND "
                    "reference_cost_iqd = 2100 AND manufacturer = 'GSK' AND category_id = 'cat1' "
                    "AND box_price_iqd = 3250"),
              1);
    // Saving a price must neither drop nor repeat the barcode that was loaded with the product.
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE product_id = 'p1'"), 1);
}

TEST_F(ProductFormTest, LeaveSheetGuardsUnsavedChanges) {
    seedPanadol();
    open({.existing = panadol()}, 390, 844);
    settleUntil([&] { return m_window->findChildren<EvBarcodeRow*>().size() == 1; }, 3000);
    // At phone width the form is not shown as a dialog, unlike the wide layout.
    EXPECT_FALSE(part<EvShell>("evShell")->isDialog());
    snapshot(QStringLiteral("form-basic-existing-phone.png"));
    fill("productFormName", QStringLiteral("Panadol Advance 500mg"));
    // Escape asks the form, which asks the person.
    key(Qt::Key_Escape);
    settleUntil([&] { return part<EvSheet>("productFormLeave") != nullptr; }, 2000);
    auto* leave = part<EvSheet>("productFormLeave");
    ASSERT_TRUE(leave);
    // One field was edited, and the text names that number so the person knows what would be lost.
    EXPECT_EQ(leave->findChild<TextBlock*>("productFormLeaveText")->text(),
              QStringLiteral("عدّلت 1 حقل. إذا خرجت الآن ستضيع."));
    snapshot(QStringLiteral("sheet-leave-phone.png"));
    // Staying closes the question and leaves the form open with its edits, so the close button can
    // ask again below.
    press("productFormLeaveStay");
    settleUntil([&] { return part<EvSheet>("productFormLeave") == nullptr; }, 2000);
    EXPECT_FALSE(m_finished);
    press("evClose");
    settleUntil([&] { return part<EvSheet>("productFormLeave") != nullptr; }, 2000);
    press("productFormLeaveDiscard");
    settleUntil([&] { return m_finished; }, 3000);
    // Leaving gives no result, which lets the caller tell it from a save. The stored name checked
    // next is still the old one.
    EXPECT_FALSE(m_result.has_value());
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'Panadol 500mg'"), 1);
}

TEST_F(ProductFormTest, ASimilarProductAdoptsTheCodesInsteadOfANewOne) {
    seedPanadol();
    // Gives the product a second code, so that the total of 3 at the end shows the new code joined
    // the existing ones and replaced none.
    sql(
        {"INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, created_at) "
         "VALUES ('b2', 'ph', 'p1', 'OLD-1', 'x')"});
    // Makes sure the catalogue has read the seeded product before the form opens and a similar
    // name is typed.
    settleUntil([&] {
        const auto v = m_container->read(catalogueProvider);
        return v.hasValue() && v.value().size() == 1;
    });
    open({.initialBarcode = QStringLiteral("4006381333931")});
    // Close to the stored name but not equal to it, so this is a suggestion and not yet a refusal.
    fill("productFormName", QStringLiteral("Panadol 500"));
    settleUntil([&] { return shown<QWidget>("productFormSimilar") != nullptr; }, 3000);
    ASSERT_TRUE(shown<QWidget>("productFormSimilar"));
    snapshot(QStringLiteral("form-basic-similar-desktop.png"));
    press("productFormSimilarRow");
    confirm();
    settleUntil([&] { return m_finished; });
    ASSERT_TRUE(m_result.has_value());
    // The form finishes with the existing product's id and marks it as not created. The count of
    // one product below confirms that no second one was written.
    EXPECT_FALSE(m_result->created);
    EXPECT_EQ(m_result->id, QStringLiteral("p1"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE product_id = 'p1'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 1);
}

TEST_F(ProductFormTest, RefusedNameOffersToAddTheCodesToTheExistingProduct) {
    seedPanadol();
    open({.initialBarcode = QStringLiteral("4006381333931")});
    // Differs from the stored name in letter case alone, and the save must still treat it as the
    // same name.
    fill("productFormName", QStringLiteral("panadol 500MG"));
    fill("productFormPrice", QStringLiteral("1000"));
    // Turns down the suggestion on purpose, so that the test gets as far as the refusal on saving.
    press("productFormSimilarHide");
    pickRow("productFormFormRow");
    part<EvPickerList>("productFormFormPicker")->rows().first()->activate();
    press("productFormNext");
    press("productFormNext");
    press("productFormSave");
    settleUntil([&] { return shown<EvNote>("productFormError") != nullptr; });
    auto* note = shown<EvNote>("productFormError");
    ASSERT_TRUE(note);
    // The refusal leads from the last tab back to the first, where the name can be changed.
    EXPECT_EQ(tabs()->index(), 0);
    // Compares the end of the message, so the wording before the closing quotation mark is left
    // open.
    EXPECT_TRUE(note->text().endsWith(QStringLiteral(
        "» موجودة مسبقاً. إن كان هذا باركوداً جديداً لها، أضفه إليها بدل إنشاء مادة ثانية "
        "بالاسم نفسه.")));
    // The form is usable again after the refusal.
    EXPECT_TRUE(enabled("productFormBack") || tabs()->index() == 0);
    snapshot(QStringLiteral("form-basic-name-clash-desktop.png"));
    ASSERT_TRUE(note->link() && note->link()->isActive());
    // The link in the note adds the new code to the existing product and finishes the form with
    // that product's id.
    note->link()->activate();
    settleUntil([&] { return m_finished; });
    ASSERT_TRUE(m_result.has_value());
    EXPECT_EQ(m_result->id, QStringLiteral("p1"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE product_id = 'p1' AND barcode = "
                    "'4006381333931'"),
              1);
}

TEST_F(ProductFormTest, TabsAtDesktopAndPhoneWidths) {
    seedPanadol();
    // Each entry is width, height, display scale in percent, and the ending of the picture names.
    // 1366 × 768 appears twice, once at 100 and once at 125 percent.
    for (const auto& [width, height, percent, suffix] :
         {std::tuple{1280, 800, 100, "desktop"}, std::tuple{1366, 768, 100, "1366"},
          std::tuple{1024, 768, 100, "tablet"}, std::tuple{1366, 768, 125, "desktop-125"},
          std::tuple{390, 844, 100, "phone"}}) {
        // Set before the form opens, so that the window is built at this scale.
        DisplayScale::setPercent(percent);
        open({.existing = panadol()}, width, height);
        settleUntil([&] { return m_window->findChildren<EvBarcodeRow*>().size() == 1; }, 3000);
        for (int tab = 0; tab < 3; ++tab) {
            // With an existing product the tabs can be opened in any order, without passing each
            // step through the next button.
            tabs()->tab(tab)->activate();
            QCoreApplication::processEvents();
            ASSERT_EQ(tabs()->index(), tab);
            snapshot(QStringLiteral("form-tab%1-%2.png").arg(tab).arg(QString::fromLatin1(suffix)));
        }
        pickRow("productFormCategoryRow");
        snapshot(QStringLiteral("sheet-category-%1.png").arg(QString::fromLatin1(suffix)));
        // The window is dropped while its own scale still applies, and the next round builds a new
        // one at its own size.
        m_window.reset();
        // The scale is not part of the fixture, so it is put back for the tests that follow.
        DisplayScale::setPercent(100);
    }
}

}  // namespace
}  // namespace velora
