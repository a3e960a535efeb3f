#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/inventory/waste_repository.h"

#include <QList>
#include <QString>

#include <memory>

namespace velora {

// Kept with the container; rebuilt with the database.
extern const Provider<std::shared_ptr<WasteRepository>> wasteRepositoryProvider;
// The live waste log (disposed with its last listener).
extern const StreamProvider<QList<WasteRecord>> wasteRecordsProvider;
// The batches of the settled warehouse that one search finds, read once;
// empty, without a query, when the terminal has no warehouse.
extern const FutureProviderFamily<QList<WasteCandidate>, QString> wasteCandidatesProvider;

}  // namespace velora
