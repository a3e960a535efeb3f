/*
 * Lets catalogue screens open the product form through an installed function, without depending on
 * the form itself.
 */
#include "features/catalogue/application/product_form_seam.h"

#include <QTimer>

#include "core/utils/logger.h"

namespace velora::product_form_seam {

namespace {
ProductFormOpener& opener() {
    // Built on first use, so install can run before or after any other static is set up.
    static ProductFormOpener installed;
    return installed;
}
}  // namespace

void install(ProductFormOpener next) {
    opener() = std::move(next);
}

void open(QWidget* context, ProviderContainer& container, std::optional<CatalogueItem> existing,
          std::function<void(std::optional<ProductFormOutcome>)> done) {
    if (opener()) {
        opener()(context, container, std::move(existing), std::move(done));
        return;
    }
    Logger(QStringLiteral("catalogue"))
        .warning(QStringLiteral("The product form was asked for before it was installed"));
    // Deferred so that `done` does not run inside open, and dropped if `context` is destroyed
    // first.
    if (done)
        QTimer::singleShot(0, context, [done] { done(std::nullopt); });
}

}  // namespace velora::product_form_seam
