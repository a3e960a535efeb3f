/*
 * Keeps two replaceable callbacks in function-local statics, each created on first use, so a
 * setter may run at any point of start-up. The getters return a reference to the live slot; an
 * empty std::function throws when called.
 */
#include "features/products/presentation/product_form_seams.h"

namespace velora::product_form_seams {

namespace {
ProductSheetOpener& sheetOpener() {
    static ProductSheetOpener opener;
    return opener;
}
PackCorrectionSheetFactory& packFactory() {
    static PackCorrectionSheetFactory factory;
    return factory;
}
}  // namespace

void setProductSheetOpener(ProductSheetOpener opener) {
    sheetOpener() = std::move(opener);
}
const ProductSheetOpener& productSheetOpener() {
    return sheetOpener();
}
void setPackCorrectionSheetFactory(PackCorrectionSheetFactory factory) {
    packFactory() = std::move(factory);
}
const PackCorrectionSheetFactory& packCorrectionSheetFactory() {
    return packFactory();
}

}  // namespace velora::product_form_seams
