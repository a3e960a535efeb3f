#pragma once

#include <QString>

#include <optional>

namespace velora {

namespace db {
class Connection;
}

// One row of the document edit log as it is written. Rows are only ever
// inserted: a later correction is a further row, and the latest row of a
// document's field is that field's current value.
struct DocumentEditRow {
    QString at;  // the operation's instant, UTC ISO-8601: occurred_at and created_at
    QString pharmacyId;
    QString editedBy;
    std::optional<QString> terminalId;
    QString docId;
    QString docNo;
    QString field;                    // a key of document_fields
    std::optional<QString> batchId;   // per-batch corrections of a purchase only
    std::optional<QString> lineName;  // likewise
    std::optional<QString> oldValue;
    std::optional<QString> newValue;
};

// The one INSERT of document_edits, on the caller's write transaction (a
// synchronised one, so the row is captured with the change it records). A
// failure propagates and rolls the caller's transaction back.
void writeDocumentEditRow(db::Connection& transaction, const DocumentEditRow& row);

}  // namespace velora
