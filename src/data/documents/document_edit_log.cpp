/*
 * Assembles one edit-log row from a posting context and a single changed field, then hands it to
 * writeDocumentEditRow, which does the insert.
 */
#include "data/documents/document_edit_log.h"

#include "data/documents/document_edit_row.h"

namespace velora {

void logDocumentEdit(db::Connection& transaction, const QString& at, const PostingContext& context,
                     const QString& docId, const QString& docNo, const QString& field,
                     const std::optional<QString>& oldValue,
                     const std::optional<QString>& newValue) {
    // batchId and lineName keep their default, an empty optional, because no parameter here
    // carries them.
    DocumentEditRow row;
    row.at = at;
    row.pharmacyId = context.pharmacyId;
    row.editedBy = context.actorId;
    row.terminalId = context.terminalId;
    row.docId = docId;
    row.docNo = docNo;
    row.field = field;
    row.oldValue = oldValue;
    row.newValue = newValue;
    writeDocumentEditRow(transaction, row);
}

}  // namespace velora
