#pragma once

#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "domain/purchasing/purchase_return_terms.h"
#include "domain/purchasing/returnable_batch.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace velora {

class InventoryScanHolds;
class ProviderContainer;
struct InventoryScanEvent;

// What the new-return dialog closes with: the lines, in the order they were
// chosen, the reason, the settlement and the note as typed.
struct PurchaseReturnDraft {
    QList<PurchaseReturnLine> lines;
    PurchaseReturnReason reason = PurchaseReturnReason::expired;
    PurchaseReturnSettlement settlement = PurchaseReturnSettlement::credit;
    QString note;

    friend bool operator==(const PurchaseReturnDraft&, const PurchaseReturnDraft&) = default;
};

// What the person has chosen so far. The quantities keep the order in which
// batches were first given one: a batch set back to 0 leaves the order, and
// set again it goes to the end. The chosen batches remember every batch that
// was touched, also after the search stops listing it.
struct PurchaseReturnDialogInput {
    QString search;
    QString note;
    QList<std::pair<QString, std::int64_t>> quantities;  // batch id → pieces, above 0
    QHash<QString, ReturnableBatch> chosen;
    bool expiringOnly = false;
    int step = 1;  // 1 pick, 2 confirm
    PurchaseReturnReason reason = PurchaseReturnReason::expired;
    PurchaseReturnSettlement settlement = PurchaseReturnSettlement::credit;
};

// One batch on offer in step 1.
struct PurchaseReturnBatchRow {
    QString batchId;
    QString name;
    bool expired = false;  // the "منتهية" tag
    QString detail;        // the grey line
    std::int64_t qty = 0;
    std::int64_t max = 0;
    bool chosen = false;  // highlighted: a quantity above 0
    bool minusEnabled = false;
    bool plusEnabled = false;
    bool allEnabled = false;  // a batch with nothing returnable cannot be chosen
    QString allTip;           // "الكل (12)"

    friend bool operator==(const PurchaseReturnBatchRow&, const PurchaseReturnBatchRow&) = default;
};

// One delivery of step 2: it becomes one document.
struct PurchaseReturnDeliveryCard {
    QString invoiceId;
    QString supplier;
    QString detail;  // "عن PUR-… · 2 دفعة · 14 وحدة"
    QString value;

    friend bool operator==(const PurchaseReturnDeliveryCard&,
                           const PurchaseReturnDeliveryCard&) = default;
};

struct PurchaseReturnDialogView {
    int step = 1;
    QString subtitle;
    // Step 1.
    bool expiringOnly = false;
    QList<PurchaseReturnBatchRow> rows;
    bool emptyShown = false;
    QString nextLabel;  // "التالي · 12,500" or "التالي"
    bool nextEnabled = false;
    // Step 2.
    QList<PurchaseReturnDeliveryCard> cards;
    int reason = 0;  // index among purchase_return_reason::all()
    PurchaseReturnSettlement settlement = PurchaseReturnSettlement::credit;
    QString settlementNote;
    QString deliveryNote;
    // Both.
    std::int64_t total = 0;
    int documents = 0;
    int lineCount = 0;

    friend bool operator==(const PurchaseReturnDialogView&,
                           const PurchaseReturnDialogView&) = default;
};

// What the dialog reads: the batches of the current search (empty while
// loading or failed) and the present moment for the expired tag.
struct PurchaseReturnDialogSources {
    QList<ReturnableBatch> batches;
    QDateTime now;
};

namespace purchase_return_dialog_view {

// The lines in the quantities' order, for chosen batches only.
QList<PurchaseReturnLine> lines(const PurchaseReturnDialogInput& in);
// The quantity of `batch` clamped to 0 … its returnable pieces; 0 drops it
// from the order. The batch is remembered either way.
void set(PurchaseReturnDialogInput& in, const ReturnableBatch& batch, std::int64_t value);
std::int64_t quantityOf(const PurchaseReturnDialogInput& in, const QString& batchId);
// A scanned code: the search becomes the code, the expiring filter goes off
// and the dialog goes back to step 1; the quantities and choices stay.
void applyScan(PurchaseReturnDialogInput& in, const QString& query);
// The sum of quantity × unit cost.
std::int64_t valueOf(const QList<PurchaseReturnLine>& lines);
// The distinct arrival invoices among the lines.
int documentsOf(const QList<PurchaseReturnLine>& lines);
PurchaseReturnDraft draftOf(const PurchaseReturnDialogInput& in);
PurchaseReturnDialogView of(const PurchaseReturnDialogSources& sources,
                            const PurchaseReturnDialogInput& in);

inline const QString kEmptyText = QStringLiteral(
    "لا توجد دفعات قابلة للإرجاع. تظهر هنا الدفعات التي لها رصيد وقائمة شراء مسجّلة — الرصيد "
    "الافتتاحي وتسويات الجرد لا تُرجَع.");

}  // namespace purchase_return_dialog_view

// The dialog's state: it follows the returnable batches of the search and
// the stock-screen scans, and holds the scans while it lives (the hold is
// queued on the counter after setup, and its release after disposal, so the
// counter never changes while a screen is being built).
class PurchaseReturnDialogViewHolder : public StateHolder<PurchaseReturnDialogView> {
    Q_OBJECT
public:
    PurchaseReturnDialogViewHolder(ProviderContainer& container, bool expiringOnly,
                                   std::optional<QString> scan, QObject* parent = nullptr);
    ~PurchaseReturnDialogViewHolder() override;

    const PurchaseReturnDialogInput& input() const { return m_input; }

    void setSearch(const QString& text);
    void toggleExpiring();
    void setQuantity(const QString& batchId, std::int64_t value);
    void step(const QString& batchId, int delta);
    // The maximum, or 0 when already there.
    void toggleAll(const QString& batchId);
    // To step 2 while "التالي" is enabled.
    void next();
    void back();
    void setReason(PurchaseReturnReason reason);
    void setSettlement(PurchaseReturnSettlement settlement);
    void setNote(const QString& text);
    void applyScan(const InventoryScanEvent& event);
    PurchaseReturnDraft draft() const { return purchase_return_dialog_view::draftOf(m_input); }

signals:
    // A scan replaced the search text (the screen puts it into its field).
    void searchReplaced();

private:
    void refresh();
    void follow();
    PurchaseReturnDialogSources read() const;
    std::optional<ReturnableBatch> batchOf(const QString& batchId) const;

    ProviderContainer& m_container;
    PurchaseReturnDialogInput m_input;
    QPointer<InventoryScanHolds> m_holds;
    std::optional<std::pair<bool, QString>> m_key;
    ProviderSubscription m_batches;
    ProviderSubscription m_scans;
};

}  // namespace velora
