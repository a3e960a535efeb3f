/*
 * Combines the import plan with the summary of its run into one reportable outcome per planned
 * row, and sorts those outcomes for display. The plan says what was intended for a row; the
 * summary, matched by row number, says what failed, was kept or was really written.
 * importOutcomeOf merges the two into a kind, a name and a list of notes. sortImportOutcomes then
 * works on the finished outcomes alone.
 */
#include "domain/catalogue/catalogue_import/import_outcome.h"

#include "domain/catalogue/dosage_form.h"

#include <QHash>

#include <algorithm>

namespace velora {

namespace {

// A kept pack is not counted here, so editing such a row does not change its place in the problems
// order.
bool importOutcomeIsProblem(ImportOutcomeKind kind) {
    return kind == ImportOutcomeKind::refused || kind == ImportOutcomeKind::failed ||
           kind == ImportOutcomeKind::warned;
}

ImportOutcome importOutcomeOf(const ImportRowResult& row, const std::optional<QString>& failure,
                              bool costRecorded, bool formFilled, bool packKept,
                              bool strengthFilled) {
    // A planned pack change counts as done just when the pack was not kept and the row did not
    // fail.
    const bool packChanged = row.packUpdate && !packKept && !failure;
    const bool hasNewBarcodes = row.addition && !row.addition->newBarcodes.isEmpty();

    ImportOutcome outcome;
    outcome.rowNumber = row.rowNumber;
    // The first match decides, so the order is the precedence: a row with a kept pack and warnings
    // is reported as packKept, and its warnings still reach the notes. A row without an addition
    // counts as created once the problem cases are ruled out. New barcodes make a row extended
    // when nothing else of the product changed.
    if (row.refused())
        outcome.kind = ImportOutcomeKind::refused;
    else if (failure)
        outcome.kind = ImportOutcomeKind::failed;
    else if (packKept)
        outcome.kind = ImportOutcomeKind::packKept;
    else if (!row.warnings.isEmpty())
        outcome.kind = ImportOutcomeKind::warned;
    else if (!row.addition)
        outcome.kind = ImportOutcomeKind::created;
    else if (packChanged || strengthFilled || formFilled || costRecorded)
        outcome.kind = ImportOutcomeKind::updated;
    else if (hasNewBarcodes)
        outcome.kind = ImportOutcomeKind::extended;
    else
        outcome.kind = ImportOutcomeKind::unchanged;

    // The name comes from the new product, else from the existing one, else from the row as read.
    // A row with no name at all gets an empty text, which the name order puts last.
    if (row.product)
        outcome.name = row.product->name;
    else if (row.addition)
        outcome.name = row.addition->name;
    else
        outcome.name = row.name.value_or(QString());

    // The order of the appends is the order of the notes: failure and errors first, then what
    // changed, warnings last.
    QStringList& notes = outcome.notes;
    if (failure)
        notes << *failure;
    notes += row.errors;
    // For a plan from 2 strips to 3, a kept pack is noted as still 2 and not 3, a changed one as
    // now 3 after 2.
    if (row.packUpdate && packKept) {
        notes << QStringLiteral("لها مبيعات أو مشتريات، فبقيت أشرطة العلبة ") +
                     QString::number(row.packUpdate->from) + QStringLiteral(" ولم تصبح ") +
                     QString::number(row.packUpdate->to) +
                     QStringLiteral(" — تُغيَّر من «تصحيح التعبئة»");
    } else if (packChanged) {
        notes << QStringLiteral("أصبحت أشرطة العلبة ") + QString::number(row.packUpdate->to) +
                     QStringLiteral(" بعد ") + QString::number(row.packUpdate->from);
    }
    // Needs both the planned value, for the text, and the flag from the summary, which confirms
    // that it was written. The form and the cost below follow the same rule.
    if (row.fill && row.fill->strength && strengthFilled)
        notes << QStringLiteral("أُضيف التركيز «") + *row.fill->strength + QStringLiteral("»");
    if (row.fill && row.fill->form && formFilled)
        notes << QStringLiteral("أصبح الشكل الدوائي «") + dosage_form::label(*row.fill->form) +
                     QStringLiteral("»");
    if (row.cost && costRecorded)
        notes << QStringLiteral("سُجّل سعر الشراء ") + QString::number(*row.cost);
    // The barcode count is noted for updated rows; an extended row carries no such note.
    // hasNewBarcodes implies an addition, so reading it here needs no further test.
    if (outcome.kind == ImportOutcomeKind::updated && hasNewBarcodes)
        notes << QStringLiteral("أُضيف ") + QString::number(row.addition->newBarcodes.size()) +
                     QStringLiteral(" باركود");
    notes += row.warnings;

    if (row.addition)
        outcome.productId = row.addition->productId;
    return outcome;
}

}  // namespace

QList<ImportOutcome> importOutcomes(const ImportPlan& plan, const ImportSummary& summary) {
    // Indexed by row number to avoid searching the summary for each row. If a row has several
    // failures, the last one replaces the others.
    QHash<int, QString> failures;
    for (const ImportFailure& failure : summary.failures)
        failures.insert(failure.rowNumber, failure.message);
    QSet<int> kept;
    for (const auto& [name, rowNumber] : summary.packsKept)
        kept.insert(rowNumber);

    QList<ImportOutcome> outcomes;
    outcomes.reserve(plan.rows.size());
    // Follows the order of the plan; a summary entry whose row number is not in the plan has no
    // effect.
    for (const ImportRowResult& row : plan.rows) {
        const auto failure = failures.constFind(row.rowNumber);
        outcomes.append(importOutcomeOf(
            row, failure == failures.constEnd() ? std::nullopt : std::optional(*failure),
            summary.costRows.contains(row.rowNumber),
            summary.formFilledRows.contains(row.rowNumber), kept.contains(row.rowNumber),
            summary.strengthFilledRows.contains(row.rowNumber)));
    }
    return outcomes;
}

QList<ImportOutcome> sortImportOutcomes(QList<ImportOutcome> outcomes, ImportSort sort,
                                        const QSet<int>& editedRows) {
    switch (sort) {
        case ImportSort::row:
            // The sort is stable, so outcomes with equal row numbers keep their incoming order.
            std::stable_sort(outcomes.begin(), outcomes.end(), [](const auto& a, const auto& b) {
                return a.rowNumber < b.rowNumber;
            });
            break;
        case ImportSort::problems: {
            const auto rank = [&editedRows](const ImportOutcome& o) {
                // The rank is the declared position of the kind, so reordering ImportOutcomeKind
                // reorders this list. A problem row that has been edited moves back by 8, the
                // number of kinds importOutcomeOf assigns: position 1 becomes 9 and falls behind
                // the positions below 8.
                const int position = static_cast<int>(o.kind);
                return importOutcomeIsProblem(o.kind) && editedRows.contains(o.rowNumber)
                           ? position + 8
                           : position;
            };
            std::stable_sort(outcomes.begin(), outcomes.end(),
                             [&rank](const auto& a, const auto& b) {
                                 const int ra = rank(a);
                                 const int rb = rank(b);
                                 return ra != rb ? ra < rb : a.rowNumber < b.rowNumber;
                             });
            break;
        }
        case ImportSort::name: {
            // Lower-cased once per outcome, not once per comparison.
            QList<std::pair<QString, qsizetype>> keys;
            keys.reserve(outcomes.size());
            for (qsizetype i = 0; i < outcomes.size(); ++i)
                keys.append({outcomes[i].name.toLower(), i});
            // Sorts the pairs of key and index and leaves `outcomes` in place, because the
            // tie-break below still reads row numbers through the index.
            std::stable_sort(keys.begin(), keys.end(), [&outcomes](const auto& a, const auto& b) {
                const bool aEmpty = a.first.isEmpty();
                const bool bEmpty = b.first.isEmpty();
                // Exactly one name is empty here; a goes first when the empty one is b.
                if (aEmpty != bEmpty)
                    return bEmpty;
                if (!aEmpty) {
                    // The keys are already in lower case, so a case-sensitive comparison is
                    // enough. It goes by character code, not by the rules of a locale.
                    const int c = QString::compare(a.first, b.first, Qt::CaseSensitive);
                    if (c != 0)
                        return c < 0;
                }
                return outcomes[a.second].rowNumber < outcomes[b.second].rowNumber;
            });
            QList<ImportOutcome> sorted;
            sorted.reserve(outcomes.size());
            // Moving has to wait until the sort is done. Each index occurs once in `keys`, so no
            // outcome is moved twice.
            for (const auto& key : keys)
                sorted.append(std::move(outcomes[key.second]));
            return sorted;
        }
    }
    return outcomes;
}

}  // namespace velora
