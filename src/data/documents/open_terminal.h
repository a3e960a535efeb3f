#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace velora {

// A cash drawer still open when a business date is sealed: a shift whose
// status is 'open'. A forced seal stores the ones it leaves open with the
// day, and the Z report lists them.
struct OpenTerminal {
    QString terminalId;
    QString code;
    QString shiftId;
    QString shiftNo;
    // Full name of the person who opened the shift.
    QString openedBy;
    QDateTime openedAt;

    bool operator==(const OpenTerminal&) const = default;

    // The stored form (day_closures.open_terminals): a JSON array of objects
    // keyed "terminal_id", "code", "shift_id", "shift_no", "opened_by",
    // "opened_at" in this order, the time in UTC with a "Z". None (NULL) for
    // an empty list.
    static std::optional<QString> toJson(const QList<OpenTerminal>& drawers);
    // Reads the stored form back: a missing or null key reads as empty text,
    // an opening time that is not an instant as `now`, NULL (or text that is
    // not a JSON array) as the empty list.
    static QList<OpenTerminal> fromJson(const std::optional<QString>& json, const QDateTime& now);
};

inline size_t qHash(const OpenTerminal& t, size_t seed = 0) {
    return qHashMulti(seed, t.terminalId, t.code, t.shiftId, t.shiftNo, t.openedBy, t.openedAt);
}

}  // namespace velora
