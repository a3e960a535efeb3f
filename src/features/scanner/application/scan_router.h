#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "domain/catalogue/catalogue_list.h"
#include "domain/catalogue/gs1.h"
#include "domain/navigation/destination.h"
#include "domain/purchasing/unit_cost.h"
#include "features/scanner/application/scan_outcome.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

class ActiveDestination;
class ProviderContainer;
class ScanCapture;
class ScanLanding;

// The last scan's outcome (none at first, and again once the banner or the
// toast has shown it).
class LastScan : public StateHolder<std::optional<ScanOutcome>> {
    Q_OBJECT
public:
    void set(ScanOutcome outcome) { setState(std::move(outcome)); }
    void clear() { setState(std::nullopt); }
};

// The unknown code scanned on the buy screen that waits to be linked to a
// product, or none.
class PendingBarcodeLink : public StateHolder<std::optional<QString>> {
    Q_OBJECT
public:
    void set(QString code) { setState(std::move(code)); }
    void clear() { setState(std::nullopt); }
};

struct ScanRouterState {
    friend bool operator==(const ScanRouterState&, const ScanRouterState&) = default;
};

// Decides what one scanned symbol means and acts on it, by the active
// destination: a posted document's number opens it on the receipts page; on
// the stock screens (or while a stock dialog holds the scans) the code
// becomes their search; on the buy screen the product is counted into the
// purchase and an unknown code waits to be linked; everywhere else the
// product goes into the active bill. Each scan ends in one ScanOutcome,
// published in lastScanProvider and answered with a sound.
//
// Scans are taken one at a time in the order they arrive, and each goes into
// the bill that was active when it arrived, however long it waits for the
// catalogue; one that arrives while a sale posts waits for the fresh bill.
class ScanRouter : public StateHolder<ScanRouterState> {
    Q_OBJECT
public:
    ScanRouter(ProviderContainer& container, ScanCapture& capture, ActiveDestination& active);

    QCoro::Task<ScanOutcome> handle(QString code);
    // Links the waiting code to the product and adds it where the scan would
    // have gone; none when no code waits or the pharmacy is not loaded.
    QCoro::Task<std::optional<ScanOutcome>> linkPendingTo(CatalogueItem item);
    // linkPendingTo once the product (just created) is in the catalogue;
    // none, and the code still waiting, when it never arrives.
    QCoro::Task<std::optional<ScanOutcome>> linkPendingToId(QString productId);
    void cancelPendingLink();
    // Puts a product the buy screen has just created on the delivery, at
    // `costIqd` for one strip (its last known cost when below 1).
    QCoro::Task<> putOnDelivery(QString productId, std::int64_t costIqd);

    // The waits' bounds: checks and the pause between them.
    static constexpr int kCatalogueChecks = 100;
    static constexpr int kProductChecks = 60;
    static constexpr int kCheckPauseMs = 50;

private:
    QCoro::Task<ScanOutcome> resolve(QString code, QString bill);
    // Publishes the scan on the stock-screen channel (InventoryScan) as its
    // query, batch code and product ids.
    QCoro::Task<ScanOutcome> sendToScreen(QString code, std::optional<Gs1Scan> gs1);
    ScanOutcome applyCarton(const QString& code, const Gs1Scan& gs1, bool buy);
    QCoro::Task<CatalogueList> loadedCatalogue();
    QCoro::Task<std::optional<CatalogueItem>> catalogueRow(QString productId);
    QCoro::Task<std::optional<UnitCost>> lastCost(QString productId);
    CatalogueList currentCatalogue() const;
    void publish(const ScanOutcome& outcome);
    void feedback(const ScanOutcome& outcome);
    ScanLanding& landing() const;
    Destination destination() const;

    ProviderContainer* m_container;
    QPointer<ScanCapture> m_capture;
    QPointer<ActiveDestination> m_active;
    // The 2D details of the scan whose code waits to be linked.
    std::optional<Gs1Scan> m_pendingDetails;
    // Arrival order: a scan takes the next ticket and is resolved when the
    // scans before it are done.
    std::int64_t m_nextTicket = 0;
    std::int64_t m_serving = 0;
    friend struct ScanRouterTurn;
};

// The eight stock screens: while one is in front, scans go to the
// stock-screen channel instead of a bill.
bool takesScansAsSearch(Destination destination);

extern const StateHolderProvider<ScanRouter> scanRouterProvider;
extern const StateHolderProvider<LastScan> lastScanProvider;
extern const StateHolderProvider<PendingBarcodeLink> pendingBarcodeLinkProvider;

}  // namespace velora
