#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

class QWidget;

namespace velora {

class ProviderContainer;

// A supplier's paper number already posted for that supplier: lists the parts
// posted so far and completes with true when the person posts this delivery
// as a further part, false when they stop (also when it is dismissed).
QCoro::Task<bool> showSupplierDocClash(QWidget* context, ProviderContainer& container,
                                       QString supplierDocNo, QString supplierId,
                                       QString supplierName);

}  // namespace velora
