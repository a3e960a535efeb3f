#pragma once

#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/documents/document_edits.h"
#include "data/purchasing/purchase_edit_repository.h"

#include <QList>
#include <QString>

#include <memory>

namespace velora {

// The purchase edit repository over the open database; kept with the
// container and rebuilt with the database.
extern const Provider<std::shared_ptr<PurchaseEditRepository>> purchaseEditRepositoryProvider;

using PurchaseEditsFamily = StreamProviderFamily<QList<DocumentEdit>, QString>;
// The live edit history of one document id, newest first; released with its
// last listener. Prints as "purchaseEditsProvider(<id>)".
extern const PurchaseEditsFamily purchaseEditsProvider;

}  // namespace velora
