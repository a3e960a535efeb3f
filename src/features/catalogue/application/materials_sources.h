#pragma once

#include "data/catalogue/materials_repository.h"
#include "data/inventory/inventory_scan_providers.h"
#include "domain/catalogue/catalogue_list.h"

#include <QObject>

namespace velora {

class ProviderContainer;

// What the materials page follows: the live catalogue, the recent movement
// per product, the right to manage products and the scans that land on it.
class MaterialsSources : public QObject {
    Q_OBJECT
public:
    explicit MaterialsSources(ProviderContainer& container, QObject* parent = nullptr);

    // The catalogue as held now; empty while it first loads.
    CatalogueList catalogue() const;
    bool firstLoading() const;
    RecentMovement recent() const;
    bool mayManage() const;

signals:
    void catalogueChanged();
    void recentChanged();
    void mayManageChanged(bool mayManage);
    // A scan landed on the page while it was shown.
    void scanned(const velora::InventoryScanEvent& event);

private:
    ProviderContainer& m_container;
};

}  // namespace velora
