#pragma once

#include "domain/catalogue/kit.h"
#include "features/kits/application/kit_editor_view.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// The one dialog in which a kit is created, changed or deleted: its details
// and lines beside a picker over the live catalogue, each tap adding one
// unit. Writes nothing until the save. `done` gets the outcome, or none when
// the dialog was closed without saving or deleting.
OverlayRoute* showKitEditor(QWidget* context, ProviderContainer& container, std::optional<Kit> kit,
                            std::function<void(std::optional<KitEditResult>)> done);

}  // namespace velora
