// The plan's derived lists, and one outcome per row after an import.

#include "domain/catalogue/catalogue_import/import_outcome.h"

#include "import_test_support.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using import_test::matched;
using Kind = ImportOutcomeKind;

// Having a product is what makes a row a new one; rows built by matched() have an addition in its
// place.
ImportRowResult created(int row, const QString& name) {
    ImportRowResult r;
    r.rowNumber = row;
    r.product = ImportedProduct{.name = name};
    return r;
}

// A refused row has neither product nor addition to hold its name, so the name is kept on the row
// itself, or left out when the file gave none.
ImportRowResult refusedRow(int row, std::optional<QString> name, QStringList errors,
                           QStringList warnings = {}) {
    ImportRowResult r;
    r.rowNumber = row;
    r.errors = std::move(errors);
    r.warnings = std::move(warnings);
    r.name = std::move(name);
    return r;
}

// Keeps the order of the list, so comparing row numbers also checks the sorting.
QList<int> rowsOf(const QList<ImportRowResult>& rows) {
    QList<int> numbers;
    for (const auto& r : rows)
        numbers.append(r.rowNumber);
    return numbers;
}

QList<int> rowsOf(const QList<ImportOutcome>& outcomes) {
    QList<int> numbers;
    for (const auto& o : outcomes)
        numbers.append(o.rowNumber);
    return numbers;
}

// The rows mix changes so that the lists overlap. Row 4 has a barcode and a cost and stands in
// both lists, yet ready() names it once.
TEST(ImportPlan, DerivedLists) {
    ImportPlan plan;
    ImportRowResult extend = matched(4, "a", {"1"});
    extend.cost = 100;
    ImportRowResult costOnly = matched(5, "b");
    costOnly.cost = 200;
    // A locked pack change will not be written. With nothing else to write, row 6 is listed as
    // locked but not as ready.
    ImportRowResult lockedOnly = matched(6, "c");
    lockedOnly.packUpdate = PackUpdate{1, 2, true};
    // Row 7 also has a locked pack, but its fill can still be written, so it is both locked and
    // ready.
    ImportRowResult fillAndLocked = matched(7, "d");
    fillAndLocked.fill = LabelFill{QStringLiteral("1 mg"), std::nullopt};
    fillAndLocked.packUpdate = PackUpdate{1, 3, true};
    ImportRowResult pack = matched(8, "e");
    pack.packUpdate = PackUpdate{1, 2, false};
    pack.warnings = {QStringLiteral("w")};
    // Matched with nothing to change, row 9 appears in none of the lists.
    ImportRowResult nothing = matched(9, "f");
    ImportRowResult warnedCreate = created(10, "G");
    warnedCreate.warnings = {QStringLiteral("w")};
    plan.rows = {created(2, "A"),
                 refusedRow(3, "B", {"e"}, {"w"}),
                 extend,
                 costOnly,
                 lockedOnly,
                 fillAndLocked,
                 pack,
                 nothing,
                 warnedCreate};

    EXPECT_EQ(rowsOf(plan.creates()), (QList<int>{2, 10}));
    EXPECT_EQ(rowsOf(plan.additions()), QList<int>{4});
    EXPECT_EQ(rowsOf(plan.costs()), (QList<int>{4, 5}));
    EXPECT_EQ(rowsOf(plan.packUpdates()), QList<int>{8});
    EXPECT_EQ(rowsOf(plan.packLocked()), (QList<int>{6, 7}));
    EXPECT_EQ(rowsOf(plan.fills()), QList<int>{7});
    // New products come first, which is why 10 stands before 4.
    EXPECT_EQ(rowsOf(plan.ready()), (QList<int>{2, 10, 4, 5, 7, 8}));
    EXPECT_EQ(rowsOf(plan.blocked()), QList<int>{3});
    // Rows 8 and 10 count. Row 3 has a warning too, but it is refused and left out.
    EXPECT_EQ(plan.warnedCount(), 2);
}

// The plan says what was meant and the summary what was written, joined by row number. An outcome
// needs both: a change that is planned but not confirmed by the summary must not be reported as
// done.
TEST(ImportOutcomes, KindsAndNotes) {
    ImportPlan plan;
    // 2: a refused new product with the warnings of its cells.
    plan.rows.append(refusedRow(2, "Zinc", {"اسم مكرر داخل الملف"}, {"ظرف الحفظ…"}));
    // 3: refused without a name.
    plan.rows.append(refusedRow(3, std::nullopt, {"الاسم التجاري مطلوب"}));
    // 4: its barcode addition failed.
    ImportRowResult failed = matched(4, "p4", {"71"});
    failed.warnings = {QStringLiteral("w4")};
    plan.rows.append(failed);
    // 5: pack kept back, known when planning; 6: found locked when writing.
    ImportRowResult keptEarly = matched(5, "p5");
    keptEarly.packUpdate = PackUpdate{2, 3, true};
    plan.rows.append(keptEarly);
    // The plan has this pack as unlocked, so the summary's packsKept entry is the sole sign that
    // it was kept back.
    ImportRowResult keptLate = matched(6, "p6");
    keptLate.packUpdate = PackUpdate{2, 3, false};
    plan.rows.append(keptLate);
    // 7: two barcodes alone; 8: two barcodes and a cost.
    plan.rows.append(matched(7, "p7", {"81", "82"}));
    ImportRowResult withCost = matched(8, "p8", {"91", "92"});
    withCost.cost = 1200;
    plan.rows.append(withCost);
    // 9: nothing written.
    plan.rows.append(matched(9, "p9"));
    // 10: every change, all written.
    ImportRowResult all = matched(10, "p10");
    all.packUpdate = PackUpdate{1, 4, false};
    all.fill = LabelFill{QStringLiteral("500 mg"), DosageForm::bottle};
    all.cost = 900;
    plan.rows.append(all);
    // 11: a fill offered and not taken at writing; 12: written with a warning.
    ImportRowResult notFilled = matched(11, "p11");
    // No filled-rows set of the summary names row 11, so it ends as unchanged in spite of the
    // offer.
    notFilled.fill = LabelFill{QStringLiteral("5 mg"), DosageForm::capsule};
    plan.rows.append(notFilled);
    // Row 12 gains a barcode as row 7 does, but its warning decides the kind: warned, not
    // extended.
    ImportRowResult warned = matched(12, "p12", {"93"});
    warned.warnings = {QStringLiteral("w12")};
    plan.rows.append(warned);
    plan.rows.append(created(13, "New"));

    ImportSummary summary;
    // Two failures for the same row: the later text is the one expected in the note, followed by
    // the row's own warning.
    summary.failures = {{4, QStringLiteral("older")},
                        {4, QStringLiteral("هذا الباركود مسجّل على «X»")}};
    summary.packsKept = {{"Stored p5", 5}, {"Stored p6", 6}};
    summary.costRows = {8, 10};
    summary.strengthFilledRows = {10};
    summary.formFilledRows = {10};

    // The 2 and 3 come from PackUpdate{2, 3}. Rows 5 and 6 share the note, so it makes no
    // difference when the lock was found.
    const QString keptNote = QStringLiteral(
        "لها مبيعات أو مشتريات، فبقيت أشرطة العلبة 2 ولم تصبح 3 — تُغيَّر من «تصحيح التعبئة»");
    // Row 7 has no note, since its kind already tells of the added barcodes; row 8 also got a
    // cost, so both changes are spelled out. In row 10 the form bottle appears under its display
    // name, Syrup.
    const QList<ImportOutcome> expected = {
        {2, "Zinc", Kind::refused, {"اسم مكرر داخل الملف", "ظرف الحفظ…"}, std::nullopt},
        {3, "", Kind::refused, {"الاسم التجاري مطلوب"}, std::nullopt},
        {4, "Stored p4", Kind::failed, {"هذا الباركود مسجّل على «X»", "w4"}, "p4"},
        {5, "Stored p5", Kind::packKept, {keptNote}, "p5"},
        {6, "Stored p6", Kind::packKept, {keptNote}, "p6"},
        {7, "Stored p7", Kind::extended, {}, "p7"},
        {8, "Stored p8", Kind::updated, {"سُجّل سعر الشراء 1200", "أُضيف 2 باركود"}, "p8"},
        {9, "Stored p9", Kind::unchanged, {}, "p9"},
        {10,
         "Stored p10",
         Kind::updated,
         {"أصبحت أشرطة العلبة 4 بعد 1", "أُضيف التركيز «500 mg»", "أصبح الشكل الدوائي «Syrup»",
          "سُجّل سعر الشراء 900"},
         "p10"},
        {11, "Stored p11", Kind::unchanged, {}, "p11"},
        {12, "Stored p12", Kind::warned, {"w12"}, "p12"},
        {13, "New", Kind::created, {}, std::nullopt},
    };
    const QList<ImportOutcome> outcomes = importOutcomes(plan, summary);
    // Stops the test on a size mismatch, because the loop below indexes both lists.
    ASSERT_EQ(outcomes.size(), expected.size());
    for (qsizetype i = 0; i < outcomes.size(); ++i)
        EXPECT_EQ(outcomes[i], expected[i]) << "row " << expected[i].rowNumber;
}

TEST(ImportOutcomes, Sorting) {
    const auto outcome = [](int row, const char* name, Kind kind) {
        return ImportOutcome{row, QString::fromUtf8(name), kind, {}, std::nullopt};
    };
    // Without edits the problem order is refused, failed, warned, created, unchanged, and row
    // order within a kind: 2, 7, 6, 5, 4, 3.
    const QList<ImportOutcome> outcomes = {
        outcome(5, "b", Kind::warned),    outcome(2, "", Kind::refused),
        outcome(3, "B", Kind::unchanged), outcome(4, "a", Kind::created),
        outcome(6, "", Kind::failed),     outcome(7, "Ä", Kind::refused),
    };
    const QSet<int> edited{2, 3};
    // The corrected refused row 2 goes after the unchanged row 3; a corrected
    // row that is no problem keeps its place.
    EXPECT_EQ(rowsOf(sortImportOutcomes(outcomes, ImportSort::problems, edited)),
              (QList<int>{7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(rowsOf(sortImportOutcomes(outcomes, ImportSort::problems, {})),
              (QList<int>{2, 7, 6, 5, 4, 3}));
    EXPECT_EQ(rowsOf(sortImportOutcomes(outcomes, ImportSort::row, edited)),
              (QList<int>{2, 3, 4, 5, 6, 7}));
    // "b" and "B" tie and fall back to row order; "ä" sorts by its code after
    // the Latin letters; empty names last, by row.
    EXPECT_EQ(rowsOf(sortImportOutcomes(outcomes, ImportSort::name, edited)),
              (QList<int>{4, 3, 5, 7, 2, 6}));
}

}  // namespace
}  // namespace velora
