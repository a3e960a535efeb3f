#pragma once

#include "domain/sale/posted_sale.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace velora {

class ProviderContainer;

// The complete-sale action of the sell screens ("إتمام البيع"): runs the
// checkout and, while `screen` is still shown, replaces the snack bars of its
// window with the outcome (a posted sale's number and total, or the refusal
// on the warning colour).
QCoro::Task<std::optional<PostedSale>> submitSale(ProviderContainer& container, QWidget* screen);

}  // namespace velora
