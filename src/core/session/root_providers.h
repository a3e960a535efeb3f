#pragma once

#include "core/backend/backend_client.h"
#include "core/providers/provider.h"

namespace velora {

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
