#pragma once

#include "domain/catalogue/catalogue_item.h"
#include "domain/purchasing/purchase_draft.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// What the entry sheet closed with; none when it was closed, dismissed or
// the line was removed.
struct PhoneEntryResult {
    enum class Kind { saved, anotherBatch, extras };
    Kind kind = Kind::saved;
    QString productId;                      // saved
    std::optional<PurchaseDraftLine> line;  // another batch, not on the form yet
    std::optional<int> index;               // another batch on the form, or the extras' line
};

// One delivery line entered or edited in a bottom sheet: quantity and level,
// cost, sale price, expiry and lot. Nothing is written before it is saved.
OverlayRoute* showPhoneEntrySheet(QWidget* context, ProviderContainer& container,
                                  const PurchaseDraftLine& line, std::optional<int> index,
                                  bool fromScan,
                                  std::function<void(std::optional<PhoneEntryResult>)> onResult);

// A code no product carries: create a product with it, or link it to one.
struct PhoneUnknownResult {
    std::optional<CatalogueItem> item;  // link to it
    bool create = false;
};

OverlayRoute* showPhoneUnknownSheet(
    QWidget* context, ProviderContainer& container, const QString& code,
    std::function<void(std::optional<PhoneUnknownResult>)> onResult);

// The last step: the settlement, the figures, what still blocks, and the
// confirmation.
struct PhoneFinishResult {
    std::optional<int> completeIndex;
    bool post = false;
};

OverlayRoute* showPhoneFinishSheet(QWidget* context, ProviderContainer& container,
                                   std::function<void(std::optional<PhoneFinishResult>)> onResult);

}  // namespace velora
