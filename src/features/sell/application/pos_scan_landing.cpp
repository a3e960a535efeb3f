#include "core/providers/provider_container.h"
#include "features/purchasing/application/purchase_form_provider.h"
#include "features/receipts/application/receipt_ledger_filters.h"
#include "features/scanner/application/scan_landing.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/cart_providers.h"

namespace velora {

namespace {

// Where the scan router's decisions land at the counter, on the buy screen
// and on the receipts page. Reads each holder when it acts, so it never
// keeps one alive past its container's own life.
class PosScanLanding final : public ScanLanding {
public:
    explicit PosScanLanding(ProviderContainer& container) : m_container(&container) {}

    void openReceipt(const QString& invoiceId) override {
        m_container->read(receiptLedgerFiltersProvider).clear();
        m_container->read(selectedReceiptProvider).select(invoiceId);
    }

    void clearSellSearch() override { m_container->read(productSearchProvider).set(QString()); }

    QString activeBill() const override { return m_container->read(cartProvider).state().id; }

    void addScanned(const QString& billId, const CatalogueItem& item,
                    std::int64_t pieces) override {
        Bills& bills = m_container->read(billsProvider);
        if (bills.awaitsRestore()) {
            // The stored bills are still being read: the scan waits for them
            // and then lands in the restored active bill.
            bills.whenRestored([container = m_container, item, pieces] {
                container->read(cartProvider).addScanned(item, pieces);
            });
            return;
        }
        landScanned(billId, item, pieces);
    }

    void landScanned(const QString& billId, const CatalogueItem& item, std::int64_t pieces) {
        Cart& cart = m_container->read(cartProvider);
        // A frozen cart holds the addition for the bill after the posting;
        // a bill switched away from meanwhile takes it where it is parked.
        if (!cart.isFrozen() && cart.state().id != billId &&
            m_container->read(billsProvider).addToParked(billId, cart.scannedLine(item, pieces)))
            return;
        cart.addScanned(item, pieces);
    }

    void addOne(const CatalogueItem& item) override {
        m_container->read(cartProvider).addItem(item);
    }

    bool countOneMore(const QString& productId, const std::optional<QString>& batch,
                      const std::optional<QDate>& expiry) override {
        return m_container->read(purchaseFormProvider).countOneMore(productId, batch, expiry);
    }

    void addToPurchase(const CatalogueItem& item, const std::optional<UnitCost>& cost,
                       const std::optional<QString>& batch,
                       const std::optional<QDate>& expiry) override {
        m_container->read(purchaseFormProvider).addProduct(item, cost, batch, expiry);
    }

    std::optional<QString> applyCartonDetails(const std::optional<QString>& batch,
                                              const QString& code,
                                              const std::optional<QDate>& expiry) override {
        return m_container->read(purchaseFormProvider).applyCartonDetails(batch, code, expiry);
    }

private:
    ProviderContainer* m_container;
};

}  // namespace

const Provider<std::shared_ptr<ScanLanding>> scanLandingProvider{
    QStringLiteral("scanLandingProvider"), [](Ref& ref) -> std::shared_ptr<ScanLanding> {
        return std::make_shared<PosScanLanding>(ref.container());
    }};

}  // namespace velora
