#pragma once

#include "domain/sale/cart_state.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

namespace velora {

class Bills;
class ActiveDestination;
class ProviderContainer;

// What the open-bills question shows: one row per pending bill in tab order.
struct OpenBillRow {
    int number = 0;  // the tab number
    QString counts;  // "3 وحدة · 2 مادة"
    QString names;   // the lines' product names, isolated and joined
    QString net;     // the bill's net, without the currency mark
    friend bool operator==(const OpenBillRow&, const OpenBillRow&) = default;
};

struct OpenBillsView {
    QString title;
    QList<OpenBillRow> rows;
    QString summary;     // "2 فاتورة · 5 وحدة"
    QString summaryNet;  // "12,000 د.ع"
    friend bool operator==(const OpenBillsView&, const OpenBillsView&) = default;
};

OpenBillsView openBillsView(const Bills& bills);

// The answer of the open-bills question: discard drops every bill and lets
// the caller go on (true); anything else (back, or dismissed) activates the
// first pending bill, opens the sell screen and stops the caller (false).
bool settleOpenBills(Bills& bills, ActiveDestination& destination, bool discard);

// Settles the container's open bills by the question's answer once it comes
// (as settleOpenBills; false when the bills went meanwhile).
QCoro::Task<bool> settleOpenBillsWhenAnswered(ProviderContainer& container,
                                              QCoro::Task<std::optional<bool>> asking);

}  // namespace velora
