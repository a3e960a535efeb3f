#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <utility>

namespace velora {

// What a correction asks of one batch: the number as typed (blank keeps a
// placeholder) and the expiry month (any day of it).
struct PurchaseBatchEdit {
    QString batchNumber;
    QDate expiry;

    friend bool operator==(const PurchaseBatchEdit&, const PurchaseBatchEdit&) = default;
};

// The batch edits of one correction, by batch id, in the dialog's order: the
// first batch that fails decides the message.
using PurchaseBatchEdits = QList<std::pair<QString, PurchaseBatchEdit>>;

}  // namespace velora
