#pragma once

#include "features/inventory/application/stocktake_view.h"

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class OverlayRoute;

// "جرد جديد": the whole warehouse or one category. Calls `onResult` with the
// choice, or none when dismissed. Writes nothing.
OverlayRoute* showStocktakeStartDialog(
    QWidget* context, QList<StocktakeCategoryChoice> categories,
    std::function<void(std::optional<StocktakeStartChoice>)> onResult);

// "ترحيل الجرد": the tally the post writes, with the uncounted warning.
// Calls `onResult` with true only through "رحّل التسويات". Writes nothing.
OverlayRoute* showStocktakePostDialog(QWidget* context, StocktakePostView post,
                                      std::function<void(std::optional<bool>)> onResult);

}  // namespace velora
