/*
 * Prepares the question about bills that are still open and carries out its answer. openBillsView
 * turns the pending bills into text rows with totals, and settleOpenBills either discards the
 * bills or leads back to them. settleOpenBillsWhenAnswered suspends until the answer arrives, then
 * hands over to settleOpenBills if the bills still exist.
 */
#include "features/sell/application/open_bills.h"

#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/sell/application/bills.h"

#include "core/providers/provider_container.h"

#include <QPointer>

namespace velora {

OpenBillsView openBillsView(const Bills& bills) {
    const QList<CartState> pending = bills.pending();
    OpenBillsView view;
    view.title =
        pending.size() == 1 ? QStringLiteral("فاتورة مفتوحة") : QStringLiteral("فواتير مفتوحة");
    std::int64_t units = 0;
    std::int64_t net = 0;
    for (const CartState& bill : pending) {
        QStringList names;
        for (const CartLine& line : bill.lines)
            names.append(line.productName);
        // The number is looked up by the bill's id, not taken from the row's position.
        view.rows.append(
            OpenBillRow{.number = bills.state().numberOf(bill.id),
                        .counts = Iqd::format(bill.units()) + QStringLiteral(" وحدة · ") +
                                  Iqd::format(bill.lineCount()) + QStringLiteral(" مادة"),
                        .names = joinIsolated(names),
                        .net = Iqd::format(bill.netIqd())});
        units += bill.units();
        net += bill.netIqd();
    }
    view.summary = Iqd::format(static_cast<std::int64_t>(pending.size())) +
                   QStringLiteral(" فاتورة · ") + Iqd::format(units) + QStringLiteral(" وحدة");
    view.summaryNet = Iqd::format(net) + QStringLiteral(" د.ع");
    return view;
}

bool settleOpenBills(Bills& bills, ActiveDestination& destination, bool discard) {
    if (discard) {
        bills.discardAll();
        return true;
    }
    // With no bill pending there is nothing to switch to, but the sell screen still opens and the
    // caller still stops.
    const QList<CartState> pending = bills.pending();
    if (!pending.isEmpty())
        bills.switchTo(pending.first().id);
    destination.select(Destination::sell);
    return false;
}

QCoro::Task<bool> settleOpenBillsWhenAnswered(ProviderContainer& container,
                                              QCoro::Task<std::optional<bool>> asking) {
    // Qt clears this pointer if the bills are destroyed during the wait. It is tested after the
    // co_await, before the container is read again.
    QPointer<Bills> bills(&container.read(billsProvider));
    ProviderContainer* held = &container;
    const std::optional<bool> answer = co_await std::move(asking);
    if (!bills)
        co_return false;
    // A missing answer counts as not discarding, so dismissing the question keeps the bills.
    co_return settleOpenBills(*bills, held->read(activeDestinationProvider),
                              answer.value_or(false));
}

}  // namespace velora
