/*
 * Holds the arithmetic and checks of a delivery form, from its entered lines to the draft that is
 * posted. Totals are worked out afresh from the lines on each call, so nothing has to be refreshed
 * after an edit. The supplier's percentage becomes whole dinars, is shared over the lines by
 * supplierDiscountShares and reaches revenue, profit and the draft through postingLines. problems
 * lists what blocks posting; toDraft does not consult it, so callers check it first. The
 * purchase_form functions build a new line from a catalogue item.
 */
#include "domain/purchasing/purchase_form_state.h"

#include "domain/common/bidi_text.h"
#include "domain/common/new_id.h"
#include "domain/purchasing/purchase_money.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace velora {

namespace {

// Line value after its own discount. Loose pieces are left out; they belong to opening balances,
// where supplierDiscountIqd is 0 and no shares are worked out.
std::int64_t purchaseFormNet(const PurchaseDraftLine& line) {
    return purchase_money::addSat(purchase_money::mulSat(line.qty, line.unitCostIqd),
                                  -line.discountIqd);
}

// A batch is good through the last day of its month: expiry 2026-03 is expired from 1 April 2026.
// An invalid date does not count as expired.
bool purchaseFormExpired(const PurchaseDraftLine& line, const QDate& today) {
    if (!line.expiryDate.isValid())
        return false;
    const QDate first(line.expiryDate.year(), line.expiryDate.month(), 1);
    return first.addMonths(1).addDays(-1) < today;
}

}  // namespace

// The id is drawn once here and then carried through copyWith into toDraft, so repeated posts of
// one form bear the same invoice id.
PurchaseFormState PurchaseFormState::fresh(bool opening) {
    PurchaseFormState state;
    state.draftId = newId();
    state.opening = opening;
    return state;
}

// An absent field means keep, so this cannot reset an optional such as supplierDocNo to none. The
// draft id and the opening flag carry over from this state.
PurchaseFormState PurchaseFormState::copyWith(const PurchaseFormChanges& c) const {
    PurchaseFormState out = *this;
    if (c.supplierId)
        out.supplierId = c.supplierId;
    if (c.supplierName)
        out.supplierName = c.supplierName;
    if (c.lines)
        out.lines = *c.lines;
    if (c.settlement)
        out.settlement = *c.settlement;
    if (c.paidIqd)
        out.paidIqd = *c.paidIqd;
    if (c.supplierDiscountPercent)
        out.supplierDiscountPercent = *c.supplierDiscountPercent;
    if (c.supplierDocNo)
        out.supplierDocNo = c.supplierDocNo;
    if (c.supplierDocDate)
        out.supplierDocDate = c.supplierDocDate;
    return out;
}

// Gross value before either discount. The sums go through addSat and mulSat because quantities and
// costs come from entry and may be huge.
std::int64_t PurchaseFormState::subtotalIqd() const {
    std::int64_t sum = 0;
    for (const PurchaseDraftLine& line : lines)
        sum = purchase_money::addSat(
            sum, purchase_money::addSat(purchase_money::mulSat(line.qty, line.unitCostIqd),
                                        line.looseValueIqd()));
    return sum;
}

std::int64_t PurchaseFormState::lineDiscountIqd() const {
    std::int64_t sum = 0;
    for (const PurchaseDraftLine& line : lines)
        sum = purchase_money::addSat(sum, line.discountIqd);
    return sum;
}

std::int64_t PurchaseFormState::supplierDiscountIqd() const {
    if (opening)
        return 0;
    // A percentage outside 0..100 is pulled to the nearer end, so the discount cannot exceed the
    // base or turn negative.
    const int p = std::clamp(supplierDiscountPercent, 0, 100);
    if (p == 0)
        return 0;
    const std::int64_t base = subtotalIqd() - lineDiscountIqd();
    if (base <= 0)
        return 0;
    // Rounds to the nearest dinar, halves upward: 5% of 12,350 is 617.5 and gives 618.
    return static_cast<std::int64_t>(
        std::llround(static_cast<double>(p) * static_cast<double>(base) / 100.0));
}

std::int64_t PurchaseFormState::totalIqd() const {
    return subtotalIqd() - lineDiscountIqd() - supplierDiscountIqd();
}

// On a cash delivery the whole total counts as paid and paidIqd is ignored, which makes balanceIqd
// 0.
std::int64_t PurchaseFormState::effectivePaidIqd() const {
    return settlement == PurchaseSettlement::cash ? totalIqd() : paidIqd;
}

std::int64_t PurchaseFormState::balanceIqd() const {
    if (opening)
        return 0;
    return totalIqd() - effectivePaidIqd();
}

int PurchaseFormState::linesWithNewPrice() const {
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [](const auto& l) { return l.suggestedPriceIqd.has_value(); }));
}

int PurchaseFormState::linesMissingBatch() const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const auto& l) {
        return l.batchNumber.trimmed().isEmpty();
    }));
}

int PurchaseFormState::linesMissingExpiry() const {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [](const auto& l) { return !l.expiryEntered; }));
}

// Adds quantities in whatever level each line was entered, so 2 boxes and 5 strips count as 7.
// Loose pieces are not included.
std::int64_t PurchaseFormState::receivedUnits() const {
    std::int64_t sum = 0;
    for (const PurchaseDraftLine& line : lines)
        sum += line.qty + line.bonusQty;
    return sum;
}

std::int64_t PurchaseFormState::bonusUnits() const {
    std::int64_t sum = 0;
    for (const PurchaseDraftLine& line : lines)
        sum += line.bonusQty;
    return sum;
}

// Sums over postingLines, not lines, so that each line already carries its share of the supplier's
// discount. A line with no expected revenue adds 0.
std::int64_t PurchaseFormState::expectedRevenueIqd() const {
    std::int64_t sum = 0;
    for (const PurchaseDraftLine& line : postingLines())
        sum = purchase_money::addSat(sum, line.expectedRevenueIqd().value_or(0));
    return sum;
}

std::int64_t PurchaseFormState::expectedProfitIqd() const {
    std::int64_t sum = 0;
    for (const PurchaseDraftLine& line : postingLines())
        sum = purchase_money::addSat(sum, line.expectedProfitIqd().value_or(0));
    return sum;
}

std::optional<double> PurchaseFormState::expectedMarginPercent() const {
    const std::int64_t revenue = expectedRevenueIqd();
    if (revenue == 0)
        return std::nullopt;
    // Scaling by 1000 before rounding and dividing by 10 after keeps one decimal: a profit of
    // 1,000 on revenue of 3,000 gives 33.3.
    return std::round(static_cast<double>(expectedProfitIqd()) / static_cast<double>(revenue) *
                      1000.0) /
           10.0;
}

// Splits the supplier's discount into whole dinars per line, in proportion to net value, with the
// result index-aligned to lines. Nets of 500, 300 and 205 at 10% share 101 dinars: truncation
// gives 50, 30 and 20, and the dinar left over goes to the largest net, making 51.
QList<std::int64_t> PurchaseFormState::supplierDiscountShares() const {
    QList<std::int64_t> shares(lines.size(), 0);
    const std::int64_t d = supplierDiscountIqd();
    if (d == 0)
        return shares;
    QList<std::int64_t> nets;
    std::int64_t n = 0;
    for (const PurchaseDraftLine& line : lines) {
        nets.push_back(purchaseFormNet(line));
        n = purchase_money::addSat(n, nets.back());
    }
    if (n <= 0)
        return shares;
    std::int64_t given = 0;
    for (qsizetype i = 0; i < nets.size(); ++i) {
        // A line worth nothing or less takes no share, as a discount would push it further below
        // zero.
        if (nets[i] <= 0)
            continue;
        // The product is taken in the Wide type before dividing; dividing first would truncate
        // most of the share away.
        shares[i] = static_cast<std::int64_t>(static_cast<purchase_money::Wide>(d) * nets[i] / n);
        given += shares[i];
    }
    std::int64_t r = d - given;
    QList<qsizetype> candidates;
    for (qsizetype i = 0; i < nets.size(); ++i) {
        if (shares[i] < nets[i])
            candidates.push_back(i);
    }
    // The stable sort keeps equal nets in line order, so the same lines always yield the same
    // shares.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&nets](qsizetype a, qsizetype b) { return nets[a] > nets[b]; });
    // Round robin, one dinar at a time; a candidate stops at its net value.
    while (r > 0 && !candidates.isEmpty()) {
        for (qsizetype k = 0; k < candidates.size() && r > 0;) {
            const qsizetype i = candidates[k];
            ++shares[i];
            --r;
            // A line whose share has reached its net leaves the round. k stays put because the
            // next candidate has moved into its place.
            if (shares[i] >= nets[i])
                candidates.removeAt(k);
            else
                ++k;
        }
    }
    return shares;
}

// Copies of the lines with the supplier's share folded into discountIqd. The form's own lines stay
// untouched, so calling this again does not add the share twice.
QList<PurchaseDraftLine> PurchaseFormState::postingLines() const {
    const QList<std::int64_t> shares = supplierDiscountShares();
    QList<PurchaseDraftLine> out;
    out.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        PurchaseDraftLine line = lines[i];
        if (shares[i] != 0)
            line.discountIqd += shares[i];
        out.push_back(line);
    }
    return out;
}

// Collects every message instead of stopping at the first, and one line may give several. A
// missing batch number is not among them, since toDraft supplies a placeholder.
QStringList PurchaseFormState::problems(const QDate& today) const {
    QStringList out;
    if (!opening && (!supplierId || supplierId->isEmpty()))
        out << QStringLiteral("اختر المورد");
    if (lines.isEmpty())
        out << QStringLiteral("أضف مادة واحدة على الأقل");
    for (const PurchaseDraftLine& line : lines) {
        const QString n = line.productName;
        if (!line.expiryEntered)
            out << n + QStringLiteral(": تاريخ الانتهاء مطلوب");
        // A zero quantity passes when loose pieces are present; a negative one is refused
        // regardless.
        if (line.qty < 0 || (line.qty == 0 && line.loosePieces <= 0))
            out << n + QStringLiteral(": الكمية يجب أن تكون أكبر من صفر");
        if (line.unitCostIqd < 1)
            out << n + (opening ? QStringLiteral(": أدخل كلفة الوحدة — تقديرية إن لم تكن معروفة")
                                : QStringLiteral(": أدخل سعر الشراء"));
        if (purchase_money::mulSat(line.qty, line.unitCostIqd) < line.discountIqd)
            out << n + QStringLiteral(": الخصم أكبر من قيمة المادة");
        if (purchaseFormExpired(line, today))
            out << n + QStringLiteral(": الدفعة منتهية — ارفض التسليم");
    }
    QSet<BatchKey> seen;
    QStringList repeated;
    for (const PurchaseDraftLine& line : lines) {
        const QString lot = line.batchNumber.trimmed();
        // Lines without a number are skipped because toDraft gives each its own placeholder, so
        // two blanks do not clash.
        if (lot.isEmpty())
            continue;
        // The key includes product and expiry month, so one lot number under two months is no
        // repeat.
        const BatchKey key = line.batchKey();
        if (seen.contains(key)) {
            if (!repeated.contains(lot))
                repeated << lot;
        } else {
            seen.insert(key);
        }
    }
    if (!repeated.isEmpty())
        out << QStringLiteral("تشغيلة مكرّرة في أكثر من سطر: ") + joinIsolated(repeated);
    // paidIqd is checked on credit alone; on cash it plays no part in the total paid.
    if (!opening && settlement == PurchaseSettlement::credit && paidIqd > totalIqd())
        out << QStringLiteral("المدفوع أكبر من الإجمالي");
    if (!opening && supplierDocDateUnread)
        out << QStringLiteral("تاريخ القائمة غير صحيح");
    if (!opening && supplierDiscountUnread)
        out << QStringLiteral("خصم المذخر يجب أن يكون عدداً صحيحاً");
    return out;
}

PurchaseDraft PurchaseFormState::toDraft() const {
    PurchaseDraft draft;
    draft.id = draftId;
    draft.supplierId = supplierId.value_or(QString());
    draft.supplierName = supplierName.value_or(QString());
    const QList<PurchaseDraftLine> posting = postingLines();
    for (qsizetype i = 0; i < posting.size(); ++i) {
        PurchaseDraftLine line = posting[i];
        if (line.batchNumber.trimmed().isEmpty()) {
            // The placeholder is derived from the draft id and the line's position. Converting the
            // same form twice thus gives the same batch numbers, while two blank lines of one
            // draft get different ones.
            line.batchNumber = QString::fromUtf16(purchase_form::kUnknownBatchPrefix) +
                               uuidV5(QString::fromLatin1(purchase_form::kUnknownBatchNamespace),
                                      draftId + QLatin1Char(':') + QString::number(i));
            line.scanned = false;
        }
        draft.lines.push_back(line);
    }
    draft.settlement = settlement;
    draft.paidIqd = paidIqd;
    draft.supplierDocNo = supplierDocNo;
    draft.supplierDocDate = supplierDocDate;
    draft.opening = opening;
    draft.continuesSupplierDoc = false;
    return draft;
}

namespace purchase_form {

QDate defaultExpiry(const QDate& today) {
    // Using day 1 keeps the date valid even when today is 29 February.
    return QDate(today.year() + 1, today.month(), 1);
}

// Price of one unit of the level, from a cost given for a number of base units; 0 when no cost is
// known.
std::int64_t levelCost(const std::optional<PackConfig>& pack, PackLevel level,
                       const std::optional<UnitCost>& cost) {
    if (!cost)
        return 0;
    const std::int64_t f = pack ? pack->factor(level) : 1;
    // Guards the division below against a unit count of zero or less.
    const std::int64_t u = cost->units < 1 ? 1 : cost->units;
    // Adding half the divisor rounds to the nearest dinar: 500 for 3 pieces at a factor of 10 is
    // 5,001 / 3, so 1,667.
    if (u > 1 || f != 1)
        return static_cast<std::int64_t>(
            (static_cast<purchase_money::Wide>(f) * cost->costIqd + u / 2) / u);
    return cost->costIqd;
}

// Starts a line with quantity 1 at the pack's default buying level. The cost is worked out for
// that same level, so the two must change together.
PurchaseDraftLine deliveryLine(const CatalogueItem& item, const std::optional<UnitCost>& cost,
                               const std::optional<QString>& batchNumber,
                               const std::optional<QDate>& expiryDate, const QDate& today) {
    const PackConfig pack = item.pack();
    PurchaseDraftLine line;
    line.productId = item.id;
    line.productName = item.name;
    line.level = pack.defaultBuyLevel();
    if (pack.isSplit())
        line.pack = pack;
    line.unitCostIqd = levelCost(pack, line.level, cost);
    // A scanned lot reads like a typed one: in capitals, as BatchKey holds it.
    line.batchNumber = batchNumber ? batchNumber->trimmed().toUpper() : QString();
    // The default month is only a suggestion: expiryEntered stays false, and problems keeps asking
    // for the expiry until it is entered.
    line.expiryDate = expiryDate ? *expiryDate : defaultExpiry(today);
    line.expiryEntered = expiryDate.has_value();
    line.scanned = expiryDate.has_value() || !line.batchNumber.isEmpty();
    line.qty = 1;
    line.currentPriceIqd = item.defaultPriceIqd;
    line.currentBoxPriceIqd = item.boxPriceIqd;
    line.qtyOnHand = item.qtyOnHand;
    return line;
}

}  // namespace purchase_form

}  // namespace velora
