#pragma once

#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/inventory/expiry_repository.h"

#include <QList>

#include <memory>

namespace velora {

// Kept with the container; rebuilt with the database (and the clock).
extern const Provider<std::shared_ptr<ExpiryRepository>> expiryRepositoryProvider;
// The live expiry list of the settled warehouse; one empty list when the
// terminal has no warehouse. Disposed with its last listener.
extern const StreamProvider<QList<ExpiringBatch>> expiringBatchesProvider;

}  // namespace velora
