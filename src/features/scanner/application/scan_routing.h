#pragma once

#include "features/scanner/application/scan_router.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace velora {

class ProviderContainer;

// The router's work as the screens start it: nobody waits for it, its
// outcome is published all the same (lastScanProvider), and nothing is done
// once the router is gone.
namespace scan_routing {

void handle(QPointer<ScanRouter> router, QString code);
void linkPendingTo(QPointer<ScanRouter> router, CatalogueItem item);
void linkPendingToId(QPointer<ScanRouter> router, QString productId);
// Puts the product on the delivery, then calls `done` (not when the router
// went meanwhile).
void putOnDelivery(QPointer<ScanRouter> router, QString productId, std::int64_t costIqd,
                   std::function<void()> done);

// Links the code waiting for its product to `item` once the person agrees:
// `ask` opens the question about the waiting code. None when no code waits,
// for any answer but yes, or when `screen` went meanwhile.
QCoro::Task<std::optional<ScanOutcome>> confirmAndLinkPending(
    ProviderContainer& container, QPointer<QObject> screen, CatalogueItem item,
    std::function<QCoro::Task<std::optional<bool>>(const QString& waitingCode)> ask);

// Runs `linking` without waiting for it (its error is logged).
void unawaited(QCoro::Task<std::optional<ScanOutcome>> linking);

}  // namespace scan_routing

}  // namespace velora
