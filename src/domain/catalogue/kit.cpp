/*
 * Prepares kits for adding: entered lines are merged, quantities stepped within a limit, and a
 * kit's lines joined with the catalogue for price, summary, search and stock. resolve() comes
 * first; the other ResolvedKit methods work on the item copies it took and do not see later
 * catalogue changes. addition() wraps a resolved kit in a KitAddition, which words the message
 * about adding it and tells whether that is a warning. The only shared state is an atomic serial
 * counter.
 */
#include "domain/catalogue/kit.h"
#include "domain/common/counted.h"

#include "domain/catalogue/pack_pricing.h"
#include "domain/common/bidi_text.h"

#include <QSet>

#include <algorithm>
#include <atomic>

namespace velora {

namespace {

// Incremented for each KitAddition built from a kit, so adding the same kit twice gives different
// serials, the first being 1.
std::atomic<std::uint64_t> g_additionSerial{0};

QStringList namesOf(const QList<ResolvedKitLine>& lines) {
    QStringList names;
    for (const ResolvedKitLine& line : lines)
        names.append(line.name());
    return names;
}

}  // namespace

QList<KitLineInput> mergeKitLines(const QList<KitLineInput>& lines) {
    QList<KitLineInput> merged;
    QHash<QString, qsizetype> positionOf;
    for (const KitLineInput& line : lines) {
        // Dropped before the lookup, so such a line neither lowers a sum nor reserves a place: (A,
        // 2), (B, 0), (A, 3) gives one line (A, 5).
        if (line.qty <= 0)
            continue;
        const auto found = positionOf.constFind(line.productId);
        if (found != positionOf.constEnd()) {
            // Later lines give only their quantity; the first one keeps its place and its other
            // fields.
            merged[*found].qty += line.qty;
            continue;
        }
        positionOf.insert(line.productId, merged.size());
        merged.append(line);
    }
    return merged;
}

std::int64_t kitQtyAfterTap(std::int64_t qty) {
    // The outer max keeps a quantity already above the limit from being pulled down by a tap.
    return std::max(qty, std::min(qty + 1, kKitLineMaxQty));
}

std::int64_t kitQtyStepUp(std::int64_t qty) {
    // Unlike a tap, a step up from a negative quantity lands on 1: -5 gives 1 here but -4 there.
    return std::max(qty, std::clamp<std::int64_t>(qty + 1, 1, kKitLineMaxQty));
}

std::int64_t kitQtyStepDown(std::int64_t qty) {
    // A quantity above the limit comes down to it at once, and 1 stays 1.
    return std::clamp<std::int64_t>(qty - 1, 1, kKitLineMaxQty);
}

QString kitCountAr(std::int64_t n) {
    return countedAr(
        n, {QStringLiteral("مجموعة واحدة"), QStringLiteral("مجموعتان"), QStringLiteral("مجموعات"),
            QStringLiteral("مجموعة"), QStringLiteral("مجموعة")});
}

QString itemCountAr(std::int64_t n) {
    return countedAr(n, {QStringLiteral("صنف واحد"), QStringLiteral("صنفان"),
                         QStringLiteral("أصناف"), QStringLiteral("صنفاً"), QStringLiteral("صنف")});
}

QString ResolvedKitLine::name() const {
    if (item)
        return item->name;
    if (line.productName)
        return *line.productName;
    return QStringLiteral("مادة غير معروفة");
}

std::int64_t ResolvedKitLine::unitPriceIqd() const {
    if (!item)
        return 0;
    const PackPricing pricing{.pack = item->pack(),
                              .stripPriceIqd = item->defaultPriceIqd,
                              .boxPriceIqd = item->boxPriceIqd,
                              .piecePriceIqd = item->piecePriceIqd};
    return pricing.priceOf(pricing.pack.defaultSaleLevel());
}

ResolvedKit ResolvedKit::resolve(const Kit& kit, const QHash<QString, CatalogueItem>& catalogue) {
    ResolvedKit resolved{.kit = kit, .lines = {}};
    for (const KitLine& line : kit.lines) {
        // A product missing from the catalogue keeps its line with no item, which gone() reports
        // and unitPriceIqd() counts as 0.
        const auto found = catalogue.constFind(line.productId);
        resolved.lines.append(ResolvedKitLine{.line = line,
                                              .item = found == catalogue.constEnd()
                                                          ? std::nullopt
                                                          : std::optional<CatalogueItem>(*found)});
    }
    return resolved;
}

std::int64_t ResolvedKit::priceIqd() const {
    std::int64_t sum = 0;
    for (const ResolvedKitLine& line : lines)
        sum += line.unitPriceIqd() * line.line.qty;
    return sum;
}

QString ResolvedKit::summary() const {
    QStringList parts;
    for (const ResolvedKitLine& line : lines)
        parts.append(line.name() + QStringLiteral(" ×") + QString::number(line.line.qty));
    return joinIsolated(parts);
}

QList<ResolvedKitLine> ResolvedKit::outOfStock() const {
    QList<ResolvedKitLine> out;
    for (const ResolvedKitLine& line : lines) {
        if (line.item && line.item->stockLevel == StockLevel::out)
            out.append(line);
    }
    return out;
}

QList<ResolvedKitLine> ResolvedKit::gone() const {
    QList<ResolvedKitLine> out;
    for (const ResolvedKitLine& line : lines) {
        if (!line.item)
            out.append(line);
    }
    return out;
}

bool ResolvedKit::matches(const QString& query) const {
    // Only the names are lower-cased here, so the query has to arrive in lower case. An empty one
    // matches any kit.
    if (query.isEmpty() || kit.name.toLower().contains(query))
        return true;
    return std::any_of(lines.begin(), lines.end(), [&query](const ResolvedKitLine& line) {
        return line.name().toLower().contains(query);
    });
}

KitAddition ResolvedKit::addition() const {
    return KitAddition(*this);
}

KitAddition::KitAddition(ResolvedKit kit) : m_kit(std::move(kit)), m_serial(++g_additionSerial) {}

QList<ResolvedKitLine> KitAddition::added() const {
    QList<ResolvedKitLine> out;
    for (const ResolvedKitLine& line : m_kit.lines) {
        // Out-of-stock lines count as added; only lines without an item are left out.
        if (line.item)
            out.append(line);
    }
    return out;
}

bool KitAddition::isWarning() const {
    return !skipped().isEmpty() || !outOfStock().isEmpty();
}

QString KitAddition::message() const {
    // The verb agrees with what it is said of: the items ("أُضيف صنف واحد")
    // or the kit ("أُضيفت مجموعة الوريد").
    const QString added = QStringLiteral("أُضيفت ");
    const auto skippedLines = skipped();
    // Counts lines, not units: one product with quantity 5 is one item. The call needs this->
    // because the local string hides the method.
    const std::int64_t n = this->added().size();
    // Skipped lines take precedence: when there are some, the message does not mention items out
    // of stock.
    if (!skippedLines.isEmpty()) {
        return (n >= 3 && n <= 10 ? added : QStringLiteral("أُضيف ")) + itemCountAr(n) +
               QStringLiteral(" — تم تخطي \"") + joinIsolated(namesOf(skippedLines)) +
               QStringLiteral("\" لأنها لم تعد في المواد");
    }
    const auto missing = outOfStock();
    if (missing.isEmpty())
        return added + m_kit.name() + QStringLiteral(" — ") + itemCountAr(n);
    return added + m_kit.name() + QStringLiteral(" — ") + joinIsolated(namesOf(missing)) +
           QStringLiteral(" غير متوفر");
}

}  // namespace velora
