#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/catalogue/catalogue_repository.h"
#include "data/sale/inventory_repository.h"
#include "data/sale/parked_bills_repository.h"
#include "data/sale/receipt_ledger_repository.h"
#include "data/sale/returns_repository.h"
#include "data/sale/sales_repository.h"
#include "data/shifts/shift_repository.h"

#include <QList>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

// The repositories of the catalogue, the point of sale and the shifts over the
// open database, and the drawer values built on the session values.

extern const Provider<std::shared_ptr<CatalogueRepository>> catalogueRepositoryProvider;
// The active warehouse's catalogue; empty without a warehouse.
extern const StreamProvider<CatalogueList> catalogueProvider;
// The one stateless instance.
extern const Provider<const InventoryRepository*> inventoryRepositoryProvider;
extern const Provider<std::shared_ptr<ShiftRepository>> shiftRepositoryProvider;
// Posts sales; kept for the life of the database.
extern const Provider<std::shared_ptr<SalesRepository>> salesRepositoryProvider;
// Posts customer returns; kept for the life of the database.
extern const Provider<std::shared_ptr<ReturnsRepository>> returnsRepositoryProvider;
// The receipts ledger's live queries.
extern const Provider<std::shared_ptr<ReceiptLedgerRepository>> receiptLedgerRepositoryProvider;
// The open bills stored on this device.
extern const Provider<std::shared_ptr<ParkedBillsRepository>> parkedBillsRepositoryProvider;
// The cash of the current business date (disposed with its last reader).
extern const StreamProvider<std::int64_t> drawerBalanceProvider;
// The drawer opening of the current business date, read once (disposed with
// its last reader).
extern const FutureProvider<DrawerOpening> drawerOpeningProvider;
// The open shift's summary; none without an open shift.
extern const StreamProvider<std::optional<ShiftSummary>> openShiftSummaryProvider;

}  // namespace velora
