#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/catalogue/application/catalogue_admin_view.h"

namespace velora {

class OverlayRoute;
class ProviderContainer;

// The dialog that creates a category (no `initial`) or edits `initial`: its
// name (required, unused by another category of the pharmacy), one of eight
// colours and a note. `onResult` gets the saved category's id, or none when
// the dialog was closed without saving. Without the right to manage products
// the dialog is read-only.
OverlayRoute* showCategoryForm(QWidget* context, ProviderContainer& container,
                               std::optional<CategorySummary> initial,
                               std::function<void(std::optional<QString>)> onResult = {});

}  // namespace velora
