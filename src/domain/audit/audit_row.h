#pragma once

#include "domain/audit/audit_event.h"

#include <QString>

#include <variant>
#include <vector>

namespace velora {

// One event on a line of its own.
struct SingleRow {
    AuditEvent event;

    QString day() const { return audit_event::day(event); }
    friend bool operator==(const SingleRow&, const SingleRow&) = default;
};

// Two or more failed PINs in a row on one terminal and day, newest first.
struct FailBurst {
    std::vector<LoginEvent> events;

    QString day() const { return events.front().day(); }
    friend bool operator==(const FailBurst&, const FailBurst&) = default;
};

// Two or more price changes in a row by one person on one terminal and day
// (a sitting at the product editor or one delivery), newest first.
struct PriceBurst {
    std::vector<PriceEvent> events;

    QString day() const { return events.front().day(); }
    // How many of the changes raised the price (an absent price counts as 0).
    int rises() const;
    friend bool operator==(const PriceBurst&, const PriceBurst&) = default;
};

using AuditRow = std::variant<SingleRow, FailBurst, PriceBurst>;

namespace audit_row {
QString day(const AuditRow& row);
}

// Folds a newest-first event list into display rows. Only failed PINs and
// price changes group: an event joins the run before it when it is of the
// same sort, on the same local day and terminal (two absent terminals are
// equal), by the same person for prices, and at most 10 minutes (failed PINs)
// or 20 minutes (prices) from its neighbour. Any other event between two ends
// the run; a run of one is a SingleRow.
std::vector<AuditRow> groupRows(const std::vector<AuditEvent>& events);

// The bursts of three or more failed PINs, found among the failed PINs alone,
// so that other events between them do not split a burst.
std::vector<FailBurst> failAlerts(const std::vector<AuditEvent>& events);

}  // namespace velora
