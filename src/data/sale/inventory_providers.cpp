/*
 * Provides a pointer to one constant inventory repository, valid for the whole program run.
 */
#include "data/sale/inventory_providers.h"

namespace velora {

namespace {
constexpr InventoryRepository kInventory;
}  // namespace

const Provider<const InventoryRepository*> inventoryRepositoryProvider{
    QStringLiteral("inventoryRepositoryProvider"), [](Ref&) { return &kInventory; }};

}  // namespace velora
