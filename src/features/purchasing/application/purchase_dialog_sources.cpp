/*
 * Mirrors two purchasing providers, the past purchases and the parts of a supplier's paper, into
 * state holders a dialog can watch, passing each loading, loaded or failed value on unchanged.
 */
#include "features/purchasing/application/purchase_dialog_sources.h"

#include "core/providers/provider_container.h"
#include "data/purchasing/purchasing_providers.h"

namespace velora {

PastPurchasesHolder::PastPurchasesHolder(ProviderContainer& container, int limit, QObject* parent)
    : StateHolder<AsyncValue<QList<PastPurchase>>>({}, parent) {
    // fireImmediately copies the provider's present value during construction, so rows already
    // loaded are there without waiting for a change.
    container.listen(
        pastPurchasesProvider(limit), this,
        [this](const AsyncValue<QList<PastPurchase>>& value) { setState(value); },
        ListenOptions{.fireImmediately = true});
}

SupplierDocPartsHolder::SupplierDocPartsHolder(ProviderContainer& container, QString supplierId,
                                               QString supplierDocNo, QObject* parent)
    : StateHolder<AsyncValue<QList<SupplierDocPart>>>({}, parent) {
    container.listen(
        supplierDocPartsProvider(SupplierDocKey{std::move(supplierId), std::move(supplierDocNo)}),
        this, [this](const AsyncValue<QList<SupplierDocPart>>& value) { setState(value); },
        ListenOptions{.fireImmediately = true});
}

}  // namespace velora
