#pragma once

#include <QDateTime>
#include <QString>

namespace velora {

// Who voided a posted document, when and why. A void is stored as a document
// edit of field "void" whose new value is logValue(reason); the data area's
// document_void::read turns such a row back into this record.
struct DocumentVoid {
    QString voidedBy;    // the person's name, "—" when unknown
    QDateTime voidedAt;  // local time; the epoch when unreadable
    QString reason;      // the reason, without the "ملغى · " mark (only one is taken off)

    // "ملغى · " + reason.
    static QString logValue(const QString& reason);
    // The reason of a stored log value: one leading "ملغى · " taken off.
    static QString reasonOf(const QString& logged);

    friend bool operator==(const DocumentVoid&, const DocumentVoid&) = default;
};

}  // namespace velora
