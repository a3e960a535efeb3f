/*
 * Starts a supplier return from a slip and reports how it ended. The posting gate is read at the
 * call: with a posting context the dialog runs as an unawaited coroutine and reports its error or
 * message afterwards, while a closed gate reports its reason at once.
 */
#include "features/receipts/application/supplier_return_button.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "features/purchasing/application/purchase_return_run.h"
#include "features/receipts/application/return_action.h"

#include <QPointer>
#include <QWidget>

namespace velora {

namespace {

QCoro::Task<> runFromSlip(QPointer<QWidget> context, ProviderContainer* container,
                          PostingContext posting, std::function<void(SupplierReturnNotice)> show) {
    auto run = runPurchaseReturn(context.data(), *container, std::move(posting),
                                 PurchaseReturnRunOptions{});
    const PurchaseReturnOutcome outcome = co_await std::move(run);
    // The dialog may outlast the widget it was opened over, and what `show` captured may be gone
    // with it, so nothing is reported then.
    if (!context)
        co_return;
    if (outcome.error)
        show({*outcome.error, true});
    else if (outcome.message)
        show({*outcome.message, false});
}

}  // namespace

void returnToSupplierFromSlip(QWidget* context, ProviderContainer& container,
                              std::function<void(SupplierReturnNotice)> show) {
    const PostingGate gate = container.read(postingGateProvider);
    if (const auto* posting = std::get_if<PostingContext>(&gate)) {
        runUnawaited(runFromSlip(context, &container, *posting, std::move(show)));
        return;
    }
    if (const auto closed = return_gate::closedOf(gate))
        show({return_gate::reason(*closed), true});
}

}  // namespace velora
