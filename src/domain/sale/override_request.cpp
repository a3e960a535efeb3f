/*
 * Works out which approvals a bill needs, words them, and turns an approved request into a grant.
 * The below-cost and discount checks derive a figure from the cart and stay silent when
 * `coveringGrant` finds an approval for it among the cart's overrides; otherwise a factory builds
 * the request. The credit check relies on the customer's position instead and does not look at
 * grants. `grantFor` copies the request's figure into the grant, which is how a later check
 * recognises what was already approved.
 */
#include "domain/sale/override_request.h"

#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/sale/batch_number.h"

#include <algorithm>

namespace velora {

namespace {

// Products of amounts and percentages that must not wrap.
__extension__ typedef __int128 OverrideWide;

// a ÷ b rounded to the nearest whole number, halves away from zero; b > 0.
std::int64_t overrideRoundDiv(std::int64_t a, std::int64_t b) {
    // Adding `b` to twice `a` and dividing by twice `b` adds one half before truncation. Integer
    // division truncates towards zero, so a negative `a` is negated first to mirror the result: 7
    // ÷ 2 gives 16 / 4 = 4, and -7 ÷ 2 gives -4.
    const OverrideWide twice = static_cast<OverrideWide>(a) * 2;
    const OverrideWide q = a >= 0 ? (twice + b) / (2 * static_cast<OverrideWide>(b))
                                  : -((-twice + b) / (2 * static_cast<OverrideWide>(b)));
    return static_cast<std::int64_t>(q);
}

QString overrideNumber(std::int64_t value) {
    return QString::number(value);
}

}  // namespace

OverrideRequest OverrideRequests::expired(const CartLine& line,
                                          const std::optional<BatchAvailability>& batch,
                                          const QDateTime& now, std::int64_t blockedQty,
                                          bool allowedByPharmacy) {
    const QString number = batch ? batch->batchNumber : QStringLiteral("—");
    // `now` also stands in when the batch exists but has no last dispensable day.
    const QDateTime lastDay = batch ? batch->lastDispensableDay().value_or(now) : now;
    OverrideRequest request;
    request.kind = OverrideKind::expiredDispense;
    request.severity =
        allowedByPharmacy ? OverrideSeverity::requiresManager : OverrideSeverity::blocked;
    request.productId = line.productId;
    request.productName = line.productName;
    if (allowedByPharmacy) {
        const QString month = lastDay.toString(QStringLiteral("MM/yyyy"));
        request.prompt = QStringLiteral("الدفعة ") + isolate(displayBatchNumber(number)) +
                         QStringLiteral(" انتهت صلاحيتها في ") + isolate(month) +
                         QStringLiteral(" — صُرف منها ") + overrideNumber(blockedQty) +
                         QStringLiteral(" وحدة");
    } else {
        request.prompt = QStringLiteral("صرف المواد منتهية الصلاحية غير مسموح في إعدادات الصيدلية");
    }
    // The detail keeps the batch number as stored and the full timestamp, while the prompt shows
    // the display form and just the month. It is filled in even when the request is blocked.
    request.detail =
        DetailMap{{QStringLiteral("batch_number"), number},
                  {QStringLiteral("last_dispensable_day"), lastDay.toString(Qt::ISODateWithMs)},
                  {QStringLiteral("blocked_qty"), blockedQty}};
    request.figure = blockedQty;
    return request;
}

OverrideRequest OverrideRequests::negativeStock(const CartLine& line, std::int64_t available,
                                                std::int64_t requested) {
    const PackConfig pack = line.pack();
    QString availableText;
    QString requestedText;
    if (pack.isSplit()) {
        availableText = pack.formatStock(available);
        requestedText = pack.formatStock(requested);
    } else {
        // Only the available quantity carries the unit word here; in the split case `formatStock`
        // words both quantities.
        availableText = overrideNumber(available) + QStringLiteral(" وحدة");
        requestedText = overrideNumber(requested);
    }
    OverrideRequest request;
    request.kind = OverrideKind::negativeStock;
    request.severity = OverrideSeverity::advisory;
    request.productId = line.productId;
    request.productName = line.productName;
    request.prompt = QStringLiteral("المخزون يسجّل ") + availableText +
                     QStringLiteral(" والمطلوب ") + requestedText +
                     QStringLiteral(" — سيتم البيع وتسوية الفرق لاحقاً");
    request.detail = DetailMap{{QStringLiteral("requested"), requested},
                               {QStringLiteral("available"), available}};
    // The shortfall is the approved figure: 5 wanted with 3 on hand gives 2, and a negative stock
    // of -2 with 3 wanted gives 5.
    request.figure = requested - available;
    return request;
}

OverrideRequest OverrideRequests::belowCost(const CartLine& line, std::int64_t unitCostIqd,
                                            std::int64_t pieces, std::int64_t netIqd) {
    // The loss comes from the line totals, not from the rounded price per piece. Three pieces
    // costing 500 each and sold for 1,400 lose 100, although the prompt's 467 per piece would
    // suggest 99.
    const std::int64_t loss = pieces * unitCostIqd - netIqd;
    const std::int64_t perPiece = belowCostFigure(netIqd, pieces);
    OverrideRequest request;
    request.kind = OverrideKind::belowCost;
    request.severity = OverrideSeverity::requiresManager;
    request.productId = line.productId;
    request.productName = line.productName;
    request.prompt = QStringLiteral("كلفة الوحدة ") + overrideNumber(unitCostIqd) +
                     QStringLiteral(" والبيع ") + overrideNumber(perPiece) +
                     QStringLiteral(" — الخسارة ") + overrideNumber(loss) +
                     QStringLiteral(" على هذه المادة");
    request.detail = DetailMap{{QStringLiteral("unit_cost_iqd"), unitCostIqd},
                               {QStringLiteral("qty"), pieces},
                               {QStringLiteral("net_iqd"), netIqd},
                               {QStringLiteral("loss_iqd"), loss}};
    request.figure = perPiece;
    return request;
}

OverrideRequest OverrideRequests::discountOverCeiling(std::int64_t subtotalIqd,
                                                      std::int64_t discountIqd, int ceilingPct) {
    // Computed once so that the prompt and the stored detail show the same percentage. No product
    // is set on this request, so the resulting grant applies to the whole invoice.
    const QString label = discountPercentLabel(discountIqd, subtotalIqd);
    OverrideRequest request;
    request.kind = OverrideKind::discountOverCeiling;
    request.severity = OverrideSeverity::requiresManager;
    request.prompt = QStringLiteral("الخصم ") + label + QStringLiteral("% من ") +
                     Iqd::format(subtotalIqd) + QStringLiteral(" — وسقف دورك ") +
                     overrideNumber(ceilingPct) + QStringLiteral("%");
    request.detail = DetailMap{{QStringLiteral("subtotal_iqd"), subtotalIqd},
                               {QStringLiteral("discount_iqd"), discountIqd},
                               {QStringLiteral("discount_pct"), label},
                               {QStringLiteral("ceiling_pct"), std::int64_t{ceilingPct}}};
    request.figure = discountIqd;
    return request;
}

OverrideRequest OverrideRequests::creditLimit(const std::optional<QString>& customerName,
                                              std::int64_t balanceAfterIqd, std::int64_t limitIqd,
                                              std::int64_t onAccountIqd) {
    // A name of nothing but spaces is treated like a missing one.
    const QString name = customerName && !customerName->trimmed().isEmpty()
                             ? isolate(*customerName)
                             : QStringLiteral("العميل");
    OverrideRequest request;
    request.kind = OverrideKind::creditLimit;
    request.severity = OverrideSeverity::requiresManager;
    request.prompt = QStringLiteral("دين ") + name + QStringLiteral(" سيصبح ") +
                     Iqd::format(balanceAfterIqd) + QStringLiteral(" وسقفه ") +
                     Iqd::format(limitIqd);
    request.detail = DetailMap{{QStringLiteral("balance_after"), balanceAfterIqd},
                               {QStringLiteral("limit"), limitIqd},
                               {QStringLiteral("on_account"), onAccountIqd}};
    // The figure is what this bill adds to the account, not the debt that results from it.
    request.figure = onAccountIqd;
    return request;
}

std::optional<std::int64_t> weightedUnitCost(std::int64_t costIqd, std::int64_t allocatedQty) {
    // Guards the division, whose rounding needs a positive divisor; `belowCostRequestsFor` skips a
    // line that gets no cost.
    if (allocatedQty <= 0)
        return std::nullopt;
    return overrideRoundDiv(costIqd, allocatedQty);
}

QString discountPercentLabel(std::int64_t discountIqd, std::int64_t subtotalIqd) {
    if (discountIqd < 1 || subtotalIqd < 1)
        return QStringLiteral("0");
    const OverrideWide scaled = static_cast<OverrideWide>(discountIqd) * 1000;
    // The percentage is held in tenths, rounded to nearest. For 2 of 3, `scaled` is 2,000 and
    // (4,000 + 3) / 6 gives 667, which reads "66.7". A very small share such as 1 of 10,000 rounds
    // to 0 tenths and reads "0".
    const OverrideWide tenths =
        (scaled * 2 + subtotalIqd) / (2 * static_cast<OverrideWide>(subtotalIqd));
    const auto t = static_cast<std::int64_t>(tenths);
    if (t % 10 == 0)
        return QString::number(t / 10);
    return QString::number(t / 10) + QLatin1Char('.') + QString::number(t % 10);
}

std::int64_t onAccountIqd(const CartState& cart, std::int64_t cashStep) {
    // Anything but credit leaves nothing on account here, `mixed` included.
    if (cart.paymentKind != PaymentKind::credit)
        return 0;
    const std::int64_t net = cart.subtotalIqd() - cart.discountIqd();
    const std::int64_t total = net + Iqd::roundingDelta(net, cashStep);
    // Must come before the clamp, because `std::clamp` is undefined when its upper bound lies
    // below its lower one.
    if (total < 0)
        return 0;
    // Cash beyond the total counts as full payment, so the result never goes negative: a total of
    // 10,000 with 4,000 paid leaves 6,000, and with 12,000 paid leaves 0.
    const std::int64_t paid = std::clamp<std::int64_t>(cart.cashPaidIqd, 0, total);
    return total - paid;
}

std::int64_t belowCostFigure(std::int64_t netIqd, std::int64_t pieces) {
    return pieces > 0 ? overrideRoundDiv(netIqd, pieces) : netIqd;
}

// The returned pointer refers into `grants`, so it is valid only while that list lives unchanged.
// Without a `productId`, a grant's product is not compared.
const OverrideGrant* coveringGrant(const QList<OverrideGrant>& grants, OverrideKind kind,
                                   const std::optional<QString>& productId, std::int64_t figure) {
    for (const OverrideGrant& grant : grants) {
        if (grant.kind != kind || (productId && grant.productId != productId))
            continue;
        // A grant without a figure, or with one that does not cover, does not end the search; a
        // later grant of the same kind may still match.
        if (grant.figure && override_kind::figureCovers(kind, *grant.figure, figure))
            return &grant;
    }
    return nullptr;
}

QList<OverrideRequest> belowCostRequestsFor(const QHash<QString, Allocation>& allocations,
                                            const CartState& cart) {
    QList<OverrideRequest> requests;
    for (const CartLine& line : cart.postingLines()) {
        const auto found = allocations.constFind(line.productId);
        if (found == allocations.constEnd())
            continue;
        // Quantity is in the line's selling unit, cost is per piece. Two units of 10 pieces at
        // 4,500 less a 500 discount give 20 pieces and a net of 8,500; at a unit cost of 450 the
        // cost is 9,000, so a request with figure 425 is raised.
        const std::int64_t pieces = line.qty * line.unitFactor();
        const std::int64_t net = line.qty * line.unitPriceIqd - line.discountIqd;
        const auto unitCost = weightedUnitCost(found->costIqd(), found->allocatedQty());
        // The totals are compared, so a loss too small to show in the rounded price per piece
        // still counts. Selling exactly at cost raises nothing. The test for a missing cost has to
        // stand before the dereference.
        if (pieces <= 0 || !unitCost || net >= pieces * *unitCost)
            continue;
        OverrideRequest request = OverrideRequests::belowCost(line, *unitCost, pieces, net);
        // The request is built first because coverage is judged on its figure. Lines of the same
        // product are each checked against that product's grants, so one grant can cover several
        // of them.
        if (coveringGrant(cart.overrides, OverrideKind::belowCost, line.productId, request.figure))
            continue;
        requests.append(std::move(request));
    }
    return requests;
}

std::optional<OverrideRequest> discountCeilingRequest(const CartState& cart, int ceilingPct) {
    const std::int64_t discount = cart.discountIqd();
    const std::int64_t subtotal = cart.subtotalIqd();
    if (discount <= 0 || subtotal <= 0)
        return std::nullopt;
    if (coveringGrant(cart.overrides, OverrideKind::discountOverCeiling, std::nullopt, discount))
        return std::nullopt;
    // Cross-multiplying avoids rounding the percentage: with a ceiling of 10 on 10,000, a discount
    // of 1,000 passes and 1,001 asks. The wide type keeps the products from wrapping.
    if (static_cast<OverrideWide>(ceilingPct) * subtotal >=
        static_cast<OverrideWide>(discount) * 100)
        return std::nullopt;
    return OverrideRequests::discountOverCeiling(subtotal, discount, ceilingPct);
}

std::optional<OverrideRequest> creditLimitRequest(const CreditPosition& position,
                                                  std::int64_t onAccountIqd,
                                                  const std::optional<QString>& customerName) {
    if (!position.needsApproval(onAccountIqd))
        return std::nullopt;
    // The balance shown is the one after this bill. A position without a limit appears as 0 in
    // both the prompt and the detail.
    return OverrideRequests::creditLimit(customerName, position.balanceIqd + onAccountIqd,
                                         position.limitIqd.value_or(0), onAccountIqd);
}

OverrideGrant grantFor(const QString& actor, bool recorded, const OverrideRequest& request) {
    // A copy is extended, so the request itself stays unchanged.
    DetailMap detail = request.detail;
    // A product request without a name still gets the entry, with an empty string.
    if (request.productId)
        detail.set(QStringLiteral("product_name"), request.productName.value_or(QString()));
    detail.set(QStringLiteral("prompt"), request.prompt);
    OverrideGrant grant;
    grant.kind = request.kind;
    grant.approvedBy = actor;
    grant.requestedBy = actor;
    grant.why = kDirectOverrideReason;
    grant.recorded = recorded;
    grant.productId = request.productId;
    grant.detail = std::move(detail);
    // Without this copy `coveringGrant` would skip the grant, and the same request would be raised
    // again.
    grant.figure = request.figure;
    return grant;
}

}  // namespace velora
