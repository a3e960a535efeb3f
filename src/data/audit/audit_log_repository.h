#pragma once

#include "core/database/connection_pool.h"
#include "domain/audit/audit_event.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velora {

// A person or a terminal as the audit's filters list it.
struct AuditNamed {
    QString id;
    QString name;  // "—" when the row has none

    friend bool operator==(const AuditNamed&, const AuditNamed&) = default;
};

// Another terminal and when it was last heard from (a sign-in event or a
// shift opened on it).
struct AuditTillHeard {
    QString id;
    QDateTime lastAt;  // UTC
    QString name;      // "—" when the terminal has none

    friend bool operator==(const AuditTillHeard&, const AuditTillHeard&) = default;
};

// The activity audit, read from the tables other areas write: overrides and
// above-ceiling discounts recorded with sales, sign-in and PIN events, posted
// customer returns, price changes and reopened business days, with names from
// profiles, terminals and products. It only reads and keeps nothing.
//
// Instants are compared as the canonical UTC texts they are stored in. A row
// whose own time does not read as an instant (a damaged synced row) is left
// out and logged at warning on "audit", so that it cannot empty the whole
// audit; a row whose kind names no known kind is left out silently.
class AuditLogRepository {
public:
    explicit AuditLogRepository(std::shared_ptr<db::ConnectionPool> database)
        : m_database(std::move(database)) {}

    // Every event with from ≤ time < to (no upper bound without `to`), newest
    // first; equal instants by the greater id first. The six sources are read
    // one after another on one reader, not in one snapshot.
    QCoro::Task<std::vector<AuditEvent>> events(QDateTime from,
                                                std::optional<QDateTime> to = std::nullopt) const;

    // Every profile by name.
    QCoro::Task<std::vector<AuditNamed>> people() const;
    // Every terminal by name, inactive ones too.
    QCoro::Task<std::vector<AuditNamed>> tills() const;
    // The other active terminals heard from strictly within the 7 days
    // before `now`, latest first; with no id of this terminal every active
    // terminal counts.
    QCoro::Task<std::vector<AuditTillHeard>> tillsHeard(
        QDateTime now, std::optional<QString> thisTerminalId) const;

    // The six source statements as `events` runs them, in its order (?1 the
    // lower bound, included, ?2 the upper, excluded), for the benchmarks.
    static const std::vector<const char*>& sourceStatements();

private:
    std::shared_ptr<db::ConnectionPool> m_database;
};

}  // namespace velora
