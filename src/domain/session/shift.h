#pragma once

#include <QDateTime>
#include <QString>

namespace velora {

// The open cash shift of this terminal, from its `shifts` row.
struct Shift {
    QString id;
    QString shiftNo;       // the shift's document number; "" when null
    QString openedBy;      // profile id
    QDateTime openedAt;    // UTC
    QString businessDate;  // YYYY-MM-DD on which the shift was opened; "" when null

    bool operator==(const Shift&) const = default;
};

}  // namespace velora
