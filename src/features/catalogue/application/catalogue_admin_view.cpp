/*
 * Computes what the catalogue administration screens show: category colours, tile sizes, filtered
 * categories, alias listings and the dosage-form working list. Stored colour text goes through
 * readHex, and colourOf falls back to the first palette entry when that yields none. The two
 * searches normalise the typed text first and treat a blank result as no filter. The form-list
 * edits take their list by value and return the changed copy, so the caller has to keep the
 * result.
 */
#include "features/catalogue/application/catalogue_admin_view.h"

#include "kit/theme/colour_roles.h"

#include <algorithm>

#include "domain/common/iqd.h"
#include "domain/common/matches_search.h"

namespace velora {

namespace category_look {

const QList<QColor>& palette() {
    return Roles::categoryChoices;
}

std::optional<QColor> readHex(const std::optional<QString>& hex) {
    QString text = hex.value_or(QString());
    const int hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        text.remove(hash, 1);
    // Trimmed after the "#" is gone, so "# 12AB34" passes too. A missing value arrives as an empty
    // string and fails the length test below.
    text = text.trimmed();
    if (text.size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint rgb = text.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // The six digits carry no alpha, so full opacity is set here: 12AB34 becomes FF12AB34.
    return QColor::fromRgba(0xFF000000u | rgb);
}

QColor colourOf(const std::optional<QString>& hex) {
    return readHex(hex).value_or(palette().first());
}

QString hexOf(const QColor& colour) {
    // The mask drops alpha and the zero padding keeps six digits, so pure blue gives "#0000FF" and
    // readHex can read it back.
    return QStringLiteral("#%1").arg(colour.rgb() & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

}  // namespace category_look

CategoryGrid categoryGrid(qreal width, bool wideLayout) {
    const qreal target = wideLayout ? 226 : 158;
    // n tiles have n - 1 gaps, hence the extra 12 on both sides. On a wide layout 702 gives 714 /
    // 238 = 3 columns of 226, while 700 gives 2 columns of 344. The lower bound of 1 keeps the
    // division below away from zero.
    const int columns = std::clamp(static_cast<int>((width + 12) / (target + 12)), 1, 8);
    return {columns, (width - (columns - 1) * 12) / columns};
}

QList<CategorySummary> shownCategories(const QList<CategorySummary>& all, const QString& search) {
    const QString key = search.trimmed().toLower();
    if (key.isEmpty())
        return all;
    QList<CategorySummary> out;
    for (const CategorySummary& c : all) {
        if (matchesSearch(key, {c.name}))
            out.append(c);
    }
    return out;
}

std::optional<CategorySummary> detailCategory(const QList<CategorySummary>& all,
                                              const std::optional<QString>& chosenId) {
    if (all.isEmpty())
        return std::nullopt;
    // A chosen id that is no longer in the list falls through to the first category.
    if (chosenId) {
        for (const CategorySummary& c : all) {
            if (c.id == *chosenId)
                return c;
        }
    }
    return all.first();
}

QString AliasListing::moreLine() const {
    if (shown.size() >= kept)
        return {};
    return QStringLiteral("تظهر ") + Iqd::format(shown.size()) + QStringLiteral(" من ") +
           Iqd::format(kept) + QStringLiteral(" — ابحث لتجد غيرها.");
}

AliasListing aliasListing(const QList<GenericAliases>& all, const QString& search) {
    const QString q = GenericAliases::keyOf(search);
    QList<GenericAliases> kept;
    if (q.isEmpty()) {
        kept = all;
        // Names that already have aliases come first; the stable sort keeps the given order within
        // both groups.
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
            return !a.aliases.isEmpty() && b.aliases.isEmpty();
        });
    } else {
        for (const GenericAliases& g : all) {
            std::vector<std::optional<QString>> fields{g.generic};
            for (const QString& a : g.aliases)
                fields.emplace_back(a);
            if (matchesSearch(q, fields))
                kept.append(g);
        }
    }
    AliasListing listing;
    // Counted before the cut to kShown, because moreLine compares the two sizes to tell whether
    // rows were left out.
    listing.kept = static_cast<int>(kept.size());
    listing.shown = kept.mid(0, AliasListing::kShown);
    return listing;
}

namespace form_list {

QList<FormEntry> toggled(QList<FormEntry> entries, int at) {
    if (at >= 0 && at < entries.size())
        entries[at] = entries[at].copyWith(!entries[at].active);
    return entries;
}

QList<FormEntry> moved(QList<FormEntry> entries, int from, int to) {
    if (from < 0 || from >= entries.size() || to < 0 || to >= entries.size())
        return entries;
    // `to` is the index after the move: in A, B, C, D, moving 0 to 2 gives B, C, A, D.
    entries.move(from, to);
    return entries;
}

QList<FormEntry> restored() {
    return FormCatalogue::builtIn().entries();
}

int activeCount(const QList<FormEntry>& entries) {
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [](const FormEntry& e) { return e.active; }));
}

QString countNote(const QList<FormEntry>& entries) {
    return QStringLiteral("المعروضة ") + QString::number(activeCount(entries)) +
           QStringLiteral(" من ") + QString::number(entries.size()) +
           QStringLiteral(
               ". إخفاء شكل يوقف عرضه في إضافة مادة وفي المرشّحات، ولا يغيّر المواد "
               "التي تحمله.");
}

}  // namespace form_list

}  // namespace velora
