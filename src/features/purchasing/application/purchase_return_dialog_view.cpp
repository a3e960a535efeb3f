/*
 * Keeps the user's choices in a purchase return and turns them, with the loaded batches, into what
 * the dialog shows. The holder changes its input and then refreshes; a refresh makes sure the
 * right batch query is followed, reads it and rebuilds the whole view with the pure functions
 * above it. Scans from the inventory arrive as a replaced search. Quantities live in the input
 * apart from the loaded list, so they outlast a new search or filter. From construction to
 * destruction the holder also keeps a hold on inventory scanning, taken and given back through
 * queued calls.
 */
#include "features/purchasing/application/purchase_return_dialog_view.h"

#include "core/providers/provider_container.h"
#include "core/session/root_providers.h"
#include "core/utils/clock.h"
#include "data/inventory/inventory_scan_providers.h"
#include "data/purchasing/purchase_return_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/sale/batch_number.h"
#include "kit/text/figure_text.h"

#include <QMetaObject>
#include <QSet>

#include <algorithm>

namespace velora {

namespace purchase_return_dialog_view {

// A batch is returned only if it has a quantity above 0 and a remembered copy. The lines follow
// the order of the quantities, which is the order in which batches were first given one.
QList<PurchaseReturnLine> lines(const PurchaseReturnDialogInput& in) {
    QList<PurchaseReturnLine> out;
    for (const auto& [id, qty] : in.quantities) {
        const auto batch = in.chosen.constFind(id);
        if (qty > 0 && batch != in.chosen.constEnd())
            out.append({*batch, qty});
    }
    return out;
}

std::int64_t quantityOf(const PurchaseReturnDialogInput& in, const QString& batchId) {
    for (const auto& [id, qty] : in.quantities) {
        if (id == batchId)
            return qty;
    }
    return 0;
}

// Limits the value to what is on hand: with 5 in stock, 8 becomes 5 and -1 becomes 0. A negative
// stock counts as 0, which also keeps the clamp's bounds in order. Zero is stored by removing the
// entry, so the quantities hold only positive amounts.
void set(PurchaseReturnDialogInput& in, const ReturnableBatch& batch, std::int64_t value) {
    const std::int64_t clamped =
        std::clamp<std::int64_t>(value, 0, std::max<std::int64_t>(0, batch.onHand));
    // The copy is stored even at zero, so batchOf can still find the batch when the list no longer
    // shows it.
    in.chosen.insert(batch.batchId, batch);
    auto at = std::find_if(in.quantities.begin(), in.quantities.end(),
                           [&](const auto& e) { return e.first == batch.batchId; });
    if (clamped == 0) {
        if (at != in.quantities.end())
            in.quantities.erase(at);
        return;
    }
    // An existing entry is changed in place, so the lines and delivery cards do not change order
    // while a quantity is stepped.
    if (at != in.quantities.end())
        at->second = clamped;
    else
        in.quantities.append({batch.batchId, clamped});
}

// Drops the expiring filter as well, since it could hide the scanned product, and goes back to the
// picking step. Quantities already chosen stay.
void applyScan(PurchaseReturnDialogInput& in, const QString& query) {
    in.search = query;
    in.expiringOnly = false;
    in.step = 1;
}

std::int64_t valueOf(const QList<PurchaseReturnLine>& lines) {
    std::int64_t sum = 0;
    for (const PurchaseReturnLine& l : lines)
        sum += l.qty * l.batch.unitCost;
    return sum;
}

// Counts distinct arrival invoices, so three batches from two invoices make 2 documents.
int documentsOf(const QList<PurchaseReturnLine>& lines) {
    QSet<QString> invoices;
    for (const PurchaseReturnLine& l : lines)
        invoices.insert(l.batch.arrivalInvoiceId);
    return static_cast<int>(invoices.size());
}

// Uses the same lines as the view's total and cards, so the draft matches what was shown for this
// input.
PurchaseReturnDraft draftOf(const PurchaseReturnDialogInput& in) {
    return {lines(in), in.reason, in.settlement, in.note};
}

namespace {

PurchaseReturnBatchRow rowOf(const ReturnableBatch& b, std::int64_t qty, const QDateTime& now) {
    PurchaseReturnBatchRow r;
    r.batchId = b.batchId;
    r.name = b.productName;
    r.expired = b.isExpired(now);
    r.detail = QStringLiteral("دفعة ") + isolate(displayBatchNumber(b.batchNumber)) +
               QStringLiteral(" · ") + b.supplierName + QStringLiteral(" · عن ") +
               isolate(b.arrivalDocNo) + QStringLiteral(" · الكلفة ") +
               isolate(Iqd::format(b.unitCost));
    r.max = std::max<std::int64_t>(0, b.onHand);
    // The stock may have shrunk since the quantity was set: 5 chosen with 3 now on hand shows 3,
    // with plus off and minus on.
    r.qty = std::min(qty, r.max);
    r.chosen = r.qty > 0;
    r.minusEnabled = r.qty >= 1;
    r.plusEnabled = r.qty < r.max;
    r.allEnabled = r.max > 0;
    r.allTip = QStringLiteral("الكل (") + QString::number(r.max) + QStringLiteral(")");
    return r;
}

}  // namespace

PurchaseReturnDialogView of(const PurchaseReturnDialogSources& sources,
                            const PurchaseReturnDialogInput& in) {
    PurchaseReturnDialogView v;
    v.step = in.step;
    v.expiringOnly = in.expiringOnly;
    const QList<PurchaseReturnLine> current = lines(in);
    v.total = valueOf(current);
    v.documents = documentsOf(current);
    v.lineCount = static_cast<int>(current.size());

    // Rows cover only the batches the current search found, while the total and cards come from
    // every chosen line. A batch that is filtered out therefore still counts.
    for (const ReturnableBatch& b : sources.batches)
        v.rows.append(rowOf(b, quantityOf(in, b.batchId), sources.now));
    v.emptyShown = v.rows.isEmpty();
    v.nextEnabled = !current.isEmpty();
    v.nextLabel = v.nextEnabled ? QStringLiteral("التالي · ") + Iqd::format(v.total)
                                : QStringLiteral("التالي");

    if (in.step == 1) {
        v.subtitle = QStringLiteral("اختر من كل المخزن — يُقسَّم على القوائم الواردة تلقائياً");
    } else {
        v.subtitle = Iqd::format(v.documents) + QStringLiteral(" مستند · ") +
                     Iqd::format(v.lineCount) + QStringLiteral(" دفعة");
    }

    // One card per delivery, in the order its invoice first occurs.
    QList<QString> order;
    // A QHash has no dependable order, so the order of the cards is kept in the separate list.
    QHash<QString, QList<PurchaseReturnLine>> groups;
    for (const PurchaseReturnLine& l : current) {
        if (!groups.contains(l.batch.arrivalInvoiceId))
            order.append(l.batch.arrivalInvoiceId);
        groups[l.batch.arrivalInvoiceId].append(l);
    }
    for (const QString& invoice : order) {
        const QList<PurchaseReturnLine>& group = groups[invoice];
        std::int64_t units = 0;
        for (const PurchaseReturnLine& l : group)
            units += l.qty;
        PurchaseReturnDeliveryCard card;
        card.invoiceId = invoice;
        card.supplier = group.front().batch.supplierName;
        card.detail = QStringLiteral("عن ") + isolate(group.front().batch.arrivalDocNo) +
                      QStringLiteral(" · ") + Iqd::format(group.size()) +
                      QStringLiteral(" دفعة · ") + Iqd::format(units) + QStringLiteral(" وحدة");
        card.value = Iqd::format(valueOf(group));
        v.cards.append(card);
    }

    v.reason = static_cast<int>(purchase_return_reason::all().indexOf(in.reason));
    v.settlement = in.settlement;
    const QString total = figureText(v.total, {.currency = true});
    v.settlementNote =
        in.settlement == PurchaseReturnSettlement::cash
            ? QStringLiteral("تخرج الكميات من الرصيد فوراً، ويدخل ") + total +
                  QStringLiteral(" إلى درج الصندوق الحالي.")
            : QStringLiteral("تخرج الكميات من الرصيد فوراً، ويقل ما على الصيدلية للمذخر بمقدار ") +
                  total + QStringLiteral(".");
    v.deliveryNote = QStringLiteral(
        "يصدر مستند مستقل لكل قائمة شراء، لأن المذخر يقيّد الإشعار الدائن على القائمة التي وردت "
        "منها البضاعة وبأسعارها.");
    return v;
}

}  // namespace purchase_return_dialog_view

// Starts with an empty view and fills it in the closing refresh, after the filter and any scan are
// in the input, so the first query already uses them.
PurchaseReturnDialogViewHolder::PurchaseReturnDialogViewHolder(ProviderContainer& container,
                                                               bool expiringOnly,
                                                               std::optional<QString> scan,
                                                               QObject* parent)
    : StateHolder(PurchaseReturnDialogView{}, parent), m_container(container) {
    m_input.expiringOnly = expiringOnly;
    // The hold comes after setup, on the counter's own turn; a counter gone
    // with its container drops the queued call.
    m_holds = &container.read(inventoryScanHoldsProvider);
    QMetaObject::invokeMethod(m_holds.data(), &InventoryScanHolds::hold, Qt::QueuedConnection);
    // Changes only: the scan that opened the dialog is passed in, not replayed.
    m_scans = container.listen(inventoryScanProvider, [this](InventoryScan& scans) {
        if (const auto& event = scans.state())
            applyScan(*event);
    });
    // Comes after the filter was set and overrides it: opened with a scan, the dialog shows all
    // matches even if expiringOnly was true.
    if (scan)
        purchase_return_dialog_view::applyScan(m_input, *scan);
    refresh();
}

// Gives back the hold taken in the constructor. Both calls are queued to the same object, so even
// a dialog closed at once holds before it releases.
PurchaseReturnDialogViewHolder::~PurchaseReturnDialogViewHolder() {
    if (m_holds) {
        QMetaObject::invokeMethod(m_holds.data(), &InventoryScanHolds::release,
                                  Qt::QueuedConnection);
    }
}

// Subscribes anew only when the filter or the trimmed search differs, so a trailing space or a
// changed quantity keeps the running query.
void PurchaseReturnDialogViewHolder::follow() {
    const std::pair<bool, QString> key{m_input.expiringOnly, m_input.search.trimmed()};
    if (m_key == key)
        return;
    // Set before listening, so a refresh set off by the new subscription already reads the new
    // key's list.
    m_key = key;
    m_batches = m_container.listen(returnableBatchesProvider({key.first, key.second}),
                                   [this](const auto&) { refresh(); });
}

PurchaseReturnDialogSources PurchaseReturnDialogViewHolder::read() const {
    PurchaseReturnDialogSources s;
    s.now = m_container.read(clockProvider)->now();
    // Without a key no query has been chosen yet, so only the time is filled in.
    if (!m_key)
        return s;
    const auto batches = m_container.read(returnableBatchesProvider({m_key->first, m_key->second}));
    // While loading or after a failure the list counts as empty.
    if (!batches.isLoading() && !batches.hasError()) {
        if (const auto* list = batches.valueOrNull())
            s.batches = *list;
    }
    return s;
}

// The view is built from the list that m_key names, and follow is what brings m_key in line with
// the input. Setters that change what is shown must end here.
void PurchaseReturnDialogViewHolder::refresh() {
    refreshFollowing([this] { follow(); },
                     [this] { return purchase_return_dialog_view::of(read(), m_input); });
}

// Looks in the loaded list first, as its stock figure is the current one, then falls back to the
// copy stored with the choice. That lets a chosen batch be changed after the search has moved away
// from it.
std::optional<ReturnableBatch> PurchaseReturnDialogViewHolder::batchOf(
    const QString& batchId) const {
    if (m_key) {
        const auto batches =
            m_container.read(returnableBatchesProvider({m_key->first, m_key->second}));
        if (const auto* list = batches.valueOrNull()) {
            for (const ReturnableBatch& b : *list) {
                if (b.batchId == batchId)
                    return b;
            }
        }
    }
    const auto chosen = m_input.chosen.constFind(batchId);
    if (chosen != m_input.chosen.constEnd())
        return *chosen;
    return std::nullopt;
}

void PurchaseReturnDialogViewHolder::setSearch(const QString& text) {
    // Also ends the round trip after a scan: if the search box writes the replaced text back, it
    // equals the input and nothing is rebuilt.
    if (text == m_input.search)
        return;
    m_input.search = text;
    refresh();
}

void PurchaseReturnDialogViewHolder::toggleExpiring() {
    m_input.expiringOnly = !m_input.expiringOnly;
    refresh();
}

// An id found neither in the list nor among the chosen batches is ignored; the limits are applied
// in set.
void PurchaseReturnDialogViewHolder::setQuantity(const QString& batchId, std::int64_t value) {
    const std::optional<ReturnableBatch> batch = batchOf(batchId);
    if (!batch)
        return;
    purchase_return_dialog_view::set(m_input, *batch, value);
    refresh();
}

// Needs no check of its own: a step below 0 or above the stock is clamped on the way in.
void PurchaseReturnDialogViewHolder::step(const QString& batchId, int delta) {
    setQuantity(batchId, purchase_return_dialog_view::quantityOf(m_input, batchId) + delta);
}

// Fills up to the full stock, or clears when already there: with 7 on hand, 3 becomes 7 and the
// next call gives 0.
void PurchaseReturnDialogViewHolder::toggleAll(const QString& batchId) {
    const std::optional<ReturnableBatch> batch = batchOf(batchId);
    if (!batch)
        return;
    const std::int64_t max = std::max<std::int64_t>(0, batch->onHand);
    setQuantity(batchId,
                purchase_return_dialog_view::quantityOf(m_input, batchId) >= max ? 0 : max);
}

void PurchaseReturnDialogViewHolder::next() {
    // Relies on the published state, which every quantity change refreshes, so step 2 cannot be
    // entered without at least one line.
    if (!state().nextEnabled || m_input.step == 2)
        return;
    m_input.step = 2;
    refresh();
}

void PurchaseReturnDialogViewHolder::back() {
    m_input.step = 1;
    refresh();
}

void PurchaseReturnDialogViewHolder::setReason(PurchaseReturnReason reason) {
    m_input.reason = reason;
    refresh();
}

void PurchaseReturnDialogViewHolder::setSettlement(PurchaseReturnSettlement settlement) {
    m_input.settlement = settlement;
    refresh();
}

// No refresh, because the view carries no note; draftOf picks the text up from the input.
void PurchaseReturnDialogViewHolder::setNote(const QString& text) {
    m_input.note = text;
}

void PurchaseReturnDialogViewHolder::applyScan(const InventoryScanEvent& event) {
    purchase_return_dialog_view::applyScan(m_input, event.query);
    refresh();
    // Sent after the refresh, so whoever reacts finds the new search and step already in place.
    emit searchReplaced();
}

}  // namespace velora
