/*
 * Works out what a purchase line's card shows and how its expiry box changes the line. The
 * supplier's share is first folded into a copy of the line, and the cost, value, profit and bonus
 * texts come from that copy, while labels, price notes and unit counts come from the line as
 * entered. The table row reuses these results, so a change here shows in both layouts.
 */
#include "features/purchasing/application/purchase_line_editor_view.h"

#include "domain/common/iqd.h"
#include "domain/purchasing/purchase_dates.h"
#include "domain/purchasing/purchase_field_text.h"

namespace velora::purchase_line_editor {

int columns(int width) {
    return width > 462 ? 3 : 2;
}

// Takes the 10 px gaps off before dividing: 500 px gives three fields of (500 - 20) / 3 = 160, and
// 400 px gives two of (400 - 10) / 2 = 195. Leftover pixels are dropped.
int fieldWidth(int width) {
    const int n = columns(width);
    return (width - 10 * (n - 1)) / n;
}

PurchaseDraftLine postingLine(const PurchaseDraftLine& line, std::int64_t share) {
    if (share == 0)
        return line;
    PurchaseDraftLine out = line;
    out.discountIqd += share;
    return out;
}

PurchaseLineEditorView of(const PurchaseDraftLine& line, std::int64_t share, const QDate& today) {
    PurchaseLineEditorView v;
    const PurchaseDraftLine p = postingLine(line, share);
    // An expiry month lasts through its final day: for May 2020 this is 31 May, so the line counts
    // as expired from 1 June.
    const QDate monthEnd = purchase_dates::monthOf(line.expiryDate).addMonths(1).addDays(-1);
    v.expired = line.expiryDate.isValid() && monthEnd < today;
    v.expiryWarning = v.expired || !line.expiryEntered;
    const std::optional<QString> unit = line.unitName();
    v.costLabel = unit ? QStringLiteral("كلفة ال") + *unit : QStringLiteral("كلفة الوحدة");
    v.priceLabel = unit ? QStringLiteral("سعر بيع ال") + *unit : QStringLiteral("سعر البيع");
    const std::int64_t current = line.currentLevelPriceIqd();
    v.priceHint = current < 1 ? QStringLiteral("بلا تغيير") : Iqd::format(current);
    // With no units to spread the cost over there is no effective cost to show, so this sum is
    // tested before the diluted cost is asked for.
    if (p.qty + p.dilutingBonusQty() != 0 && p.dilutedUnitCostIqd() != line.unitCostIqd)
        v.costNote = QStringLiteral("الفعلية ") + Iqd::format(p.dilutedUnitCostIqd());
    if (const auto delta = line.priceDeltaIqd()) {
        v.priceUp = *delta >= 1;
        v.priceNote = (v.priceUp ? QStringLiteral("▲") : QStringLiteral("▼")) +
                      QStringLiteral(" كان ") + Iqd::format(current);
    }
    const QString unitText = unit.value_or(QStringLiteral("وحدة"));
    v.valueText = Iqd::format(p.lineValueIqd());
    v.unitsText = QString::number(line.qty + line.bonusQty) + QLatin1Char(' ') + unitText;
    if (line.loosePieces >= 1)
        if (const auto loose = line.looseUnitName())
            v.unitsText += QStringLiteral(" + ") + QString::number(line.loosePieces) +
                           QLatin1Char(' ') + *loose;
    const auto profit = p.expectedProfitIqd();
    const auto margin = p.expectedMarginPercent();
    if (profit && margin) {
        v.marginText =
            QStringLiteral("هامش ") + QString::number(*margin, 'f', 1) + QLatin1Char('%');
        v.profitText = (*profit > 0 ? QStringLiteral("+") : QString()) + Iqd::format(*profit);
    }
    if (p.bonusQty > 0) {
        const std::int64_t q = p.qty, b = p.bonusQty, c = p.unitCostIqd, d = p.discountIqd;
        const std::int64_t u = p.dilutedUnitCostIqd();
        QString note = QString::number(q) + QStringLiteral(" + ") + QString::number(b) +
                       QStringLiteral(" مجاناً — كلفة ال") + unitText + QStringLiteral(" تصبح ") +
                       Iqd::format(u) + QStringLiteral(" بعد توزيع الكلفة على ") +
                       QString::number(q + b) + QLatin1Char(' ') + unitText;
        // What whole-number unit costs leave over. For 10 + 1 free at 1,000 with no discount and a
        // diluted cost of 909, 10,000 - 909 * 11 leaves 1, which the note reports as a cost
        // difference. The discount here already includes the supplier's share.
        const std::int64_t r = q * c - d - u * (q + b);
        if (r >= 1)
            note += QStringLiteral(" (فرق ") + Iqd::format(r) + QStringLiteral(" يُسجّل كفرق كلفة)");
        v.bonusNote = note;
    }
    return v;
}

std::optional<PurchaseDraftLine> typedExpiry(const PurchaseDraftLine& line, const QString& text) {
    PurchaseLineChanges changes;
    // Tested before parsing, because a failed parse means "leave the line alone" while an emptied
    // box is a real change.
    if (text.trimmed().isEmpty()) {
        changes.expiryEntered = false;
        return line.copyWith(changes);
    }
    // The line's own reading: "05/20" is May 2020 at once, "05/202" nothing.
    const auto month = purchase_field_text::parseLineExpiry(text);
    if (!month)
        return std::nullopt;
    changes.expiryDate = *month;
    changes.expiryEntered = true;
    return line.copyWith(changes);
}

}  // namespace velora::purchase_line_editor
