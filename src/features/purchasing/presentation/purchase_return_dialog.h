#pragma once

#include "features/purchasing/application/purchase_return_dialog_view.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace velora {

class ProviderContainer;

// The new-return dialog "إرجاع شراء جديد": step 1 picks batches and pieces
// from the whole returnable stock of the warehouse (by search or scan),
// step 2 confirms the reason, the settlement and a note over one card per
// delivery. It writes nothing: it closes with the draft, or with none.
//
// Keys: the search has the focus on open; Up/Down move between the batch
// rows, "+"/"-" step the focused row, Enter in the search or on a row goes
// on while "التالي" is enabled; on step 2 Tab walks the reasons, the
// settlement, the note and the footer, Enter or Space on "إصدار المستندات"
// issues (Enter in the note is a new line); Esc closes without a result.
QCoro::Task<std::optional<PurchaseReturnDraft>> showPurchaseReturnDialog(
    QWidget* context, ProviderContainer& container, bool expiringOnly, std::optional<QString> scan);

}  // namespace velora
