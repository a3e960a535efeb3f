#pragma once

#include <QString>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// The posted invoice behind a ledger row, in a dialog: the party, the day,
// the lines and the totals, and for a sale that can still be returned (to a
// person who may return sales) "إرجاع بيع", which lays the receipts area's
// return sheet over this dialog. It only reads.
OverlayRoute* showMovementInvoiceModal(QWidget* context, ProviderContainer& container,
                                       const QString& invoiceId);

}  // namespace velora
