#pragma once

#include "domain/catalogue/catalogue_import/import_lookups.h"
#include "domain/catalogue/catalogue_import/import_row.h"
#include "domain/catalogue/catalogue_import/import_row_result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velora {

// The one fold of every name comparison of the import, on the rows and on the
// catalogue alike: white space trimmed at both ends, every letter in lower
// case.
QString foldImportName(const QString& name);

// The barcodes of a cell: split on runs of white space, each text once (the
// first), in order.
QStringList splitImportBarcodes(const std::optional<QString>& cell);

// Checks a product list against the catalogue: one result per non-blank row,
// in row order. Each row becomes a new product, a match of an existing one by
// barcode, or (only without barcodes) by its sole active bearer of the name;
// refusals and warnings carry their Arabic texts and the row number travels
// beside them. Pure and total: the same rows give the same results, and no
// row stops the others.
QList<ImportRowResult> validateImportRows(const QList<ImportRow>& rows,
                                          const ImportBarcodeOwners& barcodeOwners,
                                          const ImportNameIndex& nameIndex,
                                          const ImportActiveNames& activeNames);

}  // namespace velora
