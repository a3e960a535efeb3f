/*
 * Takes the bill in the cart through to a posted sale. A submit runs its refusals first, then
 * freezes the cart, settles approval requests one at a time through that freeze, and hands a draft
 * of the frozen bill to the sales repository; the outcome is published as state. The steps are
 * coroutines, so the checkout or the cart can be destroyed while one is suspended: a QPointer is
 * tested after a wait before members are used again. Once the freeze is taken, every way out
 * releases it before the caller resumes.
 */
#include "features/sell/application/checkout.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/sync/sync_providers.h"
#include "core/sync/upload_scheduler.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "data/sale/inventory_providers.h"
#include "data/sale/sale_providers.h"
#include "data/sale/sales_repository.h"
#include "domain/sale/fifo_allocator.h"
#include "domain/staff/permission.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/cart_allocations.h"

#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace velora {

namespace {

const Logger& checkoutLog() {
    static const Logger logger(QStringLiteral("checkout"));
    return logger;
}

// Looks at kind and product only. A match says nothing about the figure the grant carries, so the
// caller still compares the blocked quantity through coveringGrant.
bool checkoutHoldsGrant(const CartState& cart, OverrideKind kind, const QString& productId) {
    for (const OverrideGrant& grant : cart.overrides) {
        if (grant.kind == kind && grant.productId == productId)
            return true;
    }
    return false;
}

// The batch an expired request shows: of the available batches, the one not
// dispensable at `now` with the earliest expiry; none without one.
std::optional<BatchAvailability> checkoutFirstExpiredBatch(
    const std::vector<BatchAvailability>& batches, const QDateTime& now) {
    std::optional<BatchAvailability> first;
    for (const BatchAvailability& batch : batches) {
        if (batch.isDispensableOn(now))
            continue;
        // A later batch wins only with a strictly earlier expiry, so on a tie the first one listed
        // stays. With expiries of 10 March, 2 March and 2 March the second batch is returned.
        if (!first ||
            (batch.expiryDate && first->expiryDate && *batch.expiryDate < *first->expiryDate))
            first = batch;
    }
    return first;
}

// Rethrows to get at the exception's type. The pointer must not be null, which callers ensure by
// testing it first.
QString checkoutErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The scheduler is taken by value: the copy sits in the coroutine's frame and keeps the scheduler
// alive until the kick ends, since nobody awaits this task.
QCoro::Task<> checkoutKick(std::shared_ptr<sync::UploadScheduler> scheduler) {
    auto kicking = scheduler->kick();
    co_await std::move(kicking);
}

}  // namespace

const StateHolderProvider<Checkout> checkoutProvider{
    QStringLiteral("checkoutProvider"),
    [](Ref& ref) { return std::make_unique<Checkout>(ref.container()); }};

Checkout::Checkout(ProviderContainer& container, QObject* parent)
    : StateHolder<CheckoutState>(CheckoutIdle{}, parent), m_container(container) {}

void Checkout::fail(SaleFailure failure, std::optional<QString> notice) {
    setState(CheckoutFailed{std::move(failure), std::move(notice)});
}

QCoro::Task<std::optional<PostedSale>> Checkout::submit() {
    if (m_submitting) {
        checkoutLog().info(QStringLiteral("Submit ignored: the bill is being posted"));
        co_return std::nullopt;
    }
    QPointer<Checkout> self(this);
    ProviderContainer* container = &m_container;

    const PostingGate gate = container->read(postingGateProvider);
    const auto* open = std::get_if<PostingContext>(&gate);
    if (!open) {
        setState(CheckoutBlocked{});
        co_return std::nullopt;
    }
    // Copied out of the gate, so settling and posting work with the same context even if the gate
    // changes while the submit is suspended.
    const PostingContext context = *open;
    if (!container->read(canProvider(Permission::sell))) {
        fail(SaleFailure::notPermitted(permissions::label(Permission::sell)), std::nullopt);
        co_return std::nullopt;
    }
    Cart& cart = container->read(cartProvider);
    const CartState bill = cart.state();
    if (bill.isEmpty()) {
        fail(SaleFailure::emptyCart(), std::nullopt);
        co_return std::nullopt;
    }
    for (const CartLine& line : bill.lines) {
        // Prices are whole amounts, so 1 is the lowest that passes; 0 and below refuse the bill,
        // naming the first such line.
        if (line.unitPriceIqd < 1) {
            fail(SaleFailure::unpriced(line.productName), std::nullopt);
            co_return std::nullopt;
        }
    }

    // The bill can be held by someone else even when no submit runs here; then this one leaves
    // quietly, with the state untouched.
    std::unique_ptr<Cart::Freeze> freeze = cart.freeze();
    if (!freeze)
        co_return std::nullopt;
    // Set only once the freeze is held, so the refusals above have nothing to undo. Nothing
    // suspends between the test at the top and this point, so two submits cannot both get here.
    m_submitting = true;
    QPointer<Cart> frozen(&cart);
    // Ends the submit: the bill thaws (taking what was added meanwhile)
    // before the caller resumes, whatever the task's own lifetime.
    const auto end = [&freeze, self] {
        // The flag falls before the thaw, because the thaw adds the held products and whoever
        // reacts to them should find the submit over.
        if (self)
            self->m_submitting = false;
        freeze.reset();
    };

    // A grant the pharmacy's setting no longer allows would refuse every
    // posting of the bill until its line went.
    std::optional<QString> notice;
    if (!context.allowExpiredOverride) {
        const int dropped = freeze->dropGrants(OverrideKind::expiredDispense);
        if (dropped > 0) {
            checkoutLog().warning(QStringLiteral("Dropped %1 expired-dispense grant(s) of bill %2: "
                                                 "expired dispensing is switched off")
                                      .arg(dropped)
                                      .arg(bill.id));
            // Travels with whichever outcome follows, failed or posted, as the grants are gone
            // from the bill either way.
            notice = kExpiredGrantsDropped;
        }
    }

    // Kept for later instead of being handled in the catch block: reporting it needs this object,
    // which must first be known to be alive.
    std::exception_ptr unexpected;
    try {
        // The raw freeze pointer stays valid because this frame owns the freeze and waits for the
        // task to finish.
        auto settling = grantOverrides(context, freeze.get());
        co_await std::move(settling);
    } catch (const SaleFailure& failure) {
        // Thaw first, then publish: listeners of the failed state see an editable bill that
        // already has the held products.
        end();
        if (self)
            self->fail(failure, notice);
        co_return std::nullopt;
    } catch (...) {
        unexpected = std::current_exception();
    }
    // Settling also returns normally when the checkout was destroyed, so coming back without an
    // exception does not prove that the bill is settled.
    if (!self || !frozen) {
        end();
        co_return std::nullopt;
    }
    if (unexpected) {
        checkoutLog().severe(QStringLiteral("Checkout failed unexpectedly"), unexpected);
        end();
        fail(SaleFailure::imbalance(checkoutErrorText(unexpected)), notice);
        co_return std::nullopt;
    }

    setState(CheckoutPosting{});
    // Read again from the cart, because the copy taken at the start lacks the grants added and
    // dropped since.
    const SaleDraft draft = frozen->state().toDraft();
    const std::shared_ptr<SalesRepository> sales = container->read(salesRepositoryProvider);
    std::optional<PostedSale> posted;
    std::optional<SaleFailure> refused;
    try {
        auto posting = sales->postSale(context, draft);
        posted = co_await std::move(posting);
    } catch (const SaleFailure& failure) {
        refused = failure;
    } catch (...) {
        unexpected = std::current_exception();
    }
    // No state can be published any more, but a sale that went through is still reported to the
    // caller; after a throw this is empty.
    if (!self) {
        end();
        co_return posted;
    }
    if (refused) {
        checkoutLog().warning(QStringLiteral("Checkout refused: ") + refused->code() +
                              QStringLiteral(" — ") + refused->message());
        end();
        fail(*refused, notice);
        co_return std::nullopt;
    }
    if (unexpected) {
        checkoutLog().severe(QStringLiteral("Checkout failed unexpectedly"), unexpected);
        end();
        fail(SaleFailure::imbalance(checkoutErrorText(unexpected)), notice);
        co_return std::nullopt;
    }

    // A value is certain here, since both kinds of exception have returned above.
    if (posted->alreadyPosted) {
        checkoutLog().info(QStringLiteral("Retry found ") + posted->docNo +
                           QStringLiteral(" already posted; treating as success"));
    }
    // Only the bill that was posted is reset; the frozen cart still holds it.
    if (freeze->resetPosted(posted->invoiceId))
        container->read(billsProvider).activeWasPosted();
    // Published while the bill is still frozen and the submit still running, so a listener that
    // submits again at once is ignored.
    setState(CheckoutPosted{*posted, notice});
    // The sale is already posted, so trouble starting the upload is only logged and cannot turn
    // the result into a failure.
    try {
        runUnawaited(checkoutKick(container->read(uploadSchedulerProvider)));
    } catch (...) {
        checkoutLog().warning(QStringLiteral("Could not start the upload"),
                              std::current_exception());
    }
    end();
    co_return posted;
}

// Each pass finds the first open request, grants it and looks again, because a grant changes the
// bill the next pass allocates. A bill short of one product and over the discount ceiling takes
// three passes: negative stock, discount, then none, which ends the loop.
QCoro::Task<> Checkout::grantOverrides(PostingContext context, Cart::Freeze* freeze) {
    QPointer<Checkout> self(this);
    ProviderContainer* container = &m_container;
    std::vector<std::pair<OverrideKind, std::optional<QString>>> granted;
    while (true) {
        const CartState cart = container->read(cartProvider).state();
        auto asking = firstUnresolvedRequest(cart, context);
        const std::optional<OverrideRequest> request = co_await std::move(asking);
        if (!self || !request)
            co_return;
        const std::pair<OverrideKind, std::optional<QString>> key{request->kind,
                                                                  request->productId};
        // The same kind and product coming up twice means the grant just made did not cover it;
        // without this stop the loop would never end. Grants from an earlier submit are not in the
        // list, so one that has become too small is simply renewed.
        if (std::find(granted.begin(), granted.end(), key) != granted.end()) {
            throw SaleFailure::imbalance(QStringLiteral("override ") +
                                         override_kind::wire(request->kind) +
                                         QStringLiteral(" not cleared"));
        }
        // Tested before the approval right, since holding the right does not help when the setting
        // forbids the override.
        if (request->severity == OverrideSeverity::blocked)
            throw SaleFailure::expiredOverrideDisabled();
        const Permission right = override_kind::approvalRight(request->kind);
        const bool holds = container->read(canProvider(right));
        // Overselling goes through without the right, and leaves no record.
        if (!holds && request->kind != OverrideKind::negativeStock)
            throw SaleFailure::notPermitted(permissions::label(right));
        freeze->grantOverride(grantFor(context.actorId, holds, *request));
        granted.push_back(key);
    }
}

// Reports only the first open request. None means either that nothing is left or that the checkout
// was destroyed while waiting; submit tells the two apart.
QCoro::Task<std::optional<OverrideRequest>> Checkout::firstUnresolvedRequest(
    CartState cart, PostingContext context) {
    QPointer<Checkout> self(this);
    ProviderContainer* container = &m_container;
    Clock* clock = container->read(clockProvider);
    // One instant serves both the allocation and the expiry tests below, so a batch cannot expire
    // between them.
    const QDateTime now = clock->now();
    auto allocating =
        allocateCart(container->read(databaseProvider),
                     container->read(inventoryRepositoryProvider), cart, now, context.warehouseId);
    const CartStock stock = co_await std::move(allocating);
    if (!self)
        co_return std::nullopt;

    for (const CartLine& line : cart.lines) {
        const Allocation allocation = stock.allocations.value(line.productId);
        const std::vector<BatchAvailability> batches = stock.batches.value(line.productId);
        const auto expiredRequest = [&](std::int64_t blocked) {
            return OverrideRequests::expired(line, checkoutFirstExpiredBatch(batches, now), now,
                                             blocked, context.allowExpiredOverride);
        };
        if (checkoutHoldsGrant(cart, OverrideKind::expiredDispense, line.productId)) {
            // The grant's figure is what would be blocked without it.
            const std::int64_t blocked =
                FifoAllocator::allocate(false, batches, line.pieces(), now).blockedExpired;
            if (blocked > 0 && !coveringGrant(cart.overrides, OverrideKind::expiredDispense,
                                              line.productId, blocked))
                co_return expiredRequest(blocked);
        } else if (allocation.shortfall > 0 && allocation.blockedExpired > 0) {
            // Expired batches matter only when the line falls short: 10 pieces with 12 in date ask
            // nothing, whatever else has expired. This request goes ahead of negative stock,
            // because approving it may fill the gap.
            co_return expiredRequest(allocation.blockedExpired);
        }
        // Reached once no expired stock is left to ask about. A line of 10 pieces with 7 allocated
        // is short by 3 and needs a grant covering 3.
        if (allocation.shortfall > 0 && !coveringGrant(cart.overrides, OverrideKind::negativeStock,
                                                       line.productId, allocation.shortfall))
            co_return OverrideRequests::negativeStock(line, allocation.allocatedQty(),
                                                      line.pieces());
    }

    const QList<OverrideRequest> belowCost = belowCostRequestsFor(stock.allocations, cart);
    if (!belowCost.isEmpty())
        co_return belowCost.first();

    const std::int64_t discount = cart.discountIqd();
    // A grant that covers the discount also saves the database read. It belongs to the whole bill,
    // hence no product.
    if (discount > 0 && cart.subtotalIqd() > 0 &&
        !coveringGrant(cart.overrides, OverrideKind::discountOverCeiling, std::nullopt, discount)) {
        auto reading = discountCeilingOnce(container->read(databaseProvider), context.actorId);
        const int ceiling = co_await std::move(reading);
        if (!self)
            co_return std::nullopt;
        if (auto request = discountCeilingRequest(cart, ceiling))
            co_return request;
    }

    auto credit = creditLimitRequest(std::move(cart), std::move(context));
    co_return co_await std::move(credit);
}

QCoro::Task<std::optional<OverrideRequest>> Checkout::creditLimitRequest(CartState cart,
                                                                         PostingContext context) {
    // Without a customer there is no account to charge, so no limit applies.
    if (!cart.customerId)
        co_return std::nullopt;
    const std::int64_t onAccount = onAccountIqd(cart, context.cashRounding);
    if (onAccount <= 0 ||
        coveringGrant(cart.overrides, OverrideKind::creditLimit, std::nullopt, onAccount))
        co_return std::nullopt;
    // The container is used before the wait and no member after it, so no liveness test is needed
    // here.
    auto reading = SalesRepository::creditPosition(*m_container.read(databaseProvider),
                                                   *cart.customerId, context.pharmacyId);
    const CreditPosition position = co_await std::move(reading);
    // Qualified because the member of the same name hides the free function.
    co_return ::velora::creditLimitRequest(position, onAccount, cart.customerName);
}

}  // namespace velora
