// Correction rows written in a program that also holds the history panel's
// rows: what is written, and the posting context it was stamped from, stay as
// they were.

#include "core/database/synced_transaction.h"
#include "data/documents/document_edit_log.h"
#include "data/documents/document_edit_row.h"
// The history panel's rows, in the same source: a class of either name
// defined twice fails to compile here.
#include "features/documents/application/void_parts.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>

namespace velora::testing {
namespace {

// Texts held on the heap with a reference count, as those read from the
// database are (a literal has no count to go wrong).
QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

class DocumentEditWriteTest : public MigratedDbTest {
protected:
    QString stored(const char* column, const char* field) {
        const db::SqlValue v =
            value(std::string("SELECT ") + column + " FROM document_edits WHERE field = ?",
                  {text(field)});
        return v.isNull() ? QStringLiteral("NULL") : std::get<QString>(v);
    }
};

TEST_F(DocumentEditWriteTest, RowsAndTheirContextStayAsWritten) {
    const QString at = text("2026-03-09T08:00:00.000Z");
    const PostingContext context{text("ph"), text("u1"), text("t1"),        text("T1"),
                                 text("w1"), text("s1"), text("2026-03-09")};
    // A purchase correction's per-batch row, written whole by its caller.
    DocumentEditRow perBatch;
    perBatch.at = at;
    perBatch.pharmacyId = context.pharmacyId;
    perBatch.editedBy = context.actorId;
    perBatch.terminalId = context.terminalId;
    perBatch.docId = text("p1");
    perBatch.docNo = text("PUR-T1-000001");
    perBatch.field = text("batch_number");
    perBatch.batchId = text("b1");
    perBatch.lineName = text("Amox");
    perBatch.oldValue = text("L-1");
    perBatch.newValue = text("L-2");
    await(db::syncedTransaction(pool(), [&](db::Connection& c) {
        logDocumentEdit(c, at, context, text("v1"), text("RCV-T1-000001"), text("void"),
                        text("active"), text("voided: wrong"));
        writeDocumentEditRow(c, perBatch);
    }));

    // Once the panel's row shared this row's name, and an unoptimised build
    // destroyed the written row with the panel's destructor: it leaked half
    // the row and took the terminal's characters for a reference count, so
    // the context read "s1" where it held "t1".
    EXPECT_EQ(context.pharmacyId, QStringLiteral("ph"));
    EXPECT_EQ(context.actorId, QStringLiteral("u1"));
    EXPECT_EQ(context.terminalId, QStringLiteral("t1"));
    EXPECT_EQ(context.shiftId, QStringLiteral("s1"));

    const struct {
        const char* field;
        const char* column;
        QString value;
    } cases[] = {
        {"void", "doc_id", QStringLiteral("v1")},
        {"void", "doc_no", QStringLiteral("RCV-T1-000001")},
        {"void", "pharmacy_id", QStringLiteral("ph")},
        {"void", "edited_by", QStringLiteral("u1")},
        {"void", "terminal_id", QStringLiteral("t1")},
        {"void", "old_value", QStringLiteral("active")},
        {"void", "new_value", QStringLiteral("voided: wrong")},
        {"void", "batch_id", QStringLiteral("NULL")},
        {"void", "line_name", QStringLiteral("NULL")},
        {"void", "occurred_at", at},
        {"void", "created_at", at},
        {"batch_number", "doc_id", QStringLiteral("p1")},
        {"batch_number", "terminal_id", QStringLiteral("t1")},
        {"batch_number", "batch_id", QStringLiteral("b1")},
        {"batch_number", "line_name", QStringLiteral("Amox")},
        {"batch_number", "old_value", QStringLiteral("L-1")},
        {"batch_number", "new_value", QStringLiteral("L-2")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stored(c.column, c.field), c.value) << c.field << " " << c.column;
}

}  // namespace
}  // namespace velora::testing
