#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/catalogue/catalogue_item.h"
#include "domain/catalogue/catalogue_list.h"
#include "domain/catalogue/form_catalogue.h"

namespace velora {

enum class MaterialSort { name, qty, price, value };

namespace material_sort {
const QList<MaterialSort>& values();
// "MaterialSort.name".
QString toString(MaterialSort sort);
// "الاسم" in the wide select.
QString wideLabel(MaterialSort sort);
// "ترتيب: الاسم" in the phone menu.
QString phoneLabel(MaterialSort sort);
}  // namespace material_sort

// The on-hand stock at the strip price, rounded to the nearest dinar (halves
// up for positive stock): (qty × strip price + d / 2) / d with d the pieces
// per strip, 1 when that is below 1.
std::int64_t stockValueOf(const CatalogueItem& item);

// The four figures over the whole catalogue.
struct MaterialsTotals {
    std::int64_t count = 0;
    // Whole strips of every item, each truncated toward zero.
    std::int64_t units = 0;
    std::int64_t value = 0;
    // Items whose level is low (out is not counted).
    std::int64_t low = 0;
    friend bool operator==(const MaterialsTotals&, const MaterialsTotals&) = default;
};
MaterialsTotals totalsOf(const CatalogueList& items);

// What narrows and orders the list.
struct MaterialsQuery {
    // As typed; trimmed and lower-cased when used.
    QString search;
    // When set, only these products, and the text is ignored.
    std::optional<QSet<QString>> scanFilter;
    std::optional<StockLevel> status;
    std::optional<DosageForm> form;
    MaterialSort sort = MaterialSort::name;
};

// Indices into `items` of the rows to show, in their order. Ranks are
// computed once per kept item, never in a comparison.
std::vector<int> visibleRows(const CatalogueList& items, const MaterialsQuery& query);

// The distinct forms of all items, in the order of the pharmacy's list; forms
// missing from it come after.
QList<DosageForm> offeredForms(const CatalogueList& items, const FormCatalogue& catalogue);

}  // namespace velora
