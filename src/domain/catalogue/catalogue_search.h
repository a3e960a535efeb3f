#pragma once

#include "domain/catalogue/catalogue_item.h"
#include "domain/catalogue/catalogue_list.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velora {

// The search key of a text: lower case, without white space, ".", "_", "/"
// and "-".
QString aliasKey(const QString& text);

// The aliases of an alias text, split at ",", "،", ";" and line breaks,
// trimmed, one per key (the first spelling stays), blanks dropped.
QStringList splitAliases(const std::optional<QString>& text);

// Items whose alias keys begin with the query's key, then items whose search
// index contains the query; each group in input order. The query comes
// trimmed and in lower case. The result shares the list's items.
CatalogueList searchCatalogue(const CatalogueList& items, const QString& query);

// At most 10 items whose names resemble a name being typed.
CatalogueList similarProducts(const CatalogueList& items, const QString& typedName);

enum class CatalogueSort { nameAsc };

namespace catalogue_sort {
QString toString(CatalogueSort sort);
// A sorted copy; nameAsc compares names by UTF-16 code units.
CatalogueList apply(CatalogueSort sort, const CatalogueList& items);
}  // namespace catalogue_sort

}  // namespace velora
