#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "data/documents/open_terminal.h"
#include "domain/common/checked_amount.h"

namespace velora {

// Every figure of one sealed (or about to be sealed) business date. Built
// once with all its fields, either live from the day's postings or frozen
// from the stored closure, and never changed. Money is whole dinars.
struct ZReport {
    QString pharmacyName;
    std::optional<QString> address;
    std::optional<QString> phone;
    std::optional<QString> licenseNo;
    // "YYYY-MM-DD".
    QString businessDate;
    QDateTime closedAt;
    QString closedByName;
    QString terminalCode;
    std::int64_t shiftCount = 0;
    std::int64_t invoiceCount = 0;
    std::int64_t returnCount = 0;
    // Posted sales after their discounts.
    std::int64_t grossSalesIqd = 0;
    // Informative only: sales are already after it.
    std::int64_t discountIqd = 0;
    std::int64_t returnsIqd = 0;
    std::int64_t cogsIqd = 0;
    std::int64_t cashSalesIqd = 0;
    std::int64_t creditSalesIqd = 0;
    std::int64_t customerPaymentsIqd = 0;
    std::int64_t expensesIqd = 0;
    std::int64_t purchasesIqd = 0;
    std::int64_t purchaseCashIqd = 0;
    std::int64_t supplierPaymentsIqd = 0;
    std::int64_t repBonusCashIqd = 0;
    // Cash paid back to customers for their returns, positive (a return
    // refunded to the customer's account takes nothing from the drawer).
    std::int64_t cashRefundsIqd = 0;
    // Cash taken out of the drawer by hand (cash moves out, the hand-in of
    // the takings), positive.
    std::int64_t cashMovedOutIqd = 0;
    std::int64_t openingFloatIqd = 0;
    // The seal's own count, else the count of the day's last hand-over once
    // every drawer of the day was handed over.
    std::int64_t countedCashIqd = 0;
    // Whether the day has such a count. Without one, countedCashIqd is no
    // count at all and the drawer shows no difference.
    bool drawerCounted = false;
    // Absent in a live report.
    std::optional<std::int64_t> closingFloatIqd;
    // Every cash entry of the date except over/short.
    std::int64_t expectedCashIqd = 0;
    std::int64_t unitsSold = 0;
    std::int64_t unitsReturned = 0;
    // Always 0 in a frozen report.
    std::int64_t unitsReceived = 0;
    std::int64_t overrideCount = 0;
    std::int64_t selfApprovedCount = 0;
    bool forced = false;
    std::optional<QString> forceReason;
    QList<OpenTerminal> openTerminals;
    std::optional<QString> firstDocNo;
    std::optional<QString> lastDocNo;
    // A date sealed again after a reopen: how many closures of it were
    // reopened before this one (0 for a first seal and a live report).
    std::int64_t earlierClosures = 0;

    // The sums and differences the Z shows, each none where the exact figure
    // does not fit in 64 bits.
    struct Figures {
        // Gross sales less returns.
        std::optional<std::int64_t> netSales;
        // The sales before their discounts: gross + discounts.
        std::optional<std::int64_t> salesBeforeDiscount;
        std::optional<std::int64_t> grossMargin;
        // Sales paid neither in cash nor on credit: gross − cash − credit.
        std::optional<std::int64_t> cardAndTransfer;
        // Cash sales and customer payments.
        std::optional<std::int64_t> cashIn;
        // Cash refunds, expenses, cash paid for purchases and to suppliers,
        // positive.
        std::optional<std::int64_t> cashOut;
        // Cash put into the drawer by hand (cash moves in, and a supplier's
        // cash for returned goods): what the expected cash holds besides the
        // opening float, cash in, the representatives' cash, cash out and
        // cash moved out. The stored row keeps no column of its own for it,
        // so the live and the sealed report take it the same way, and the
        // drawer section adds up by construction.
        std::optional<std::int64_t> cashMovedIn;
        // Purchases not paid from the drawer.
        std::optional<std::int64_t> onAccount;
        // Counted less expected; 0 for a drawer that was not counted.
        std::optional<std::int64_t> difference;
    };

    Figures figures() const {
        Figures f;
        f.netSales = checked::sub(grossSalesIqd, returnsIqd);
        f.salesBeforeDiscount = checked::add(grossSalesIqd, discountIqd);
        f.grossMargin = checked::sub(f.netSales, cogsIqd);
        f.cardAndTransfer = checked::sub(checked::sub(grossSalesIqd, cashSalesIqd), creditSalesIqd);
        f.cashIn = checked::add(cashSalesIqd, customerPaymentsIqd);
        f.cashOut = checked::add(checked::add(cashRefundsIqd, expensesIqd),
                                 checked::add(purchaseCashIqd, supplierPaymentsIqd));
        const auto accounted =
            checked::sub(checked::add(checked::add(openingFloatIqd, f.cashIn), repBonusCashIqd),
                         checked::add(f.cashOut, cashMovedOutIqd));
        f.cashMovedIn = checked::sub(expectedCashIqd, accounted);
        f.onAccount = checked::sub(purchasesIqd, purchaseCashIqd);
        f.difference = drawerCounted ? checked::sub(countedCashIqd, expectedCashIqd)
                                     : std::optional<std::int64_t>(0);
        return f;
    }
    // Whether every figure the Z shows fits.
    bool figuresFit() const {
        const Figures f = figures();
        return f.netSales && f.salesBeforeDiscount && f.grossMargin && f.cardAndTransfer &&
               f.cashIn && f.cashOut && f.cashMovedIn && f.onAccount && f.difference;
    }

    std::optional<std::int64_t> netSalesIqd() const { return figures().netSales; }
    std::optional<std::int64_t> grossMarginIqd() const { return figures().grossMargin; }
    // The margin over net sales in percent; none when net sales are 0 (or out
    // of range).
    std::optional<double> marginPercent() const {
        const Figures f = figures();
        if (!f.netSales || *f.netSales == 0 || !f.grossMargin) {
            return std::nullopt;
        }
        return static_cast<double>(*f.grossMargin) / static_cast<double>(*f.netSales) * 100.0;
    }

    bool operator==(const ZReport&) const = default;
};

}  // namespace velora
