#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/audit/audit_log_repository.h"
#include "domain/audit/audit_range.h"

#include <QDateTime>

#include <memory>
#include <optional>
#include <vector>

namespace velora {

// The activity audit as the audit page reads it, inside the container of the
// open database.

// The repository over the open database, kept for the container's life.
extern const Provider<std::shared_ptr<AuditLogRepository>> auditLogRepositoryProvider;
// The events of a range, newest first, read again after every commit to one
// of the tables the audit reads; the window is taken afresh at each read.
extern const StreamProviderFamily<std::vector<AuditEvent>, AuditRange> auditEventsProvider;
// Every profile and every terminal, read once while listened to.
extern const FutureProvider<std::vector<AuditNamed>> auditPeopleProvider;
extern const FutureProvider<std::vector<AuditNamed>> auditTillsProvider;
// The other active terminals heard from in the last 7 days, latest first,
// read again after every commit to login_events or shifts.
extern const StreamProvider<std::vector<AuditTillHeard>> auditTillsHeardProvider;
// When this terminal last heard from the server; none until it first has.
extern const Provider<std::optional<QDateTime>> auditLastSyncedProvider;

}  // namespace velora
