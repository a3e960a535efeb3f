#pragma once

#include "domain/session/posting_gate.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class ProviderContainer;

// Screens of other areas that the product form opens; each area sets its own
// at start-up. Without one the form offers nothing there.
namespace product_form_seams {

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

}  // namespace product_form_seams

}  // namespace velora
