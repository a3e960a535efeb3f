#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "domain/sale/override_request.h"
#include "domain/sale/posted_sale.h"
#include "domain/sale/sale_failure.h"
#include "domain/session/posting_gate.h"
#include "features/sell/application/cart_providers.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>
#include <variant>

namespace velora {

class ProviderContainer;

struct CheckoutIdle {
    friend bool operator==(const CheckoutIdle&, const CheckoutIdle&) = default;
};
// The sale is being written.
struct CheckoutPosting {
    friend bool operator==(const CheckoutPosting&, const CheckoutPosting&) = default;
};
// The last submit posted a sale. `notice` says what the checkout changed on
// the bill by itself (grants it had to drop).
struct CheckoutPosted {
    PostedSale sale;
    std::optional<QString> notice;
    friend bool operator==(const CheckoutPosted&, const CheckoutPosted&) = default;
};
// The last submit was refused; the bill is as it was, with the grants made
// before the refusal.
struct CheckoutFailed {
    SaleFailure failure;
    std::optional<QString> notice;
    friend bool operator==(const CheckoutFailed&, const CheckoutFailed&) = default;
};
// The posting gate was closed.
struct CheckoutBlocked {
    friend bool operator==(const CheckoutBlocked&, const CheckoutBlocked&) = default;
};
using CheckoutState =
    std::variant<CheckoutIdle, CheckoutPosting, CheckoutPosted, CheckoutFailed, CheckoutBlocked>;

// Pressing complete sale. States:
//   Idle → Blocked | Failed                 refused before anything is written
//   Idle → Posting → Posted | Failed        the sale was handed to the posting
// Each submit starts from whatever the last one left; nothing returns to Idle.
//
// A submit holds the bill frozen from the moment it starts settling until it
// has ended (Cart::Freeze): edits and tab changes are ignored, a second
// submit does nothing, and products added meanwhile wait and go into the
// bill that is active afterwards (the fresh one after a posted sale). After a
// posting only the bill whose id was posted is reset.
//
// Settling walks the bill's approval requests in order (expired stock,
// negative stock, below cost, discount above the ceiling, credit limit),
// allocating the bill afresh on every pass, and grants each one directly when
// the person at the till holds its approval right. A grant carries the
// figure it approved; a bill whose figure grows past it is asked again.
class Checkout : public StateHolder<CheckoutState> {
    Q_OBJECT
public:
    // The notice of expired-dispense grants dropped because the pharmacy no
    // longer allows expired dispensing.
    static inline const QString kExpiredGrantsDropped =
        QStringLiteral("أُلغيت موافقة صرف منتهي الصلاحية — لم يعد مسموحاً في إعدادات الصيدلية");

    explicit Checkout(ProviderContainer& container, QObject* parent = nullptr);

    // The posted sale, or none (the outcome is in the state). None at once,
    // with the state untouched, while another submit runs.
    QCoro::Task<std::optional<PostedSale>> submit();
    bool isSubmitting() const { return m_submitting; }

private:
    QCoro::Task<> grantOverrides(PostingContext context, Cart::Freeze* freeze);
    QCoro::Task<std::optional<OverrideRequest>> firstUnresolvedRequest(CartState cart,
                                                                       PostingContext context);
    QCoro::Task<std::optional<OverrideRequest>> creditLimitRequest(CartState cart,
                                                                   PostingContext context);
    void fail(SaleFailure failure, std::optional<QString> notice);

    ProviderContainer& m_container;
    bool m_submitting = false;
};

// The checkout of the open database's till; kept for the container's life.
extern const StateHolderProvider<Checkout> checkoutProvider;

}  // namespace velora
