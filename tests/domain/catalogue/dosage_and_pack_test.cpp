// Dosage forms, storage, strength and the pack arithmetic.

#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/catalogue/pack_config.h"
#include "domain/catalogue/pack_pricing.h"
#include "domain/catalogue/storage_condition.h"
#include "domain/catalogue/strength.h"
#include "domain/common/iqd.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Checks how a product's wire codes, name and pack counts turn into typed values, then into labels
// and prices. Codes and free-text names yield dosage forms and strengths. A form with strips per
// box and pieces per strip makes a PackConfig, which decides the usable levels, their names and
// the count labels, and PackPricing puts prices on those levels. Two pieces of process-wide state
// are touched: the installed form catalogue, which the test that changes it puts back, and the
// thousands grouping flag.
TEST(DosageForm, WireCodesReadExactly) {
    EXPECT_EQ(dosage_form::fromWire(std::nullopt), DosageForm::tablet);
    EXPECT_EQ(dosage_form::fromWire(QStringLiteral("bottle")), DosageForm::bottle);
    // Codes match case-sensitively. An unrecognised code becomes device, while an absent one
    // becomes tablet, so the two must not be merged.
    EXPECT_EQ(dosage_form::fromWire(QStringLiteral("Tablet")), DosageForm::device);
    EXPECT_EQ(dosage_form::fromWire(QStringLiteral("syrup")), DosageForm::device);
    EXPECT_EQ(storage_condition::fromWire(std::nullopt), StorageCondition::room);
    EXPECT_EQ(storage_condition::fromWire(QStringLiteral("Frozen")), StorageCondition::room);
    EXPECT_EQ(storage_condition::fromWire(QStringLiteral("frozen")), StorageCondition::frozen);
    EXPECT_EQ(storage_condition::range(StorageCondition::frozen),
              QStringLiteral("أقل من \u221218°م"));
    EXPECT_EQ(dosage_form::values().size(), 22);
    EXPECT_EQ(dosage_form::toString(DosageForm::gummy), "DosageForm.gummy");
}

TEST(DosageForm, CatalogueOffersAndFallsBack) {
    const auto& builtIn = FormCatalogue::builtIn();
    EXPECT_EQ(builtIn.entries().size(), 22);
    EXPECT_EQ(builtIn.offered().size(), 18);
    EXPECT_FALSE(builtIn.entryOf(DosageForm::patch).active);

    // Labels are trimmed, and a blank or absent one falls back to a default text: the three spaces
    // for tablet read back as "Tablet".
    const QList<FormEntry> list{{DosageForm::cream, QStringLiteral("  كريم "), true},
                                {DosageForm::tablet, QStringLiteral("   "), false},
                                {DosageForm::vial, std::nullopt, true}};
    const auto& installed = dosage_form::applyCatalogue(list);
    EXPECT_EQ(installed.offered(), (QList<DosageForm>{DosageForm::cream, DosageForm::vial}));
    EXPECT_EQ(installed.entryOf(DosageForm::cream).label(), QStringLiteral("كريم"));
    EXPECT_EQ(installed.entryOf(DosageForm::tablet).label(), QStringLiteral("Tablet"));
    // A form the installed list leaves out still has an entry, active and with a default label,
    // yet it does not appear among the offered forms.
    const FormEntry other = installed.entryOf(DosageForm::bottle);
    EXPECT_TRUE(other.active);
    EXPECT_EQ(other.label(), QStringLiteral("Syrup"));
    // The current form of a product stays selectable even when inactive: tablet is appended after
    // the offered forms. Vial is already offered, so it is not added twice.
    EXPECT_EQ(formsFor(DosageForm::tablet),
              (QList<DosageForm>{DosageForm::cream, DosageForm::vial, DosageForm::tablet}));
    EXPECT_EQ(formsFor(DosageForm::vial), installed.offered());
    EXPECT_EQ(formsFor(std::nullopt), installed.offered());

    // An empty list reinstates the built-in catalogue, the same object by address. Without this
    // step the three-entry list would stay installed for later code in the process.
    EXPECT_EQ(&dosage_form::applyCatalogue(QList<FormEntry>{}), &FormCatalogue::builtIn());
    EXPECT_EQ(dosage_form::catalogue().offered().size(), 18);
}

TEST(DosageForm, ReadFromProductNames) {
    // Matching ignores case, and position does not decide between two form words: "tabs" beats the
    // earlier "syrup". A name without a known word gives nullopt, not a default form.
    const std::vector<std::pair<const char*, std::optional<DosageForm>>> cases = {
        {"Amoxicillin 500mg caps", DosageForm::capsule},
        {"Ibuprofen syrup 100mg/5ml tabs", DosageForm::tablet},
        {"Fusidic cream 2%", DosageForm::cream},
        {"Salbutamol SPRAY", DosageForm::inhaler},
        {"ORS sachet", DosageForm::powder},
        {"باراسيتامول", std::nullopt},
    };
    for (const auto& [name, form] : cases)
        EXPECT_EQ(dosage_form::fromProductName(QString::fromUtf8(name)), form) << name;
}

TEST(Strength, FirstStrengthOfAName) {
    // The strength comes back as spelled, including inner blanks and a decimal comma. The unit
    // must end where the word ends, so "20mgx" yields nothing.
    const std::vector<std::pair<const char*, std::optional<QString>>> cases = {
        {"Amoxicillin 500mg caps", QStringLiteral("500mg")},
        {"Paracetamol 120 mg/5 ml", QStringLiteral("120 mg/5 ml")},
        {"Povidone 10% w/v", QStringLiteral("10% w/v")},
        {"Insulin 100IU/ml pen", QStringLiteral("100IU/ml")},
        {"Vitamin D 0,5\u00B5g", QStringLiteral("0,5\u00B5g")},
        {"Zinc 20mgx", std::nullopt},
        {"Aspirin", std::nullopt},
        // Arabic-Indic digits are not a number here.
        {"Aspirin \u0665\u0660\u0660mg", std::nullopt},
        // A tab between number and unit is white space; a no-break space too.
        {"Cef 250\tmg", QStringLiteral("250\tmg")},
    };
    for (const auto& [name, strength] : cases)
        EXPECT_EQ(strengthFromProductName(QString::fromUtf8(name)), strength) << name;
}

// One pack shape and what it should derive: levels from largest to smallest, the name of the strip
// level, and the default levels for selling and buying.
struct PackCase {
    DosageForm form;
    int strips;
    int pieces;
    QList<PackLevel> levels;
    const char* stripName;
    PackLevel sale;
    PackLevel buy;
};

TEST(PackConfig, LevelsNamesAndDefaults) {
    // Strip is present in all rows, box joins above one strip, and piece joins above one piece per
    // strip. Names depend on counts as well as form: a tablet strip is named differently for 1 × 1
    // and 1 × 10.
    const std::vector<PackCase> cases = {
        {DosageForm::tablet, 1, 1, {PackLevel::strip}, "شريط", PackLevel::strip, PackLevel::strip},
        {DosageForm::ampule,
         5,
         1,
         {PackLevel::box, PackLevel::strip},
         "أمبولة",
         PackLevel::box,
         PackLevel::box},
        {DosageForm::bottle, 1, 1, {PackLevel::strip}, "وحدة", PackLevel::strip, PackLevel::strip},
        {DosageForm::tablet,
         1,
         10,
         {PackLevel::strip, PackLevel::piece},
         "علبة",
         PackLevel::strip,
         PackLevel::strip},
        {DosageForm::capsule,
         3,
         10,
         {PackLevel::box, PackLevel::strip, PackLevel::piece},
         "شريط",
         PackLevel::strip,
         PackLevel::box},
    };
    for (const auto& c : cases) {
        const PackConfig pack(c.form, c.strips, c.pieces);
        EXPECT_EQ(pack.levels(), c.levels) << pack.toString().toStdString();
        EXPECT_EQ(pack.nameOf(PackLevel::strip), QString::fromUtf8(c.stripName));
        EXPECT_EQ(pack.defaultSaleLevel(), c.sale);
        EXPECT_EQ(pack.defaultBuyLevel(), c.buy);
        EXPECT_EQ(pack.isSplit(), c.levels.size() > 1);
    }
    EXPECT_EQ(PackConfig(DosageForm::tablet, 1, 10).nameOf(PackLevel::piece), "حبة");
    // Equality is neither by counts alone nor by exact form: with 2 × 1, tablet equals capsule but
    // differs from bottle.
    EXPECT_NE(PackConfig(DosageForm::tablet, 2, 1), PackConfig(DosageForm::bottle, 2, 1));
    EXPECT_EQ(PackConfig(DosageForm::tablet, 2, 1), PackConfig(DosageForm::capsule, 2, 1));
}

TEST(PackConfig, CountsAreChecked) {
    try {
        PackConfig(DosageForm::tablet, 0, 0);
        // Reached only if the constructor did not throw. Both counts are bad here, and the error
        // names the strips, so that count is reported first.
        FAIL();
    } catch (const PackArgumentError& e) {
        EXPECT_EQ(e.name(), "stripsPerBox");
        EXPECT_EQ(e.message(), "must be ≥ 1");
    }
    try {
        // The arguments are pieces per box, then pieces per strip: 30 and 10 make 3 strips of 10,
        // while 10 and 3 leave a remainder of 1 and are refused.
        PackConfig::fromPieces(DosageForm::tablet, 10, 3);
        FAIL();
    } catch (const PackArgumentError& e) {
        EXPECT_EQ(e.message(), "a box of 10 is not a whole number of strips of 3");
    }
    EXPECT_THROW(PackConfig::fromPieces(DosageForm::tablet, 2, 5), PackArgumentError);
    EXPECT_THROW(PackConfig::fromPieces(DosageForm::tablet, 0, 0), PackArgumentError);
    EXPECT_EQ(PackConfig::fromPieces(DosageForm::tablet, 30, 10),
              PackConfig(DosageForm::tablet, 3, 10));
    // Null covers two cases: a valid pack with nothing to split (1, 1) and counts that do not
    // divide (10, 3), which fromPieces would throw on.
    EXPECT_FALSE(PackConfig::splitOrNull(DosageForm::tablet, 1, 1));
    EXPECT_FALSE(PackConfig::splitOrNull(DosageForm::tablet, 10, 3));
    EXPECT_EQ(PackConfig::splitOrNull(DosageForm::tablet, 10, 10),
              PackConfig(DosageForm::tablet, 1, 10));
}

TEST(PackConfig, CountLabels) {
    // The flag is static and affects formatting everywhere; the 12340 row needs it on to get
    // "1,234".
    Iqd::groupThousands = true;
    const PackConfig pack(DosageForm::tablet, 3, 10);
    const QString minus = QStringLiteral("\u2212");
    struct Case {
        std::int64_t n;
        QString stock, shortForm, delta;
    };
    // Counts are in pieces and split into strips of 10, never into boxes: 12340 is 1,234 strips.
    // The sign goes in front of the split magnitude, so -25 is minus (2 + 5). Only the delta form
    // drops a zero strip part, as for -5.
    const std::vector<Case> cases = {
        {25, "2 شريط + 5 حبة", "2+5", "+2 شريط + 5 حبة"},
        {-25, minus + "2 شريط + 5 حبة", minus + "2+5", minus + "2 شريط + 5 حبة"},
        {0, "0 شريط", "0", "0"},
        {12, "1 شريط + 2 حبة", "1+2", "+1 شريط + 2 حبة"},
        {-5, minus + "0 شريط + 5 حبة", minus + "0+5", minus + "5 حبة"},
        {12340, "1,234 شريط", "1,234", "+1,234 شريط"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pack.formatStock(c.n), c.stock) << c.n;
        EXPECT_EQ(pack.formatShort(c.n), c.shortForm) << c.n;
        EXPECT_EQ(pack.formatDelta(c.n), c.delta) << c.n;
    }
    // The first argument is the pieces per strip. 15 pieces are no whole number of strips and stay
    // a fraction, while 30 reduce to 3.
    EXPECT_EQ(soldQuantityLabel(10, 15, "شريط"), "15/10 شريط");
    EXPECT_EQ(soldQuantityLabel(10, 30, "شريط"), "3 شريط");
}

TEST(PackPricing, SuggestedPiecePrices) {
    struct Case {
        std::int64_t margin, pieces, strip, expected;
    };
    // With one piece per strip the strip price is returned without the margin (25, 1, 1000 gives
    // 1000). A margin of 0 gives the plain share, 20000 / 4 = 5000.
    const std::vector<Case> cases = {
        {25, 10, 1000, 150}, {25, 10, 250, 25},   {100, 2, 1000, 750}, {-10, 10, 1000, 100},
        {25, 10, 0, 0},      {25, 1, 1000, 1000}, {25, 10, 100, 25},   {0, 4, 20000, 5000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(suggestPiecePrice(c.margin, c.pieces, c.strip), c.expected)
            << c.margin << " " << c.pieces << " " << c.strip;

    // This pack has no piece level, so the stored piece price of 100 is ignored for the strip
    // price of 500. Without a box price the box costs 4 × 500.
    PackPricing single{PackConfig(DosageForm::bottle, 4, 1), 500, std::nullopt, 100, 25};
    EXPECT_EQ(single.priceOf(PackLevel::piece), 500);
    EXPECT_EQ(single.priceOf(PackLevel::box), 2000);
    // A stored box price wins over 3 × 1000, and the absent piece price is filled by the
    // suggestion for margin 25.
    PackPricing split{PackConfig(DosageForm::tablet, 3, 10), 1000, 2500, std::nullopt, 25};
    EXPECT_EQ(split.priceOf(PackLevel::box), 2500);
    EXPECT_EQ(split.priceOf(PackLevel::piece), 150);
}

}  // namespace
}  // namespace velora
