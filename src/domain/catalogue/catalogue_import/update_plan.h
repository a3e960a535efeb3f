#pragma once

#include "domain/catalogue/catalogue_import/import_lookups.h"
#include "domain/catalogue/catalogue_import/import_row_result.h"

#include <QList>

namespace velora {

// Decides, once per existing product, what the matched rows write to it: the
// first matched row decides its label fill, the first valid purchase price
// its reference cost (none when it equals the stored one), the first strips
// value its pack (kept back when it has stock history); a later different
// strips value is warned and not applied. Refused rows and new products pass
// unchanged. Same length and order as `results`.
QList<ImportRowResult> planExistingUpdates(QList<ImportRowResult> results,
                                           const ImportPackRecords& packRecords);

}  // namespace velora
