/*
 * Holds the lines, supplier, payment and discount of a purchase being entered, and changes them by
 * copying the current state, editing the copy and publishing it whole. A scanned product either
 * raises the quantity of a matching line or becomes a new line, and that line is remembered for a
 * short window so a follow-up code can fill in its batch and expiry. While the form is locked,
 * added products wait in a queue that unlock replays in order, and the other line and header edits
 * are dropped; reset alone ignores the lock. Totals come from the state itself, so the paid amount
 * is settled against them before publishing.
 */
#include "features/purchasing/application/purchase_form.h"

#include "core/utils/clock.h"

#include <QSet>

#include <algorithm>

namespace velora {

namespace {

// Anything besides quantity, cost, lot and expiry that a line carries.
bool purchaseFormLineHasExtras(const PurchaseDraftLine& line) {
    // An empty commitment id counts as no commitment, so only a real one makes the line count as
    // carrying extras.
    return line.bonusQty != 0 || line.discountIqd != 0 || line.suggestedPriceIqd.has_value() ||
           line.promisedBonusQty != 0 || line.cashBonusIqd != 0 ||
           (line.settlesCommitmentId && !line.settlesCommitmentId->isEmpty()) || line.hasRep();
}

}  // namespace

PurchaseForm::PurchaseForm(const Clock& clock)
    : StateHolder<PurchaseFormState>(PurchaseFormState::fresh()), m_clock(&clock) {}

// The calendar day is the local one, since around midnight the UTC date can differ by a day and
// shift the default expiries.
QDate PurchaseForm::today() const {
    return m_clock->now().toLocalTime().date();
}

// With cashFollowUp set, a cash purchase has its paid amount rewritten to the new total before the
// state goes out, so listeners never see the two apart for that change. Other settlements keep the
// paid amount they had.
void PurchaseForm::publish(PurchaseFormState next, bool cashFollowUp) {
    if (cashFollowUp && next.settlement == PurchaseSettlement::cash)
        next.paidIqd = next.totalIqd();
    setState(std::move(next));
}

// Reads the product id from the published state, so it must run after publish. The id is kept
// beside the index because an index alone could later point at a different product. Clearing the
// applied code lets the next code fill this line.
void PurchaseForm::remember(int index) {
    m_carton.index = index;
    m_carton.productId = state().lines.value(index).productId;
    m_carton.at = m_clock->now();
    m_carton.appliedCode.reset();
}

void PurchaseForm::addProduct(const CatalogueItem& item, const std::optional<UnitCost>& cost,
                              const std::optional<QString>& batchNumber,
                              const std::optional<QDate>& expiryDate) {
    if (m_locked) {
        // The arguments are captured by value because the call runs later, at unlock, when the
        // caller's references may be gone.
        m_waiting.push_back([this, item, cost, batchNumber, expiryDate] {
            addProduct(item, cost, batchNumber, expiryDate);
        });
        return;
    }
    if (countOneMore(item.id, batchNumber, expiryDate))
        return;
    addLine(purchase_form::deliveryLine(item, cost, batchNumber, expiryDate, today()));
}

void PurchaseForm::addLine(const PurchaseDraftLine& line) {
    if (m_locked)
        return;
    PurchaseFormState next = state();
    next.lines.push_back(line);
    const int index = static_cast<int>(next.lines.size()) - 1;
    publish(std::move(next), false);
    remember(index);
}

// Returns false when no line can take the unit, and addProduct then creates one. With an exact
// batch match only the quantity changes and the given expiry is ignored.
bool PurchaseForm::countOneMore(const QString& productId, const std::optional<QString>& batchNumber,
                                const std::optional<QDate>& expiryDate) {
    if (m_locked)
        return false;
    // Batches compare trimmed and in upper case, so " ab12" matches "AB12"; no batch becomes an
    // empty string, which matches only lines whose batch is blank.
    const QString b = batchNumber ? batchNumber->trimmed().toUpper() : QString();
    const QList<PurchaseDraftLine>& lines = state().lines;
    int found = -1;
    // Searching from the end picks the most recently added of several matching lines.
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
        if (lines[i].productId == productId && lines[i].batchNumber.trimmed().toUpper() == b) {
            found = i;
            break;
        }
    }
    // A line of the same product with no batch yet takes the scanned one. For example, a blank
    // line of 1 scanned with "ab12" becomes a line of 2 with batch "AB12", rather than a second
    // line.
    bool adopts = false;
    if (found < 0 && !b.isEmpty()) {
        for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
            if (lines[i].productId == productId && lines[i].batchNumber.trimmed().isEmpty()) {
                found = i;
                adopts = true;
                break;
            }
        }
    }
    if (found < 0)
        return false;
    PurchaseFormState next = state();
    PurchaseDraftLine& line = next.lines[found];
    line.qty += 1;
    if (adopts) {
        line.batchNumber = b;
        if (expiryDate)
            line.expiryDate = *expiryDate;
        line.scanned = true;
    }
    publish(std::move(next), false);
    remember(found);
    return true;
}

// Gives the remembered line only while its index is in range and still holds the same product, so
// details never land on another product's line.
std::optional<int> PurchaseForm::cartonLine() const {
    if (!m_carton.index || !m_carton.productId)
        return std::nullopt;
    const int index = *m_carton.index;
    if (index < 0 || index >= state().lines.size() ||
        state().lines[index].productId != *m_carton.productId)
        return std::nullopt;
    return index;
}

// Returns the product name of the line that took the details, or nothing when the code was not
// applied. The same code may be applied again to the line, but a different one is refused until a
// line is remembered anew.
std::optional<QString> PurchaseForm::applyCartonDetails(const std::optional<QString>& batchNumber,
                                                        const QString& code,
                                                        const std::optional<QDate>& expiryDate) {
    if (m_locked || !m_carton.index || !m_carton.productId || !m_carton.at)
        return std::nullopt;
    // Exactly kCartonWindowMs still counts as in time; only a longer gap is refused.
    if (m_carton.at->msecsTo(m_clock->now()) > kCartonWindowMs)
        return std::nullopt;
    if (m_carton.appliedCode && *m_carton.appliedCode != code)
        return std::nullopt;
    const auto index = cartonLine();
    if (!index)
        return std::nullopt;
    const QString b = batchNumber ? batchNumber->trimmed().toUpper() : QString();
    const QList<PurchaseDraftLine>& lines = state().lines;
    const PurchaseDraftLine& remembered = lines[*index];
    // Another line of the product may already hold this batch; the remembered line is then folded
    // into it so the batch is not listed twice.
    if (!b.isEmpty()) {
        int other = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (i != *index && lines[i].productId == remembered.productId &&
                lines[i].batchNumber.trimmed().toUpper() == b) {
                other = i;
                break;
            }
        }
        if (other >= 0) {
            // A merge keeps only the quantity of the scanned line: one that
            // carries extras (free units, a discount, a price, a promise)
            // would lose them, so it is left for the person to sort out.
            if (purchaseFormLineHasExtras(remembered))
                return std::nullopt;
            PurchaseFormState next = state();
            next.lines[other].qty += remembered.qty;
            const QString name = next.lines[other].productName;
            next.lines.removeAt(*index);
            // Removing the remembered line moves later ones up by one: with it at 1 and the other
            // at 3, the merged line ends at 2, while an other at 0 stays at 0.
            const int merged = other > *index ? other - 1 : other;
            publish(std::move(next), true);
            m_carton.index = merged;
            m_carton.at = m_clock->now();
            m_carton.appliedCode = code;
            return name;
        }
    }
    // Works on a copy, and a missing batch or expiry leaves the line's own value in place.
    PurchaseDraftLine line = remembered;
    if (!b.isEmpty())
        line.batchNumber = b;
    if (expiryDate)
        line.expiryDate = *expiryDate;
    line.scanned = true;
    const QString name = line.productName;
    updateLine(*index, line);
    m_carton.appliedCode = code;
    return name;
}

void PurchaseForm::updateLine(int index, const PurchaseDraftLine& line) {
    if (m_locked || index < 0 || index >= state().lines.size())
        return;
    PurchaseFormState next = state();
    next.lines[index] = line;
    publish(std::move(next), true);
}

void PurchaseForm::removeLine(int index) {
    if (m_locked || index < 0 || index >= state().lines.size())
        return;
    // Removal shifts the later indexes, so the remembered line is dropped first.
    forget();
    PurchaseFormState next = state();
    next.lines.removeAt(index);
    publish(std::move(next), true);
}

void PurchaseForm::setLineLevel(int index, PackLevel level) {
    if (index < 0 || index >= state().lines.size())
        return;
    updateLine(index, state().lines[index].inLevel(level));
}

void PurchaseForm::setSupplier(const SupplierRow& supplier) {
    if (m_locked)
        return;
    PurchaseFormChanges changes;
    changes.supplierId = supplier.id;
    changes.supplierName = supplier.name;
    publish(state().copyWith(changes), false);
}

void PurchaseForm::setSupplierDoc(const std::optional<QString>& number,
                                  const std::optional<QDate>& date) {
    if (m_locked)
        return;
    PurchaseFormChanges changes;
    changes.supplierDocNo = number;
    changes.supplierDocDate = date;
    PurchaseFormState next = state().copyWith(changes);
    // A date that was given settles the unread mark; a number alone leaves the mark as it was.
    if (date)
        next.supplierDocDateUnread = false;
    publish(std::move(next), false);
}

void PurchaseForm::clearSupplierDocDate() {
    if (m_locked)
        return;
    PurchaseFormState next = state();
    next.supplierDocDate.reset();
    next.supplierDocDateUnread = false;
    publish(std::move(next), false);
}

void PurchaseForm::setSupplierDocDateUnread(bool unread) {
    if (m_locked)
        return;
    PurchaseFormState next = state();
    next.supplierDocDateUnread = unread;
    publish(std::move(next), false);
}

void PurchaseForm::setSupplierDiscountUnread(bool unread) {
    if (m_locked)
        return;
    PurchaseFormState next = state();
    next.supplierDiscountUnread = unread;
    publish(std::move(next), false);
}

void PurchaseForm::setSettlement(PurchaseSettlement settlement) {
    if (m_locked)
        return;
    PurchaseFormState next = state();
    next.settlement = settlement;
    // Cash starts as paid in full, any other settlement as nothing paid.
    next.paidIqd = settlement == PurchaseSettlement::cash ? next.totalIqd() : 0;
    publish(std::move(next), false);
}

void PurchaseForm::setPaid(std::int64_t amountIqd) {
    if (m_locked)
        return;
    PurchaseFormState next = state();
    // Limits the amount to between 0 and the total: 60000 against a total of 50000 becomes 50000.
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    next.paidIqd =
        std::clamp<std::int64_t>(amountIqd, 0, std::max<std::int64_t>(0, next.totalIqd()));
    publish(std::move(next), false);
}

void PurchaseForm::setSupplierDiscountPercent(int percent) {
    if (m_locked)
        return;
    PurchaseFormState next = state();
    next.supplierDiscountPercent = std::clamp(percent, 0, 100);
    next.supplierDiscountUnread = false;
    publish(std::move(next), false);
}

void PurchaseForm::setOpening(bool opening) {
    if (m_locked || state().opening == opening)
        return;
    // Starts from a default state, so the supplier, document and payment fields are dropped and
    // only the draft id and lines carry over. The discount is also kept when leaving opening mode,
    // where loose pieces are zeroed.
    PurchaseFormState next;
    next.draftId = state().draftId;
    next.opening = opening;
    next.lines = state().lines;
    if (!opening) {
        for (PurchaseDraftLine& line : next.lines)
            line.loosePieces = 0;
        next.supplierDiscountPercent = state().supplierDiscountPercent;
    }
    publish(std::move(next), false);
}

void PurchaseForm::addShortages(const QList<PurchaseLineRecord>& records) {
    if (m_locked)
        return;
    QSet<QString> onForm;
    for (const PurchaseDraftLine& line : state().lines)
        onForm.insert(line.productId);
    const QDate day = today();
    QList<PurchaseDraftLine> added;
    for (const PurchaseLineRecord& record : records) {
        // A product already on the form is skipped, leaving its quantity untouched.
        if (onForm.contains(record.productId))
            continue;
        PurchaseDraftLine line;
        std::optional<PackConfig> pack;
        // A pack that is not split is treated as no pack, so the line counts strips with a factor
        // of 1.
        if (record.pack && record.pack->isSplit())
            pack = record.pack;
        line.pack = pack;
        line.level = pack ? pack->defaultBuyLevel() : PackLevel::strip;
        const std::int64_t f = pack ? pack->factor(line.level) : 1;
        // Rounds up to whole units of the buying level so the shortage is covered: 25 at a factor
        // of 10 gives (25 + 9) / 10 = 3. The result is at least 1.
        line.qty = std::max<std::int64_t>(1, (record.qty + f - 1) / f);
        line.unitCostIqd = purchase_form::levelCost(pack, line.level, record.cost);
        line.expiryDate = purchase_form::defaultExpiry(day);
        line.productId = record.productId;
        line.productName = record.productName;
        line.currentPriceIqd = record.currentPriceIqd;
        line.currentBoxPriceIqd = record.currentBoxPriceIqd;
        line.qtyOnHand = record.qtyOnHand;
        added.push_back(line);
    }
    // Nothing new means no publish, so the state is left alone.
    if (added.isEmpty())
        return;
    PurchaseFormState next = state();
    next.lines += added;
    publish(std::move(next), true);
}

void PurchaseForm::clearLines() {
    if (m_locked)
        return;
    forget();
    PurchaseFormState next = state();
    next.lines.clear();
    publish(std::move(next), false);
}

void PurchaseForm::reset(bool opening) {
    forget();
    setState(PurchaseFormState::fresh(opening));
}

void PurchaseForm::lock() {
    m_locked = true;
}

void PurchaseForm::unlock() {
    // The lock is released before the replay, otherwise each waiting call would queue itself
    // again. The queue is emptied first too, so calls queued during the replay go to a fresh list
    // and not the one being walked.
    m_locked = false;
    const QList<std::function<void()>> waiting = std::exchange(m_waiting, {});
    for (const auto& run : waiting)
        run();
}

}  // namespace velora
