/*
 * Turns the figures of one ZReport into ordered sections of label and value text. The sums come
 * from a single call of r.figures(), and amounts and counts pass through one formatter, so the
 * outputs built on this layout agree. Sales, profit, takings, drawer and stock are present in
 * every report; the resealing, purchases, approvals and forced-close sections appear only when
 * they have something to tell. Sections and lines are shown in the order they are appended. How a
 * total or a warning looks is left to the renderer, which gets only the two flags.
 */
#include "data/documents/z_report_layout.h"

#include "domain/common/iqd.h"

namespace velora {

namespace {

// These three helpers fix the order of the two flags, emphasis before warning. The difference line
// of the drawer needs both flags and is therefore built by hand.
ZLine plain(QString label, QString value) {
    return {std::move(label), std::move(value), false, false};
}
ZLine total(QString label, QString value) {
    return {std::move(label), std::move(value), true, false};
}
ZLine warn(QString label, QString value) {
    return {std::move(label), std::move(value), false, true};
}

}  // namespace

QList<ZSection> ZReportLayout::of(const ZReport& r, const Money& moneyIn) {
    // An empty std::function tests false, which selects the grouped default. The lambdas below
    // hold m by reference, so it has to stay alive for the whole method.
    const Money m = moneyIn ? moneyIn : Money([](std::int64_t v) { return Iqd::grouped(v); });
    // A sum that does not fit in 64 bits shows as a dash, never as a wrapped
    // figure; the day close refuses to build or seal such a report.
    const QString dash = QStringLiteral("—");
    // An amount taken out, handed to the formatter below zero so that it
    // writes the sign its own way; nothing taken out is 0, which has none.
    const auto minus = [&m, &dash](std::int64_t v) {
        // The lowest 64-bit value has no positive counterpart, so negating it gives none and the
        // line shows the dash.
        const auto out = checked::neg(v);
        return out ? m(*out) : dash;
    };
    const auto fig = [&m, &dash](std::optional<std::int64_t> v) { return v ? m(*v) : dash; };
    const ZReport::Figures f = r.figures();
    QList<ZSection> out;

    // A second seal after a reopen must not pass for the first one.
    if (r.earlierClosures > 0) {
        // Placed ahead of the sales so that it is the first section a reader meets.
        ZSection resealed{QStringLiteral("إعادة ختم"), {}};
        resealed.lines.append(
            warn(QStringLiteral("إقفالات سابقة أُعيد فتحها"), m(r.earlierClosures)));
        out.append(resealed);
    }

    ZSection sales{QStringLiteral("المبيعات"), {}};
    // Example: 90,000 stored sales with a 10,000 discount and 5,000 returns show as 100,000, then
    // -10,000, then -5,000, and the net line reads 85,000. Without a discount the first line is
    // the stored 90,000 itself.
    sales.lines.append(plain(QStringLiteral("عدد الفواتير"), m(r.invoiceCount)));
    // The sales are stored after their discounts: with a discount the gross
    // line is before it, so that the lines add up to the net.
    sales.lines.append(plain(QStringLiteral("إجمالي البيع"),
                             r.discountIqd != 0 ? fig(f.salesBeforeDiscount) : m(r.grossSalesIqd)));
    if (r.discountIqd != 0) {
        sales.lines.append(plain(QStringLiteral("الخصومات"), minus(r.discountIqd)));
    }
    if (r.returnCount != 0) {
        sales.lines.append(
            plain(QStringLiteral("المردودات (") + m(r.returnCount) + QLatin1Char(')'),
                  minus(r.returnsIqd)));
    }
    sales.lines.append(total(QStringLiteral("صافي البيع"), fig(f.netSales)));
    out.append(sales);

    ZSection profit{QStringLiteral("الربحية"), {}};
    profit.lines.append(plain(QStringLiteral("كلفة المبيعات"), m(r.cogsIqd)));
    profit.lines.append(total(QStringLiteral("الربح الإجمالي"), fig(f.grossMargin)));
    // With net sales of 0 there is no percentage and the line is left out. Net sales of 85,000 and
    // a margin of 25,000 give "29.4%". The number is formatted here and not by m, which takes
    // whole numbers only.
    if (const auto pct = r.marginPercent()) {
        profit.lines.append(
            plain(QStringLiteral("نسبة الربح"), QString::number(*pct, 'f', 1) + QLatin1Char('%')));
    }
    out.append(profit);

    ZSection takings{QStringLiteral("التحصيل"), {}};
    takings.lines.append(plain(QStringLiteral("بيع نقدي"), m(r.cashSalesIqd)));
    // An absent figure compares unequal to 0, so a sum that does not fit still gets its line, with
    // a dash. Only an exact 0 hides it.
    if (f.cardAndTransfer != std::optional<std::int64_t>(0)) {
        takings.lines.append(plain(QStringLiteral("بطاقة وتحويل"), fig(f.cardAndTransfer)));
    }
    takings.lines.append(plain(QStringLiteral("بيع آجل"), m(r.creditSalesIqd)));
    if (r.customerPaymentsIqd != 0) {
        takings.lines.append(plain(QStringLiteral("تسديد عملاء"), m(r.customerPaymentsIqd)));
    }
    out.append(takings);

    if (r.purchasesIqd != 0) {
        ZSection buying{QStringLiteral("المشتريات"), {}};
        buying.lines.append(plain(QStringLiteral("فواتير الموردين"), m(r.purchasesIqd)));
        if (r.purchaseCashIqd != 0) {
            buying.lines.append(plain(QStringLiteral("مدفوع نقداً"), minus(r.purchaseCashIqd)));
        }
        // Purchases of 300,000 with 100,000 paid in cash leave 200,000 on account. When everything
        // was paid in cash the rest is 0 and the line is dropped.
        if (r.purchasesIqd != r.purchaseCashIqd) {
            buying.lines.append(plain(QStringLiteral("على الحساب"), fig(f.onAccount)));
        }
        out.append(buying);
    }

    ZSection drawer{QStringLiteral("الصندوق"), {}};
    drawer.lines.append(plain(QStringLiteral("عدد الجلسات"), m(r.shiftCount)));
    drawer.lines.append(plain(QStringLiteral("الرصيد الافتتاحي"), m(r.openingFloatIqd)));
    // Opening + in − out + the cash moved by hand = expected: every line is
    // one kind of entry, with its own sign.
    const auto signedFig = [&m, &dash](std::optional<std::int64_t> v) { return v ? m(*v) : dash; };
    drawer.lines.append(plain(QStringLiteral("نقد داخل"), fig(f.cashIn)));
    // The positive total is turned negative here, and the check on f.cashOut keeps an absent total
    // from being dereferenced.
    drawer.lines.append(plain(QStringLiteral("نقد خارج"), f.cashOut ? minus(*f.cashOut) : dash));
    // This line and the supplier line below break down the cash-out total above. They are already
    // contained in it and must not be added again when checking the sum.
    if (r.purchaseCashIqd != 0) {
        drawer.lines.append(plain(QStringLiteral("  منه شراء"), minus(r.purchaseCashIqd)));
    }
    if (r.supplierPaymentsIqd != 0) {
        drawer.lines.append(
            plain(QStringLiteral("  منه تسديد موردين"), minus(r.supplierPaymentsIqd)));
    }
    if (r.repBonusCashIqd != 0) {
        drawer.lines.append(plain(QStringLiteral("بونص مندوب نقداً"), signedFig(r.repBonusCashIqd)));
    }
    // Example: opening 50,000, cash in 120,000, cash out 30,000 and 100,000 taken out by hand
    // account for 40,000. If 45,000 is expected, this line shows the remaining 5,000. As with
    // cards, an absent figure is kept as a dash.
    if (f.cashMovedIn != std::optional<std::int64_t>(0)) {
        drawer.lines.append(plain(QStringLiteral("إيداع في الدرج"), signedFig(f.cashMovedIn)));
    }
    if (r.cashMovedOutIqd != 0) {
        drawer.lines.append(plain(QStringLiteral("سحب من الدرج"), minus(r.cashMovedOutIqd)));
    }
    drawer.lines.append(total(QStringLiteral("المتوقع"), m(r.expectedCashIqd)));
    if (!r.drawerCounted) {
        // Nobody counted: countedCashIqd is no count, so there is no
        // shortage or excess to show.
        drawer.lines.append(total(QStringLiteral("المعدود"), kNotCounted));
        drawer.lines.append(total(QStringLiteral("الفرق"), QStringLiteral("—")));
    } else {
        drawer.lines.append(total(QStringLiteral("المعدود"), m(r.countedCashIqd)));
        // The difference can be absent even for a counted drawer, when the subtraction does not
        // fit. It is flagged as a warning, since a match cannot be shown.
        if (!f.difference) {
            drawer.lines.append({QStringLiteral("الفرق"), dash, true, true});
        } else if (const std::int64_t d = *f.difference; d == 0) {
            drawer.lines.append(total(QStringLiteral("مطابق"), QStringLiteral("0")));
        } else {
            // The label carries the direction, so the amount is shown without a sign: a difference
            // of -2,500 becomes a shortage of 2,500.
            drawer.lines.append({d < 0 ? QStringLiteral("نقص") : QStringLiteral("زيادة"),
                                 fig(d < 0 ? checked::neg(d) : d), true, true});
        }
    }
    out.append(drawer);

    ZSection stock{QStringLiteral("المخزون"), {}};
    stock.lines.append(plain(QStringLiteral("وحدات مصروفة"), m(r.unitsSold)));
    if (r.unitsReturned != 0) {
        stock.lines.append(plain(QStringLiteral("وحدات مرتجعة"), m(r.unitsReturned)));
    }
    if (r.unitsReceived != 0) {
        stock.lines.append(plain(QStringLiteral("وحدات مستلمة"), m(r.unitsReceived)));
    }
    out.append(stock);

    if (r.overrideCount > 0) {
        ZSection approvals{QStringLiteral("الموافقات الاستثنائية"), {}};
        approvals.lines.append(plain(QStringLiteral("عدد الموافقات"), m(r.overrideCount)));
        // The self-approved count is nested under the overrides, so it shows only when there is at
        // least one override.
        if (r.selfApprovedCount > 0) {
            approvals.lines.append(warn(QStringLiteral("موافقة ذاتية"), m(r.selfApprovedCount)));
        }
        out.append(approvals);
    }

    if (r.forced) {
        ZSection forced{QStringLiteral("إغلاق قسري"), {}};
        forced.lines.append(
            warn(QStringLiteral("السبب"), r.forceReason.value_or(QStringLiteral("—"))));
        // One warning line for each terminal still open: its code and shift number on the label
        // side, whoever opened it on the value side.
        for (const OpenTerminal& t : r.openTerminals) {
            forced.lines.append(warn(t.code + QStringLiteral(" · ") + t.shiftNo, t.openedBy));
        }
        forced.lines.append(
            warn(QStringLiteral("تنبيه"), QStringLiteral("حركات هذه الأجهزة ستُحوَّل للمراجعة")));
        out.append(forced);
    }
    return out;
}

}  // namespace velora
