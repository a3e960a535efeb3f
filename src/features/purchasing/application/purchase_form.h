#pragma once

#include "core/providers/state_holder.h"
#include "domain/catalogue/catalogue_item.h"
#include "domain/purchasing/purchase_form_state.h"
#include "domain/purchasing/purchase_records.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velora {

class Clock;

// The purchase entry form: every change is one operation that publishes a new
// PurchaseFormState. Besides the state it keeps a carton memory (the line last
// added or counted, when, and the detail code already applied to it), so that
// a carton's two-dimensional code read just after its barcode fills in that
// line's lot and expiry.
//
// While a posting runs the form is locked: products scanned meanwhile wait
// and go onto the form once it is unlocked (after a successful posting, onto
// the fresh draft), and nothing else changes it.
class PurchaseForm : public StateHolder<PurchaseFormState> {
public:
    // A carton code applies up to this long after its line was scanned.
    static constexpr std::int64_t kCartonWindowMs = 180 * 1000;

    explicit PurchaseForm(const Clock& clock);

    void addProduct(const CatalogueItem& item, const std::optional<UnitCost>& cost,
                    const std::optional<QString>& batchNumber = std::nullopt,
                    const std::optional<QDate>& expiryDate = std::nullopt);
    void addLine(const PurchaseDraftLine& line);
    // Adds 1 to the matching line; false when none matches (or while locked,
    // so the caller adds the product, which then waits).
    bool countOneMore(const QString& productId,
                      const std::optional<QString>& batchNumber = std::nullopt,
                      const std::optional<QDate>& expiryDate = std::nullopt);
    // The line's product name when the details were applied, else none.
    std::optional<QString> applyCartonDetails(const std::optional<QString>& batchNumber,
                                              const QString& code,
                                              const std::optional<QDate>& expiryDate);
    std::optional<int> cartonLine() const;
    void updateLine(int index, const PurchaseDraftLine& line);
    void removeLine(int index);
    void setLineLevel(int index, PackLevel level);
    void setSupplier(const SupplierRow& supplier);
    void setSupplierDoc(const std::optional<QString>& number, const std::optional<QDate>& date);
    // The date box was emptied: the delivery has no paper date.
    void clearSupplierDocDate();
    // The date or discount box holds text that does not read (a date or
    // percent that is set clears it again).
    void setSupplierDocDateUnread(bool unread);
    void setSupplierDiscountUnread(bool unread);
    void setSettlement(PurchaseSettlement settlement);
    void setPaid(std::int64_t amountIqd);
    void setSupplierDiscountPercent(int percent);
    void setOpening(bool opening);
    void addShortages(const QList<PurchaseLineRecord>& records);
    void clearLines();
    void reset(bool opening = false);

    // Held by the posting action while a posting runs.
    void lock();
    void unlock();
    bool isLocked() const { return m_locked; }

private:
    struct CartonMemory {
        std::optional<int> index;
        std::optional<QString> productId;
        std::optional<QDateTime> at;
        std::optional<QString> appliedCode;
    };

    void publish(PurchaseFormState next, bool cashFollowUp);
    void remember(int index);
    void forget() { m_carton = CartonMemory{}; }
    QDate today() const;

    const Clock* m_clock;
    CartonMemory m_carton;
    bool m_locked = false;
    QList<std::function<void()>> m_waiting;
};

}  // namespace velora
