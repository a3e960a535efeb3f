/*
 * Turns provider changes into Qt signals for the materials page and answers its reads from the
 * same container. The catalogue and recent-movement signals carry no data, so a receiver calls the
 * matching getter for the current value. The container is held by reference and must outlive this
 * object.
 */
#include "features/catalogue/application/materials_sources.h"

#include "core/providers/async_first_load.h"
#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/catalogue/materials_providers.h"

namespace velora {

MaterialsSources::MaterialsSources(ProviderContainer& container, QObject* parent)
    : QObject(parent), m_container(container) {
    container.listen(catalogueProvider, this, [this](const auto&) { emit catalogueChanged(); });
    container.listen(recentMovementProvider, this, [this](const auto&) { emit recentChanged(); });
    container.listen(canProvider(Permission::manageProducts), this,
                     [this](bool can) { emit mayManageChanged(can); });
    container.listen(inventoryScanProvider, this, [this](InventoryScan& scans) {
        // The scan state can be empty, and such a change is not passed on.
        if (const auto& event = scans.state())
            emit scanned(*event);
    });
}

CatalogueList MaterialsSources::catalogue() const {
    return m_container.read(catalogueProvider).valueOr(CatalogueList{});
}

// Lets the page tell a catalogue still loading from one that is really empty, since catalogue()
// returns an empty list for both.
bool MaterialsSources::firstLoading() const {
    return AsyncFirstLoad::isFirstLoad(m_container.read(catalogueProvider));
}

RecentMovement MaterialsSources::recent() const {
    return m_container.read(recentMovementProvider).valueOr({});
}

bool MaterialsSources::mayManage() const {
    return m_container.read(canProvider(Permission::manageProducts));
}

}  // namespace velora
