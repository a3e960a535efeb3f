#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "data/catalogue/category_repository.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/catalogue/generic_aliases.h"

namespace velora {

namespace category_look {

// The eight colours of the category form, the brand colour first.
const QList<QColor>& palette();
// A stored "#RRGGBB" (the "#" optional, any case) as an opaque colour; none
// for anything else.
std::optional<QColor> readHex(const std::optional<QString>& hex);
// The tile and strip colour: the stored colour, else the brand colour.
QColor colourOf(const std::optional<QString>& hex);
// "#" and six upper-case hexadecimal digits.
QString hexOf(const QColor& colour);

}  // namespace category_look

// The tiles of the categories grid in `width`: columns and tile width.
struct CategoryGrid {
    int columns = 1;
    qreal tileWidth = 0;
    friend bool operator==(const CategoryGrid&, const CategoryGrid&) = default;
};
// The target width is 226 on layouts wider than 900, else 158; 12 between.
CategoryGrid categoryGrid(qreal width, bool wideLayout);

// The categories whose name holds the trimmed, lower-cased search.
QList<CategorySummary> shownCategories(const QList<CategorySummary>& all, const QString& search);
// The chosen category of the full list, else its first; none when empty.
std::optional<CategorySummary> detailCategory(const QList<CategorySummary>& all,
                                              const std::optional<QString>& chosenId);

// The generic names of the alias manager for a search.
struct AliasListing {
    static constexpr int kShown = 40;
    QList<GenericAliases> shown;
    int kept = 0;
    // "تظهر 40 من 55 — ابحث لتجد غيرها." when fewer are shown than kept.
    QString moreLine() const;
};
AliasListing aliasListing(const QList<GenericAliases>& all, const QString& search);

// The working list of the dosage-form manager.
namespace form_list {
QList<FormEntry> toggled(QList<FormEntry> entries, int at);
// Unchanged when `to` is outside the list.
QList<FormEntry> moved(QList<FormEntry> entries, int from, int to);
QList<FormEntry> restored();
int activeCount(const QList<FormEntry>& entries);
// "المعروضة 18 من 22. …"
QString countNote(const QList<FormEntry>& entries);
}  // namespace form_list

}  // namespace velora
