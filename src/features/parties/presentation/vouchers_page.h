#pragma once

#include <QWidget>

namespace velora {

class ProviderContainer;

// The vouchers destination: money received and paid with the open balances,
// the list of receipt and payment vouchers with its search and chips, and
// the slip of the selected voucher with its print, PDF, statement,
// correction and void.
QWidget* buildVouchersPage(ProviderContainer& container, QWidget* parent = nullptr);

}  // namespace velora
