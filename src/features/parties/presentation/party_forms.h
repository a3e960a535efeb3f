#pragma once

#include "domain/parties/party_ref.h"
#include "domain/parties/party_summaries.h"
#include "domain/parties/rep.h"
#include "features/parties/application/party_forms_view.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// Adds a customer (no `initial`) or edits one; completes with the saved id,
// or none when closed without saving.
OverlayRoute* showCustomerForm(QWidget* context, ProviderContainer& container,
                               std::optional<CustomerSummary> initial,
                               std::function<void(std::optional<QString>)> onResult = {});
// The same for a supplier.
OverlayRoute* showSupplierForm(QWidget* context, ProviderContainer& container,
                               std::optional<SupplierSummary> initial,
                               std::function<void(std::optional<QString>)> onResult = {});
// Adds a representative (no `existing`) or edits one; completes with true
// once saved.
OverlayRoute* showRepFormModal(QWidget* context, ProviderContainer& container,
                               std::optional<Rep> existing,
                               std::function<void(std::optional<bool>)> onResult = {});
// A party's statement, newest first; completes with the party at its current
// balance when the person chose to pay.
OverlayRoute* showStatement(QWidget* context, ProviderContainer& container, PartyRef party,
                            std::function<void(std::optional<PartyRef>)> onResult = {});
// The receipt or payment voucher of a known party; completes with the posted
// voucher.
OverlayRoute* showPaymentForm(QWidget* context, ProviderContainer& container, PartyRef party,
                              std::function<void(std::optional<PostedVoucher>)> onResult = {});

}  // namespace velora
