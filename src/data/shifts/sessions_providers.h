#pragma once

#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/shifts/sessions_repository.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace velora {

// The cash sessions over the open database.

// Kept for the life of the container; made again with the database.
extern const Provider<std::shared_ptr<SessionsRepository>> sessionsRepositoryProvider;
// The live list of every session; no value until the first result; released
// when nobody watches it.
extern const StreamProvider<QList<CashSession>> cashSessionsProvider;
// The drawer balance of one business date over all shifts and terminals
// (disposed with its last reader).
extern const StreamProviderFamily<std::int64_t, QString> drawerBalanceOnProvider;

}  // namespace velora
