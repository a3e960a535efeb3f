#pragma once

#include "domain/catalogue/catalogue_import/import_row_result.h"

#include <QList>

namespace velora {

// A checked product list: one result per non-blank sheet row, in sheet
// order, with the update plan applied. Each derived list keeps row order.
struct ImportPlan {
    QList<ImportRowResult> rows;

    // Without errors, with a new product.
    QList<ImportRowResult> creates() const;
    // Without errors, matched, with at least one new barcode.
    QList<ImportRowResult> additions() const;
    // Without errors, with a reference cost to write.
    QList<ImportRowResult> costs() const;
    // Without errors, with a pack change that is not kept back.
    QList<ImportRowResult> packUpdates() const;
    // Without errors, with a pack change kept back by stock history.
    QList<ImportRowResult> packLocked() const;
    // Without errors, with a label fill.
    QList<ImportRowResult> fills() const;
    // The rows to import: creates, then additions, then the other matched rows
    // that write a cost, an unlocked pack change or a fill. A matched row with
    // nothing to write, or only a kept-back pack change, is not among them.
    QList<ImportRowResult> ready() const;
    // With errors.
    QList<ImportRowResult> blocked() const;
    // Rows without errors that carry at least one warning.
    int warnedCount() const;

    friend bool operator==(const ImportPlan&, const ImportPlan&) = default;
};

}  // namespace velora
