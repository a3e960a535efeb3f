#pragma once

#include "features/purchasing/application/buy_functions.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <functional>

namespace velora {

class ProviderContainer;

// What a buy screen gives the post of its purchase form: how its snack bars
// are cleared and filled, and how the question about a supplier's paper
// number already posted is asked.
struct PurchaseSubmitSteps {
    // The screen is still shown: nothing is told or asked once it went.
    std::function<bool()> shown;
    std::function<void()> clear;
    // Shows the messages one after the other.
    std::function<void(QList<buy_functions::BuyMessage>)> show;
    // True when the person posts this delivery as a further part of that
    // paper, false when they stop (also when the question is dismissed).
    std::function<QCoro::Task<bool>(QString supplierDocNo, QString supplierId,
                                    QString supplierName)>
        askFurtherPart;
};

// Posts the purchase form and tells the outcome: the posted line (and the
// cost variance after it), the refusal, or, when the supplier's paper number
// is already posted, the question whether this delivery is a further part of
// it (posted again as one when it is).
QCoro::Task<> runPurchaseSubmit(ProviderContainer& container, PurchaseSubmitSteps steps,
                                bool continuesSupplierDoc = false);

}  // namespace velora
