#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "data/purchasing/purchase_repository.h"
#include "domain/sale/sale_failure.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>
#include <variant>

namespace velora {

class ProviderContainer;
class PurchaseForm;

struct PurchaseIdle {
    friend bool operator==(const PurchaseIdle&, const PurchaseIdle&) = default;
};
struct PurchasePosting {
    friend bool operator==(const PurchasePosting&, const PurchasePosting&) = default;
};
// Posted; `warning` says what went wrong after the posting itself (the
// opening entry could not be kept marked in progress).
struct PurchasePosted {
    std::optional<QString> warning;
    friend bool operator==(const PurchasePosted&, const PurchasePosted&) = default;
};
struct PurchaseFailed {
    SaleFailure failure;
    friend bool operator==(const PurchaseFailed&, const PurchaseFailed&) = default;
};
// The posting gate gave no posting context.
struct PurchaseBlocked {
    friend bool operator==(const PurchaseBlocked&, const PurchaseBlocked&) = default;
};
// The form still has a problem; `problem` is its own text ("اختر المورد").
struct PurchaseIncomplete {
    QString problem;
    friend bool operator==(const PurchaseIncomplete&, const PurchaseIncomplete&) = default;
};

using PurchaseState = std::variant<PurchaseIdle, PurchasePosting, PurchasePosted, PurchaseFailed,
                                   PurchaseBlocked, PurchaseIncomplete>;

// Posts the purchase form. States: Idle → Posting → Posted | Failed; Blocked,
// Incomplete and the right's refusal come straight from any state. The state
// keeps the last outcome until the next submit or reset.
//
// The form is locked from the moment the posting starts until it is reset
// (success) or left as it was (failure), so a box scanned meanwhile goes into
// the next draft instead of being wiped by the reset. The form is reset as
// soon as the repository answers success, so a retry never reuses the posted
// draft id.
class PurchaseAction : public StateHolder<PurchaseState> {
public:
    // The text shown for an error nobody expected; the details go to the log.
    static QString unexpectedMessage();

    explicit PurchaseAction(ProviderContainer& container, QObject* parent = nullptr);

    // None when nothing was posted; the reason is in the state.
    QCoro::Task<std::optional<PostedPurchase>> submit(bool continues = false);
    QCoro::Task<bool> finishOpening();
    PurchaseState reset();

private:
    ProviderContainer& m_container;
};

// Kept with the container, like the form.
extern const StateHolderProvider<PurchaseAction> purchaseActionProvider;

}  // namespace velora
