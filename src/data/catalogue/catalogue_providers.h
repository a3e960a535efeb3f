#pragma once

#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/catalogue/catalogue_import_repository.h"
#include "data/catalogue/catalogue_repository.h"
#include "data/catalogue/category_repository.h"
#include "data/catalogue/dosage_form_repository.h"
#include "data/catalogue/generic_alias_repository.h"
#include "data/catalogue/product_editor_repository.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

extern const Provider<std::shared_ptr<CatalogueRepository>> catalogueRepositoryProvider;
// The active warehouse's catalogue; empty without a warehouse.
extern const StreamProvider<CatalogueList> catalogueProvider;

// The catalogue's repositories over the open database (kept with the
// container) and the live values screens read (disposed with their last
// listener, except the dosage-form list, which the home installs app-wide).
extern const Provider<std::shared_ptr<CategoryRepository>> categoryRepositoryProvider;
extern const StreamProvider<QList<CategorySummary>> categoriesProvider;
extern const StreamProvider<std::int64_t> unfiledProductCountProvider;
extern const StreamProvider<FormCounts> catalogueFormCountsProvider;

extern const Provider<std::shared_ptr<GenericAliasRepository>> genericAliasRepositoryProvider;
extern const StreamProvider<QList<GenericAliases>> genericAliasesProvider;

extern const Provider<std::shared_ptr<DosageFormRepository>> dosageFormRepositoryProvider;
extern const StreamProvider<QList<FormEntry>> dosageFormCatalogueProvider;

extern const Provider<std::shared_ptr<ProductEditorRepository>> productEditorRepositoryProvider;
extern const StreamProviderFamily<std::optional<QString>, QString> productDeleteBlockerProvider;

// The catalogue import over the open database, the product editor and the
// categories.
extern const Provider<std::shared_ptr<CatalogueImportRepository>> catalogueImportRepositoryProvider;

}  // namespace velora
