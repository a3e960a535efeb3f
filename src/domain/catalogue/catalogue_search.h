#pragma once

#include "domain/catalogue/alias_key.h"
#include "domain/catalogue/catalogue_item.h"
#include "domain/catalogue/catalogue_list.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

namespace velora {

// Items whose alias keys begin with the query's key, then items whose search
// index contains the query; each group in input order. The query comes
// trimmed and in lower case. The result shares the list's items.
CatalogueList searchCatalogue(const CatalogueList& items, const QString& query);

// What a query finds of each item of a list, in list order, read from the
// list's prepared texts: kFoundByAlias when `matchesAlias` holds, kFoundByText
// when the search index contains the query (either, both or neither). The
// query comes trimmed and in lower case.
enum CatalogueFound : char { kFoundByAlias = 1, kFoundByText = 2 };
std::vector<char> catalogueHits(const CatalogueList& items, const QString& query);

// `searchRank` of the list's item `item` for a query, given what the query
// found of it (catalogueHits): the same ranks, with the alias test and the
// word starts read from the prepared texts.
int searchRankOfHit(const CatalogueList& items, std::size_t item, const QString& query, char found);

// At most 10 items whose names resemble a name being typed.
CatalogueList similarProducts(const CatalogueList& items, const QString& typedName);

enum class CatalogueSort { nameAsc };

namespace catalogue_sort {
QString toString(CatalogueSort sort);
// A sorted copy; nameAsc compares names by UTF-16 code units.
CatalogueList apply(CatalogueSort sort, const CatalogueList& items);
}  // namespace catalogue_sort

}  // namespace velora
