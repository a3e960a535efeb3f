#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "domain/catalogue/catalogue_item.h"
#include "domain/session/posting_gate.h"

namespace velora {

class ProviderContainer;

// What the product form ends with when something was saved or linked.
struct ProductFormResult {
    std::int64_t costIqd = 0;  // the cost field at the end: one unit of the top level
    bool created = false;      // a new product was created (not an edit)
    QString id;
    QString name;
    bool operator==(const ProductFormResult&) const = default;
};

// Opens the product form over `context`, for a new product (no `existing`)
// or for `existing`, and calls `done` once when it closes (none when it was
// closed without saving).
using ProductFormOpener = std::function<void(
    QWidget* context, ProviderContainer& container, std::optional<CatalogueItem> existing,
    std::function<void(std::optional<ProductFormResult>)> done)>;

// The product form and the screens of other areas it opens, one seam: the
// program installs each once at start-up. Without the form the catalogue
// screens open nothing and hear back none; without the others the form offers
// nothing there.
namespace product_form_seam {

void install(ProductFormOpener opener);
void open(QWidget* context, ProviderContainer& container, std::optional<CatalogueItem> existing,
          std::function<void(std::optional<ProductFormResult>)> done);

// Opens the form for a new product whose first barcode is `barcode`.
using NewProductOpener =
    std::function<void(QWidget* context, ProviderContainer& container, const QString& barcode,
                       std::function<void(std::optional<ProductFormResult>)> done)>;
void setNewProductOpener(NewProductOpener opener);
void openNew(QWidget* context, ProviderContainer& container, const QString& barcode,
             std::function<void(std::optional<ProductFormResult>)> done);

// Opens the product sheet of a product; `closed` runs when it is closed.
using ProductSheetOpener =
    std::function<void(QWidget* context, ProviderContainer& container, const QString& productId,
                       std::function<void()> closed)>;
void setProductSheetOpener(ProductSheetOpener opener);
const ProductSheetOpener& productSheetOpener();

// The pack correction sheet for the form's sub-sheet: `onCorrected` gets the
// success message, `onBack` closes the sheet.
struct PackCorrectionRequest {
    QString productId;
    std::optional<PostingContext> posting;
    std::function<void(const QString& message)> onCorrected;
    std::function<void()> onBack;
};
using PackCorrectionSheetFactory =
    std::function<QWidget*(ProviderContainer& container, PackCorrectionRequest request)>;
void setPackCorrectionSheetFactory(PackCorrectionSheetFactory factory);
const PackCorrectionSheetFactory& packCorrectionSheetFactory();

}  // namespace product_form_seam

}  // namespace velora
