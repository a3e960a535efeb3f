/*
 * Lets pages open the product form and its sheets without depending on their code: the owner of
 * those widgets installs callbacks here, and callers reach them through open, openNew or the
 * getters. Installation has to come before first use, and a later one replaces the earlier.
 */
#include "features/navigation/presentation/product_form_seam.h"

#include <QTimer>

#include "core/utils/logger.h"

namespace velora::product_form_seam {

namespace {
// Function-local statics are created on first use, so installing works even during static
// initialisation of another source file.
ProductFormOpener& productFormSeamOpener() {
    static ProductFormOpener installed;
    return installed;
}
ProductSheetOpener& productFormSeamSheetOpener() {
    static ProductSheetOpener opener;
    return opener;
}
PackCorrectionSheetFactory& productFormSeamPackFactory() {
    static PackCorrectionSheetFactory factory;
    return factory;
}
}  // namespace

void install(ProductFormOpener next) {
    productFormSeamOpener() = std::move(next);
}

void open(QWidget* context, ProviderContainer& container, std::optional<CatalogueItem> existing,
          std::function<void(std::optional<ProductFormResult>)> done) {
    if (productFormSeamOpener()) {
        productFormSeamOpener()(context, container, std::move(existing), std::move(done));
        return;
    }
    Logger(QStringLiteral("catalogue"))
        .warning(QStringLiteral("The product form was asked for before it was installed"));
    // The empty answer is posted and not given inside this call, so the caller can finish first.
    // Nothing is called if context is destroyed before then.
    if (done)
        QTimer::singleShot(0, context, [done] { done(std::nullopt); });
}

namespace {
NewProductOpener& productFormSeamNewOpener() {
    static NewProductOpener opener;
    return opener;
}
}  // namespace

void setNewProductOpener(NewProductOpener opener) {
    productFormSeamNewOpener() = std::move(opener);
}

void openNew(QWidget* context, ProviderContainer& container, const QString& barcode,
             std::function<void(std::optional<ProductFormResult>)> done) {
    if (productFormSeamNewOpener()) {
        productFormSeamNewOpener()(context, container, barcode, std::move(done));
        return;
    }
    Logger(QStringLiteral("catalogue"))
        .warning(QStringLiteral("The product form was asked for before it was installed"));
    if (done)
        QTimer::singleShot(0, context, [done] { done(std::nullopt); });
}

void setProductSheetOpener(ProductSheetOpener opener) {
    productFormSeamSheetOpener() = std::move(opener);
}
// Empty until an opener is installed; unlike open there is no fallback, so callers must test it
// before calling.
const ProductSheetOpener& productSheetOpener() {
    return productFormSeamSheetOpener();
}
void setPackCorrectionSheetFactory(PackCorrectionSheetFactory factory) {
    productFormSeamPackFactory() = std::move(factory);
}
const PackCorrectionSheetFactory& packCorrectionSheetFactory() {
    return productFormSeamPackFactory();
}

}  // namespace velora::product_form_seam
