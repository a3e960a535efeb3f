// What the matched rows of a product list write to the products they name.

#include "domain/catalogue/catalogue_import/update_plan.h"

#include "import_test_support.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using import_test::matched;

// "two": 20 pieces at 10 a strip, tablet, no strength, cost 1000, never
// moved; "moved": the same with stock history; "one": a single strip of 10;
// "capsule": a capsule with its strength stored.
ImportPackRecords planRecords() {
    ImportPackRecords records;
    records.insert("two", {.dosageForm = DosageForm::tablet,
                           .moved = false,
                           .referenceCostIqd = 1000,
                           .strength = std::nullopt,
                           .unitsPerPack = 20,
                           .unitsPerStrip = 10});
    records.insert("moved", {.dosageForm = DosageForm::tablet,
                             .moved = true,
                             .referenceCostIqd = std::nullopt,
                             .strength = QStringLiteral(" "),
                             .unitsPerPack = 20,
                             .unitsPerStrip = 10});
    records.insert("one", {.unitsPerPack = 10, .unitsPerStrip = 10});
    records.insert("capsule", {.dosageForm = DosageForm::capsule,
                               .strength = QStringLiteral("5 mg"),
                               .unitsPerPack = 30,
                               .unitsPerStrip = 0});
    return records;
}

ImportRowResult asking(int row, const QString& productId, std::optional<std::int64_t> strips,
                       std::optional<std::int64_t> cost = std::nullopt) {
    ImportRowResult r = matched(row, productId);
    r.addition->stripsPerBox = strips;
    r.addition->cost = cost;
    return r;
}

ImportRowResult offering(int row, const QString& productId, std::optional<QString> strength,
                         std::optional<DosageForm> form) {
    ImportRowResult r = matched(row, productId);
    r.addition->offeredStrength = std::move(strength);
    r.addition->offeredForm = form;
    return r;
}

QString earlierPack(int earlier, int asked) {
    return QStringLiteral("صف سابق في الملف جعل أشرطة العلبة ") + QString::number(earlier) +
           QStringLiteral(" لهذه المادة — لم يُطبَّق ") + QString::number(asked);
}

TEST(UpdatePlan, StripsAreDecidedOncePerProduct) {
    const ImportPackRecords records = planRecords();
    struct Case {
        const char* what;
        QList<ImportRowResult> rows;
        QList<std::optional<PackUpdate>> packs;
        QList<QStringList> warnings;
    };
    const QList<Case> cases = {
        {"3 then 4",
         {asking(2, "two", 3), asking(3, "two", 4)},
         {PackUpdate{2, 3, false}, std::nullopt},
         {{}, {earlierPack(3, 4)}}},
        {"3 then 3",
         {asking(2, "two", 3), asking(3, "two", 3)},
         {PackUpdate{2, 3, false}, {}},
         {{}, {}}},
        {"none then 2",
         {asking(2, "one", std::nullopt), asking(3, "one", 2)},
         {std::nullopt, PackUpdate{1, 2, false}},
         {{}, {}}},
        {"the count it has", {asking(2, "two", 2)}, {std::nullopt}, {{}}},
        {"locked by stock history", {asking(2, "moved", 3)}, {PackUpdate{2, 3, true}}, {{}}},
        // A strip of no pieces counts as one piece: 30 strips.
        {"a strip of no pieces",
         {asking(2, "capsule", 30), asking(3, "capsule", 31)},
         {std::nullopt, std::nullopt},
         {{}, {earlierPack(30, 31)}}},
        // Unknown to the pack records: no change, yet the first value still
        // stands against later ones.
        {"missing product",
         {asking(2, "ghost", 3), asking(3, "ghost", 4), asking(4, "ghost", 3)},
         {std::nullopt, std::nullopt, std::nullopt},
         {{}, {earlierPack(3, 4)}, {}}},
    };
    for (const Case& c : cases) {
        const auto planned = planExistingUpdates(c.rows, records);
        ASSERT_EQ(planned.size(), c.rows.size()) << c.what;
        for (qsizetype i = 0; i < planned.size(); ++i) {
            EXPECT_EQ(planned[i].packUpdate, c.packs[i]) << c.what << " #" << i;
            EXPECT_EQ(planned[i].warnings, c.warnings[i]) << c.what << " #" << i;
            if (!c.packs[i] && c.warnings[i].isEmpty() && !planned[i].fill && !planned[i].cost) {
                EXPECT_EQ(planned[i], c.rows[i]) << c.what << " #" << i;
            }
        }
    }
}

TEST(UpdatePlan, CostsAndFills) {
    const ImportPackRecords records = planRecords();
    // The first valid purchase price decides, even when it equals the stored
    // one; a later one is dropped without a word.
    auto planned = planExistingUpdates(
        {asking(2, "two", std::nullopt, 1000), asking(3, "two", std::nullopt, 1200),
         asking(4, "moved", std::nullopt), asking(5, "moved", std::nullopt, 800),
         asking(6, "moved", std::nullopt, 900), asking(7, "ghost", std::nullopt, 500)},
        records);
    EXPECT_EQ(planned[0].cost, std::nullopt);
    EXPECT_EQ(planned[1].cost, std::nullopt);
    EXPECT_TRUE(planned[1].warnings.isEmpty());
    EXPECT_EQ(planned[2].cost, std::nullopt);
    EXPECT_EQ(planned[3].cost, 800);
    EXPECT_EQ(planned[4].cost, std::nullopt);
    EXPECT_EQ(planned[5].cost, std::nullopt);

    // Fills: a blank strength takes the offer; only a stored tablet takes
    // another form; the first matched row decides, even one offering nothing.
    planned =
        planExistingUpdates({offering(2, "two", QStringLiteral("500 mg"), DosageForm::capsule),
                             offering(3, "two", QStringLiteral("250 mg"), DosageForm::bottle),
                             offering(4, "moved", std::nullopt, DosageForm::tablet),
                             offering(5, "moved", QStringLiteral("1 g"), std::nullopt),
                             offering(6, "capsule", QStringLiteral("10 mg"), DosageForm::bottle),
                             offering(7, "one", std::nullopt, DosageForm::bottle),
                             offering(8, "ghost", QStringLiteral("1 mg"), DosageForm::bottle)},
                            records);
    EXPECT_EQ(planned[0].fill, (LabelFill{QStringLiteral("500 mg"), DosageForm::capsule}));
    EXPECT_EQ(planned[1].fill, std::nullopt);
    EXPECT_EQ(planned[2].fill, std::nullopt);
    EXPECT_EQ(planned[3].fill, std::nullopt);
    EXPECT_EQ(planned[4].fill, std::nullopt);
    EXPECT_EQ(planned[5].fill, (LabelFill{std::nullopt, DosageForm::bottle}));
    EXPECT_EQ(planned[6].fill, std::nullopt);

    // One row may get all three, its own warnings kept before the plan's.
    ImportRowResult all = offering(3, "moved", QStringLiteral("2 mg"), std::nullopt);
    all.warnings = {QStringLiteral("w")};
    all.addition->stripsPerBox = 4;
    all.addition->cost = 700;
    ImportRowResult again = asking(4, "moved", 5);
    again.warnings = {QStringLiteral("w2")};
    planned = planExistingUpdates({all, again}, records);
    EXPECT_EQ(planned[0].packUpdate, (PackUpdate{2, 4, true}));
    EXPECT_EQ(planned[0].fill, (LabelFill{QStringLiteral("2 mg"), std::nullopt}));
    EXPECT_EQ(planned[0].cost, 700);
    EXPECT_EQ(planned[0].warnings, QStringList{"w"});
    EXPECT_EQ(planned[1].warnings, (QStringList{"w2", earlierPack(4, 5)}));
}

TEST(UpdatePlan, RefusedRowsAndNewProductsPassUnchanged) {
    ImportRowResult refused = asking(2, "two", 3, 1500);
    refused.errors = {QStringLiteral("e")};
    ImportRowResult create;
    create.rowNumber = 3;
    create.product = ImportedProduct{.name = QStringLiteral("New"), .stripsPerBox = 4};
    const QList<ImportRowResult> rows{refused, create, asking(4, "two", 3)};
    const auto planned = planExistingUpdates(rows, planRecords());
    EXPECT_EQ(planned[0], refused);
    EXPECT_EQ(planned[1], create);
    // The refused row took no part: the later row still decides the pack.
    EXPECT_EQ(planned[2].packUpdate, (PackUpdate{2, 3, false}));
}

}  // namespace
}  // namespace velora
