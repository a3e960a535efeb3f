/*
 * Picks rows out of a checked plan by what they would write. The list methods pass a test to one
 * shared filter, which copies the matching rows and leaves the plan unchanged, so a list is built
 * anew on each call. Lists may overlap: a matched row with a new barcode and a cost is in both
 * additions() and costs().
 */
#include "domain/catalogue/catalogue_import/import_plan.h"

namespace velora {

namespace {

template <class Keep>
QList<ImportRowResult> importPlanRows(const QList<ImportRowResult>& rows, Keep keep) {
    QList<ImportRowResult> kept;
    for (const ImportRowResult& row : rows) {
        if (keep(row))
            kept.append(row);
    }
    return kept;
}

bool importPlanAdds(const ImportRowResult& row) {
    return !row.refused() && row.addition && !row.addition->newBarcodes.isEmpty();
}

}  // namespace

QList<ImportRowResult> ImportPlan::creates() const {
    return importPlanRows(rows, [](const auto& row) { return !row.refused() && row.product; });
}

QList<ImportRowResult> ImportPlan::additions() const {
    return importPlanRows(rows, importPlanAdds);
}

QList<ImportRowResult> ImportPlan::costs() const {
    return importPlanRows(rows, [](const auto& row) { return !row.refused() && row.cost; });
}

QList<ImportRowResult> ImportPlan::packUpdates() const {
    return importPlanRows(rows, [](const auto& row) {
        return !row.refused() && row.packUpdate && !row.packUpdate->locked;
    });
}

QList<ImportRowResult> ImportPlan::packLocked() const {
    return importPlanRows(rows, [](const auto& row) {
        return !row.refused() && row.packUpdate && row.packUpdate->locked;
    });
}

QList<ImportRowResult> ImportPlan::fills() const {
    return importPlanRows(rows, [](const auto& row) { return !row.refused() && row.fill; });
}

QList<ImportRowResult> ImportPlan::ready() const {
    QList<ImportRowResult> ready = creates();
    ready += additions();
    // Requires an empty newBarcodes, the reverse of importPlanAdds, so a row already taken by
    // additions() does not enter the list twice.
    ready += importPlanRows(rows, [](const auto& row) {
        return !row.refused() && row.addition && row.addition->newBarcodes.isEmpty() &&
               (row.cost || (row.packUpdate && !row.packUpdate->locked) || row.fill);
    });
    return ready;
}

QList<ImportRowResult> ImportPlan::blocked() const {
    return importPlanRows(rows, [](const auto& row) { return row.refused(); });
}

int ImportPlan::warnedCount() const {
    int count = 0;
    // Adds 1 or 0 per row, so a row with three warnings counts once.
    for (const ImportRowResult& row : rows)
        count += !row.refused() && !row.warnings.isEmpty();
    return count;
}

}  // namespace velora
