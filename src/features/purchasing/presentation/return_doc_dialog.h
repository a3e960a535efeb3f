#pragma once

#include "domain/purchasing/purchase_return_doc.h"
#include "domain/session/posting_gate.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// One supplier return in its dialog: its figures, paper data and history, and
// for those allowed its correction or its void. `onResult` receives the text
// the page shows after a save or a void, or none when the dialog is closed.
// `loaded` is the page's list of returns (for the clash of supplier numbers).
OverlayRoute* showReturnDoc(QWidget* context, ProviderContainer& container,
                            QList<PurchaseReturnDoc> loaded, std::optional<PostingContext> posting,
                            PurchaseReturnDoc doc,
                            std::function<void(std::optional<QString>)> onResult);

}  // namespace velora
