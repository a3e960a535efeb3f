#pragma once

#include "core/providers/state_holder.h"
#include "data/inventory/movement_repository.h"
#include "domain/catalogue/catalogue_item.h"

#include <QString>

#include <optional>

namespace velora {

class ProviderContainer;

// What the product sheet is drawn from: the product as the live catalogue
// holds it (none once it left the list), its ledger, and what the person may
// do with it.
struct ProductSheetSources {
    std::optional<CatalogueItem> item;
    ProductLedger ledger;
    bool mayManage = false;
    bool deletable = false;  // nothing was ever recorded on it
};

// The product sheet's state, and the deletion of a product nothing was
// recorded on.
class ProductSheetViewHolder : public StateHolder<ProductSheetSources> {
    Q_OBJECT
public:
    ProductSheetViewHolder(ProviderContainer& container, QString productId,
                           QObject* parent = nullptr);

    // Deletes the product; a closed gate or a refusal comes as `refused`.
    void remove();

signals:
    void refused(const QString& message);

private:
    void refresh();

    ProviderContainer& m_container;
    QString m_productId;
};

}  // namespace velora
