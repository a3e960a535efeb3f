/*
 * Finds, ranks and sorts catalogue items for a typed text. catalogueHits gives one byte per item
 * that tells whether an alias or the search text matched; searchCatalogue orders its results by
 * those bytes, and searchRankOfHit reads one to skip work already done. Both use the list's
 * prepared text, unless a separator character makes its item bounds ambiguous, and then ask the
 * items one by one. Queries are compared as they come, against lower-case text, so they must
 * arrive folded; similarProducts folds its own before it searches.
 */
#include "domain/catalogue/catalogue_search.h"

#include "domain/catalogue/text_classes.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringMatcher>

#include <algorithm>

namespace velora {

namespace {

const QRegularExpression& spaceRun() {
    static const QRegularExpression re(QStringLiteral("[") + text_classes::space() +
                                       QStringLiteral("]+"));
    return re;
}

// The item whose part of a prepared text holds position `at`.
std::size_t itemAt(const std::vector<qsizetype>& starts, qsizetype at) {
    // With starts 0, 5, 5 and 9, position 5 belongs to item 2: the search passes over item 1,
    // whose part is empty.
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), at) -
                                    starts.begin() - 1);
}

// Marks every item whose part of `text` contains `needle`, scanning the text
// once and going on at the next item after each hit.
void markHits(const QString& text, const std::vector<qsizetype>& starts, const QString& needle,
              std::vector<char>& hit) {
    const QStringMatcher matcher(needle);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = matcher.indexIn(text, from);
        if (at < 0)
            break;
        const std::size_t i = itemAt(starts, at);
        hit[i] = 1;
        // Goes on at the next item, so an item with many matches costs one step. The needle is
        // never empty here: the callers pass a marked key or a query they have tested.
        from = starts[i + 1];
    }
}

}  // namespace

namespace {

// Whether the prepared texts can answer `query`: neither the query nor its
// key holds the characters that separate items in them.
bool answersFromPrepared(const CatalogueSearchText& text, const QString& query,
                         const QString& key) {
    // A query with the end mark could match across two items, and a key with the key mark could
    // run over two alias keys.
    return text.separable && !query.contains(QChar(CatalogueSearchText::kIndexEnd)) &&
           !key.contains(QChar(CatalogueSearchText::kKeyMark));
}

// The characters between the words that searchRank looks at.
bool isWordBreak(QChar c) {
    // The same characters as in the word pattern of CatalogueItem::searchRank; a change to one
    // needs the same change to the other.
    const char16_t u = c.unicode();
    return text_classes::isSpace(c) || u == u'-' || u == u'/' || u == u'(' || u == u')' ||
           u == u'+' || u == 0x060C || u == u',';
}

}  // namespace

std::vector<char> catalogueHits(const CatalogueList& items, const QString& query) {
    const auto count = static_cast<std::size_t>(items.size());
    std::vector<char> byAlias(count, 0);
    std::vector<char> byText(count, 0);
    const QString key = aliasKey(query);
    const CatalogueSearchText& text = items.searchText();
    if (answersFromPrepared(text, query, key)) {
        // The leading mark ties the match to the start of a key: among the keys "abcd" and "bcx",
        // the key "bc" finds only the second.
        if (!key.isEmpty())
            markHits(text.keys, text.keyStarts, QChar(CatalogueSearchText::kKeyMark) + key,
                     byAlias);
        // Every text contains the empty text.
        if (query.isEmpty())
            std::fill(byText.begin(), byText.end(), 1);
        else
            markHits(text.index, text.indexStarts, query, byText);
    } else {
        // Puts the same two questions to each item, with the query's key folded once for all of
        // them.
        items.forEachShared([&](std::size_t i, const CatalogueItemPtr& item) {
            byAlias[i] = !key.isEmpty() &&
                         std::any_of(item->aliasKeys.begin(), item->aliasKeys.end(),
                                     [&key](const QString& k) { return k.startsWith(key); });
            byText[i] = item->searchIndex().contains(query);
        });
    }
    std::vector<char> found(count, 0);
    // The two constants are used as bits, so an item found both ways carries both.
    for (std::size_t i = 0; i < count; ++i)
        found[i] =
            static_cast<char>((byAlias[i] ? kFoundByAlias : 0) | (byText[i] ? kFoundByText : 0));
    return found;
}

// Gives the rank of CatalogueItem::searchRank with the help of the item's byte from catalogueHits.
// That byte must come from the same list and query, or the rank is wrong.
int searchRankOfHit(const CatalogueList& items, std::size_t item, const QString& query,
                    char found) {
    const CatalogueItem& it = items[static_cast<qsizetype>(item)];
    if (query.isEmpty())
        return 0;
    const CatalogueSearchText& text = items.searchText();
    // The full ranking of the item itself takes over when the prepared text cannot be used.
    if (!answersFromPrepared(text, query, aliasKey(query)))
        return it.searchRank(query);
    if (it.name.toLower().startsWith(query) ||
        (it.nameAr && it.nameAr->toLower().startsWith(query)))
        return 0;
    if (found & kFoundByAlias)
        return 1;
    // A word of the search index begins with the query: the query holds no
    // break and stands at the index's start or just after a break.
    if (!(found & kFoundByText) || std::any_of(query.begin(), query.end(), isWordBreak))
        return 3;
    const qsizetype begin = text.indexStarts[item];
    const QStringView index =
        QStringView(text.index).sliced(begin, text.indexStarts[item + 1] - begin);
    // Each occurrence is tried, since a later one may start a word: in "xab ab" the query "ab"
    // stands after x at 1, then after a space at 4, which gives 2.
    for (qsizetype at = index.indexOf(query); at >= 0; at = index.indexOf(query, at + 1)) {
        if (at == 0 || isWordBreak(index[at - 1]))
            return 2;
    }
    return 3;
}

CatalogueList searchCatalogue(const CatalogueList& items, const QString& query) {
    // Every text contains the empty text, and the empty key matches no alias.
    if (query.isEmpty())
        return items;
    const std::vector<char> found = catalogueHits(items, query);
    std::vector<CatalogueItemPtr> out;
    // Alias hits come first, then the items found by text alone, each group in list order. The
    // second pass asks for exactly the text bit, so an item found both ways is not added twice.
    items.forEachShared([&](std::size_t i, const CatalogueItemPtr& item) {
        if (found[i] & kFoundByAlias)
            out.push_back(item);
    });
    items.forEachShared([&](std::size_t i, const CatalogueItemPtr& item) {
        if (found[i] == kFoundByText)
            out.push_back(item);
    });
    return CatalogueList(std::move(out));
}

CatalogueList similarProducts(const CatalogueList& items, const QString& typedName) {
    std::vector<CatalogueItemPtr> result;
    const QString q = text_classes::trimmed(typedName).toLower();
    // A typed name shorter than 6 characters after trimming suggests nothing.
    if (q.size() < 6)
        return {};
    QSet<QString> taken;
    // Kept in a local because the iterators hold only a bare pointer to the list's state.
    const CatalogueList found = searchCatalogue(items, q);
    for (auto it = found.begin(); it != found.end() && result.size() < 10; ++it) {
        if (taken.contains(it->id))
            continue;
        // Ids are remembered so that neither this loop nor the next one adds the same product
        // twice.
        taken.insert(it->id);
        result.push_back(it.shared());
    }
    const QString w = q.split(spaceRun()).value(0);
    // The whole text may be long enough while its first word is not: "abc 1000" has 8 characters,
    // but "abc" is too short to search by alone.
    if (w.size() <= 5)
        return CatalogueList(std::move(result));
    // Fills the places left, up to 10, with items that have a word in either name beginning with
    // the first typed word.
    for (auto it = items.begin(); it != items.end() && result.size() < 10; ++it) {
        const CatalogueItem& item = *it;
        if (taken.contains(item.id))
            continue;
        const QString names =
            (item.name + QLatin1Char(' ') + item.nameAr.value_or(QString())).toLower();
        const QStringList words = names.split(spaceRun());
        if (std::any_of(words.begin(), words.end(),
                        [&w](const QString& word) { return word.startsWith(w); })) {
            taken.insert(item.id);
            result.push_back(it.shared());
        }
    }
    return CatalogueList(std::move(result));
}

QString catalogue_sort::toString(CatalogueSort) {
    return QStringLiteral("CatalogueSort.nameAsc");
}

CatalogueList catalogue_sort::apply(CatalogueSort, const CatalogueList& items) {
    std::vector<CatalogueItemPtr> sorted;
    sorted.reserve(static_cast<std::size_t>(items.size()));
    items.forEachShared(
        [&sorted](std::size_t, const CatalogueItemPtr& item) { sorted.push_back(item); });
    // The sort is stable, so items of equal name keep their order. Names compare by character
    // code, so "B" comes before "a".
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const CatalogueItemPtr& a, const CatalogueItemPtr& b) {
            return QStringView(a->name).compare(QStringView(b->name), Qt::CaseSensitive) < 0;
        });
    // The new list gets no prepared text, because the old one follows the old order; it is folded
    // again if a search asks for it.
    return CatalogueList(std::move(sorted));
}

}  // namespace velora
