/*
 * Works out what the matched rows of an import write to products that already exist. One pass over
 * the rows, in order, looks up each product's stored pack record and compares it with what the row
 * offers. Two sets and a hash, keyed by product id, remember what earlier rows have settled, so
 * the order of the rows decides the outcome. Nothing is stored here: the decisions are left on the
 * row results for the caller.
 */
#include "domain/catalogue/catalogue_import/update_plan.h"

#include "domain/catalogue/catalogue_import/catalogue_import_p.h"

#include <QHash>
#include <QSet>

namespace velora {

namespace {

// Whole strips in a box, rounded down; a strip of no pieces counts as one.
std::int64_t updatePlanStrips(const ImportPackRecord& record) {
    const std::int64_t perStrip = record.unitsPerStrip > 0 ? record.unitsPerStrip : 1;
    std::int64_t strips = record.unitsPerPack / perStrip;
    // Division in C++ rounds toward zero, so a negative pack with a remainder needs one step more
    // to be rounded down: -5 pieces in strips of 2 give -2, then -3.
    if (record.unitsPerPack % perStrip != 0 && record.unitsPerPack < 0)
        --strips;
    return strips;
}

}  // namespace

namespace catalogue_import {

std::optional<LabelFill> _fillOf(const BarcodeAddition& addition, const ImportPackRecord& record) {
    LabelFill fill;
    if (!record.strength || record.strength->trimmed().isEmpty())
        fill.strength = addition.offeredStrength;
    // Only a stored tablet form gives way to another offered form; any other stored form is kept.
    if (record.dosageForm == DosageForm::tablet && addition.offeredForm &&
        *addition.offeredForm != DosageForm::tablet)
        fill.form = addition.offeredForm;
    if (!fill.strength && !fill.form)
        return std::nullopt;
    return fill;
}

ImportRowResult _withUpdates(ImportRowResult result, std::optional<PackUpdate> packUpdate,
                             std::optional<LabelFill> fill, std::optional<std::int64_t> cost,
                             QStringList warnings) {
    result.warnings = std::move(warnings);
    result.packUpdate = packUpdate;
    result.fill = std::move(fill);
    result.cost = cost;
    return result;
}

}  // namespace catalogue_import

QList<ImportRowResult> planExistingUpdates(QList<ImportRowResult> results,
                                           const ImportPackRecords& packRecords) {
    using namespace catalogue_import;
    QSet<QString> filled;
    QSet<QString> costed;
    QHash<QString, std::int64_t> firstStrips;
    // The rows are taken over and changed in place: only those with
    // something to write are rebuilt.
    for (ImportRowResult& result : results) {
        if (result.refused() || !result.addition)
            continue;
        const BarcodeAddition& addition = *result.addition;
        const QString id = addition.productId;
        const auto found = packRecords.constFind(id);
        const ImportPackRecord* record = found == packRecords.constEnd() ? nullptr : &*found;
        QStringList warnings = result.warnings;

        // The first matched row of a product decides its fill, even one that
        // offers nothing.
        std::optional<LabelFill> fill;
        if (record && !filled.contains(id)) {
            filled.insert(id);
            fill = _fillOf(addition, *record);
        }

        std::optional<std::int64_t> cost;
        // The id is marked before the prices are compared, so a first price equal to the stored
        // one also shuts out later ones: with 500 stored, rows of 500 and then 600 write no cost.
        if (record && addition.cost && !costed.contains(id)) {
            costed.insert(id);
            if (*addition.cost != record->referenceCostIqd)
                cost = addition.cost;
        }

        std::optional<PackUpdate> pack;
        if (addition.stripsPerBox) {
            const std::int64_t asked = *addition.stripsPerBox;
            // With 3 strips stored, rows asking for 2, 2 and 4 give an update from 3 to 2, then
            // nothing, then a warning that names both 2 and 4.
            if (const auto earlier = firstStrips.constFind(id); earlier != firstStrips.constEnd()) {
                if (*earlier != asked)
                    warnings << QStringLiteral("صف سابق في الملف جعل أشرطة العلبة ") +
                                    QString::number(*earlier) +
                                    QStringLiteral(" لهذه المادة — لم يُطبَّق ") +
                                    QString::number(asked);
            } else {
                // Remembered even when there is no record or the value is already the stored one,
                // so that a later different value is still warned about.
                firstStrips.insert(id, asked);
                if (record) {
                    const std::int64_t current = updatePlanStrips(*record);
                    if (asked != current)
                        pack = PackUpdate{.from = current, .to = asked, .locked = record->moved};
                }
            }
        }

        // `addition` refers into the row that is moved from here, so it must not be read after
        // this step.
        if (pack || fill || cost || warnings.size() != result.warnings.size())
            result =
                _withUpdates(std::move(result), pack, std::move(fill), cost, std::move(warnings));
    }
    return results;
}

}  // namespace velora
