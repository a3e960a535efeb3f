#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace velora {

class OverlayRoute;
class ProviderContainer;

// The pharmacy's dosage-form list: rename, reorder, hide, show and restore
// the 22 forms, saved together. `onResult` gets true after a save, none when
// the dialog was closed otherwise. Without the right to manage products the
// list is shown read-only.
OverlayRoute* showDosageFormManager(QWidget* context, ProviderContainer& container,
                                    std::function<void(std::optional<bool>)> onResult = {});

}  // namespace velora
