#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "domain/catalogue/catalogue_item.h"

namespace velora {

class ProviderContainer;

// What the product form hands back when it closes.
struct ProductFormOutcome {
    // A new product was created (not an edit).
    bool created = false;
    QString productId;
    QString name;
};

// Opens the product form over `context`, for a new product (no `existing`)
// or for `existing`, and calls `done` once when it closes (none when it was
// closed without saving).
using ProductFormOpener = std::function<void(
    QWidget* context, ProviderContainer& container, std::optional<CatalogueItem> existing,
    std::function<void(std::optional<ProductFormOutcome>)> done)>;

namespace product_form_seam {
// The program installs the product form's opener once at start-up; until
// then the catalogue screens open nothing and hear back none.
void install(ProductFormOpener opener);
void open(QWidget* context, ProviderContainer& container, std::optional<CatalogueItem> existing,
          std::function<void(std::optional<ProductFormOutcome>)> done);
}  // namespace product_form_seam

}  // namespace velora
