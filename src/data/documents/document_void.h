#pragma once

#include <QDateTime>
#include <QString>

namespace velora {

namespace db {
class Row;
}

// Who voided a posted document, when and why. A void is stored as a document
// edit of field "void" whose new value is logValue(reason).
struct DocumentVoid {
    QString voidedBy;    // the person's name, "—" when unknown
    QDateTime voidedAt;  // local time; the epoch when unreadable
    QString reason;      // the reason, without the "ملغى · " mark (only one is taken off)

    // "ملغى · " + reason.
    static QString logValue(const QString& reason);
    // From the columns void_at, void_why and void_by of a row.
    static DocumentVoid read(const db::Row& row);

    friend bool operator==(const DocumentVoid&, const DocumentVoid&) = default;
};

}  // namespace velora
