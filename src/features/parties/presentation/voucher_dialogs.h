#pragma once

#include "domain/parties/party_enums.h"
#include "domain/session/posting_gate.h"
#include "features/parties/application/party_forms_view.h"
#include "features/parties/application/voucher_edit_view.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// Corrects (the note; a payment's supplier receipt number) or voids a posted
// voucher; completes with the confirmation text after a save or a void, or
// with none when closed otherwise.
OverlayRoute* showVoucherEdit(QWidget* context, ProviderContainer& container,
                              PostingContext posting, bool voidMode, Voucher voucher,
                              std::function<void(std::optional<QString>)> onResult = {});

// A receipt or payment voucher whose party is picked in the dialog, starting
// with `direction`; completes with what was saved, or none when closed.
OverlayRoute* showNewVoucher(QWidget* context, ProviderContainer& container,
                             VoucherDirection direction,
                             std::function<void(std::optional<NewVoucherResult>)> onResult = {});

}  // namespace velora
