#pragma once

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// Lists the recent sealed days, newest first; picking one shows its Z
// report on the day-close page and closes the dialog. Returns the dialog's
// route (null without a context); the dialog has no result.
OverlayRoute* showClosedDaysModal(QWidget* context, ProviderContainer& container);

}  // namespace velora
