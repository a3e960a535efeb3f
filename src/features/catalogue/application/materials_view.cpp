/*
 * Works out what the materials page shows from the catalogue list: sort labels, stock values,
 * totals, visible rows and the forms offered as filters. visibleRows filters first, gives each
 * kept row a rank or a sort key, sorts these small records and returns indices, so the items are
 * not copied. The indices hold only for the list they were computed from. The value sort and the
 * totals share stockValueOf, so both use the same rounding.
 */
#include "features/catalogue/application/materials_view.h"

#include <algorithm>

#include "domain/catalogue/catalogue_search.h"

namespace velora {

namespace material_sort {

const QList<MaterialSort>& values() {
    static const QList<MaterialSort> all = {MaterialSort::name, MaterialSort::qty,
                                            MaterialSort::price, MaterialSort::value};
    return all;
}

QString toString(MaterialSort sort) {
    switch (sort) {
        case MaterialSort::name:
            return QStringLiteral("MaterialSort.name");
        case MaterialSort::qty:
            return QStringLiteral("MaterialSort.qty");
        case MaterialSort::price:
            return QStringLiteral("MaterialSort.price");
        // The last case leaves the switch for the return below, so every path returns a value.
        case MaterialSort::value:
            break;
    }
    return QStringLiteral("MaterialSort.value");
}

QString wideLabel(MaterialSort sort) {
    switch (sort) {
        case MaterialSort::name:
            return QStringLiteral("الاسم");
        case MaterialSort::qty:
            return QStringLiteral("الكمية");
        case MaterialSort::price:
            return QStringLiteral("السعر");
        case MaterialSort::value:
            break;
    }
    return QStringLiteral("القيمة");
}

QString phoneLabel(MaterialSort sort) {
    return QStringLiteral("ترتيب: ") + wideLabel(sort);
}

}  // namespace material_sort

std::int64_t stockValueOf(const CatalogueItem& item) {
    const std::int64_t d = item.unitsPerStrip < 1 ? 1 : item.unitsPerStrip;
    // Adding half the divisor before the integer division rounds to nearest: 5 pieces at 250 with
    // 4 per strip is (1250 + 2) / 4 = 313 for an exact 312.5.
    return (item.qtyOnHand * item.defaultPriceIqd + d / 2) / d;
}

MaterialsTotals totalsOf(const CatalogueList& items) {
    MaterialsTotals totals;
    totals.count = items.size();
    for (const CatalogueItem& item : items) {
        // Divided per item, so loose pieces never add up across products: two items of 15 pieces
        // with 10 per strip count as 2 strips, not 3.
        totals.units += item.qtyOnHand / item.pack().piecesPerStrip();
        totals.value += stockValueOf(item);
        if (item.stockLevel == StockLevel::low)
            ++totals.low;
    }
    return totals;
}

std::vector<int> visibleRows(const CatalogueList& items, const MaterialsQuery& query) {
    const QString q = query.search.trimmed().toLower();
    const bool byScan = query.scanFilter.has_value();
    // Ranks matter only when sorting by name with a text search in force; under the other sorts
    // the text merely filters. This being true implies byText below, so `found` is filled wherever
    // a rank is computed.
    const bool ranked = query.sort == MaterialSort::name && !q.isEmpty() && !byScan;
    struct Kept {
        int index;
        int rank;
        std::int64_t key;
    };
    // One pass over the list's prepared texts answers the text test of every
    // item, rather than folding each item's texts anew on every keystroke.
    const bool byText = !byScan && !q.isEmpty();
    const std::vector<char> found = byText ? catalogueHits(items, q) : std::vector<char>();
    std::vector<Kept> kept;
    kept.reserve(static_cast<std::size_t>(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        const CatalogueItem& item = items[i];
        if (query.status && item.stockLevel != *query.status)
            continue;
        if (query.form && item.dosageForm != *query.form)
            continue;
        // A scan filter replaces the text test, while the status and form filters above still
        // apply.
        if (byScan) {
            if (!query.scanFilter->contains(item.id))
                continue;
        } else if (byText && found[static_cast<std::size_t>(i)] == 0) {
            continue;
        }
        // The part a sort does not use stays 0: the key when sorting by name, the rank otherwise.
        Kept k{i, 0, 0};
        switch (query.sort) {
            case MaterialSort::name:
                k.rank = ranked ? searchRankOfHit(items, static_cast<std::size_t>(i), q,
                                                  found[static_cast<std::size_t>(i)])
                                : 0;
                break;
            case MaterialSort::qty:
                k.key = item.qtyOnHand;
                break;
            case MaterialSort::price:
                k.key = item.defaultPriceIqd;
                break;
            case MaterialSort::value:
                k.key = stockValueOf(item);
                break;
        }
        kept.push_back(k);
    }
    if (query.sort == MaterialSort::name) {
        // The catalogue comes ordered by stored name; the rule here is the
        // text order by character code.
        std::stable_sort(kept.begin(), kept.end(), [&items](const Kept& a, const Kept& b) {
            // The lower rank comes first, and names decide only between equal ranks. Without a
            // search all ranks are 0, leaving plain name order.
            if (a.rank != b.rank)
                return a.rank < b.rank;
            return QString::compare(items[a.index].name, items[b.index].name) < 0;
        });
    } else {
        // Largest first, with ties in catalogue order: prices 500, 750, 500 give rows 1, 0, 2.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const Kept& a, const Kept& b) { return a.key > b.key; });
    }
    std::vector<int> out;
    out.reserve(kept.size());
    for (const Kept& k : kept)
        out.push_back(k.index);
    return out;
}

QList<DosageForm> offeredForms(const CatalogueList& items, const FormCatalogue& catalogue) {
    QSet<DosageForm> seen;
    for (const CatalogueItem& item : items)
        seen.insert(item.dosageForm);
    QList<DosageForm> out;
    for (const FormEntry& entry : catalogue.entries()) {
        // remove() is true only if the form was still in the set, so a form is added once even if
        // listed twice. What stays in `seen` is what the list lacks. Items with forms A, C and D
        // against a list of C, B, A give C, A, then D.
        if (seen.remove(entry.form))
            out.append(entry.form);
    }
    // Forms the list does not name, in enumeration order.
    for (DosageForm form : dosage_form::values()) {
        if (seen.contains(form))
            out.append(form);
    }
    return out;
}

}  // namespace velora
