#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/parties/party_repository.h"
#include "domain/parties/party_ref.h"
#include "domain/parties/party_summaries.h"

#include <QList>

#include <memory>

namespace velora {

// The party repository over the open database; rebuilt with it.
extern const Provider<std::shared_ptr<PartyRepository>> partyRepositoryProvider;
// The watched lists, released with their last watcher.
extern const StreamProvider<QList<CustomerSummary>> customerSummariesProvider;
extern const StreamProvider<QList<SupplierSummary>> supplierSummariesProvider;
// One read per party each time it is first watched.
extern const FutureProviderFamily<QList<PartyInvoice>, PartyKey> partyInvoicesProvider;
extern const FutureProviderFamily<QList<StatementEntry>, PartyKey> partyStatementProvider;

}  // namespace velora
