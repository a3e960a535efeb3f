/*
 * Makes the state of a stock transfer page from provider data and the person's input, and carries
 * out its sends and receipts. The functions in `transfers_view` work on their arguments, with `of`
 * laying out the whole view. The holder changes `m_input`, then calls `refresh`, which follows the
 * candidate search first, reads the providers next and sets the new state last. Sends and receipts
 * run as unawaited coroutines that come back through `m_input`, provided the holder still lives. A
 * scan waits in `m_pendingScan` until the candidates for its query are loaded.
 */
#include "features/inventory/application/transfers_view.h"

#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/inventory/inventory_scan_providers.h"
#include "data/inventory/transfer_providers.h"
#include "data/inventory/warehouse_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/checked_amount.h"
#include "domain/common/iqd.h"
#include "domain/inventory/transfer_failure.h"
#include "domain/inventory/warehouse_summary.h"
#include "domain/sale/batch_number.h"
#include "domain/staff/permission.h"
#include "features/inventory/application/stocktake_view.h"

#include <QPointer>
#include <QTimer>

#include <limits>

namespace velora {

namespace transfers_view {

namespace {

// Limits the results shown, not the search: `add` and `land` still look through the whole
// candidate list.
constexpr int kTransferResults = 8;
constexpr std::int64_t kTransferMax = std::numeric_limits<std::int64_t>::max();

// Sums and products that stay at the bound past 64 bits: a typed quantity
// has no upper bound in the draft.
std::int64_t transferSum(std::int64_t a, std::int64_t b) {
    return checked::add(a, b).value_or(kTransferMax);
}
std::int64_t transferProduct(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    // The signs pick the bound: 2^62 pieces at a cost of 4 overflow to the maximum, at a cost of
    // −4 to the minimum.
    if (__builtin_mul_overflow(a, b, &out))
        return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min() : kTransferMax;
    return out;
}

// The dash stands both for no id and for an id the list does not hold, as while the warehouses
// load.
QString transferNameOf(const QList<TransferWarehouseChoice>& warehouses,
                       const std::optional<QString>& id) {
    if (id) {
        for (const TransferWarehouseChoice& w : warehouses) {
            if (w.id == *id)
                return w.name;
        }
    }
    return QStringLiteral("—");
}

bool transferHas(const QList<TransferWarehouseChoice>& warehouses, const QString& id) {
    for (const TransferWarehouseChoice& w : warehouses) {
        if (w.id == id)
            return true;
    }
    return false;
}

}  // namespace

// Falls from the person's choice to the posting context's warehouse, then to the first in the
// list. An id that is not listed is passed over: with A and B listed, C chosen and B in the
// context, the answer is B.
std::optional<QString> resolveFrom(const QList<TransferWarehouseChoice>& warehouses,
                                   const std::optional<QString>& chosen,
                                   const std::optional<QString>& contextWarehouse) {
    if (chosen && transferHas(warehouses, *chosen))
        return chosen;
    if (contextWarehouse && transferHas(warehouses, *contextWarehouse))
        return contextWarehouse;
    if (warehouses.isEmpty())
        return std::nullopt;
    return warehouses.front().id;
}

// Without a listed choice, takes the first warehouse that is not the source: from A, with A and B
// listed, gives B. A single warehouse comes back as its own destination, which `of` then marks as
// the same side and does not let be sent.
std::optional<QString> resolveTo(const QList<TransferWarehouseChoice>& warehouses,
                                 const std::optional<QString>& chosen,
                                 const std::optional<QString>& from) {
    if (chosen && transferHas(warehouses, *chosen))
        return chosen;
    for (const TransferWarehouseChoice& w : warehouses) {
        if (!from || w.id != *from)
            return w.id;
    }
    return from;
}

// `order` gives the sequence, `quantities` the amounts and `lines` the batch details. An id
// without a positive quantity or without its details is left out, so the result holds sendable
// lines only in the order they were added.
QList<TransferLine> draftOf(const TransfersInput& input) {
    QList<TransferLine> out;
    for (const QString& id : input.order) {
        const std::int64_t quantity = input.quantities.value(id, 0);
        const auto line = input.lines.constFind(id);
        if (quantity <= 0 || line == input.lines.constEnd())
            continue;
        TransferLine copy = *line;
        copy.quantity = quantity;
        // The stock figure was read with the candidates and is no part of the draft; `of` takes it
        // from `input.lines` instead.
        copy.available.reset();
        out.append(copy);
    }
    return out;
}

QString day(const QString& stored) {
    return stocktake_view::businessDate(stored);
}

QString batchLabel(const TransferLine& line) {
    // The number and the month are isolated so that their direction does not mix with the Arabic
    // around them.
    QString out =
        QStringLiteral("دفعة ") + isolate(displayBatchNumber(line.batchNumber, line.receivedAt));
    if (line.expiryDate)
        out += QStringLiteral(" · ") + isolate(stocktake_view::month(*line.expiryDate));
    return out;
}

QString quantityText(const TransferLine& line, std::int64_t pieces) {
    return line.pack ? line.pack->formatShort(pieces) : Iqd::format(pieces);
}

// Picks a batch only when there is a single answer. With candidates numbered A1, A1 and B2, the
// code B2 lands on the third, while A1 matches twice and gives none. A sole candidate is taken
// even when its number is not the scanned one, or no code came with the scan.
std::optional<TransferLine> landingOf(const QList<TransferLine>& candidates,
                                      const std::optional<QString>& batchCode) {
    QList<TransferLine> matches;
    if (batchCode) {
        for (const TransferLine& c : candidates) {
            if (c.batchNumber == *batchCode)
                matches.append(c);
        }
    }
    if (matches.size() == 1)
        return matches.front();
    if (candidates.size() == 1)
        return candidates.front();
    return std::nullopt;
}

// None means there is nothing to change: the text is no whole 64-bit number, or it equals the
// quantity held. With 5 held, " 12 " gives 12, while "5" and "abc" give none. Zero and negative
// numbers pass, and `setQuantity` then removes the line.
std::optional<std::int64_t> typedQuantity(const QString& text, std::int64_t quantity) {
    bool ok = false;
    const qlonglong typed = text.trimmed().toLongLong(&ok);
    if (!ok || typed == quantity)
        return std::nullopt;
    return typed;
}

QString receiveLabel(std::int64_t units) {
    return QStringLiteral("استلام ") + Iqd::format(units) + QStringLiteral(" وحدة");
}

TransfersView of(const TransfersSources& s, const TransfersInput& input) {
    TransfersView v;
    v.warehouses = s.warehouses;
    // The source is resolved before the destination, whose default depends on it.
    v.fromId = resolveFrom(s.warehouses, input.from, s.contextWarehouse);
    v.toId = resolveTo(s.warehouses, input.to, v.fromId);
    // Asks for a source first, so that two missing sides do not count as the same warehouse.
    const bool same = v.fromId && v.fromId == v.toId;
    const bool reacts = !s.warehouses.isEmpty();
    v.from = {QStringLiteral("من مخزن"), transferNameOf(s.warehouses, v.fromId), false, reacts};
    v.to = {QStringLiteral("إلى مخزن"), transferNameOf(s.warehouses, v.toId), same, reacts};
    v.swapEnabled = s.warehouses.size() >= 2;
    v.sameNote = same;
    v.fewNote = s.warehouses.size() < 2;
    v.notice = input.notice;
    v.error = input.error;
    v.search = input.search;
    v.busy = input.busy;
    v.sendConfirm = input.sendConfirm;
    v.receiveConfirm = input.receiveConfirm;

    // The results area opens as soon as there is a query and a source; while the candidates load
    // it is shown with no rows.
    v.resultsShown = v.fromId && !input.search.trimmed().isEmpty();
    if (v.resultsShown && s.candidates) {
        for (const TransferLine& c : s.candidates->mid(0, kTransferResults)) {
            TransferResultView r;
            r.batchId = c.batchId;
            r.productName = c.productName;
            r.form = c.dosageForm;
            r.batchLine = batchLabel(c);
            r.available = quantityText(c, c.available.value_or(0)) + QStringLiteral(" متوفرة");
            // Tells the row that the batch is already in the draft, where adding it again changes
            // no quantity.
            r.inDraft = input.quantities.value(c.batchId, 0) > 0;
            v.results.append(r);
        }
    }

    std::int64_t units = 0;
    std::int64_t value = 0;
    int over = 0;
    // Lines and totals are built in one pass, so the footer adds up exactly the lines that are
    // shown.
    for (const TransferLine& line : draftOf(input)) {
        // `draftOf` clears the stock figure in its copies but only returns ids found in
        // `input.lines`, so this lookup finds its line.
        const TransferLine& stored = input.lines[line.batchId];
        const std::int64_t available = stored.available.value_or(0);
        TransferLineView r;
        r.batchId = line.batchId;
        r.productName = line.productName;
        r.form = line.dosageForm;
        r.batchLine = batchLabel(line);
        r.quantity = line.quantity;
        // With 10 available, a quantity of 12 is over and its text names the 10; a quantity of 10
        // is not. One line over its stock is enough to block the send.
        r.over = available < line.quantity;
        r.availability = r.over ? QStringLiteral("أكثر من المتوفر (") + QString::number(available) +
                                      QStringLiteral(")")
                                : QStringLiteral("متوفر ") + quantityText(line, available);
        // Offered below and above the stock alike: for 4 or 12 of 10, but not for 10 of 10, nor
        // when nothing is available.
        r.takeAllShown = line.quantity != available && available > 0;
        // Matches `step`, which does not go down from 1; removing a line goes through `drop`.
        r.minusEnabled = line.quantity > 1;
        r.pieceName = line.pack ? line.pack->pieceName() : QString();
        const std::int64_t lineValue = transferProduct(line.quantity, line.unitCostIqd);
        r.value = Iqd::format(lineValue);
        r.first = v.lines.isEmpty();
        v.lines.append(r);
        // Quantities are added in pieces, whatever pack the line has, and stay at the bound rather
        // than wrap.
        units = transferSum(units, line.quantity);
        value = transferSum(value, lineValue);
        over += r.over ? 1 : 0;
    }

    int inTransit = 0;
    std::int64_t transitUnits = 0;
    // Each document gets a history row; those still in the sent status also get a transit row and
    // count towards the heading.
    for (const TransferDoc& doc : s.history) {
        TransferHistoryRowView h;
        h.id = doc.id;
        h.docNo = doc.docNo;
        h.when = day(doc.businessDate);
        if (doc.createdByName)
            h.when += QStringLiteral(" · ") + *doc.createdByName;
        h.fromName = doc.fromName;
        h.toName = doc.toName;
        h.inTransit = doc.status == TransferStatus::sent;
        h.counts = Iqd::format(doc.lineCount) + QStringLiteral(" أسطر · ") +
                   Iqd::format(doc.units) + QStringLiteral(" وحدة");
        v.history.append(h);
        if (!h.inTransit)
            continue;
        ++inTransit;
        transitUnits = transferSum(transitUnits, doc.units);
        // A transfer can be received only with a posting context and the transfer right; without
        // them the row is still listed.
        v.transit.append({doc.id, doc.docNo, doc.fromName + QStringLiteral(" ← ") + doc.toName,
                          Iqd::format(doc.units) + QStringLiteral(" وحدة"),
                          s.contextWarehouse.has_value() && s.mayTransfer});
    }
    // The heading stays empty when nothing is on its way. Two sent transfers of 30 and 12 pieces
    // give a heading of 42.
    if (inTransit > 0)
        v.transitHeading = QStringLiteral("قيد النقل — ") + Iqd::format(transitUnits) +
                           QStringLiteral(" وحدة لم تُستلم بعد");

    // An empty draft has no footer, and `requestSend` and `answerSend` take a missing footer as a
    // refusal.
    if (!v.lines.isEmpty()) {
        TransferFooterView f;
        f.countLine = Iqd::format(v.lines.size()) + QStringLiteral(" دفعة · بالكلفة");
        f.unitsLine = QString::number(units) + QStringLiteral(" وحدة · ") + Iqd::format(value);
        // The one place that decides whether the draft may go; `requestSend` and `answerSend` both
        // rely on it. `busy` is part of it, so a running send or receipt holds back another send.
        f.sendEnabled = s.contextWarehouse.has_value() && s.mayTransfer && !same && over == 0 &&
                        units != 0 && v.fromId && v.toId && !input.busy;
        v.footer = f;
    }
    return v;
}

}  // namespace transfers_view

namespace {

// The gate holds a context in one of its alternatives only; in any other state posting is not
// possible and none is answered.
std::optional<PostingContext> transfersContext(ProviderContainer& container) {
    const PostingGate gate = container.read(postingGateProvider);
    if (const auto* context = std::get_if<PostingContext>(&gate))
        return *context;
    return std::nullopt;
}

}  // namespace

TransfersViewHolder::TransfersViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<TransfersView>(TransfersView{}, parent), m_container(container) {
    // The new value is ignored: `refresh` reads the sources again, so it does not matter which of
    // them changed.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(warehouseSummariesProvider, this, redraw);
    container.listen(transfersProvider, this, redraw);
    container.listen(postingGateProvider, this, redraw);
    container.listen(canProvider(Permission::transferStock), this, redraw);
    // New events only: the last one is never replayed.
    container.listen(inventoryScanProvider, this, [this](InventoryScan& scans) {
        if (const auto event = scans.state())
            scanned(*event);
    });
    // The base starts with a default view, so the first real state is made here, once the
    // listeners are in place.
    refresh();
}

// Values that are not there yet leave their lists empty, while `candidates` stays none, so that a
// search still loading can be told from one without matches. The candidates are read under
// `m_candidatesKey`, hence `followCandidates` must have run for the current input.
TransfersSources TransfersViewHolder::read() {
    TransfersSources s;
    const auto warehouses = m_container.read(warehouseSummariesProvider);
    if (const auto* list = warehouses.valueOrNull()) {
        for (const WarehouseSummary& w : *list)
            s.warehouses.append({w.id, w.name});
    }
    if (const auto context = transfersContext(m_container))
        s.contextWarehouse = context->warehouseId;
    s.mayTransfer = m_container.read(canProvider(Permission::transferStock));
    const auto history = m_container.read(transfersProvider);
    if (const auto* list = history.valueOrNull())
        s.history = *list;
    if (m_candidatesKey) {
        const auto candidates = m_container.read(
            transferableBatchesProvider({m_candidatesKey->first, m_candidatesKey->second}));
        if (const auto* list = candidates.valueOrNull())
            s.candidates = *list;
    }
    return s;
}

// Keeps the candidate subscription on the pair of trimmed query and resolved source. For the
// search " amox " and source w1 the key is ("amox", w1); an empty search or no source gives no key
// and no subscription.
void TransfersViewHolder::followCandidates() {
    // Gathers only what the source is resolved from, as `read` would also fetch candidates under
    // the key that may be about to change.
    const TransfersSources s = [this] {
        TransfersSources base;
        const auto warehouses = m_container.read(warehouseSummariesProvider);
        if (const auto* list = warehouses.valueOrNull()) {
            for (const WarehouseSummary& w : *list)
                base.warehouses.append({w.id, w.name});
        }
        if (const auto context = transfersContext(m_container))
            base.contextWarehouse = context->warehouseId;
        return base;
    }();
    const auto from = transfers_view::resolveFrom(s.warehouses, m_input.from, s.contextWarehouse);
    const QString query = m_input.search.trimmed();
    std::optional<std::pair<QString, QString>> key;
    if (from && !query.isEmpty())
        key = std::make_pair(query, *from);
    // An unchanged key keeps its subscription. This also ends the circle in which the listener
    // calls `refresh` and `refresh` comes back here.
    if (key == m_candidatesKey)
        return;
    // Stored before listening, so that a refresh coming from the listener finds the key equal and
    // does not subscribe again.
    m_candidatesKey = key;
    m_candidates = {};
    if (key) {
        m_candidates = m_container.listen(transferableBatchesProvider({key->first, key->second}),
                                          [this](const auto&) {
                                              refresh();
                                              // A scan may be waiting for just this list. The
                                              // state is refreshed first, then `land` tries to
                                              // place the batch.
                                              if (m_pendingScan)
                                                  land();
                                          });
    }
}

void TransfersViewHolder::refresh() {
    // Must come before `read`, which looks up the candidates under the key set here. A warehouse
    // that vanishes can change the source, so the key is checked on each refresh and not only when
    // the search changes.
    followCandidates();
    setState(transfers_view::of(read(), m_input));
}

void TransfersViewHolder::setSearch(const QString& text) {
    if (text == m_input.search)
        return;
    m_input.search = text;
    refresh();
}

// The three containers are keyed by the same batch ids and are emptied together, so that none
// keeps an id the others lack. The caller refreshes.
void TransfersViewHolder::emptyDraft() {
    m_input.order.clear();
    m_input.quantities.clear();
    m_input.lines.clear();
}

// Compares with the source shown, which may be a default, so picking the warehouse already on
// display changes nothing and keeps the draft.
void TransfersViewHolder::pickFrom(const QString& id) {
    if (state().warehouses.isEmpty() || state().fromId == id)
        return;
    if (m_input.from != id) {
        m_input.from = id;
        // The drafted batches were found in the former source and cannot be sent from another one.
        emptyDraft();
    }
    refresh();
}

// Keeps the draft, unlike `pickFrom`: the lines depend on the source alone.
void TransfersViewHolder::pickTo(const QString& id) {
    if (state().warehouses.isEmpty() || state().toId == id)
        return;
    m_input.to = id;
    refresh();
}

void TransfersViewHolder::swap() {
    const TransfersView& v = state();
    if (!v.swapEnabled)
        return;
    // Takes the sides as shown, not as chosen, so defaults become explicit choices. With nothing
    // chosen and A to B on display, the swap stores B as source and A as destination.
    const auto from = v.fromId;
    const auto to = v.toId;
    m_input.from = to;
    m_input.to = from;
    emptyDraft();
    refresh();
}

// Both `add` and a landed scan end here. The search is cleared in either case, which closes the
// results; a batch already in the draft keeps its quantity and brings up a notice instead.
void TransfersViewHolder::addLine(const TransferLine& line) {
    m_input.search.clear();
    if (m_input.quantities.value(line.batchId, 0) > 0) {
        m_input.notice = QStringLiteral("الدفعة مضافة أصلاً إلى النقل");
    } else {
        m_input.lines.insert(line.batchId, line);
        // Removing the id before appending keeps it in `order` once; a second entry would make
        // `draftOf` return the line twice.
        m_input.order.removeAll(line.batchId);
        m_input.order.append(line.batchId);
        m_input.quantities.insert(line.batchId, 1);
    }
    refresh();
}

// Finds the batch among the candidates of the current key. While they load, or when the id is not
// among them, nothing changes.
void TransfersViewHolder::add(const QString& batchId) {
    const TransfersSources s = read();
    if (!s.candidates)
        return;
    for (const TransferLine& c : *s.candidates) {
        if (c.batchId == batchId) {
            addLine(c);
            return;
        }
    }
}

// A quantity of 0 or less takes the batch out of all three containers. There is no upper limit
// here: more than the stock is kept and marked as over by `of`. The batch must already be in
// `lines`, or `draftOf` passes over its quantity.
void TransfersViewHolder::setQuantity(const QString& batchId, std::int64_t quantity) {
    if (quantity > 0) {
        m_input.quantities.insert(batchId, quantity);
    } else {
        m_input.quantities.remove(batchId);
        m_input.lines.remove(batchId);
        m_input.order.removeAll(batchId);
    }
    refresh();
}

// Answers the quantity that holds after the edit, none when the line is gone. With 5 held, "12"
// answers 12, "abc" leaves 5 and answers it, and "0" removes the line and answers none.
std::optional<std::int64_t> TransfersViewHolder::commitQuantity(const QString& batchId,
                                                                const QString& text) {
    if (!m_input.quantities.contains(batchId))
        return std::nullopt;
    const std::int64_t quantity = m_input.quantities.value(batchId);
    if (const auto typed = transfers_view::typedQuantity(text, quantity))
        setQuantity(batchId, *typed);
    if (!m_input.quantities.contains(batchId))
        return std::nullopt;
    return m_input.quantities.value(batchId);
}

void TransfersViewHolder::step(const QString& batchId, int by) {
    // Comes before the quantity is read, so that a number still being typed can commit and the
    // step starts from it.
    emit blurRequested();
    if (!m_input.quantities.contains(batchId))
        return;
    const std::int64_t quantity = m_input.quantities.value(batchId);
    if (by < 0 && quantity <= 1)
        return;
    // A step that would pass 64 bits leaves the quantity as it was.
    setQuantity(batchId, checked::add(quantity, std::int64_t{by}).value_or(quantity));
}

// Uses the stock figure stored when the batch was added. A figure of 0 or none is refused, since
// `setQuantity` would remove the line.
void TransfersViewHolder::takeAll(const QString& batchId) {
    const auto line = m_input.lines.constFind(batchId);
    if (line == m_input.lines.constEnd() || line->available.value_or(0) <= 0)
        return;
    setQuantity(batchId, *line->available);
}

void TransfersViewHolder::drop(const QString& batchId) {
    setQuantity(batchId, 0);
}

void TransfersViewHolder::clear() {
    emptyDraft();
    m_input.notice = QStringLiteral("أُفرغت أسطر النقل");
    refresh();
}

void TransfersViewHolder::hideNotice() {
    m_input.notice.reset();
    refresh();
}

void TransfersViewHolder::hideError() {
    m_input.error.reset();
    refresh();
}

// Asks for confirmation and sends nothing yet. The blur comes first, so the state read next can
// already include the box being edited.
void TransfersViewHolder::requestSend() {
    emit blurRequested();
    const TransfersView& v = state();
    if (!v.footer || !v.footer->sendEnabled)
        return;
    std::int64_t units = 0;
    std::int64_t value = 0;
    const QList<TransferLine> draft = transfers_view::draftOf(m_input);
    // Totals for the dialog: 3 pieces at 250 and 2 at 1,000 make 5 units worth 2,750.
    for (const TransferLine& line : draft) {
        units = checked::add(units, line.quantity).value_or(units);
        std::int64_t lineValue = 0;
        if (!__builtin_mul_overflow(line.quantity, line.unitCostIqd, &lineValue))
            value = checked::add(value, lineValue).value_or(value);
    }
    // Held in the input so that it survives further refreshes until `answerSend` takes it away;
    // its names and units also word the notice after the send.
    m_input.sendConfirm = TransferSendConfirm{v.from.name, v.to.name, draft.size(), units, value};
    refresh();
}

void TransfersViewHolder::answerSend(std::optional<QString> note) {
    // Copied before the reset, since the coroutine needs it later. The reset happens for any
    // answer, so the same confirmation cannot be used twice.
    const std::optional<TransferSendConfirm> confirm = m_input.sendConfirm;
    m_input.sendConfirm.reset();
    const TransfersView& v = state();
    const auto context = transfersContext(m_container);
    // No note means the dialog was dismissed. The rest is checked again because the gate, the
    // right or the warehouses may have changed while it was open. This must come before `busy` is
    // set, which itself turns `sendEnabled` off.
    if (!note || !confirm || !context || !v.fromId || !v.toId || !v.footer ||
        !v.footer->sendEnabled) {
        refresh();
        return;
    }
    const QString trimmed = note->trimmed();
    m_input.busy = true;
    refresh();
    // Captures nothing and takes what it needs as parameters: those are kept in the coroutine's
    // frame, while captures would end with the lambda when this method returns. The holder may be
    // destroyed during the wait, hence the QPointer and the checks after it.
    auto run = [](QPointer<TransfersViewHolder> self,
                  std::shared_ptr<TransferRepository> repository, PostingContext context,
                  QString from, QList<TransferLine> lines, std::optional<QString> note, QString to,
                  TransferSendConfirm confirm) -> QCoro::Task<> {
        try {
            co_await repository->send(std::move(context), from, std::move(lines), std::move(note),
                                      to);
        } catch (const TransferFailure& failure) {
            // A refusal shows its message and leaves the draft in place, so the person can correct
            // it and send again.
            if (self) {
                self->m_input.busy = false;
                self->m_input.error = failure.message();
                self->refresh();
            }
            co_return;
        } catch (...) {
            // Not a refusal: the draft stays and the start-up handler logs it.
            if (self) {
                self->m_input.busy = false;
                self->refresh();
            }
            throw;
        }
        if (!self)
            co_return;
        // The draft is emptied only after the repository has finished; the notice takes its
        // figures from the confirmation, as the lines are gone by then.
        self->m_input.busy = false;
        self->emptyDraft();
        self->m_input.error.reset();
        self->m_input.notice = QStringLiteral("نُقلت ") + QString::number(confirm.units) +
                               QStringLiteral(" وحدة من ") + confirm.fromName +
                               QStringLiteral(" إلى ") + confirm.toName;
        self->refresh();
    };
    // The repository, context and lines are fixed now, before the first wait. A note of blanks
    // only is passed as none.
    runUnawaited(
        run(QPointer<TransfersViewHolder>(this), m_container.read(transferRepositoryProvider),
            *context, *v.fromId, transfers_view::draftOf(m_input),
            trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed), *v.toId, *confirm));
}

// Reads the transfer's lines, then opens the receive dialog through `receiveConfirm`. The document
// must still be in the sent status in the provider's list, and its row on display must be
// receivable.
void TransfersViewHolder::requestReceive(const QString& transferId) {
    const TransfersView& v = state();
    std::optional<TransferDoc> doc;
    const auto history = m_container.read(transfersProvider);
    if (const auto* list = history.valueOrNull()) {
        for (const TransferDoc& d : *list) {
            if (d.id == transferId && d.status == TransferStatus::sent)
                doc = d;
        }
    }
    bool receivable = false;
    for (const TransferTransitView& t : v.transit)
        receivable = receivable || (t.id == transferId && t.receivable);
    if (!doc || !receivable || v.busy)
        return;
    // Nothing is written here, so `busy` stays off during the read; a refusal shows its message
    // and no dialog opens.
    auto run = [](QPointer<TransfersViewHolder> self,
                  std::shared_ptr<TransferRepository> repository,
                  TransferDoc doc) -> QCoro::Task<> {
        QList<TransferLine> lines;
        try {
            lines = co_await repository->linesOf(doc.id);
        } catch (const TransferFailure& failure) {
            if (self) {
                self->m_input.error = failure.message();
                self->refresh();
            }
            co_return;
        }
        if (!self)
            co_return;
        self->m_input.receiveConfirm = TransferReceiveConfirm{std::move(doc), std::move(lines)};
        self->refresh();
    };
    runUnawaited(run(QPointer<TransfersViewHolder>(this),
                     m_container.read(transferRepositoryProvider), *doc));
}

// Unlike `answerSend`, checks the context and the right at the providers themselves, as the
// footer's send condition says nothing about a receipt.
void TransfersViewHolder::answerReceive(bool confirmed) {
    const std::optional<TransferReceiveConfirm> confirm = m_input.receiveConfirm;
    m_input.receiveConfirm.reset();
    const auto context = transfersContext(m_container);
    if (!confirmed || !confirm || !context ||
        !m_container.read(canProvider(Permission::transferStock))) {
        refresh();
        return;
    }
    // Set before the write starts, so `requestReceive` and the send button refuse until it has
    // ended; each way out of the coroutine turns it off again while the holder lives.
    m_input.busy = true;
    refresh();
    auto run = [](QPointer<TransfersViewHolder> self,
                  std::shared_ptr<TransferRepository> repository, PostingContext context,
                  TransferDoc doc) -> QCoro::Task<> {
        try {
            co_await repository->receive(std::move(context), doc.id);
        } catch (const TransferFailure& failure) {
            if (self) {
                self->m_input.busy = false;
                self->m_input.error = failure.message();
                self->refresh();
            }
            co_return;
        } catch (...) {
            // Failures other than a refusal free the page and are passed on, without a message of
            // their own.
            if (self) {
                self->m_input.busy = false;
                self->refresh();
            }
            throw;
        }
        if (!self)
            co_return;
        self->m_input.busy = false;
        self->m_input.error.reset();
        self->m_input.notice = QStringLiteral("دخلت ") + Iqd::format(doc.units) +
                               QStringLiteral(" وحدة إلى ") + doc.toName;
        self->refresh();
    };
    runUnawaited(run(QPointer<TransfersViewHolder>(this),
                     m_container.read(transferRepositoryProvider), *context, confirm->doc));
}

// Puts the scan's query into the search and waits for its candidates. Without a source there is
// nowhere to search, and the scan is dropped.
void TransfersViewHolder::scanned(const InventoryScanEvent& event) {
    const TransfersView& v = state();
    if (!v.fromId)
        return;
    emit blurRequested();
    m_input.search = event.query;
    m_input.error.reset();
    m_input.notice.reset();
    // Stored before the refresh, whose new subscription may bring the list that `land` waits for.
    m_pendingScan = std::make_pair(*v.fromId, event.batchCode);
    refresh();
    // Covers a list that is already loaded and may bring no further change to listen to. The timer
    // runs after the current event is handled.
    QTimer::singleShot(0, this, [this] { land(); });
}

// Called by the timer and by the candidate listener; whichever first finds a loaded list uses up
// the scan, and the other returns at once.
void TransfersViewHolder::land() {
    if (!m_pendingScan)
        return;
    const auto candidates = m_container.read(
        transferableBatchesProvider({m_input.search.trimmed(), m_pendingScan->first}));
    // The scan stays pending while the list loads, and the listener calls again.
    if (candidates.isLoading())
        return;
    const auto* list = candidates.valueOrNull();
    if (!list)
        return;
    const auto batchCode = m_pendingScan->second;
    // Cleared before `addLine`, whose refresh must not find the scan still waiting. When no single
    // batch fits, the search text stays and the person picks from the results.
    m_pendingScan.reset();
    if (const auto found = transfers_view::landingOf(*list, batchCode))
        addLine(*found);
}

}  // namespace velora
