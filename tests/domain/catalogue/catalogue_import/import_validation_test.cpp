// Checking the rows of a product list against the catalogue.

#include "domain/catalogue/catalogue_import/import_validation.h"
#include "domain/catalogue/catalogue_import/catalogue_import_p.h"

#include "import_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace velora {
namespace {

using namespace catalogue_import;

// Unicode's first strong isolate and its closing mark. In the message about several owners they
// wrap each product name, so that a Latin name inside the Arabic sentence does not disturb the
// order of its neighbours on screen.
constexpr char16_t kFsi = u'\u2068';
constexpr char16_t kPdi = u'\u2069';

// The catalogue the rows meet: p1 with two barcodes, p2, an inactive p3, and
// two active products that share the name "Augmentin".
struct ValidationCatalogue {
    // Registered barcode to its product, inactive products included; this is how a row is found to
    // belong to a stopped product.
    ImportBarcodeOwners owners;
    // Folded name to the single active product that bears it. A name shared by two is left out,
    // since it could not tell which one is meant.
    ImportNameIndex names;
    // Folded names in use by active products, shared ones included. It answers whether a name is
    // taken, where the index above answers by whom.
    ImportActiveNames active;

    ValidationCatalogue() {
        const ImportOwner p1{true, QStringLiteral("Panadol 500 Tabs"), QStringLiteral("p1")};
        const ImportOwner p2{true, QStringLiteral("Brufen Syrup"), QStringLiteral("p2")};
        const ImportOwner p3{false, QStringLiteral("Old Cream"), QStringLiteral("p3")};
        owners.insert(QStringLiteral("111"), p1);
        owners.insert(QStringLiteral("222"), p1);
        owners.insert(QStringLiteral("333"), p2);
        owners.insert(QStringLiteral("999"), p3);
        names.insert(foldImportName(p1.name), p1);
        names.insert(foldImportName(p2.name), p2);
        // "augmentin" is added here but not to the name index. That difference makes a row with
        // this name refused instead of matched to one of the two.
        active = {foldImportName(p1.name), foldImportName(p2.name), QStringLiteral("augmentin")};
    }

    // The catalogue is the same for each call, so a difference between two calls can come only
    // from the rows.
    QList<ImportRowResult> check(const QList<ImportRow>& rows) const {
        return validateImportRows(rows, owners, names, active);
    }
    ImportRowResult one(const ImportRow& row) const {
        const auto results = check({row});
        // ASSERT_EQ cannot be used in a function that returns a value. value(0) therefore returns
        // a default result if the list is empty, and the test goes on to fail without reading out
        // of bounds.
        EXPECT_EQ(results.size(), 1);
        return results.value(0);
    }
};

// Sets just the cells that matching looks at. The other cells stay absent, so they add no warnings
// to the result.
ImportRow named(int rowNumber, const QString& name, std::optional<QString> barcodes = {}) {
    return ImportRow{.rowNumber = rowNumber, .tradeName = name, .barcodes = std::move(barcodes)};
}

TEST(ImportRows, BlankRowsAndBarcodeCells) {
    ImportRow blank{
        .rowNumber = 2, .tradeName = QStringLiteral("  "), .notes = QStringLiteral("\t")};
    EXPECT_TRUE(blank.isBlank());
    EXPECT_TRUE(ImportRow{.rowNumber = 9}.isBlank());
    // One cell with text is enough to make the row count, whichever column it stands in.
    blank.purchasePrice = QStringLiteral(" 1 ");
    EXPECT_FALSE(blank.isBlank());

    const ValidationCatalogue catalogue;
    const auto results =
        catalogue.check({ImportRow{.rowNumber = 2, .category = QStringLiteral(" \u00A0 ")},
                         named(3, QStringLiteral("Zinc")), ImportRow{.rowNumber = 4},
                         named(6, QStringLiteral("Iron"))});
    // Rows 2 and 4 are blank and give no result, so a position in the list is not a row number:
    // index 0 holds row 3. Row 2 also shows that a no-break space counts as blank.
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].rowNumber, 3);
    EXPECT_EQ(results[1].rowNumber, 6);

    // A cell is split at runs of white space, the no-break space included. Repeats within the cell
    // are dropped and the first order is kept, so "333 444 333" gives 333, 444. An absent cell and
    // a blank one both give an empty list.
    const std::vector<std::pair<std::optional<QString>, QStringList>> cells = {
        {QStringLiteral("111 222 111"), {"111", "222"}},
        {QStringLiteral("  333\t\n444  333 "), {"333", "444"}},
        {QStringLiteral("5\u00A06"), {"5", "6"}},
        {QStringLiteral("   "), {}},
        {std::nullopt, {}},
    };
    for (const auto& [cell, barcodes] : cells)
        EXPECT_EQ(splitImportBarcodes(cell), barcodes) << importTestText(cell);
}

// Folding trims the ends and lowers the case, beyond ASCII too, but keeps accents and inner
// blanks. Names that differ in those stay different products.
TEST(ImportRows, NamesFoldTrimmedAndLowerCased) {
    EXPECT_EQ(foldImportName(QStringLiteral("\u00A0 Panadol 500 TABS\t")),
              QStringLiteral("panadol 500 tabs"));
    EXPECT_EQ(foldImportName(QStringLiteral("ÉLIXIR Ä")), QStringLiteral("élixir ä"));
    EXPECT_EQ(foldImportName(QStringLiteral(" باراسيتامول ")), QStringLiteral("باراسيتامول"));
}

TEST(ImportRows, MatchingByBarcodeAndByName) {
    const ValidationCatalogue catalogue;
    // Expected twice below: for a name that two products share, and for a known name that comes
    // with an unknown barcode.
    const QString taken = QStringLiteral("توجد مادة بهذا الاسم مسبقاً في الكتالوج");

    // A name alone matches its one active bearer, whatever the case and the
    // blanks around it; a name two active products bear matches nothing.
    const ImportRowResult byName =
        catalogue.one(named(2, QStringLiteral("\u00A0panadol 500 TABS ")));
    // Stops the test here if nothing matched, because the next lines read through the optional.
    ASSERT_TRUE(byName.addition);
    EXPECT_EQ(byName.addition->productId, "p1");
    // The result carries the catalogue's spelling, not the one typed in the file.
    EXPECT_EQ(byName.addition->name, "Panadol 500 Tabs");
    EXPECT_TRUE(byName.addition->newBarcodes.isEmpty());
    EXPECT_TRUE(byName.warnings.isEmpty());
    EXPECT_EQ(catalogue.one(named(2, QStringLiteral("AUGMENTIN"))).errors, QStringList{taken});

    // With barcodes a row is never matched by name.
    const ImportRowResult unknown =
        catalogue.one(named(2, QStringLiteral("Brufen Syrup"), QStringLiteral("555")));
    // Barcode 555 has no owner, so the row counts as a new product, and its name is already taken
    // by p2.
    EXPECT_EQ(unknown.errors, QStringList{taken});
    EXPECT_EQ(unknown.name, "Brufen Syrup");
    EXPECT_FALSE(unknown.product);

    // A known and an unknown barcode: the unknown one goes to the known's
    // product.
    const ImportRowResult extend =
        catalogue.one(named(2, QStringLiteral("Panadol 500 Tabs"), QStringLiteral("556 111 222")));
    ASSERT_TRUE(extend.addition);
    EXPECT_EQ(extend.addition->productId, "p1");
    // 111 and 222 already belong to p1, which leaves 556 as the one barcode to add.
    EXPECT_EQ(extend.addition->newBarcodes, QStringList{"556"});
    EXPECT_TRUE(extend.errors.isEmpty());
    EXPECT_TRUE(extend.warnings.isEmpty());

    // Another name under a known barcode is kept off the product, and said.
    EXPECT_EQ(catalogue.one(named(2, QStringLiteral("Panadol"), QStringLiteral("111"))).warnings,
              QStringList{"الباركود مسجّل على «Panadol 500 Tabs» — لا جديد، ولا يُغيَّر اسمها"});
    EXPECT_EQ(
        catalogue.one(named(2, QStringLiteral("Panadol"), QStringLiteral("111 557"))).warnings,
        QStringList{"الباركود مسجّل على «Panadol 500 Tabs» — يُضاف إليها، ولا يُغيَّر اسمها"});
    // An empty name does not contradict the stored one, so there is nothing to warn about.
    EXPECT_TRUE(catalogue.one(named(2, QString(), QStringLiteral("111"))).warnings.isEmpty());

    // The barcode is known, but its owner is inactive. The row is refused and the message asks to
    // activate the product first, instead of adding to it unseen.
    const ImportRowResult stopped =
        catalogue.one(named(2, QStringLiteral("X"), QStringLiteral("999")));
    EXPECT_EQ(stopped.errors,
              QStringList{"الباركود مسجّل على «Old Cream» وهي موقوفة — فعّلها من الكتالوج أولاً"});
}

// Rows are checked from top to bottom, and names and new barcodes seen so far are remembered. The
// outcome of a row thus depends on those above it, and the order of this list is part of the test.
TEST(ImportRows, RepeatsInsideTheFile) {
    const ValidationCatalogue catalogue;
    const QString repeated = QStringLiteral("باركود مكرر داخل الملف");
    const auto results = catalogue.check({
        // Two owners: refused, yet its new barcode 557 counts as seen.
        named(2, QStringLiteral("Mix"), QStringLiteral("111 333 557")),
        named(3, QStringLiteral("Later"), QStringLiteral("557")),
        named(4, QStringLiteral("New A")),
        named(5, QStringLiteral(" new a ")),
        named(6, QStringLiteral("Fresh"), QStringLiteral("700")),
        named(7, QStringLiteral("Panadol 500 Tabs"), QStringLiteral("111 700")),
        named(8, QStringLiteral("Pair"), QStringLiteral("701 700")),
        named(9, QStringLiteral("Again"), QStringLiteral("111 700 702")),
        // Barcodes that are already registered may stand on any number of rows.
        named(10, QStringLiteral("Panadol 500 Tabs"), QStringLiteral("222")),
    });
    ASSERT_EQ(results.size(), 9);
    // 111 belongs to p1 and 333 to p2, so there is no single product to extend. The message names
    // both owners in the order of their barcodes.
    EXPECT_EQ(results[0].errors,
              QStringList{QStringLiteral("الباركودات في هذا الصف مسجّلة على أكثر من مادة: ") + kFsi +
                          "«Panadol 500 Tabs»" + kPdi + "، " + kFsi + "«Brufen Syrup»" + kPdi});
    EXPECT_TRUE(results[0].warnings.isEmpty());
    EXPECT_EQ(results[0].name, "Mix");
    // 557 was the refused row's barcode and still counts as used. A repeat is refused even when
    // the first bearer will not be imported.
    EXPECT_EQ(results[1].errors, QStringList{repeated});
    EXPECT_TRUE(results[2].product);
    // Row 4 took the name "New A"; " new a " folds to the same key. The second row is the one
    // refused, and its name is kept trimmed but in its own case.
    EXPECT_EQ(results[3].errors, QStringList{"اسم مكرر داخل الملف"});
    EXPECT_EQ(results[3].name, "new a");
    EXPECT_TRUE(results[4].product);
    // 700 is this row's one new barcode and row 6 has it, so the message needs no number. Rows 8
    // and 9 also bring a fresh barcode, 701 or 702, so there the message says which one is
    // repeated.
    EXPECT_EQ(results[5].errors, QStringList{repeated});
    // The repeat refuses the whole row, though 111 alone would have matched it to p1.
    EXPECT_FALSE(results[5].addition);
    EXPECT_EQ(results[6].errors, QStringList{"باركود «700» مكرر داخل الملف"});
    EXPECT_EQ(results[7].errors, QStringList{"باركود «700» مكرر داخل الملف"});
    // 222 is registered to p1 and is not tracked as new, so p1 may come up again after rows 2, 7
    // and 9.
    EXPECT_TRUE(results[8].errors.isEmpty());

    // Validating again starts from empty sets.
    EXPECT_EQ(catalogue.check({named(2, QStringLiteral("New A"))}).value(0).errors, QStringList{});
}

TEST(ImportRows, MoneyReading) {
    const std::vector<std::pair<std::optional<QString>, std::optional<std::int64_t>>> cases = {
        {QStringLiteral("1.500"), 1500},
        {QStringLiteral("2.000.000"), 2'000'000},
        {QStringLiteral("\u0661\u066C\u0662\u0665\u0660"), 1250},
        {QStringLiteral("\u0661\u0662\u066B\u0665"), 13},
        {QStringLiteral("12.5"), 13},
        {QStringLiteral("12.49"), 12},
        {QStringLiteral("1.50"), 2},
        {QStringLiteral("0.5"), 1},
        {QStringLiteral("1.5000"), 2},
        {QStringLiteral("1.2.3"), 1},
        {QStringLiteral("1.500.5"), 2},
        {QStringLiteral("2,000 دينار"), 2000},
        {QStringLiteral("د.ع 1 250"), 1250},
        {QStringLiteral("-750"), 750},
        {QStringLiteral("750."), 750},
        {QStringLiteral("99999999999999999999999"), std::numeric_limits<std::int64_t>::max()},
        {QStringLiteral("بلا سعر"), std::nullopt},
        {QStringLiteral("  "), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    // A number too large for 64 bits is held at the maximum instead of wrapping round, so a price
    // ceiling can still catch it. Text without digits gives no value, which differs from a price
    // of 0.
    for (const auto& [text, value] : cases)
        EXPECT_EQ(_parseMoney(text), value) << importTestText(text);

    // Whole numbers are read more strictly than money. The sign is kept, so a negative can be
    // rejected later, and a fraction, a lone sign or an overflow gives no value. Grouping commas
    // and blanks are still accepted.
    const std::vector<std::pair<std::optional<QString>, std::optional<std::int64_t>>> ints = {
        {QStringLiteral(" \u0661\u0662 "), 12},
        {QStringLiteral("1,000"), 1000},
        {QStringLiteral("1 000"), 1000},
        {QStringLiteral("-3"), -3},
        {QStringLiteral("+4"), 4},
        {QStringLiteral("3.5"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("+"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("99999999999999999999"), std::nullopt},
    };
    for (const auto& [text, value] : ints)
        EXPECT_EQ(_parseInt(text), value) << importTestText(text);
    // Both Arabic digit sets are mapped, the Arabic-Indic and the extended one used for Persian.
    // Other characters pass through unchanged.
    EXPECT_EQ(_latinDigits(QStringLiteral("\u06F1\u06F2a\u0669")), QStringLiteral("12a9"));
}

// A new row can fail in two ways. An error refuses the product; a warning keeps it and puts a
// default in place of the bad cell. A sale price above the ceiling is an error, while the same
// purchase price is just dropped with a warning.
TEST(ImportRows, NewProductLimitsAndDefaults) {
    const ValidationCatalogue catalogue;
    // The rows have no barcodes, and their names match no product in the index, so each one takes
    // the path for new products. The cells must be written in the order ImportRow declares them,
    // as C++ requires for designated initializers.
    struct Case {
        const char* what;
        ImportRow row;
        QStringList errors;
        QStringList warnings;
    };
    const QList<Case> cases = {
        {"price without digits", {.tradeName = "A", .salePrice = "بلا"}, {}, {}},
        {"price above the ceiling",
         {.tradeName = "A", .salePrice = "10000001"},
         {"سعر البيع أكبر من الحد المعقول"},
         {}},
        {"purchase price 0",
         {.tradeName = "A", .purchasePrice = " 0 "},
         {},
         {"سعر الشراء «0» غير صحيح — تُرك فارغاً"}},
        {"purchase price above the ceiling",
         {.tradeName = "A", .purchasePrice = "10000001"},
         {},
         {"سعر الشراء «10000001» غير صحيح — تُرك فارغاً"}},
        {"purchase price above the sale price",
         {.tradeName = "A", .salePrice = "1000", .purchasePrice = "1500"},
         {},
         {"سعر الشراء أعلى من سعر البيع"}},
        {"purchase price without a sale price",
         {.tradeName = "A", .purchasePrice = "1500"},
         {},
         {}},
        {"strips 0",
         {.tradeName = "A", .stripsPerBox = "0"},
         {},
         {"أشرطة في العلبة «0» غير صحيح — استُعمل 1"}},
        {"strips 501",
         {.tradeName = "A", .stripsPerBox = "501"},
         {},
         {"أشرطة في العلبة «501» غير صحيح — استُعمل 1"}},
        {"expiry 0",
         {.tradeName = "A", .expiryAlertDays = "0"},
         {},
         {"تنبيه الصلاحية غير صحيح — استُعمل ٩٠ يوماً"}},
        {"expiry 3651",
         {.tradeName = "A", .expiryAlertDays = "3651"},
         {},
         {"تنبيه الصلاحية غير صحيح — استُعمل ٩٠ يوماً"}},
        {"expiry text",
         {.tradeName = "A", .expiryAlertDays = "شهر"},
         {},
         {"تنبيه الصلاحية غير صحيح — استُعمل ٩٠ يوماً"}},
        {"expiry empty", {.tradeName = "A", .expiryAlertDays = " "}, {}, {}},
        {"shortage below 0",
         {.tradeName = "A", .shortageLevel = "-1"},
         {},
         {"حد التنبيه للنقص غير صحيح — استُعمل صفر"}},
        {"unknown storage",
         {.tradeName = "A", .storage = " ثلاجة "},
         {},
         {"ظرف الحفظ «ثلاجة» غير معروف — استُعمل «حرارة الغرفة»"}},
        {"form unknown, none in the name",
         {.tradeName = "Zinc", .dosageForm = "xyz"},
         {},
         {"الشكل الدوائي «xyz» غير معروف — استُعمل «Tablet»"}},
        {"form unknown, told by the name",
         {.tradeName = "Amoxil 500 caps", .dosageForm = " قرص "},
         {},
         {"الشكل الدوائي «قرص» غير معروف — استُعمل «Capsule» من الاسم"}},
        // A refused new product keeps the warnings of its cells, in step order.
        {"refused with warnings",
         {.tradeName = "  ", .storage = "ثلاجة", .purchasePrice = "0", .stripsPerBox = "x"},
         {"الاسم التجاري مطلوب"},
         {"سعر الشراء «0» غير صحيح — تُرك فارغاً",
          "ظرف الحفظ «ثلاجة» غير معروف — استُعمل «حرارة الغرفة»",
          "أشرطة في العلبة «x» غير صحيح — استُعمل 1"}},
        {"refused twice",
         {.tradeName = "augmentin ", .salePrice = "20.000.000"},
         {"توجد مادة بهذا الاسم مسبقاً في الكتالوج", "سعر البيع أكبر من الحد المعقول"},
         {}},
    };
    for (const Case& c : cases) {
        const ImportRowResult result = catalogue.one(c.row);
        EXPECT_EQ(result.errors, c.errors) << c.what;
        EXPECT_EQ(result.warnings, c.warnings) << c.what;
        // Product and errors exclude each other: a product is present exactly when the error list
        // is empty. Warnings alone do not take it away.
        EXPECT_EQ(result.product.has_value(), c.errors.isEmpty()) << c.what;
        EXPECT_FALSE(result.addition) << c.what;
    }

    // value() throws if the row was refused, so an unexpected error fails the test here instead of
    // comparing an empty product.
    const auto value = [&](ImportRow row) { return catalogue.one(row).product.value(); };
    // A sale price without digits becomes 0, and the table above expects no warning for it.
    EXPECT_EQ(value({.tradeName = "A", .salePrice = "بلا"}).salePrice, 0);
    // A purchase price of 0 leaves the cost absent, not zero, so it cannot pass for a known cost.
    EXPECT_EQ(value({.tradeName = "A", .purchasePrice = "0"}).cost, std::nullopt);
    // A cost above the sale price is doubtful but possible: the row is warned and the value kept.
    EXPECT_EQ(value({.tradeName = "A", .salePrice = "1000", .purchasePrice = "1500"}).cost, 1500);
    EXPECT_EQ(value({.tradeName = "A", .stripsPerBox = "501"}).stripsPerBox, 1);
    EXPECT_EQ(value({.tradeName = "A", .expiryAlertDays = "3651"}).expiryAlertDays, 90);
    EXPECT_EQ(value({.tradeName = "A", .expiryAlertDays = "30"}).expiryAlertDays, 30);
    EXPECT_EQ(value({.tradeName = "A", .shortageLevel = "-1"}).shortageLevel, 0);
    EXPECT_EQ(value({.tradeName = "Zinc", .dosageForm = "xyz"}).dosageForm, DosageForm::tablet);
    // The form cell is not understood, so the form is read from "caps" in the name. Zinc above has
    // no such word and falls back to tablet.
    EXPECT_EQ(value({.tradeName = "Amoxil 500 caps", .dosageForm = "قرص"}).dosageForm,
              DosageForm::capsule);
    // The note keeps the row from being blank, as a blank row would give no result to look at. A
    // name of spaces is reported as absent, not as empty text.
    EXPECT_EQ(catalogue.one({.tradeName = " ", .notes = "n"}).name, std::nullopt);
}

TEST(ImportRows, NewProductValues) {
    const ValidationCatalogue catalogue;
    // Fills each column, with stray blanks, mixed case, grouped prices and an Arabic digit, so one
    // row covers the clean-up of the cells. The strength cell is blank on purpose, and 625mg must
    // then come from the name.
    const ImportRow row{.rowNumber = 2,
                        .tradeName = " Augmentin Duo 625mg tabs ",
                        .barcodes = " 6291 6292 ",
                        .scientificName = " Amoxicillin ",
                        .strength = "  ",
                        .dosageForm = "",
                        .category = " مضادات ",
                        .manufacturer = " ",
                        .salePrice = "12.500",
                        .shortageLevel = "٥",
                        .expiryAlertDays = "120",
                        .storage = "COOL",
                        .prescription = "YES ",
                        .controlled = "لا",
                        .notes = " بعد الأكل ",
                        .otherNames = "AUG، اوغمنتين",
                        .purchasePrice = "9,000",
                        .stripsPerBox = "3"};
    const ImportRowResult result = catalogue.one(row);
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_TRUE(result.warnings.isEmpty());
    // Blank cells become absent values, as the manufacturer shows. The prices 12.500 and 9,000 are
    // both read as grouped thousands, and the other names stay one text with their Arabic comma.
    const ImportedProduct expected{.name = "Augmentin Duo 625mg tabs",
                                   .dosageForm = DosageForm::tablet,
                                   .salePrice = 12500,
                                   .barcodes = {"6291", "6292"},
                                   .scientificName = "Amoxicillin",
                                   .strength = "625mg",
                                   .category = "مضادات",
                                   .manufacturer = std::nullopt,
                                   .shortageLevel = 5,
                                   .expiryAlertDays = 120,
                                   .storage = StorageCondition::cool,
                                   .prescription = true,
                                   .controlled = false,
                                   .notes = "بعد الأكل",
                                   .otherNames = "AUG، اوغمنتين",
                                   .cost = 9000,
                                   .stripsPerBox = 3};
    EXPECT_EQ(result.product, expected);
    // The row's own name field is for refused rows. Here the product already holds the name.
    EXPECT_EQ(result.name, std::nullopt);

    // The yes cells.
    const std::vector<std::pair<const char*, bool>> yes = {
        {"YES ", true}, {" نعم", true}, {"y", true}, {"True", true}, {"1", true},
        {"صح", true},   {"لا", false},  {"", false}, {"no", false},  {"2", false},
    };
    // Yes is a fixed set of words, compared without case or outer blanks. Text outside it counts
    // as no, even "2", and gives no error.
    for (const auto& [cell, value] : yes) {
        const auto product = catalogue.one({.tradeName = "A", .prescription = cell}).product;
        EXPECT_EQ(product.value().prescription, value) << cell;
    }
    // A strength cell wins over the name.
    EXPECT_EQ(catalogue.one({.tradeName = "B 5mg", .strength = " 10 mg "}).product->strength,
              "10 mg");
}

// A match may change far less than a new row. The category is ignored, and the sale price is used
// just for the comparison with the purchase price: 1500 against 1000 gives the warning, and no
// price is carried along.
TEST(ImportRows, MatchedRowsCarryWhatTheyMayWrite) {
    const ValidationCatalogue catalogue;
    const ImportRowResult row = catalogue.one({.rowNumber = 4,
                                               .tradeName = "Brufen Syrup",
                                               .strength = "",
                                               .dosageForm = "Inj.",
                                               .category = "ignored",
                                               .salePrice = "1000",
                                               .purchasePrice = "1500",
                                               .stripsPerBox = "0"});
    EXPECT_TRUE(row.errors.isEmpty());
    EXPECT_EQ(row.warnings, (QStringList{"سعر الشراء أعلى من سعر البيع",
                                         "أشرطة في العلبة «0» غير صحيح — تُركت التعبئة كما هي"}));
    // The row matched by name, so there are no new barcodes. A bad strips cell leaves the value
    // absent here, where a new product would get 1: a default would overwrite the pack already
    // stored.
    const BarcodeAddition expected{.productId = "p2",
                                   .name = "Brufen Syrup",
                                   .newBarcodes = {},
                                   .offeredStrength = std::nullopt,
                                   .offeredForm = DosageForm::ampule,
                                   .cost = 1500,
                                   .stripsPerBox = std::nullopt};
    EXPECT_EQ(row.addition, expected);
    EXPECT_FALSE(row.product);

    // Offers are read from the stored name, not the row's.
    const ImportRowResult byBarcode =
        catalogue.one({.tradeName = "Other 20mg caps", .barcodes = "111", .stripsPerBox = "501"});
    // The row says 20mg caps, but 111 belongs to "Panadol 500 Tabs". Its 500 has no unit and so
    // gives no strength, and Tabs gives tablet. Reading the row's name would offer p1 the details
    // of another product.
    EXPECT_EQ(byBarcode.addition->offeredStrength, std::nullopt);
    EXPECT_EQ(byBarcode.addition->offeredForm, DosageForm::tablet);
    EXPECT_EQ(byBarcode.addition->stripsPerBox, std::nullopt);
    // Just the first warning is compared, because the row's different name under a known barcode
    // brings a warning as well.
    EXPECT_EQ(byBarcode.warnings.first(), "أشرطة في العلبة «501» غير صحيح — تُركت التعبئة كما هي");
    EXPECT_EQ(catalogue.one({.tradeName = "x", .barcodes = "111", .stripsPerBox = " 4 "})
                  .addition->stripsPerBox,
              4);

    // A refused match carries no warnings.
    const ImportRowResult refused = catalogue.one(
        {.tradeName = "Old", .barcodes = "999", .storage = "?", .purchasePrice = "0"});
    // The storage and price cells are bad too, yet the one error stands alone. Refused new
    // products differ here: they keep the warnings of their cells.
    EXPECT_EQ(refused.errors.size(), 1);
    EXPECT_TRUE(refused.warnings.isEmpty());
    EXPECT_EQ(refused.name, "Old");
}

// Both matchers give no value for a cell they do not know, and leave the default and its warning
// to the validation.
TEST(ImportRows, DosageFormAndStorageCells) {
    const std::vector<std::pair<const char*, std::optional<DosageForm>>> forms = {
        {"Inj.", DosageForm::ampule},
        {"TAB", DosageForm::tablet},
        {"Syrup", DosageForm::bottle},     // the built-in name
        {"syrup", DosageForm::bottle},     // a word of the text
        {" bottle ", DosageForm::bottle},  // the code
        {"Spray", DosageForm::spray},
        {"SPRAY", DosageForm::spray},
        {"gummy", DosageForm::gummy},
        {"gummy.", DosageForm::tablet},
        {"Gummies", DosageForm::gummy},
        {"gummies", DosageForm::tablet},
        {"Supp", DosageForm::suppository},
        {"GTTS.", DosageForm::drop},
        {"eye gtts", std::nullopt},
        {"Amoxil caps", DosageForm::capsule},
        {"قرص", std::nullopt},
        {"", std::nullopt},
    };
    // Exact spellings are tried as well as words, so small changes matter: "Gummies" is gummy but
    // "gummies" is tablet, and "GTTS." is drop while "eye gtts" is nothing. Lowering the case of
    // the cell before the exact comparison would break the Gummies row.
    for (const auto& [cell, form] : forms)
        EXPECT_EQ(_matchDosageForm(QString::fromUtf8(cell)), form) << cell;

    const std::vector<std::pair<const char*, std::optional<StorageCondition>>> storage = {
        {"cool", StorageCondition::cool},
        {" FROZEN ", StorageCondition::frozen},
        {"مبرّد", StorageCondition::refrigerated},
        {"حرارة الغرفة", StorageCondition::room},
        {"fridge", std::nullopt},
        {"مبرد", std::nullopt},
    };
    // A code matches in any case with blanks around it. The Arabic label must be written in full:
    // without its shadda the word for refrigerated is not recognised.
    for (const auto& [cell, condition] : storage)
        EXPECT_EQ(_matchStorage(QString::fromUtf8(cell)), condition) << cell;
}

}  // namespace
}  // namespace velora
