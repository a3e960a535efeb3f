/*
 * Completes a sale from a sell screen and works out what to say and print afterwards.
 * runSubmitSale leads: it notes whether the bill takes cash, awaits the checkout, turns the state
 * that leaves into a notice with submitNoticeFor, and lets afterSalePrint choose the printer job.
 * That job is started without being awaited, so the outcome does not wait for the printer.
 * submitSale wraps the same run and hands the notice to a callback.
 */
#include "features/sell/application/submit_sale.h"

#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/printing/application/printer_providers.h"
#include "features/printing/application/printing.h"
#include "features/sell/application/cart_providers.h"

#include <QPointer>

namespace velora {

namespace {

SubmitNotice submitRefusal(const QString& text) {
    return SubmitNotice{text, true, SubmitNotice::kRefusedMs, SubmitNotice::kWidth};
}

// Nobody awaits this coroutine, so it takes its arguments by value: its own frame keeps the id and
// the guarded pointer alive.
QCoro::Task<> submitPrintReceipt(QPointer<Printing> printing, QString invoiceId, bool tookCash) {
    if (!printing)
        co_return;
    auto printingReceipt = printing->receipt(
        std::move(invoiceId), ReceiptPrintOptions{.isReprint = false, .openDrawer = tookCash});
    co_await std::move(printingReceipt);
}

QCoro::Task<> submitKickDrawer(QPointer<Printing> printing) {
    if (!printing)
        co_return;
    auto kicking = printing->kickDrawer();
    co_await std::move(kicking);
}

}  // namespace

std::optional<SubmitNotice> submitNoticeFor(const CheckoutState& state) {
    if (const auto* posted = std::get_if<CheckoutPosted>(&state)) {
        SubmitNotice notice;
        notice.text = QStringLiteral("✓ ") + isolate(posted->sale.docNo) + QStringLiteral(" • ") +
                      Iqd::withSymbol(posted->sale.totalIqd);
        // The extra text goes under the total after a Unicode line separator, and the notice then
        // stays 4000 ms instead of 2600 to leave time for both lines.
        if (posted->notice) {
            notice.text += QChar(QChar::LineSeparator) + *posted->notice;
            notice.durationMs = SubmitNotice::kRefusedMs;
        }
        return notice;
    }
    if (const auto* failed = std::get_if<CheckoutFailed>(&state)) {
        QString text = failed->failure.message();
        // The checkout's notice goes above the failure message, except for this one code, where
        // the message stands alone.
        if (failed->notice && failed->failure.code() != QStringLiteral("expired_override_disabled"))
            text = *failed->notice + QChar(QChar::LineSeparator) + text;
        return submitRefusal(text);
    }
    if (std::holds_alternative<CheckoutBlocked>(state))
        return submitRefusal(kCheckoutBlockedText);
    return std::nullopt;
}

AfterSalePrint afterSalePrint(const std::optional<PrinterConfig>& config, bool tookCash) {
    if (!config || !config->isConfigured())
        return AfterSalePrint::nothing;
    if (config->autoPrintReceipt)
        return AfterSalePrint::receipt;
    // Without a receipt the drawer would stay shut on a cash sale.
    return tookCash ? AfterSalePrint::drawerOnly : AfterSalePrint::nothing;
}

QCoro::Task<SubmitOutcome> runSubmitSale(ProviderContainer& container) {
    QPointer<ProviderContainer> guard(&container);
    Checkout& checkout = container.read(checkoutProvider);
    // A press while the bill is being posted does nothing, and says nothing.
    if (checkout.isSubmitting())
        co_return SubmitOutcome{};
    // Read before the await, because the cart can change while the sale is being posted and a
    // later read might describe another bill.
    const bool tookCash = container.read(cartProvider).state().takesCash();
    QPointer<Checkout> holder(&checkout);
    auto submitting = checkout.submit();
    const std::optional<PostedSale> sale = co_await std::move(submitting);
    SubmitOutcome outcome;
    outcome.sale = sale;
    // The container or the checkout can be destroyed during the await. The sale is still returned
    // then, but without a notice, and nothing is printed.
    if (!guard || !holder)
        co_return outcome;
    outcome.notice = submitNoticeFor(holder->state());
    if (!sale)
        co_return outcome;

    // Reached only with a posted sale, so a refused one leaves the cart sheet open.
    guard->read(cartSheetOpenProvider).set(false);
    const std::optional<PrinterConfig> config = currentOrNone(guard->read(printerConfigProvider));
    QPointer<Printing> printing(&guard->read(printingProvider));
    switch (afterSalePrint(config, tookCash)) {
        // The receipt job opens the drawer itself when cash was taken, so no separate kick is
        // sent.
        case AfterSalePrint::receipt:
            runUnawaited(submitPrintReceipt(printing, sale->invoiceId, tookCash));
            break;
        case AfterSalePrint::drawerOnly:
            runUnawaited(submitKickDrawer(printing));
            break;
        case AfterSalePrint::nothing:
            break;
    }
    co_return outcome;
}

QCoro::Task<std::optional<PostedSale>> submitSale(ProviderContainer& container,
                                                  std::function<void(const SubmitNotice&)> tell) {
    auto running = runSubmitSale(container);
    const SubmitOutcome outcome = co_await std::move(running);
    // An empty callback is allowed: the notice is dropped and the sale still returned.
    if (outcome.notice && tell)
        tell(*outcome.notice);
    co_return outcome.sale;
}

}  // namespace velora
