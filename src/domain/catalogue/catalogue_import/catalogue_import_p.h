#pragma once

// The steps of the row checks and the update plan, for their own sources and
// their tests; callers use validateImportRows and planExistingUpdates.

#include "domain/catalogue/catalogue_import/import_lookups.h"
#include "domain/catalogue/catalogue_import/import_row.h"
#include "domain/catalogue/catalogue_import/import_row_result.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velora::catalogue_import {

// Arabic-Indic and Extended Arabic-Indic digits as ASCII ones.
QString _latinDigits(const QString& text);
// A whole number with an optional sign; group marks and blanks ignored.
std::optional<std::int64_t> _parseInt(const std::optional<QString>& text);
// Whole dinars from the first number of the text; none without digits.
std::optional<std::int64_t> _parseMoney(const std::optional<QString>& text);
// The purchase price of a row, checked against the sale price.
std::optional<std::int64_t> _cost(const ImportRow& row, std::optional<std::int64_t> salePrice,
                                  QStringList& warnings);
// The strips per box of a row; `tail` ends the warning of a bad value.
std::optional<std::int64_t> _strips(const ImportRow& row, QStringList& warnings,
                                    const QString& tail);
std::optional<DosageForm> _matchDosageForm(const std::optional<QString>& cell);
std::optional<StorageCondition> _matchStorage(const std::optional<QString>& cell);
std::optional<QString> _offeredStrength(const ImportRow& row, const QString& productName);
std::optional<DosageForm> _offeredForm(const ImportRow& row, const QString& productName);

std::optional<LabelFill> _fillOf(const BarcodeAddition& addition, const ImportPackRecord& record);
ImportRowResult _withUpdates(ImportRowResult result, std::optional<PackUpdate> packUpdate,
                             std::optional<LabelFill> fill, std::optional<std::int64_t> cost,
                             QStringList warnings);

}  // namespace velora::catalogue_import
