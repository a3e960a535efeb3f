#pragma once

#include "domain/catalogue/catalogue_import/import_plan.h"
#include "domain/catalogue/catalogue_import/import_summary.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velora {

// What became of a row, in the order the problems sort uses; the first three
// are the problems.
enum class ImportOutcomeKind {
    refused,
    failed,
    warned,
    packKept,
    created,
    extended,
    updated,
    unchanged
};

// The orders the outcome list offers.
enum class ImportSort { problems, row, name };

// One sheet row after an import: its kind and the notes shown under it.
struct ImportOutcome {
    int rowNumber = 0;
    QString name{};  // may be empty
    ImportOutcomeKind kind = ImportOutcomeKind::unchanged;
    QStringList notes{};                 // in display order
    std::optional<QString> productId{};  // the matched product; none for new and refused rows

    friend bool operator==(const ImportOutcome&, const ImportOutcome&) = default;
};

// One outcome per row of the plan, in plan order, from what the commit wrote.
QList<ImportOutcome> importOutcomes(const ImportPlan& plan, const ImportSummary& summary);

// A sorted copy. `editedRows` are the rows whose product the user corrected
// after the import: under `problems` their problems follow every other
// outcome.
QList<ImportOutcome> sortImportOutcomes(QList<ImportOutcome> outcomes, ImportSort sort,
                                        const QSet<int>& editedRows);

}  // namespace velora
