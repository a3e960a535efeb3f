#pragma once

#include "domain/audit/audit_event.h"
#include "domain/navigation/destination.h"
#include "features/audit/application/audit_detail_view.h"

#include <functional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// The pane of one event as a dialog page: its header from the view and its
// body part by part; `onGo` is what a link calls with its screen.
QWidget* auditDetailPane(const AuditDetailView& view, std::function<void(Destination)> onGo);

// Opens the pane of `event` over the window of `context` (a bottom sheet on
// narrow screens). A link closes the pane and then selects its screen. The
// pane is not refreshed while open. Returns its route (null without a
// context).
OverlayRoute* showAuditDetail(QWidget* context, ProviderContainer& container,
                              const AuditEvent& event);

}  // namespace velora
