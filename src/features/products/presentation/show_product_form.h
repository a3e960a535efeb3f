#pragma once

#include "domain/catalogue/catalogue_item.h"
#include "features/navigation/presentation/product_form_seam.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

struct ProductFormOptions {
    std::optional<CatalogueItem> existing = {};  // none: a new product
    std::optional<QString> initialBarcode = {};  // a new product's first code
};

// Opens the product form for a new or an existing product over the window of
// `context`. `done` gets the result, or none when the form was left without
// saving. Handing over to another product's form or to a product sheet
// happens inside and ends in none.
OverlayRoute* showProductForm(QWidget* context, ProviderContainer& container,
                              ProductFormOptions options,
                              std::function<void(std::optional<ProductFormResult>)> done = {});

}  // namespace velora
