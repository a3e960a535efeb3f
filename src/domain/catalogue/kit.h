#pragma once

#include "domain/catalogue/catalogue_item.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One stored line of a kit. The quantity counts units of the product's
// default sale level, the level at which the cart adds it.
struct KitLine {
    QString productId;
    std::int64_t qty = 0;
    // The product row's name at read time; none without a product row.
    std::optional<QString> productName;

    friend bool operator==(const KitLine&, const KitLine&) = default;
};

// A named list of products put on the bill together; it has no price, stock
// or batch of its own.
struct Kit {
    QString id;
    QString name;
    std::optional<QString> note;
    bool isActive = true;
    QList<KitLine> lines;

    friend bool operator==(const Kit&, const Kit&) = default;
};

// A line to store: product and quantity.
struct KitLineInput {
    QString productId;
    std::int64_t qty = 0;

    friend bool operator==(const KitLineInput&, const KitLineInput&) = default;
};

// The lines as stored: lines of 0 or less dropped, lines of one product summed,
// products in the order of their first appearance (the index is the position).
QList<KitLineInput> mergeKitLines(const QList<KitLineInput>& lines);

// A kit line's quantity is kept to 1…9999 by the editor's taps and stepper.
inline constexpr std::int64_t kKitLineMaxQty = 9999;
// One more tap on a product's card: one more unit up to the cap; never lower.
std::int64_t kitQtyAfterTap(std::int64_t qty);
// The stepper: plus adds one up to the cap and never lowers a quantity;
// minus takes one and keeps to 1…9999.
std::int64_t kitQtyStepUp(std::int64_t qty);
std::int64_t kitQtyStepDown(std::int64_t qty);

// "مجموعة واحدة", "مجموعتان", "3 مجموعات", "11 مجموعة".
QString kitCountAr(std::int64_t n);
// "صنف واحد", "صنفان", "3 أصناف", "11 صنفاً".
QString itemCountAr(std::int64_t n);

// A kit line joined to the live catalogue; no item when the product is not in
// it (inactive, or the catalogue has not loaded).
struct ResolvedKitLine {
    KitLine line;
    std::optional<CatalogueItem> item;

    // The item's name, else the stored name, else "مادة غير معروفة".
    QString name() const;
    // The price of one unit at the level the cart adds the line.
    std::int64_t unitPriceIqd() const;

    friend bool operator==(const ResolvedKitLine&, const ResolvedKitLine&) = default;
};

class KitAddition;

struct ResolvedKit {
    Kit kit;
    QList<ResolvedKitLine> lines;

    static ResolvedKit resolve(const Kit& kit, const QHash<QString, CatalogueItem>& catalogue);

    const QString& id() const { return kit.id; }
    const QString& name() const { return kit.name; }
    // Today's price: each line at the level the cart adds it (a box-sold
    // product at its box price), lines not in the catalogue counting 0.
    std::int64_t priceIqd() const;
    // "⁨name ×2⁩، ⁨other ×1⁩".
    QString summary() const;
    QList<ResolvedKitLine> outOfStock() const;
    QList<ResolvedKitLine> gone() const;
    // The query already trimmed and lower-cased.
    bool matches(const QString& query) const;
    KitAddition addition() const;

    friend bool operator==(const ResolvedKit&, const ResolvedKit&) = default;
};

// The outcome of putting one kit on the bill. Every addition is a new value:
// two additions of the same kit differ, so each one reaches its watchers.
class KitAddition {
public:
    explicit KitAddition(ResolvedKit kit);

    const ResolvedKit& kit() const { return m_kit; }
    // The lines that go into the cart: those in the catalogue, in kit order.
    QList<ResolvedKitLine> added() const;
    QList<ResolvedKitLine> skipped() const { return m_kit.gone(); }
    QList<ResolvedKitLine> outOfStock() const { return m_kit.outOfStock(); }
    bool isWarning() const;
    QString message() const;

    friend bool operator==(const KitAddition& a, const KitAddition& b) {
        return a.m_serial == b.m_serial;
    }

private:
    ResolvedKit m_kit;
    std::uint64_t m_serial;
};

}  // namespace velora
