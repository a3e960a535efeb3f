// The catalogue item, its search, ranking and similar products.

#include "domain/catalogue/catalogue_search.h"
#include "domain/catalogue/catalogue_item.h"
#include "domain/catalogue/generic_aliases.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Pins the behaviour of catalogue items, their folded search texts, ranking, similar products and
// sorting with small lists built in memory. The tests build items through one helper, pass them to
// the search functions and reduce the results to ids, so membership and order are compared
// together. Where the search works from texts prepared for a whole list, the expected result is
// worked out again from each item's own matchesAlias, searchIndex and searchRank. A change to
// matching must therefore reach both paths, or these comparisons break.
CatalogueItem item(const char* id, const char* name, QStringList keys = {},
                   std::optional<QString> generic = std::nullopt) {
    CatalogueItem i;
    i.id = QString::fromUtf8(id);
    i.name = QString::fromUtf8(name);
    i.aliasKeys = std::move(keys);
    i.genericName = std::move(generic);
    return i;
}

// Keeps list order, so a comparison with expected ids also checks ranking and sorting.
QStringList ids(const CatalogueList& items) {
    QStringList out;
    for (const auto& i : items)
        out.append(i.id);
    return out;
}

TEST(CatalogueItem, PackStockAndExpiry) {
    CatalogueItem i = item("p", "X");
    // 10 pieces do not divide into strips of 3, so the pack falls back to one strip of one piece.
    // 30 pieces at 10 a strip divide evenly into 3 strips of 10.
    i.unitsPerPack = 10;
    i.unitsPerStrip = 3;
    EXPECT_EQ(i.pack(), PackConfig(DosageForm::tablet, 1, 1));
    i.unitsPerPack = 30;
    i.unitsPerStrip = 10;
    EXPECT_EQ(i.pack(), PackConfig(DosageForm::tablet, 3, 10));

    // Zero and negative stock are out whatever the limit. A stock equal to the limit is still low,
    // so 20 of 20 is low and 21 is high; with a limit of 0 there is no low band and 1 is already
    // high.
    EXPECT_EQ(stock_level::of(0, 0), StockLevel::out);
    EXPECT_EQ(stock_level::of(-4, 0), StockLevel::out);
    EXPECT_EQ(stock_level::of(1, 0), StockLevel::high);
    EXPECT_EQ(stock_level::of(20, 20), StockLevel::low);
    EXPECT_EQ(stock_level::of(21, 20), StockLevel::high);

    // A fixed day keeps the results independent of the clock. A product is expired from the day
    // after its date; on the date itself it is still "soon". The 30-day window includes its last
    // day, so 30 days left is flagged and 31 gives no flag.
    const QDate today(2026, 3, 10);
    EXPECT_EQ(productExpiryFlag(30, today.addDays(-1), today),
              (ProductExpiryFlag{ProductExpiryState::expired, -1, today.addDays(-1)}));
    EXPECT_EQ(productExpiryFlag(30, today, today)->state, ProductExpiryState::soon);
    EXPECT_EQ(productExpiryFlag(30, today.addDays(30), today)->daysLeft, 30);
    EXPECT_FALSE(productExpiryFlag(30, today.addDays(31), today));
    EXPECT_FALSE(productExpiryFlag(30, std::nullopt, today));
}

TEST(CatalogueSearch, KeysAndAliasTexts) {
    // Spaces, tabs, dots, hyphens, underscores and slashes drop out and case is folded, so
    // different spellings of one alias share a key. Accents stay, and a text of separators alone
    // gives an empty key.
    EXPECT_EQ(aliasKey(QStringLiteral(" G.S-x_y/z\tW ")), QStringLiteral("gsxyzw"));
    EXPECT_EQ(aliasKey(QStringLiteral("ÉCLAIR")), QStringLiteral("éclair"));
    EXPECT_EQ(aliasKey(QStringLiteral(". -/_")), QString());
    // Pieces are cut at commas, Arabic commas, semicolons and line breaks, then trimmed.
    // Duplicates are judged by key: "gs" folds to the same key as "G-S", so the first spelling
    // stays. Empty pieces vanish.
    EXPECT_EQ(splitAliases(QStringLiteral("G-S، gs ; Normal saline\nNS,,")),
              (QStringList{"G-S", "Normal saline", "NS"}));
    EXPECT_EQ(splitAliases(QStringLiteral(",;،\n")), QStringList{});
    EXPECT_EQ(splitAliases(std::nullopt), QStringList{});
    EXPECT_EQ(GenericAliases::keyOf(QStringLiteral("\t Ésoméprazole ")),
              QStringLiteral("éso"
                             "méprazole"));
}

TEST(CatalogueSearch, AliasMatchesComeFirst) {
    const QList<CatalogueItem> items{item("a", "Aspirin", {}, QStringLiteral("acetylsalicylic")),
                                     item("b", "Glucose saline", {"gs"}), item("c", "Bags", {})};
    // "b" is hit by its alias key "gs", "c" because "bags" contains those letters.
    EXPECT_EQ(ids(searchCatalogue(items, "gs")), (QStringList{"b", "c"}));
    EXPECT_EQ(ids(searchCatalogue(items, "")), (QStringList{"a", "b", "c"}));
    // A query folding to nothing is a substring test only.
    EXPECT_EQ(ids(searchCatalogue(items, "-")), QStringList{});
    EXPECT_EQ(ids(searchCatalogue(items, "salic")), QStringList{"a"});
    // "." folds to an empty key, which must not count as a match; otherwise bare punctuation would
    // hit items by alias.
    EXPECT_FALSE(items[1].matchesAlias("."));
    // A missing field still leaves its separating space, so four fields give three spaces: "amox"
    // alone is followed by all three. Queries with trailing spaces depend on this.
    EXPECT_EQ(items[0].searchIndex(), "aspirin  acetylsalicylic ");
    EXPECT_EQ(item("x", "Amox").searchIndex(), "amox   ");
}

// The search scans texts folded once per list; it finds exactly what testing
// each item on its own finds, also for queries that would run from one item's
// text into the next, and for texts that hold the characters separating them.
TEST(CatalogueSearch, PreparedTextsFindWhatEachItemFinds) {
    // The reference result: alias hits first, then text hits, each group in list order. The else
    // keeps an item matching both ways from appearing twice.
    const auto oneByOne = [](const CatalogueList& items, const QString& query) {
        QStringList byAlias;
        QStringList byText;
        for (const auto& i : items) {
            if (i.matchesAlias(query))
                byAlias.append(i.id);
            else if (i.searchIndex().contains(query))
                byText.append(i.id);
        }
        return byAlias + byText;
    };
    CatalogueItem arabic = item("ar", "Panadol", {QStringLiteral("بندول")});
    arabic.nameAr = QStringLiteral("بنادول");
    arabic.strength = QStringLiteral("500mg");
    const CatalogueList plain{item("a", "Amoxil", {"amx", "moxi"}, QStringLiteral("amoxicillin")),
                              item("b", "Brufen", {}, QStringLiteral("ibuprofen")),
                              item("e", ""),
                              arabic,
                              item("m", "Moxifloxacin", {"amox"}),
                              item("z", "Zinnat x", {"cef"})};
    // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
    // "b" is one. The "m" in the name is not, so that literal needs no split.
    CatalogueItem marked = item("k", "Key\x01mark",
                                {QStringLiteral("a\x01"
                                                "b")});
    CatalogueItem nul = item("n", "Nul");
    nul.strength = QString(QChar(u'\0')) + QStringLiteral("x");
    const CatalogueList odd{item("a", "Amoxil", {"amx"}), marked, nul, item("y", "yb")};
    // "ofen  " tests the boundary between items: the text of "b" ends in "ibuprofen " and the
    // empty item's text after it is all spaces, so the query could match only by reading across
    // both.
    const std::vector<const char*> queries = {"amox",     "mox", "x", "in",  "  ",  "n ",
                                              "zinnat x", "cef", "c", "بن",  "500", "ofen  ",
                                              "l ",       "ab",  "b", "nul", ".",   "x-"};
    for (const CatalogueList* items : {&plain, &odd}) {
        for (const char* q : queries) {
            const QString query = QString::fromUtf8(q);
            SCOPED_TRACE(q);
            EXPECT_EQ(ids(searchCatalogue(*items, query)), oneByOne(*items, query));
        }
    }
    // Queries holding the separators themselves.
    for (const QString& query :
         {QStringLiteral("a\x01"
                         "b"),
          QString(QChar(u'\0')) + "x", QStringLiteral("mark"), QStringLiteral("\x01")}) {
        EXPECT_EQ(ids(searchCatalogue(odd, query)), oneByOne(odd, query));
    }
    // Found through the alias of "k"; in its name the mark follows "y", not "a".
    EXPECT_EQ(ids(searchCatalogue(odd, QStringLiteral("a\x01"))), (QStringList{"k"}));
    // The query folds to the alias key "x", which lies inside "amx" and "amox" but does not start
    // them, so those items stay out. "z" is hit by its name ending in "x" plus the spaces of its
    // empty fields.
    EXPECT_EQ(ids(searchCatalogue(plain, QStringLiteral("x  "))), (QStringList{"z"}));
}

// Each item's part of the prepared text is its search index, whether its
// characters fold without a table (ASCII, Arabic) or need one: accented and
// Greek capitals, a capital that folds to two characters, one beyond the
// basic plane.
TEST(CatalogueSearch, PreparedTextHoldsEachItemsSearchIndex) {
    const auto with = [](const char* id, const char* name, const char* arabic,
                         const char* strength) {
        CatalogueItem i = item(id, name, {}, QStringLiteral("Generic NAME"));
        // A null pointer leaves the field unset, which differs from passing an empty text.
        if (arabic)
            i.nameAr = QString::fromUtf8(arabic);
        if (strength)
            i.strength = QString::fromUtf8(strength);
        return i;
    };
    const CatalogueList items{with("a", "AMOXIL Forte", "أموكسيل", "500MG"),
                              with("b", "ÉSOMÉPRAZOLE", nullptr, "40 Mg"),
                              with("c", "ΣΙΡΟΠΙ", "شراب", nullptr),
                              with("d", "İstanbul Pharma", nullptr, nullptr),
                              with("e", "\xF0\x90\x90\x80 Deseret", nullptr, "X"),
                              with("f", "", nullptr, nullptr)};
    // Folding can change a text's length, as with the dotted capital I, so the starts must be
    // positions in the folded text and not in the original names.
    const CatalogueSearchText& text = items.searchText();
    ASSERT_EQ(text.size(), static_cast<std::size_t>(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        const auto at = static_cast<std::size_t>(i);
        // indexStarts holds one entry more than there are items, so the last item also has an end.
        // Each part stops one character before the next start, which leaves out the separator.
        EXPECT_EQ(
            QStringView(text.index)
                .sliced(text.indexStarts[at], text.indexStarts[at + 1] - text.indexStarts[at] - 1),
            items[i].searchIndex());
    }
    EXPECT_TRUE(text.separable);
}

// A list held in several segments (cut from a long run, or put together from
// uneven ones) reads, walks, compares and searches as one run of items.
TEST(CatalogueList, SegmentsReadAsOneRun) {
    std::vector<CatalogueItemPtr> run;
    for (int i = 0; i < 1300; ++i) {
        const QByteArray id = QByteArray::number(i);
        // The remainders by 7 and 5 mix names and aliases: item 0 is Amox with "am", 5 is Para
        // with "am", 7 is Amox with "pa". Alias hits and text hits thus overlap in part and are
        // spread over all segments.
        run.push_back(std::make_shared<const CatalogueItem>(
            item(id.constData(), i % 7 == 0 ? "Amox" : "Para", {i % 5 == 0 ? "am" : "pa"})));
    }
    const CatalogueList cutList(run);
    ASSERT_EQ(cutList.segments().size(), 3u);
    ASSERT_EQ(cutList.size(), 1300);
    std::vector<CatalogueList::SegmentPtr> uneven;
    // Half-open ranges of 3, 0, 697, 1 and 599 items, 1300 in total. The empty one must be
    // dropped, which is why four segments are expected from five.
    for (const auto& [from, to] :
         std::vector<std::pair<int, int>>{{0, 3}, {3, 3}, {3, 700}, {700, 701}, {701, 1300}}) {
        uneven.push_back(std::make_shared<const CatalogueList::Segment>(
            CatalogueList::Segment{{run.begin() + from, run.begin() + to}}));
    }
    const CatalogueList joined(uneven, nullptr);
    ASSERT_EQ(joined.segments().size(), 4u);
    for (const CatalogueList* list : {&cutList, &joined}) {
        EXPECT_EQ(list->end() - list->begin(), 1300);
        // These indexes lie on both sides of the uneven joins at 3, 700 and 701, around 512 and
        // 1024, and at both ends of the list.
        for (int i : {0, 2, 3, 511, 512, 699, 700, 701, 1023, 1024, 1299}) {
            SCOPED_TRACE(i);
            // Compares pointers, so the list must hand out the very item it was given and not an
            // equal copy.
            EXPECT_EQ(list->shared(i), run[static_cast<std::size_t>(i)]);
            EXPECT_EQ((list->begin() + i)->id, QString::number(i));
            // Steps back from the end by the remaining count; for index 0 this is one jump of 1300
            // across every segment.
            EXPECT_EQ((list->end() - (1300 - i))->id, QString::number(i));
        }
        int at = 0;
        for (const CatalogueItem& i : *list)
            EXPECT_EQ(i.id, QString::number(at++));
        // Shows that the walk reached the end; the loop alone would also pass if it stopped early.
        EXPECT_EQ(at, 1300);
        auto back = list->end();
        for (int i = 1299; i >= 0; --i)
            EXPECT_EQ((--back)->id, QString::number(i));
        // Equality must ignore how the items are segmented: the joined list has four segments, the
        // one compared with it three.
        EXPECT_EQ(*list, CatalogueList(run));
        for (const char* q : {"amox", "am", "pa", "x"}) {
            SCOPED_TRACE(q);
            // Two passes over the run put alias hits before text hits, the order the search must
            // return whatever the segments.
            QStringList oneByOne;
            for (const auto& i : run) {
                if (i->matchesAlias(q))
                    oneByOne.append(i->id);
            }
            for (const auto& i : run) {
                if (!i->matchesAlias(q) && i->searchIndex().contains(QString::fromUtf8(q)))
                    oneByOne.append(i->id);
            }
            EXPECT_EQ(ids(searchCatalogue(*list, QString::fromUtf8(q))), oneByOne);
        }
    }
    EXPECT_NE(joined, CatalogueList(std::vector<CatalogueItemPtr>(run.begin(), run.end() - 1)));
}

// The ranks and hits read from a list's prepared texts are those of the
// items' own tests, for every item, including the ones that need the slow
// path (separator characters in a text or a query).
TEST(CatalogueSearch, RanksOfHitsAreTheItemsOwnRanks) {
    CatalogueItem arabic = item("ar", "Panadol Extra", {QStringLiteral("بندول")});
    arabic.nameAr = QStringLiteral("بنادول إكسترا");
    arabic.strength = QStringLiteral("500mg");
    CatalogueItem upper = item("u", "AMOX-Forte (500)", {"am"}, QStringLiteral("Amoxicillin"));
    upper.strength = QStringLiteral("250mg/5ml");
    CatalogueItem comma = item("c", "x،amox+y", {}, QStringLiteral("co,amox"));
    CatalogueItem nul = item("n", "Nul amox");
    nul.strength = QString(QChar(u'\0')) + QStringLiteral("x");
    const CatalogueList plain{item("a", "Amoxil", {"amx", "moxi"}, QStringLiteral("amoxicillin")),
                              item("o", "Ospamox-forte", {}, QStringLiteral("amoxicillin")),
                              item("l", "Clamoxyl"),
                              item("e", ""),
                              arabic,
                              upper,
                              comma};
    const CatalogueList odd{item("a", "Amoxil", {"amx"}), nul, item("y", "yb amox")};
    const std::vector<const char*> queries = {
        "amox", "mox", "a",   "x",  "forte", "(500)", "500", "ml",  "amox-forte", "co,",
        "y",    "بن",  "إكس", "am", "amx",   "a m",   "5ml", "nul", "o",          "."};
    for (const CatalogueList* items : {&plain, &odd}) {
        for (const char* q : queries) {
            const QString query = QString::fromUtf8(q);
            SCOPED_TRACE(q);
            // One byte of flags per item in list order, zero for a miss. Both flags can be set at
            // once: "mox" finds "Amoxil" by its alias "moxi" and by its text.
            const std::vector<char> found = catalogueHits(*items, query);
            ASSERT_EQ(found.size(), static_cast<std::size_t>(items->size()));
            for (qsizetype i = 0; i < items->size(); ++i) {
                const CatalogueItem& it = (*items)[i];
                SCOPED_TRACE(it.id.toStdString());
                const char f = found[static_cast<std::size_t>(i)];
                EXPECT_EQ((f & kFoundByAlias) != 0, it.matchesAlias(query));
                EXPECT_EQ((f & kFoundByText) != 0, it.searchIndex().contains(query));
                // The rank is asked only for hits, since the flags passed in are those the search
                // found for this item and query.
                if (f != 0) {
                    EXPECT_EQ(searchRankOfHit(*items, static_cast<std::size_t>(i), query, f),
                              it.searchRank(query));
                }
            }
        }
    }
}

TEST(CatalogueSearch, Ranks) {
    CatalogueItem byName = item("1", "Amoxicillin");
    CatalogueItem byGeneric = item("2", "Ospamox-forte", {}, QStringLiteral("amoxicillin"));
    CatalogueItem byAlias = item("3", "Ospen", {"amoxil"}, QStringLiteral("amoxicillin"));
    CatalogueItem inside = item("4", "Clamoxyl");
    // The best rank wins: 0 for the start of a name, 1 for an alias, 2 for the start of the
    // generic name, 3 for a match elsewhere inside. "Ospen" would get 2 by its generic name, but
    // its alias lifts it to 1.
    EXPECT_EQ(byName.searchRank("amox"), 0);
    EXPECT_EQ(byGeneric.searchRank("amox"), 2);
    EXPECT_EQ(byAlias.searchRank("amox"), 1);
    EXPECT_EQ(inside.searchRank("amox"), 3);
    EXPECT_EQ(inside.searchRank(""), 0);
    byGeneric.nameAr = QStringLiteral("اموكسي");
    // The start of the Arabic name counts like that of the name, lifting this item from a generic
    // match to 0.
    EXPECT_EQ(byGeneric.searchRank(QStringLiteral("امو")), 0);
}

TEST(CatalogueSearch, SimilarProducts) {
    QList<CatalogueItem> items;
    // Fourteen matching items exceed the limit of ten, so the size checks below show the cut.
    for (int i = 0; i < 14; ++i)
        items.append(item(QByteArray::number(i).constData(),
                          QStringLiteral("Panadol extra %1").arg(i).toUtf8().constData()));
    items.append(item("w", "Panadolix"));
    EXPECT_TRUE(similarProducts(items, "Panad").isEmpty());
    EXPECT_EQ(similarProducts(items, " PANADOL extra ").size(), 10);
    // The first word has 7 letters: word starts add items once the search
    // matches run short.
    const auto found = similarProducts(items, "panadol zz");
    EXPECT_EQ(found.size(), 10);
    QList<CatalogueItem> few{item("a", "Panadolix night"), item("b", "Other panadolix")};
    // No name contains the whole query, so both hits come from "panadol" starting a word, whether
    // the first word of the name or a later one.
    EXPECT_EQ(ids(similarProducts(few, "panadol xyz")), (QStringList{"a", "b"}));
    // A first word of five letters: only search matches.
    EXPECT_TRUE(similarProducts(few, "panad xyz").isEmpty());
}

TEST(CatalogueSort, NameAscendingCopy) {
    const QList<CatalogueItem> items{item("1", "b"), item("2", "B"), item("3", "a")};
    const auto sorted = catalogue_sort::apply(CatalogueSort::nameAsc, items);
    // The order follows character codes and not the alphabet: "B" is 66, "a" 97 and "b" 98. The
    // list passed in keeps its own order.
    EXPECT_EQ(ids(sorted), (QStringList{"2", "3", "1"}));
    EXPECT_EQ(ids(items), (QStringList{"1", "2", "3"}));
}

}  // namespace
}  // namespace velora
