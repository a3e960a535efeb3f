#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velora {

// One row of a document's edit history, as the screens show it.
struct DocumentEdit {
    QString field;  // a key of document_fields
    std::optional<QString> oldValue;
    std::optional<QString> newValue;
    QString editorName;    // the editor's full name, "—" when the profile is not on this device
    QDateTime occurredAt;  // local time; the epoch when unreadable
    std::optional<QString> lineName;  // per-batch corrections of a purchase

    friend bool operator==(const DocumentEdit&, const DocumentEdit&) = default;
};

}  // namespace velora
