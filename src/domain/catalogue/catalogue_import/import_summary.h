#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <utility>

namespace velora {

// A row that could not be written. The message never names the row.
struct ImportFailure {
    int rowNumber = 0;
    QString message{};

    friend bool operator==(const ImportFailure&, const ImportFailure&) = default;
};

// What a commit wrote.
struct ImportSummary {
    int created = 0;                  // new products written
    QList<ImportFailure> failures{};  // by row number
    int barcodesAdded = 0;            // barcodes added to existing products
    int productsExtended = 0;         // distinct existing products that received barcodes
    int costsRecorded = 0;            // products whose reference cost was written
    int packsChanged = 0;             // products whose strips per box changed
    // (product name, row number) of the pack changes kept back by stock
    // history, by row number.
    QList<std::pair<QString, int>> packsKept{};
    QSet<int> strengthFilledRows{};
    QSet<int> formFilledRows{};
    QSet<int> costRows{};  // rows whose reference cost was written

    friend bool operator==(const ImportSummary&, const ImportSummary&) = default;
};

}  // namespace velora
