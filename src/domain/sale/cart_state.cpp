/*
 * Works out a bill's amounts and applies the cart operations to copies, so a caller's cart is
 * never altered and must be replaced by the returned one. Operations on one line mostly go through
 * cartWithLine, and those that change a count, level or discount hold the discount within the
 * line's gross. The invoice discount stays apart on the cart until discountShares splits it;
 * toDraft and cartTotalsOf both rely on that split, so the posted lines and the displayed discount
 * agree.
 */
#include "domain/sale/cart_state.h"

#include "domain/common/iqd.h"
#include "domain/sale/invoice_discount.h"

#include <algorithm>

namespace velora {

namespace {

// A negative cap is raised to 0 first, because std::clamp requires an upper bound not below the
// lower one: a cap of -5 yields 0.
std::int64_t cartClamp(std::int64_t amount, std::int64_t cap) {
    return std::clamp<std::int64_t>(amount, 0, std::max<std::int64_t>(cap, 0));
}

// The line with its discount cut to its gross.
CartLine cartCapped(CartLine line) {
    line.discountIqd = cartClamp(line.discountIqd, line.grossIqd());
    return line;
}

// Runs `change` on the copy's line for the product and stops at the first match, which is enough
// with one line per product. Without a match the cart comes back unchanged.
template <class F>
CartState cartWithLine(const CartState& cart, const QString& productId, F&& change) {
    CartState next = cart;
    for (CartLine& line : next.lines) {
        if (line.productId == productId) {
            change(line);
            return next;
        }
    }
    return cart;
}

}  // namespace

// Counts below 1 are read as 1 here; the line's own fields stay as stored.
PackConfig CartLine::pack() const {
    return PackConfig(dosageForm, std::max<std::int64_t>(1, stripsPerBox),
                      std::max<std::int64_t>(1, piecesPerStrip));
}

std::int64_t CartLine::unitFactor() const {
    return pack().factor(level);
}

// The piece price passed on is the line's stored one, which lineFromItem has already worked out
// with its caller's margin.
PackPricing CartLine::pricing() const {
    return PackPricing{.pack = pack(),
                       .stripPriceIqd = stripPriceIqd,
                       .boxPriceIqd = boxPriceIqd,
                       .piecePriceIqd = piecePriceIqd,
                       .pieceMarginPct = 25};
}

std::optional<QString> CartLine::unitName() const {
    const PackConfig p = pack();
    if (!p.isSplit())
        return std::nullopt;
    return p.nameOf(level);
}

std::int64_t CartState::units() const {
    std::int64_t sum = 0;
    for (const CartLine& line : lines)
        sum += line.qty;
    return sum;
}

std::int64_t CartState::subtotalIqd() const {
    std::int64_t sum = 0;
    for (const CartLine& line : lines)
        sum += line.grossIqd();
    return sum;
}

// The nets are gathered in line order, so share i belongs to line i; postingLines indexes the
// result that way.
std::vector<std::int64_t> CartState::discountShares() const {
    std::vector<std::int64_t> nets;
    nets.reserve(static_cast<std::size_t>(lines.size()));
    for (const CartLine& line : lines)
        nets.push_back(line.netIqd());
    return invoiceDiscountShares(invoiceDiscountIqd, nets);
}

QList<CartLine> CartState::postingLines() const {
    if (invoiceDiscountIqd < 1)
        return lines;
    const std::vector<std::int64_t> shares = discountShares();
    QList<CartLine> posting = lines;
    for (qsizetype i = 0; i < posting.size(); ++i)
        posting[i].discountIqd += shares[static_cast<std::size_t>(i)];
    return posting;
}

std::int64_t CartState::discountIqd() const {
    std::int64_t sum = 0;
    for (const CartLine& line : lines)
        sum += line.discountIqd;
    // Adds the shares as split, not the entered invoice discount, so the sum equals the discounts
    // on postingLines even if the split hands out a different amount.
    if (invoiceDiscountIqd >= 1) {
        for (std::int64_t share : discountShares())
            sum += share;
    }
    return sum;
}

// A credit bill with 5,000 paid now posts as mixed; with 0 paid it stays credit. The cart's own
// kind is not changed.
PaymentKind CartState::postingKind() const {
    if (paymentKind == PaymentKind::credit && cashPaidIqd > 0)
        return PaymentKind::mixed;
    return paymentKind;
}

bool CartState::takesCash() const {
    return paymentKind == PaymentKind::cash ||
           (paymentKind == PaymentKind::credit && cashPaidIqd >= 1);
}

// The pointer leads into this cart's list, so use it only while the cart lives and its lines are
// not modified.
const CartLine* CartState::lineOf(const QString& productId) const {
    for (const CartLine& line : lines) {
        if (line.productId == productId)
            return &line;
    }
    return nullptr;
}

SaleDraft CartState::toDraft() const {
    SaleDraft draft;
    draft.id = id;
    for (const CartLine& line : postingLines()) {
        draft.lines.append(SaleDraftLine{.productId = line.productId,
                                         .productName = line.productName,
                                         .qty = line.qty,
                                         .unitPriceIqd = line.unitPriceIqd,
                                         .discountIqd = line.discountIqd,
                                         .unitFactor = line.unitFactor(),
                                         .unitName = line.unitName()});
    }
    draft.paymentKind = postingKind();
    // Tests the cart's own kind, since postingKind has already turned a part-paid credit bill into
    // mixed. A cash bill sends 0 even when cashPaidIqd still holds an amount.
    draft.cashPaidIqd = paymentKind == PaymentKind::credit ? cashPaidIqd : 0;
    draft.customerId = customerId;
    draft.customerName = customerName;
    draft.overrides = overrides;
    draft.note = note;
    return draft;
}

CartState freshCart(QString id, PaymentKind paymentKind) {
    CartState cart;
    cart.id = std::move(id);
    cart.paymentKind = paymentKind;
    return cart;
}

CartLine lineFromItem(const CatalogueItem& item, std::optional<PackLevel> level, std::int64_t qty,
                      std::int64_t pieceMarginPct) {
    const PackPricing pricing{.pack = item.pack(),
                              .stripPriceIqd = item.defaultPriceIqd,
                              .boxPriceIqd = item.boxPriceIqd,
                              .piecePriceIqd = item.piecePriceIqd,
                              .pieceMarginPct = pieceMarginPct};
    PackLevel at = level.value_or(pricing.pack.defaultSaleLevel());
    // The level must be settled before the line is built, because the unit price is taken at it.
    if (!pricing.pack.offers(at))
        at = pricing.pack.defaultSaleLevel();
    // Strip and box prices are copied as the item has them, while the piece price is stored
    // already worked out, so add and setLevel can reprice the line later without the catalogue
    // item.
    return CartLine{.productId = item.id,
                    .productName = item.name,
                    .unitPriceIqd = pricing.priceOf(at),
                    .qty = qty,
                    .level = at,
                    .discountIqd = 0,
                    .stripsPerBox = pricing.pack.stripsPerBox(),
                    .piecesPerStrip = pricing.pack.piecesPerStrip(),
                    .stripPriceIqd = item.defaultPriceIqd,
                    .boxPriceIqd = item.boxPriceIqd,
                    .piecePriceIqd = pricing.priceOf(PackLevel::piece),
                    .dosageForm = item.dosageForm,
                    .requiresPrescription = item.requiresPrescription,
                    .isControlled = item.isControlled};
}

namespace cart_ops {

CartState add(const CartState& cart, const CartLine& added) {
    if (added.qty < 1)
        return cart;
    CartState next = cart;
    for (CartLine& line : next.lines) {
        if (line.productId != added.productId)
            continue;
        if (line.level == added.level) {
            line.qty += added.qty;
        } else {
            // Both counts are brought to pieces with the existing line's pack, not the added
            // line's, so they are comparable even if the catalogue changed in between.
            const std::int64_t pieces = added.qty * line.pack().factor(added.level);
            const std::int64_t factor = line.unitFactor();
            // With 30 pieces to a box and 10 to a strip, 3 strips added to 2 boxes are 30 pieces
            // and make 3 boxes. One strip is 10 pieces, does not divide by 30, and turns the line
            // into 60 + 10 = 70 pieces.
            if (pieces % factor == 0) {
                line.qty += pieces / factor;
            } else {
                // Into pieces. The kept discount is capped at the merged
                // line's value on the discount step, not at the old count's
                // worth in pieces.
                const std::int64_t oldPieces = line.pieces();
                // The old piece count has to be read before this change, because pieces() depends
                // on the level: 2 boxes of 30 would otherwise count as 2 instead of 60.
                line.level = PackLevel::piece;
                line.unitPriceIqd = line.pricing().priceOf(PackLevel::piece);
                line.qty = oldPieces + pieces;
                if (line.discountIqd > line.grossIqd())
                    line.discountIqd = roundDiscount(line.discountIqd, line.grossIqd());
            }
        }
        // Runs after every kind of merge, so the discount stays within the gross whatever the
        // rounding step returned.
        line = cartCapped(std::move(line));
        return next;
    }
    CartLine fresh = added;
    // A discount on the added line is dropped either way: a merge reads only its count and level,
    // and a new line starts at 0.
    fresh.discountIqd = 0;
    next.lines.append(std::move(fresh));
    return next;
}

std::optional<std::pair<PackLevel, std::int64_t>> scannedLevel(const PackConfig& pack,
                                                               std::int64_t pieces) {
    if (pieces <= 1)
        return std::nullopt;
    // Largest level first: with boxes of 30 and strips of 10, all levels offered, 60 pieces give 2
    // boxes, 20 give 2 strips and 25 give 25 pieces.
    for (PackLevel level : {PackLevel::box, PackLevel::strip, PackLevel::piece}) {
        if (!pack.offers(level))
            continue;
        const std::int64_t factor = pack.factor(level);
        if (pieces % factor == 0)
            return std::make_pair(level, pieces / factor);
    }
    return std::make_pair(PackLevel::strip, pieces);
}

CartState setQty(const CartState& cart, const QString& productId, std::int64_t qty) {
    // A count of 0 or less takes the line off, together with the product's grants.
    if (qty <= 0)
        return remove(cart, productId);
    return cartWithLine(cart, productId, [qty](CartLine& line) {
        line.qty = qty;
        // A smaller count can leave the discount too high: 5 units at 1,000 with 3,000 off, cut to
        // 2 units, keep only 2,000 off.
        line = cartCapped(std::move(line));
    });
}

// The count is kept, not converted: 2 boxes become 2 strips, priced anew from the line's stored
// prices.
CartState setLevel(const CartState& cart, const QString& productId, PackLevel level) {
    return cartWithLine(cart, productId, [level](CartLine& line) {
        if (line.level == level || !line.pack().offers(level))
            return;
        line.level = level;
        line.unitPriceIqd = line.pricing().priceOf(level);
        line = cartCapped(std::move(line));
    });
}

CartState remove(const CartState& cart, const QString& productId) {
    if (!cart.lineOf(productId))
        return cart;
    CartState next = cart;
    next.lines.removeIf([&](const CartLine& line) { return line.productId == productId; });
    // The product's grants leave with its line, so adding the product again does not inherit an
    // earlier approval.
    next.overrides.removeIf(
        [&](const OverrideGrant& grant) { return grant.productId == productId; });
    return next;
}

// Only the line returns; grants dropped by remove have to be given again.
CartState restore(const CartState& cart, const CartLine& line, qsizetype index) {
    if (line.productId.isEmpty() || line.qty < 1 || cart.lineOf(line.productId))
        return cart;
    CartState next = cart;
    next.lines.insert(std::clamp<qsizetype>(index, 0, next.lines.size()), line);
    return next;
}

CartState setLineDiscount(const CartState& cart, const QString& productId, std::int64_t amount) {
    return cartWithLine(cart, productId, [amount](CartLine& line) {
        line.discountIqd = cartClamp(amount, line.grossIqd());
    });
}

CartState setDiscounts(const CartState& cart, const QHash<QString, std::int64_t>& lineDiscounts,
                       std::int64_t invoiceDiscount) {
    CartState next = cart;
    // Replaces every line discount: a product missing from the hash goes to 0 and does not keep
    // its old value.
    for (CartLine& line : next.lines)
        line.discountIqd = cartClamp(lineDiscounts.value(line.productId, 0), line.grossIqd());
    next.invoiceDiscountIqd = std::max<std::int64_t>(0, invoiceDiscount);
    return next;
}

CartState grantOverride(const CartState& cart, const OverrideGrant& grant) {
    CartState next = cart;
    // Holds one grant per kind and product; a repeated one replaces the earlier and moves to the
    // end.
    next.overrides.removeIf([&](const OverrideGrant& held) {
        return held.kind == grant.kind && held.productId == grant.productId;
    });
    next.overrides.append(grant);
    return next;
}

}  // namespace cart_ops

CartTotals cartTotalsOf(const CartState& cart, std::int64_t cashStep, std::int64_t tenderedIqd) {
    CartTotals totals;
    totals.subtotalIqd = cart.subtotalIqd();
    totals.discountIqd = cart.discountIqd();
    const std::int64_t net = totals.subtotalIqd - totals.discountIqd;
    // Rounding comes after all discounts and its delta is signed: a net of 10,100 with a delta of
    // -100 totals 10,000.
    totals.roundingIqd = Iqd::roundingDelta(net, cashStep);
    totals.totalIqd = net + totals.roundingIqd;
    totals.tenderedIqd = std::max<std::int64_t>(0, tenderedIqd);
    return totals;
}

}  // namespace velora
