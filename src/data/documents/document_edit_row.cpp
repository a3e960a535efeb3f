/*
 * Writes edit-log rows with one parameterised INSERT on the connection it is given.
 */
#include "data/documents/document_edit_row.h"

#include "core/database/connection.h"
#include "domain/common/new_id.h"

namespace velora {

void writeDocumentEditRow(db::Connection& transaction, const DocumentEditRow& row) {
    // Values bind by position, so their order must follow the column list. Calling twice adds two
    // rows, as newId() is called each time.
    transaction.exec(
        "INSERT INTO document_edits (id, pharmacy_id, doc_id, doc_no, field, batch_id, "
        "line_name, old_value, new_value, edited_by, terminal_id, occurred_at, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {newId(), row.pharmacyId, row.docId, row.docNo, row.field, row.batchId, row.lineName,
         row.oldValue, row.newValue, row.editedBy, row.terminalId, row.at, row.at});
}

}  // namespace velora
