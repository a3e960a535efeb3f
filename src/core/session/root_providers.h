#pragma once

#include "core/backend/backend_client.h"
#include "core/database/connection_pool.h"
#include "core/providers/provider.h"
#include "core/utils/clock.h"

#include <memory>

namespace velora {

// The open database of the container. The root screen fixes it with an
// override when it builds the container of an open database.
inline const Provider<std::shared_ptr<db::ConnectionPool>> databaseProvider{
    "databaseProvider", RequiredOverride{"AppDatabase.open() has not completed yet."}};

// The clock of the session values (the business-date timer): the program's
// own clock; tests override it.
inline const Provider<Clock*> clockProvider{"clockProvider", [](Ref&) { return &Clock::system(); }};

// The backend client of the process, as start-up initialised it. The root
// screen fixes it in every container it builds.
inline const Provider<backend::BackendClient*> supabaseProvider{
    "supabaseProvider", RequiredOverride{"The backend client has not been initialised yet."}};

// Whether this device holds databases of two or more pharmacies; fixed by the
// root screen from the index it holds.
inline const Provider<bool> multiPharmacyDeviceProvider{
    "multiPharmacyDeviceProvider",
    RequiredOverride{"multiPharmacyDeviceProvider is fixed by the root screen."}};

}  // namespace velora
