/*
 * Decides what a scanned code means, has the landing act on it, then publishes the outcome and
 * plays a sound. handle() gives scans tickets so that they are resolved one at a time in order of
 * arrival; resolve() tries a document number, a stock screen search, a detail-only carton and
 * finally the catalogue. An unknown code scanned on the buy screen waits in
 * pendingBarcodeLinkProvider, its GS1 details in m_pendingDetails, until linkPendingTo or
 * cancelPendingLink ends the wait. The coroutines keep a QPointer to the router and test it after
 * a co_await before touching members, since the router may be destroyed meanwhile.
 */
#include "features/scanner/application/scan_router.h"

#include "core/providers/provider_container.h"
#include "core/scanner/scan_capture_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/logger.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/catalogue/catalogue_repository.h"
#include "data/inventory/inventory_scan_providers.h"
#include "data/pharmacy/pharmacy_profile_providers.h"
#include "data/sale/receipt_providers.h"
#include "data/sale/returns_repository.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/scanner/application/scan_landing.h"
#include "kit/platform/system_sound.h"

#include <qcoro/qcorotimer.h>
#include <QRegularExpression>

#include <chrono>

namespace velora {

namespace {

Logger scanRouterLog() {
    return Logger(QStringLiteral("scanner"));
}

// Only the digits 0 to 9 count; an empty text or one with Arabic-Indic digits does not match.
bool scanRouterAllDigits(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

// ABC-T1-0042 matches; ABC-T1-042 does not, because the last group needs at least four digits.
bool scanRouterIsDocNumber(const QString& code) {
    // Case-sensitive on purpose: a number typed in lower case is a product
    // code like any other.
    static const QRegularExpression number(QStringLiteral("^[A-Z]{3}-[A-Z0-9]+-[0-9]{4,}$"));
    return number.match(code).hasMatch();
}

// The pointer leads into the caller's list, so it is valid only while that list lives unchanged.
// Null means the product is not in it.
const CatalogueItem* scanRouterFind(const CatalogueList& list, const QString& productId) {
    for (const auto& item : list) {
        if (item.id == productId)
            return &item;
    }
    return nullptr;
}

QString scanRouterDate(const std::optional<QDate>& date) {
    return date ? date->toString(Qt::ISODate) : QString();
}

}  // namespace

namespace scan_outcome {

// The generic lambda needs a QString member called code in every alternative; an outcome type
// without one does not compile.
QString codeOf(const ScanOutcome& outcome) {
    return std::visit([](const auto& o) { return o.code; }, outcome);
}

// These are the outcomes that have a notice, save ScanDetailsApplied, which shows a notice but
// clicks. A type not listed here gets the click, so a new failure outcome has to be added by hand.
bool alerts(const ScanOutcome& outcome) {
    return std::holds_alternative<ScanBlocked>(outcome) ||
           std::holds_alternative<ScanDetailsUnmatched>(outcome) ||
           std::holds_alternative<ScanLinkRefused>(outcome) ||
           std::holds_alternative<ScanLinkNotPermitted>(outcome) ||
           std::holds_alternative<ScanAmbiguous>(outcome) ||
           std::holds_alternative<ScanUnreadable>(outcome) ||
           std::holds_alternative<ScanUnknown>(outcome) ||
           std::holds_alternative<ScanUnstocked>(outcome);
}

}  // namespace scan_outcome

// A destination not listed falls to the default, so its scans go on to the carton and catalogue
// steps of resolve().
bool takesScansAsSearch(Destination destination) {
    switch (destination) {
        case Destination::stocktake:
        case Destination::damaged:
        case Destination::transfers:
        case Destination::purchaseReturns:
        case Destination::expiry:
        case Destination::materials:
        case Destination::movement:
        case Destination::shortage:
            return true;
        default:
            return false;
    }
}

// One scan's turn: ends (letting the next scan in) however the scan ends.
struct ScanRouterTurn {
    QPointer<ScanRouter> router;
    // Runs on a normal return, on an exception and when the coroutine is destroyed. Without the
    // increment the scans holding later tickets would wait for ever.
    ~ScanRouterTurn() {
        if (router)
            ++router->m_serving;
    }
};

// The references are kept as pointers, and the code below tests m_capture and m_active for null
// before each use.
ScanRouter::ScanRouter(ProviderContainer& container, ScanCapture& capture,
                       ActiveDestination& active)
    : m_container(&container), m_capture(&capture), m_active(&active) {}

// Callers use the reference at once and fetch it again after a co_await instead of holding it
// across one.
ScanLanding& ScanRouter::landing() const {
    return *m_container->read(scanLandingProvider);
}

// Without an active destination the router behaves as on the sell page.
Destination ScanRouter::destination() const {
    return m_active ? m_active->state() : Destination::sell;
}

// Returns a copy, so pointers found in it survive a catalogue reload. An empty list can also mean
// that nothing has loaded yet; loadedCatalogue() is there to wait for that.
CatalogueList ScanRouter::currentCatalogue() const {
    const auto& catalogue = m_container->read(catalogueProvider);
    if (const auto* list = catalogue.valueOrNull())
        return *list;
    return {};
}

void ScanRouter::publish(const ScanOutcome& outcome) {
    m_container->read(lastScanProvider).set(outcome);
}

// The sound service may be null, in which case the scan is silent.
void ScanRouter::feedback(const ScanOutcome& outcome) {
    const auto sound = m_container->read(systemSoundProvider);
    if (sound)
        sound->play(scan_outcome::alerts(outcome) ? SystemSoundKind::alert
                                                  : SystemSoundKind::click);
}

// The code is taken by value because the coroutine may outlive the caller's string. A blank scan
// returns at once: it takes no ticket, publishes nothing and makes no sound.
QCoro::Task<ScanOutcome> ScanRouter::handle(QString code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        co_return ScanUnknown{};
    // Capture is checked before the queue, so a captured scan is recorded at once even while
    // earlier scans are still being resolved, and it reaches neither a bill nor the catalogue.
    if (m_capture && m_capture->state()) {
        const ScanOutcome observed = ScanObserved{trimmed};
        publish(observed);
        feedback(observed);
        co_return observed;
    }
    QPointer<ScanRouter> self(this);
    // The bill is read on arrival, before any waiting, so a scan that queues while the user
    // switches bills still carries the bill it was made for.
    const QString bill = landing().activeBill();
    const std::int64_t ticket = m_nextTicket++;
    // With tickets 4 and 5 outstanding, 5 looks again every 2 ms until the turn of 4 ends and
    // m_serving becomes 5. The pause gives control back to the event loop, so the interface keeps
    // running.
    while (self && self->m_serving != ticket) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(2));
        co_await std::move(pause);
    }
    if (!self)
        co_return ScanUnknown{trimmed};
    // The turn must be declared before the work starts, so that it also ends if resolve() throws.
    // As a local of this coroutine it outlives the publishing below, which keeps outcomes in scan
    // order.
    ScanRouterTurn turn{self};
    auto resolving = resolve(trimmed, bill);
    const ScanOutcome outcome = co_await std::move(resolving);
    if (self) {
        publish(outcome);
        feedback(outcome);
    }
    co_return outcome;
}

// The order of the steps matters: each one returns when it takes the code, and the later ones rely
// on the earlier having declined it.
QCoro::Task<ScanOutcome> ScanRouter::resolve(QString code, QString bill) {
    QPointer<ScanRouter> self(this);
    ProviderContainer* container = m_container;
    if (scanRouterIsDocNumber(code)) {
        auto returns = container->read(returnsRepositoryProvider);
        auto finding = returns->findPostedByDocNo(code);
        const auto posted = co_await std::move(finding);
        if (!self)
            co_return ScanUnknown{code};
        // A code that only looks like a document number, with no posted document behind it, goes
        // on to be treated as a product code.
        if (posted) {
            landing().openReceipt(posted->invoiceId);
            if (m_active)
                m_active->select(Destination::receipts);
            scanRouterLog().info(QStringLiteral("Scanned ") + code + QStringLiteral(" → receipt ") +
                                 posted->invoiceId);
            co_return ScanOpenedReceipt{code};
        }
    }
    // The answer is kept for the rest of this scan, so its later steps agree with one another even
    // if the user changes screens during a co_await.
    const bool buy = destination() == Destination::buy;
    const std::optional<Gs1Scan> gs1 = parseGs1(code);
    // A hold count above zero sends the scan to the stock search whatever the destination. This
    // comes before the selling and buying steps, so such a scan never changes a bill or a
    // purchase.
    if (takesScansAsSearch(destination()) ||
        container->read(inventoryScanHoldsProvider).state() > 0) {
        auto handing = sendToScreen(code, gs1);
        co_return co_await std::move(handing);
    }
    // A GS1 code with neither GTIN, batch nor expiry passes this test and is looked up by its raw
    // text below.
    if (gs1 && !gs1->gtin && (gs1->batch || gs1->expiry))
        co_return applyCarton(code, *gs1, buy);

    // The catalogue is asked for the GTIN when there is one, while outcomes and logs keep the full
    // code as scanned.
    const QString lookup = gs1 && gs1->gtin ? *gs1->gtin : code;
    auto repository = container->read(catalogueRepositoryProvider);
    auto resolving = repository->resolveBarcode(lookup);
    const QList<BarcodeMatch> matches = co_await std::move(resolving);
    if (!self)
        co_return ScanUnknown{code};

    if (matches.isEmpty()) {
        landing().clearSellSearch();
        // The check comes before the code is set waiting, so a code that could not be linked
        // anyway never becomes a pending link.
        if (const auto problem = barcodeLinkProblem(lookup)) {
            scanRouterLog().warning(QStringLiteral("Unreadable scan (") + *problem +
                                    QStringLiteral("): ") + code);
            co_return ScanUnreadable{code, *problem};
        }
        // On the buy screen the user stays put and the code waits for a product. Assigning gs1
        // also clears the details of an earlier code when this one is plain, so an old batch
        // cannot follow a new code.
        if (buy) {
            container->read(pendingBarcodeLinkProvider).set(lookup);
            m_pendingDetails = gs1;
        } else if (m_active) {
            m_active->select(Destination::sell);
        }
        scanRouterLog().info(QStringLiteral("Scanned unknown symbol ") + code);
        co_return ScanUnknown{code};
    }

    // One matching product missing from the list is enough to wait, because it may only mean that
    // the catalogue is still loading. When all are present the scan goes on without delay.
    CatalogueList catalogue = currentCatalogue();
    bool missing = false;
    for (const auto& match : matches) {
        if (!scanRouterFind(catalogue, match.productId))
            missing = true;
    }
    if (missing) {
        auto waiting = loadedCatalogue();
        catalogue = co_await std::move(waiting);
        if (!self)
            co_return ScanUnknown{code};
    }

    if (matches.size() == 1) {
        const BarcodeMatch match = matches.front();
        // The pointer leads into the local catalogue copy, which lives as long as this coroutine,
        // so the co_await further down does not invalidate it.
        const CatalogueItem* found = scanRouterFind(catalogue, match.productId);
        if (!buy) {
            // The gate is tested before the catalogue result, so with no posting context the scan
            // is reported blocked even if the warehouse does not hold the product.
            if (!std::holds_alternative<PostingContext>(container->read(postingGateProvider)))
                co_return ScanBlocked{code};
            if (found) {
                if (m_active)
                    m_active->select(Destination::sell);
                // The bill is the one noted on arrival. A barcode whose unitsPerScan is 10 adds
                // ten pieces with one scan.
                landing().addScanned(bill, *found, match.unitsPerScan);
                co_return ScanAdded{code};
            }
        } else if (found) {
            const CatalogueItem item = *found;
            const std::optional<QString> batch = gs1 ? gs1->batch : std::nullopt;
            const std::optional<QDate> expiry = gs1 ? gs1->expiry : std::nullopt;
            // The last purchase cost is looked up only when countOneMore returns false; a product
            // it could count needs no new line. The cost may come back empty and is passed on as
            // such.
            if (!landing().countOneMore(item.id, batch, expiry)) {
                auto costing = lastCost(item.id);
                const auto cost = co_await std::move(costing);
                if (!self)
                    co_return ScanUnknown{code};
                landing().addToPurchase(item, cost, batch, expiry);
            }
            scanRouterLog().info(QStringLiteral("Scanned ") + code +
                                 QStringLiteral(" → purchase list (") + item.name +
                                 QStringLiteral(")"));
            co_return ScanAddedToList{code, item};
        }
        // Both the selling and the buying branch end here when the product is still missing after
        // the wait for the catalogue.
        scanRouterLog().warning(QStringLiteral("Barcode ") + code + QStringLiteral(" maps to ") +
                                match.productId +
                                QStringLiteral(", which is not in this warehouse catalogue"));
        co_return ScanUnstocked{code};
    }

    landing().clearSellSearch();
    if (!buy && m_active)
        m_active->select(Destination::sell);
    // The ids cover every match for the log, while the names cover only products in the catalogue.
    // With three matches and one of them in the catalogue, the outcome carries one name.
    QStringList names;
    QStringList ids;
    for (const auto& match : matches) {
        ids.append(match.productId);
        if (const CatalogueItem* item = scanRouterFind(catalogue, match.productId))
            names.append(item->name);
    }
    scanRouterLog().severe(QStringLiteral("Barcode ") + code + QStringLiteral(" resolves to ") +
                           QString::number(matches.size()) + QStringLiteral(" products (") +
                           ids.join(QStringLiteral(", ")) +
                           QStringLiteral(") — refusing to guess"));
    co_return ScanAmbiguous{code, names};
}

// Four cases: a plain code (searched without leading zeros when all digits,
// looked up as scanned); a GS1 string with a GTIN (searched and looked up by
// the GTIN, its batch carried along); one with only a batch (searched by the
// batch, nothing looked up); one with neither, which publishes nothing.
QCoro::Task<ScanOutcome> ScanRouter::sendToScreen(QString code, std::optional<Gs1Scan> gs1) {
    QPointer<ScanRouter> self(this);
    ProviderContainer* container = m_container;
    QString query = code;
    std::optional<QString> batchCode;
    std::optional<QString> lookup = code;
    if (!gs1) {
        if (scanRouterAllDigits(code))
            query = normaliseGtin(code);
    } else if (!gs1->gtin) {
        // An expiry alone cannot serve as a search, so the code ends as unmatched and the expiry
        // is kept for the notice.
        if (!gs1->batch || gs1->batch->isEmpty()) {
            scanRouterLog().info(QStringLiteral("Square ") + code +
                                 QStringLiteral(" carries nothing to search a stock screen by"));
            co_return ScanDetailsUnmatched{code, std::nullopt, gs1->expiry};
        }
        query = *gs1->batch;
        batchCode = gs1->batch;
        lookup.reset();
    } else {
        query = normaliseGtin(*gs1->gtin);
        lookup = *gs1->gtin;
        batchCode = gs1->batch;
    }
    // No list means that nothing was looked up, as for a batch alone; an empty list means that the
    // lookup found no product. The stock screen receives that difference.
    std::optional<QStringList> ids;
    if (lookup) {
        auto repository = container->read(catalogueRepositoryProvider);
        auto resolving = repository->resolveBarcode(*lookup);
        const QList<BarcodeMatch> matches = co_await std::move(resolving);
        if (!self)
            co_return ScanUnknown{code};
        QStringList found;
        for (const auto& match : matches)
            found.append(match.productId);
        ids = found;
    }
    container->read(inventoryScanProvider).set(query, batchCode, ids);
    scanRouterLog().info(QStringLiteral("Scanned ") + code +
                         QStringLiteral(" → stock screen search «") + query + QStringLiteral("»"));
    co_return ScanSentToScreen{code};
}

// The landing returns the product name of the line it filled, and an empty result means that no
// line took the details. Away from the buy screen it is not asked at all.
ScanOutcome ScanRouter::applyCarton(const QString& code, const Gs1Scan& gs1, bool buy) {
    if (buy) {
        if (const auto name = landing().applyCartonDetails(gs1.batch, code, gs1.expiry)) {
            scanRouterLog().info(QStringLiteral("Square ") + code + QStringLiteral(" → ") + *name +
                                 QStringLiteral(" (lot ") + gs1.batch.value_or(QString()) +
                                 QStringLiteral(", exp ") + scanRouterDate(gs1.expiry) +
                                 QStringLiteral(")"));
            return ScanDetailsApplied{code, *name, gs1.batch, gs1.expiry};
        }
        scanRouterLog().info(QStringLiteral("Detail-only square ") + code +
                             QStringLiteral(" not applied: no line is waiting for a square"));
    } else {
        scanRouterLog().info(QStringLiteral("Detail-only square ") + code +
                             QStringLiteral(" not applied: not on the delivery screen"));
    }
    return ScanDetailsUnmatched{code, gs1.batch, gs1.expiry};
}

// Looks at once, then pauses between looks, so kCatalogueChecks looks cost one pause fewer. If
// loading never settles, the caller gets whatever the catalogue holds by then, possibly nothing.
QCoro::Task<CatalogueList> ScanRouter::loadedCatalogue() {
    QPointer<ScanRouter> self(this);
    for (int check = 0; check < kCatalogueChecks; ++check) {
        if (check > 0) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(kCheckPauseMs));
            co_await std::move(pause);
        }
        if (!self)
            co_return CatalogueList{};
        const auto& warehouse = m_container->read(activeWarehouseIdProvider);
        const auto& catalogue = m_container->read(catalogueProvider);
        // A value alone is not enough: during a reload the provider can still hold the previous
        // list, so neither the warehouse nor the catalogue may be loading.
        if (warehouse.hasValue() && !warehouse.isLoading() && catalogue.hasValue() &&
            !catalogue.isLoading())
            co_return *catalogue.valueOrNull();
    }
    co_return self ? currentCatalogue() : CatalogueList{};
}

// Polls for one product rather than for a finished load, so a product that has only just been
// created has time to appear. The row is returned as a copy because each look uses its own list.
QCoro::Task<std::optional<CatalogueItem>> ScanRouter::catalogueRow(QString productId) {
    QPointer<ScanRouter> self(this);
    for (int check = 0; check < kProductChecks; ++check) {
        if (check > 0) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(kCheckPauseMs));
            co_await std::move(pause);
        }
        if (!self)
            co_return std::nullopt;
        const CatalogueList list = currentCatalogue();
        if (const CatalogueItem* item = scanRouterFind(list, productId))
            co_return *item;
    }
    co_return std::nullopt;
}

// Not a coroutine itself: the database is read at the call, and the task no longer needs the
// router afterwards.
QCoro::Task<std::optional<UnitCost>> ScanRouter::lastCost(QString productId) {
    return lastPurchaseCostOnce(m_container->read(databaseProvider), std::move(productId));
}

QCoro::Task<std::optional<ScanOutcome>> ScanRouter::linkPendingTo(CatalogueItem item) {
    QPointer<ScanRouter> self(this);
    ProviderContainer* container = m_container;
    auto& pending = container->read(pendingBarcodeLinkProvider);
    const std::optional<QString> waiting = pending.state();
    const bool posting =
        std::holds_alternative<PostingContext>(container->read(postingGateProvider));
    const auto& pharmacy = container->read(pharmacyProvider);
    const auto* loaded = pharmacy.valueOrNull();
    // With nothing waiting, or no pharmacy loaded, nothing is linked and the waiting code stays as
    // it is.
    if (!waiting || !loaded || !loaded->has_value())
        co_return std::nullopt;
    const QString code = *waiting;
    const QString pharmacyId = (*loaded)->id;
    const auto profiles = container->read(currentProfileProvider);
    const auto* profile = profiles.valueOrNull();
    const QString actorId = profile && profile->has_value() ? (*profile)->id : QString();

    auto repository = container->read(catalogueRepositoryProvider);
    auto linking = repository->linkBarcode(code, pharmacyId, item.id, actorId);
    const BarcodeLinkOutcome linked = co_await std::move(linking);
    if (!self)
        co_return std::nullopt;

    // Each result below ends the wait through cancelPendingLink, refusals included, so the same
    // code is not offered to the next product chosen.
    std::optional<ScanOutcome> outcome;
    if (const auto* invalid = std::get_if<BarcodeLinkInvalid>(&linked)) {
        cancelPendingLink();
        outcome = ScanUnreadable{code, invalid->message};
    } else if (const auto* taken = std::get_if<BarcodeLinkTaken>(&linked)) {
        cancelPendingLink();
        scanRouterLog().warning(QStringLiteral("Refused to link ") + code + QStringLiteral(" to ") +
                                item.id + QStringLiteral(": held by ") + taken->productId);
        outcome = ScanLinkRefused{code, taken->name};
    } else if (const auto* refused = std::get_if<BarcodeLinkNotPermitted>(&linked)) {
        cancelPendingLink();
        scanRouterLog().warning(QStringLiteral("Refused to link ") + code + QStringLiteral(" to ") +
                                item.id + QStringLiteral(": not permitted"));
        outcome = ScanLinkNotPermitted{code, refused->message};
    } else {
        // The details are copied first because cancelPendingLink clears m_pendingDetails, and the
        // purchase line below still needs the batch and expiry.
        const std::optional<Gs1Scan> details = m_pendingDetails;
        cancelPendingLink();
        scanRouterLog().info(QStringLiteral("Linked ") + code + QStringLiteral(" → ") + item.id +
                             QStringLiteral(" (") + item.name + QStringLiteral(")"));
        // The screen is read after the link was stored, so the product goes to the place the user
        // is in now.
        if (destination() == Destination::buy) {
            auto costing = lastCost(item.id);
            const auto cost = co_await std::move(costing);
            if (!self)
                co_return std::nullopt;
            landing().addToPurchase(item, cost, details ? details->batch : std::nullopt,
                                    details ? details->expiry : std::nullopt);
            outcome = ScanAddedToList{code, item};
        } else if (!posting) {
            // The code stays linked; the bill is refused without a sound.
            const ScanOutcome blocked = ScanBlocked{code};
            publish(blocked);
            co_return blocked;
        } else {
            landing().addOne(item);
            outcome = ScanAdded{code};
        }
    }
    // Every branch that gets this far has set the outcome, so it can be dereferenced here.
    publish(*outcome);
    feedback(*outcome);
    co_return outcome;
}

// If the product does not turn up in the catalogue, the pending code is kept and can still be
// linked to another product.
QCoro::Task<std::optional<ScanOutcome>> ScanRouter::linkPendingToId(QString productId) {
    QPointer<ScanRouter> self(this);
    auto finding = catalogueRow(productId);
    const std::optional<CatalogueItem> item = co_await std::move(finding);
    if (!self)
        co_return std::nullopt;
    if (!item) {
        scanRouterLog().warning(
            QStringLiteral("Product ") + productId +
            QStringLiteral(" never reached the catalogue; the waiting symbol was left unlinked"));
        co_return std::nullopt;
    }
    auto linking = linkPendingTo(*item);
    co_return co_await std::move(linking);
}

// The code and its GS1 details have to go together; details left behind would put one carton's
// batch on another product's line.
void ScanRouter::cancelPendingLink() {
    m_container->read(pendingBarcodeLinkProvider).clear();
    m_pendingDetails.reset();
}

QCoro::Task<> ScanRouter::putOnDelivery(QString productId, std::int64_t costIqd) {
    QPointer<ScanRouter> self(this);
    auto finding = catalogueRow(productId);
    const std::optional<CatalogueItem> item = co_await std::move(finding);
    if (!self)
        co_return;
    if (!item) {
        scanRouterLog().warning(
            QStringLiteral("Product ") + productId +
            QStringLiteral(" never reached the catalogue; it was not put on the delivery"));
        co_return;
    }
    std::optional<UnitCost> cost;
    // A cost of 1500 for a product with 10 pieces per strip becomes UnitCost{1500, 10}. Zero or a
    // negative cost counts as not given, and the last purchase cost is used if there is one.
    if (costIqd >= 1) {
        cost = UnitCost{costIqd, item->pack().piecesPerStrip()};
    } else {
        auto costing = lastCost(item->id);
        cost = co_await std::move(costing);
        if (!self)
            co_return;
    }
    landing().addToPurchase(*item, cost, std::nullopt, std::nullopt);
}

const StateHolderProvider<ScanRouter> scanRouterProvider{
    QStringLiteral("scanRouterProvider"), [](Ref& ref) {
        return std::make_unique<ScanRouter>(ref.container(), ref.read(scanCaptureProvider),
                                            ref.read(activeDestinationProvider));
    }};

// Written by publish(), so it holds the latest published outcome; a blank scan leaves the previous
// one in place.
const StateHolderProvider<LastScan> lastScanProvider{
    QStringLiteral("lastScanProvider"), [](Ref&) { return std::make_unique<LastScan>(); }};

// Filled by resolve() for an unknown code on the buy screen and emptied by cancelPendingLink,
// which also drops the details kept in the router.
const StateHolderProvider<PendingBarcodeLink> pendingBarcodeLinkProvider{
    QStringLiteral("pendingBarcodeLinkProvider"),
    [](Ref&) { return std::make_unique<PendingBarcodeLink>(); }};

}  // namespace velora
