/*
 * Keeps the state of a pad that edits the quantity or the price of one cart line. Keys build up a
 * digit string, and every change runs rebuild, which reads the line and its unit cost again and
 * derives the view from them. On confirming, commit takes a fresh reading, commitOf turns the text
 * into at most one cart action, and commit carries it out. Changing the mode empties the text, so
 * a number typed as a quantity is not taken for a price.
 */
#include "features/sell/application/number_pad_view.h"

#include "core/providers/provider_container.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "features/sell/application/cart_allocations.h"
#include "features/sell/application/cart_providers.h"

#include <cmath>

namespace velora {

namespace {

const QString kNumberPadDash = QStringLiteral("—");

// A figure that may be negative, with the minus sign of the interface.
QString numberPadSigned(std::int64_t amount) {
    if (amount < 0)
        return QStringLiteral("\u2212") + Iqd::format(-amount);
    return Iqd::format(amount);
}

}  // namespace

namespace pad_mode {

QString label(PadMode mode) {
    switch (mode) {
        case PadMode::qty:
            return QStringLiteral("الكمية");
        case PadMode::price:
            return QStringLiteral("السعر");
    }
    return QString();
}

}  // namespace pad_mode

namespace number_pad_view {

QString press(const QString& typed, const QString& key) {
    if (key == QLatin1String("del"))
        return typed.left(std::max<qsizetype>(0, typed.size() - 1));
    if (key == QLatin1String("clr"))
        return QString();
    // Digits of any of the three sets, one typed or several pasted; grouping
    // marks and blanks in a pasted figure are passed over.
    const QString folded = westernDigits(key);
    QString digits;
    // One foreign character rejects the whole key: pasting "1,250" adds 1250, while "12a" leaves
    // the text as it was.
    for (const QChar c : folded) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
        else if (c != QLatin1Char(',') && c != QChar(0x066C) && !c.isSpace())
            return typed;
    }
    if (digits.isEmpty())
        return typed;
    QString next = typed + digits;
    // Leading zeros that another digit follows go: "05" reads "5", "00" "0".
    qsizetype zeros = 0;
    // Stops one short of the end so that a last zero survives: for "000" the count reaches 2 and
    // "0" remains.
    while (zeros + 1 < next.size() && next.at(zeros) == QLatin1Char('0'))
        ++zeros;
    next.remove(0, zeros);
    // Cut after the zeros are gone, so they do not use up the limit; surplus digits are dropped
    // from the end. Nine digits also fit easily in the 64-bit value the text is later converted
    // to.
    return next.left(kMaxDigits);
}

std::int64_t netUnitPrice(const CartLine& line) {
    if (line.qty == 0)
        return line.unitPriceIqd;
    // Spreads the line's discount over its units: 3 at 1,000 less 500 is 2,500, and 2,500 / 3
    // gives 833.
    return (line.qty * line.unitPriceIqd - line.discountIqd) / line.qty;
}

std::int64_t discountPercent(std::int64_t value, std::int64_t listPrice) {
    if (listPrice <= 0)
        return 0;
    // 750 against a list price of 1,000 gives 25. A value above the list price comes out negative,
    // 1,200 giving -20, and the view shows that as a dash.
    const double d = (1.0 - static_cast<double>(value) / static_cast<double>(listPrice)) * 100.0;
    return static_cast<std::int64_t>(std::round(d));
}

NumberPadView of(const NumberPadSources& sources, const NumberPadInput& input) {
    NumberPadView v;
    v.mode = input.mode;
    if (!sources.line)
        return v;
    const CartLine& line = *sources.line;
    v.hasLine = true;
    v.title = line.productName;
    const QString list =
        QStringLiteral("سعر القائمة ") + Iqd::format(line.unitPriceIqd) + QStringLiteral(" د.ع");
    v.subtitle = sources.unitCostIqd
                     ? QStringLiteral("سعر الشراء ") + Iqd::format(*sources.unitCostIqd) +
                           QStringLiteral(" د.ع · ") + list
                     : list;
    // Typed text wins even when it is "0". Before typing, price mode starts from the net price, so
    // a discount the line already has is visible in the figure.
    if (!input.typed.isEmpty())
        v.shownValue = input.typed.toLongLong();
    else if (input.mode == PadMode::qty)
        v.shownValue = line.qty;
    else
        v.shownValue = netUnitPrice(line);
    v.display = Iqd::format(v.shownValue);
    if (input.mode != PadMode::price)
        return v;

    const std::optional<std::int64_t> cost = sources.unitCostIqd;
    const std::int64_t percent = discountPercent(v.shownValue, line.unitPriceIqd);
    // The hints follow the shown value and so change with each key. Amounts are whole numbers,
    // which makes cost + 1 the lowest price that still earns something.
    v.hints = {
        {QStringLiteral("الربح للوحدة"),
         cost ? numberPadSigned(v.shownValue - *cost) : kNumberPadDash},
        {QStringLiteral("نسبة الخصم"),
         percent < 1 ? kNumberPadDash : QString::number(percent) + QLatin1Char('%')},
        {QStringLiteral("أدنى سعر مربح"), cost ? Iqd::format(*cost + 1) : kNumberPadDash},
    };
    // Breaking even counts as danger: with a cost of 800, a price of 800 sets the flag and 801
    // does not. Without a cost it stays false.
    v.hintsDanger = cost && v.shownValue - *cost <= 0;
    return v;
}

PadCommit commitOf(const NumberPadSources& sources, const NumberPadInput& input) {
    if (!sources.line || input.typed.isEmpty())
        return {};
    bool ok = false;
    const std::int64_t n = input.typed.toLongLong(&ok);
    if (!ok)
        return {};
    const CartLine& line = *sources.line;
    // A typed 0 is committed as 1, so the pad does not ask the cart for a count of 0.
    if (input.mode == PadMode::qty)
        return {PadCommit::Kind::setQty, n == 0 ? 1 : n};
    // The discount covers the whole line and is reckoned from the list price, not from the current
    // net: 3 units at 1,000 with 900 typed give 300. A price at or above the list price gives 0.
    const std::int64_t discount = n < line.unitPriceIqd ? line.qty * (line.unitPriceIqd - n) : 0;
    return {PadCommit::Kind::setLineDiscount, discount};
}

}  // namespace number_pad_view

NumberPadViewHolder::NumberPadViewHolder(ProviderContainer& container, QString productId,
                                         PadMode mode, QObject* parent)
    : StateHolder<NumberPadView>(NumberPadView{}, parent),
      m_container(container),
      m_productId(std::move(productId)) {
    // Must be set before the first rebuild, which chooses the figure and the hints by it.
    m_input.mode = mode;
    container.listen(lineUnitCostProvider(m_productId), this, [this](const auto&) { rebuild(); });
    rebuild();
}

NumberPadSources NumberPadViewHolder::read() const {
    // The line is copied into the result, so nothing points into the cart once this returns.
    NumberPadSources s;
    // The line's own discount: the lines, not the posting lines.
    if (const CartLine* line = m_container.read(cartProvider).state().lineOf(m_productId))
        s.line = *line;
    s.unitCostIqd = m_container.read(lineUnitCostProvider(m_productId));
    return s;
}

void NumberPadViewHolder::rebuild() {
    setState(number_pad_view::of(read(), m_input));
}

void NumberPadViewHolder::press(const QString& key) {
    m_input.typed = number_pad_view::press(m_input.typed, key);
    rebuild();
}

void NumberPadViewHolder::setMode(PadMode mode) {
    m_input.mode = mode;
    m_input.typed.clear();
    rebuild();
}

void NumberPadViewHolder::commit() {
    // Reads the cart again, so a price is turned into a discount with the quantity and list price
    // of this moment, not those of the last rebuild.
    const PadCommit commit = number_pad_view::commitOf(read(), m_input);
    Cart& cart = m_container.read(cartProvider);
    switch (commit.kind) {
        case PadCommit::Kind::none:
            break;
        case PadCommit::Kind::setQty:
            cart.setQty(m_productId, commit.amount);
            break;
        case PadCommit::Kind::setLineDiscount:
            cart.setLineDiscount(m_productId, commit.amount);
            break;
    }
}

}  // namespace velora
