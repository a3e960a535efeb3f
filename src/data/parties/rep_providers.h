#pragma once

#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/parties/rep_repository.h"
#include "domain/parties/rep.h"

#include <QList>

#include <memory>

namespace velora {

// The representatives over the open database; rebuilt with it.
extern const Provider<std::shared_ptr<RepRepository>> repRepositoryProvider;
// Everyone and the active ones, released with their last watcher.
extern const StreamProvider<QList<Rep>> repsProvider;
extern const StreamProvider<QList<Rep>> activeRepsProvider;

}  // namespace velora
