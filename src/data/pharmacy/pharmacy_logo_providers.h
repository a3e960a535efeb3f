#pragma once

#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/pharmacy/pharmacy_logo_repository.h"

#include <QByteArray>

#include <optional>

namespace velora {

// The logo repository of the container's database; rebuilt when
// databaseProvider changes.
extern const Provider<PharmacyLogoRepository> pharmacyLogoRepositoryProvider;
// The logo's PNG bytes, or none.
extern const StreamProvider<std::optional<QByteArray>> pharmacyLogoProvider;

}  // namespace velora
