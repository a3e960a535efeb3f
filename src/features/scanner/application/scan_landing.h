#pragma once

#include "core/providers/provider.h"
#include "domain/catalogue/catalogue_item.h"
#include "domain/purchasing/unit_cost.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

// The places a routed scan lands in, which belong to the point of sale, the
// purchasing and the receipts areas: the router decides, these act. The
// point of sale defines scanLandingProvider over its own state holders;
// tests may put a recorder in its place.
class ScanLanding {
public:
    virtual ~ScanLanding() = default;

    // The receipts page with its filters reset and this document selected.
    virtual void openReceipt(const QString& invoiceId) = 0;
    // The sell page's search text emptied.
    virtual void clearSellSearch() = 0;

    // The bill a scan arriving now belongs to.
    virtual QString activeBill() const = 0;
    // A scan of `pieces` into the bill `billId` (Cart::addScanned), or, when
    // that bill was posted or closed meanwhile, into the active one. While a
    // posting runs the addition waits for the fresh bill; while the stored
    // bills are read back it waits for them, in order, and lands in the
    // restored active bill.
    virtual void addScanned(const QString& billId, const CatalogueItem& item,
                            std::int64_t pieces) = 0;
    // One unit at the product's default level into the active bill.
    virtual void addOne(const CatalogueItem& item) = 0;

    // The purchase being entered on the buy screen.
    virtual bool countOneMore(const QString& productId, const std::optional<QString>& batch,
                              const std::optional<QDate>& expiry) = 0;
    virtual void addToPurchase(const CatalogueItem& item, const std::optional<UnitCost>& cost,
                               const std::optional<QString>& batch,
                               const std::optional<QDate>& expiry) = 0;
    virtual std::optional<QString> applyCartonDetails(const std::optional<QString>& batch,
                                                      const QString& code,
                                                      const std::optional<QDate>& expiry) = 0;
};

extern const Provider<std::shared_ptr<ScanLanding>> scanLandingProvider;

}  // namespace velora
