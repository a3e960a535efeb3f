/*
 * Computes what a purchase draft line costs, is worth and may earn, and moves a line between pack
 * levels. The derived figures are recalculated from the line's fields on each call: the paid value
 * after discount feeds the diluted costs, these value the loose pieces, and the line value is then
 * set against the expected revenue. Edits return changed copies through copyWith() and leave the
 * original alone. The draft itself looks for repeated batches, and the free functions round strip
 * prices and label supplier documents split into parts.
 */
#include "domain/purchasing/purchase_draft.h"

#include "domain/purchasing/purchase_money.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace velora {

namespace purchase_settlement {
QString wire(PurchaseSettlement settlement) {
    return settlement == PurchaseSettlement::credit ? QStringLiteral("credit")
                                                    : QStringLiteral("cash");
}
QString toString(PurchaseSettlement settlement) {
    return QStringLiteral("PurchaseSettlement.") + wire(settlement);
}
}  // namespace purchase_settlement

// The expiry is reduced to its month, so 5 and 28 March 2027 give the same key. An invalid expiry
// becomes a null date.
BatchKey BatchKey::of(const QString& productId, const QString& batchNumber, const QDate& expiry) {
    // One lot is one batch whichever case it was typed, scanned or received
    // in: the number is trimmed and upper-cased here, once, for every line.
    return BatchKey{productId, batchNumber.trimmed().toUpper(),
                    expiry.isValid() ? QDate(expiry.year(), expiry.month(), 1) : QDate()};
}

QString BatchKey::toString() const {
    const QString month =
        expiry.isValid() ? QString::number(expiry.year()) + QLatin1Char('-') +
                               QString::number(expiry.month()).rightJustified(2, QLatin1Char('0'))
                         : QString();
    return productId + QLatin1Char('/') + batchNumber + QLatin1Char('/') + month;
}

// An empty optional in the changes means "keep", so it cannot erase a field; the clear flags do
// that.
PurchaseDraftLine PurchaseDraftLine::copyWith(const PurchaseLineChanges& c) const {
    PurchaseDraftLine out = *this;
    if (c.batchNumber)
        out.batchNumber = *c.batchNumber;
    if (c.bonusQty)
        out.bonusQty = *c.bonusQty;
    if (c.cashBonusIqd)
        out.cashBonusIqd = *c.cashBonusIqd;
    if (c.cashBonusOwed)
        out.cashBonusOwed = *c.cashBonusOwed;
    if (c.cashSettlement)
        out.cashSettlement = *c.cashSettlement;
    if (c.discountIqd)
        out.discountIqd = *c.discountIqd;
    if (c.expiryDate)
        out.expiryDate = *c.expiryDate;
    // Setting a date marks the expiry as entered unless the change states the flag itself.
    out.expiryEntered = c.expiryEntered ? *c.expiryEntered : (expiryEntered || c.expiryDate);
    if (c.level)
        out.level = *c.level;
    if (c.loosePieces)
        out.loosePieces = *c.loosePieces;
    if (c.promisedBonusQty)
        out.promisedBonusQty = *c.promisedBonusQty;
    if (c.promisedExpectedBy)
        out.promisedExpectedBy = c.promisedExpectedBy;
    if (c.qty)
        out.qty = *c.qty;
    if (c.repId)
        out.repId = c.repId;
    // Changing the batch number or expiry ends the scanned state, even if the new value equals the
    // old one, unless the change sets the flag explicitly.
    out.scanned = c.scanned ? *c.scanned : (scanned && !c.batchNumber && !c.expiryDate);
    if (c.settlesCommitmentId)
        out.settlesCommitmentId = c.settlesCommitmentId;
    if (c.suggestedPriceIqd)
        out.suggestedPriceIqd = c.suggestedPriceIqd;
    if (c.unitCostIqd)
        out.unitCostIqd = *c.unitCostIqd;
    // The clear flags come after the assignments, so clearing wins when a change does both.
    if (c.clearSuggestedPrice)
        out.suggestedPriceIqd.reset();
    if (c.clearSettles)
        out.settlesCommitmentId.reset();
    if (c.clearRep)
        out.repId.reset();
    if (c.clearPromise) {
        out.promisedBonusQty = 0;
        out.promisedExpectedBy.reset();
    }
    return out;
}

// Restates quantities, cost, price and discount in another pack level. Without a pack, or for a
// level that is piece, already current or not offered, the line comes back unchanged, so a caller
// must compare the level to know whether it moved.
PurchaseDraftLine PurchaseDraftLine::inLevel(PackLevel newLevel) const {
    if (!pack || newLevel == level || newLevel == PackLevel::piece || !pack->offers(newLevel))
        return *this;
    const std::int64_t a = unitFactor();
    const std::int64_t b = pack->factor(newLevel);
    const bool up = b > a;
    // The whole-number ratios rely on the larger factor being a multiple of the smaller.
    const std::int64_t k = up ? b / a : 1;
    const std::int64_t down = up ? 1 : a / b;
    // Up: to the nearest whole unit; down: multiplied out.
    auto convert = [&](std::int64_t units) {
        // Adding half of k rounds to the nearest unit: with k = 10, 14 becomes 1 and 15 becomes 2.
        return up ? (units + k / 2) / k : purchase_money::mulSat(units, down);
    };

    PurchaseLineChanges c;
    c.level = newLevel;
    // Going down, a / 2 rounds the cost half up, and the product is formed in Wide before
    // dividing. From factor 100 to 10, a cost of 10005 becomes (100050 + 50) / 100 = 1001.
    const std::int64_t cost =
        up ? purchase_money::mulSat(unitCostIqd, k)
           : static_cast<std::int64_t>((purchase_money::Wide(b) * unitCostIqd + a / 2) / a);
    c.unitCostIqd = cost;

    std::int64_t folded = 0;
    // At factor 1 a unit is as small as a loose piece, so the loose pieces join the quantity: 2
    // units of factor 10 and 3 loose become 23.
    if (b == 1 && loosePieces > 0) {
        folded = loosePieces;
        c.loosePieces = 0;
    }
    std::int64_t newQty = convert(qty);
    // Rounding must not make a paid quantity vanish: 3 at k = 10 would round to 0 and is kept at
    // 1.
    if (up && qty > 0)
        newQty = std::max<std::int64_t>(newQty, 1);
    newQty = purchase_money::addSat(newQty, folded);
    c.qty = newQty;
    c.bonusQty = convert(bonusQty);
    c.promisedBonusQty = convert(promisedBonusQty);

    if (suggestedPriceIqd) {
        const std::int64_t perBox = pack->stripsPerBox();
        const std::int64_t price = *suggestedPriceIqd;
        // The strip price is rounded up to a step of 250, so going to strips and back need not
        // restore the box price: 10000 at 3 strips gives 3500, then 10500.
        if (newLevel == PackLevel::box) {
            c.suggestedPriceIqd = purchase_money::mulSat(price, perBox);
        } else if (price < 1) {
            c.suggestedPriceIqd = 0;
        } else if (perBox > 1) {
            c.suggestedPriceIqd = stripPriceOfBox(price, perBox);
        }
    }
    // Rounding can shrink the paid value below the discount. 14 units at 1000 moved up by k = 10
    // become 1 at 10000, so a discount of 12000 is cut to 10000.
    c.discountIqd = std::min(discountIqd, purchase_money::mulSat(newQty, cost));
    return copyWith(c);
}

// Other methods divide by this, so a pack's factor must not be zero; a line without a pack counts
// each unit as one piece.
std::int64_t PurchaseDraftLine::unitFactor() const {
    return pack ? pack->factor(level) : 1;
}

bool PurchaseDraftLine::settlesPromise() const {
    return settlesCommitmentId && !settlesCommitmentId->isEmpty();
}

// Bonus units that settle an earlier commitment do not lower the cost: 10 paid and 2 bonus spread
// over 12, or over 10 when they settle one.
std::int64_t PurchaseDraftLine::dilutingBonusQty() const {
    return settlesPromise() ? 0 : bonusQty;
}

std::int64_t PurchaseDraftLine::costableQty() const {
    return purchase_money::addSat(qty, dilutingBonusQty());
}

namespace {
// The paper value of the paid units after the line discount.
std::int64_t purchaseDraftPaidValue(const PurchaseDraftLine& line) {
    return purchase_money::addSat(purchase_money::mulSat(line.qty, line.unitCostIqd),
                                  -line.discountIqd);
}
}  // namespace

// Spreads the paid value over pieces, dropping the fraction: 10 units at 1000 less 500, with 2
// bonus and factor 10, give 9500 / 120 = 79. A line with only loose pieces has nothing to spread
// over and uses the undiluted unit cost.
std::int64_t PurchaseDraftLine::dilutedPieceCostIqd() const {
    const std::int64_t d = purchase_money::mulSat(costableQty(), unitFactor());
    if (d != 0)
        return purchaseDraftPaidValue(*this) / d;
    return unitCostIqd / unitFactor();
}

std::int64_t PurchaseDraftLine::dilutedUnitCostIqd() const {
    const std::int64_t n = costableQty();
    return n == 0 ? 0 : purchaseDraftPaidValue(*this) / n;
}

std::int64_t PurchaseDraftLine::looseValueIqd() const {
    return purchase_money::mulSat(loosePieces, dilutedPieceCostIqd());
}

// The bonus adds no value of its own. Continuing the figures of dilutedPieceCostIqd(), 5 loose
// pieces make 10000 + 395 - 500 = 9895.
std::int64_t PurchaseDraftLine::lineValueIqd() const {
    return purchase_money::addSat(
        purchase_money::addSat(purchase_money::mulSat(qty, unitCostIqd), looseValueIqd()),
        -discountIqd);
}

std::int64_t PurchaseDraftLine::currentLevelPriceIqd() const {
    if (level != PackLevel::box)
        return currentPriceIqd;
    const std::int64_t perBox = pack ? pack->stripsPerBox() : 1;
    if (perBox <= 1)
        return currentPriceIqd;
    // A box price of its own takes precedence over the strip price multiplied up.
    if (currentBoxPriceIqd)
        return *currentBoxPriceIqd;
    return purchase_money::mulSat(currentPriceIqd, perBox);
}

// A suggested price wins even when it is zero, whereas a current price of zero counts as unknown
// and leaves revenue and profit without a value.
std::optional<std::int64_t> PurchaseDraftLine::effectivePriceIqd() const {
    if (suggestedPriceIqd)
        return suggestedPriceIqd;
    const std::int64_t current = currentLevelPriceIqd();
    if (current > 0)
        return current;
    return std::nullopt;
}

std::optional<std::int64_t> PurchaseDraftLine::expectedRevenueIqd() const {
    const auto price = effectivePriceIqd();
    if (!price)
        return std::nullopt;
    // Bonus units earn revenue too, including those that settle a commitment. Loose pieces
    // multiply before dividing to keep the fraction longer: 5 at 750 with factor 100 give 37, not
    // 35.
    return purchase_money::addSat(
        purchase_money::mulSat(purchase_money::addSat(qty, bonusQty), *price),
        purchase_money::mulSat(loosePieces, *price) / unitFactor());
}

std::optional<std::int64_t> PurchaseDraftLine::expectedProfitIqd() const {
    const auto revenue = expectedRevenueIqd();
    if (!revenue)
        return std::nullopt;
    // The cash bonus is not part of this profit; projectedUnitCostIqd() is where it is deducted.
    return purchase_money::addSat(*revenue, -lineValueIqd());
}

std::optional<double> PurchaseDraftLine::expectedMarginPercent() const {
    const auto revenue = expectedRevenueIqd();
    const auto profit = expectedProfitIqd();
    if (!revenue || !profit || *revenue == 0)
        return std::nullopt;
    // Scaling by 1000 and dividing by 10 keeps one decimal: 1000 of 3000 gives 33.3.
    return std::round(double(*profit) / double(*revenue) * 1000.0) / 10.0;
}

std::optional<std::int64_t> PurchaseDraftLine::priceDeltaIqd() const {
    const std::int64_t current = currentLevelPriceIqd();
    if (!suggestedPriceIqd || current <= 0 || *suggestedPriceIqd == current)
        return std::nullopt;
    return purchase_money::addSat(*suggestedPriceIqd, -current);
}

// The unit cost if the promise is kept: promised units join the divisor and the cash bonus comes
// off the value. 10 at 1000 with 2 bonus, 3 promised and 1000 cash give 9000 / 15 = 600. A cash
// bonus above the paid value yields 0, not a negative cost.
std::int64_t PurchaseDraftLine::projectedUnitCostIqd() const {
    const std::int64_t n =
        purchase_money::addSat(purchase_money::addSat(qty, bonusQty), promisedBonusQty);
    if (n == 0)
        return 0;
    const std::int64_t value = purchase_money::addSat(purchaseDraftPaidValue(*this), -cashBonusIqd);
    const double cost = std::round(double(value) / double(n));
    return cost < 0 ? 0 : static_cast<std::int64_t>(cost);
}

std::optional<QString> PurchaseDraftLine::unitName() const {
    if (!pack || pack->levels().size() < 2)
        return std::nullopt;
    return pack->nameOf(level);
}

// Takes the last entry of levels() as the loose unit; a line already at that level has none.
std::optional<QString> PurchaseDraftLine::looseUnitName() const {
    if (!pack)
        return std::nullopt;
    const QList<PackLevel> levels = pack->levels();
    if (levels.size() < 2 || levels.last() == level)
        return std::nullopt;
    return pack->nameOf(levels.last());
}

// Lists each repeated key once, in the order the repeats are met: lines A, B, B, A, A give B, A.
QList<BatchKey> PurchaseDraft::duplicateBatchKeys() const {
    QSet<BatchKey> seen;
    QSet<BatchKey> reported;
    QList<BatchKey> repeats;
    for (const PurchaseDraftLine& line : lines) {
        const BatchKey key = line.batchKey();
        if (seen.contains(key)) {
            if (!reported.contains(key)) {
                reported.insert(key);
                repeats.push_back(key);
            }
        } else {
            seen.insert(key);
        }
    }
    return repeats;
}

PurchaseDraft PurchaseDraft::continuingSupplierDoc() const {
    PurchaseDraft out = *this;
    out.continuesSupplierDoc = true;
    return out;
}

// Rounds up twice, to a whole amount and then to a multiple of 250: 10000 over 3 strips is 3334,
// then 3500. The outer remainder keeps an exact multiple from gaining another 250.
std::int64_t stripPriceOfBox(std::int64_t boxPriceIqd, std::int64_t stripsPerBox) {
    if (boxPriceIqd < 1)
        return 0;
    const std::int64_t perBox = std::max<std::int64_t>(stripsPerBox, 1);
    const std::int64_t strip = boxPriceIqd / perBox + (boxPriceIqd % perBox != 0 ? 1 : 0);
    return purchase_money::addSat(strip, (250 - strip % 250) % 250);
}

QString supplierDocLabel(const QString& docNo, int parts) {
    if (parts < 2)
        return docNo;
    return docNo + QStringLiteral(" (") + QString::number(parts) + QStringLiteral(" أجزاء)");
}

// `part` is printed as given, so the caller must count from 1.
QString supplierDocPartLabel(const QString& docNo, int part, int parts) {
    if (parts < 2)
        return docNo;
    return docNo + QStringLiteral(" — الجزء ") + QString::number(part) + QStringLiteral(" من ") +
           QString::number(parts);
}

}  // namespace velora
