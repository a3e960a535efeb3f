#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "data/session/auth_repository.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace velora {

// The account repository over the open database and the backend client.
extern const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;
// When a pharmacy whose deletion was asked for will be purged (local time).
extern const FutureProvider<std::optional<QDateTime>> pendingPharmacyDeletionProvider;

}  // namespace velora
