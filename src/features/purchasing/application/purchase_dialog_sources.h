#pragma once

#include "core/providers/async_value.h"
#include "core/providers/state_holder.h"
#include "domain/purchasing/purchase_draft.h"
#include "domain/purchasing/purchase_records.h"

#include <QList>
#include <QString>

namespace velora {

class ProviderContainer;

// The newest posted purchases (at most `limit`), as the past-lists dialog
// lists them: loading, the rows, or the failure.
class PastPurchasesHolder : public StateHolder<AsyncValue<QList<PastPurchase>>> {
    Q_OBJECT
public:
    PastPurchasesHolder(ProviderContainer& container, int limit, QObject* parent = nullptr);
};

// The parts of a supplier's paper posted so far, each with its number, day
// and total.
class SupplierDocPartsHolder : public StateHolder<AsyncValue<QList<SupplierDocPart>>> {
    Q_OBJECT
public:
    SupplierDocPartsHolder(ProviderContainer& container, QString supplierId, QString supplierDocNo,
                           QObject* parent = nullptr);
};

}  // namespace velora
