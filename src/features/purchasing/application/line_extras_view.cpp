/*
 * Drives the editor for one purchase line's extras: free units, discount, promised goods, cash
 * bonus, the representative and the settling of an earlier commitment. The holder keeps the raw
 * input beside its sources, which are the line, its open commitments and the active reps. Every
 * setter changes the input and then recomputes the whole view from both. The view carries the
 * texts to show, the edited line that results and whether it is ready; the form's own line is not
 * touched here. The chip functions sum up a line's extras outside the editor.
 */
#include "features/purchasing/application/line_extras_view.h"

#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "data/parties/rep_bonus_providers.h"
#include "data/parties/rep_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "domain/purchasing/purchase_money.h"

#include <algorithm>

namespace velora {

namespace {

// Empty or unreadable text counts as 0, so a half-typed box never stops the view from being worked
// out.
std::int64_t lineExtrasNumber(const QString& text) {
    return tryParseDigits(text).value_or(0);
}

// Zero becomes an empty box, which lineExtrasNumber reads back as 0.
QString lineExtrasPlain(std::int64_t n) {
    return n == 0 ? QString() : QString::number(n);
}

QString lineExtrasAmount(std::int64_t n) {
    return n == 0 ? QString() : Iqd::format(n);
}

// Pieces in the line's own unit where they make whole units ("2 علبة"),
// else in pieces ("10 قطعة"): commitments are held in pieces, the line counts
// in its level.
QString lineExtrasPieces(std::int64_t pieces, const PurchaseDraftLine& line) {
    // With a factor of 10, 20 pieces show as 2 units and 25 as 25 pieces. Zero divides evenly, so
    // it shows as 0 units.
    const std::int64_t factor = line.unitFactor();
    const std::optional<QString> unit = line.unitName();
    if (factor > 1 && unit && pieces % factor == 0)
        return Iqd::format(pieces / factor) + QLatin1Char(' ') + *unit;
    return Iqd::format(pieces) + QStringLiteral(" قطعة");
}

QString lineExtrasDay(const QDate& date) {
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

}  // namespace

// Seeds the editor from the line as it stands. The promise and cash groups start open only when
// the line already has an amount in them, so existing values are visible at once.
LineExtrasInput LineExtrasInput::of(const PurchaseDraftLine& line) {
    LineExtrasInput input;
    input.freeText = lineExtrasPlain(line.bonusQty);
    input.discountText = lineExtrasAmount(line.discountIqd);
    input.promisedText = lineExtrasPlain(line.promisedBonusQty);
    input.cashText = lineExtrasAmount(line.cashBonusIqd);
    input.settlesId = line.settlesCommitmentId;
    input.repId = line.repId;
    input.promisedDate = line.promisedExpectedBy;
    input.cashSettlement = line.cashSettlement;
    input.cashOwed = line.cashBonusOwed;
    input.promiseOpen = line.promisedBonusQty > 0;
    input.cashOpen = line.cashBonusIqd > 0;
    return input;
}

namespace line_extras_view {

// A pure function of its two arguments: it reads the input but never corrects it. Values that do
// not apply at the moment are left out of `edited` only, and return when the input makes them
// relevant again.
LineExtrasView of(const LineExtrasSources& sources, const LineExtrasInput& input) {
    const PurchaseDraftLine& line = sources.line;
    LineExtrasView view;
    view.title = line.productName;
    view.subtitle = QStringLiteral("دفعة ") +
                    (line.batchNumber.isEmpty() ? QStringLiteral("—") : line.batchNumber);

    const std::int64_t free = lineExtrasNumber(input.freeText);
    const std::int64_t discount = lineExtrasNumber(input.discountText);
    const std::int64_t promised = lineExtrasNumber(input.promisedText);
    const std::int64_t cash = lineExtrasNumber(input.cashText);
    // An empty id counts as no representative, the same as a missing one.
    const bool hasRep = input.repId && !input.repId->isEmpty();
    // The free units now, in pieces: what a commitment is held and settled in.
    const std::int64_t freePieces = purchase_money::mulSat(free, line.unitFactor());

    // The settle card and the commitment it names. The id returned is the
    // one the card shows: a chosen id that is not among the open ones reads
    // as the first.
    const QList<BonusCommitment> open = sources.commitments.value_or(QList<BonusCommitment>());
    std::optional<QString> settles;
    // With no free units there is nothing to settle with, so the card hides. The chosen id stays
    // in the input, and typing a quantity again brings the card back with the same choice.
    view.showSettleCard = !open.isEmpty() && free > 0;
    if (!open.isEmpty()) {
        view.settleHeaderLine = QStringLiteral("بذمته ") +
                                lineExtrasPieces(open.first().remaining(), line) +
                                QStringLiteral(" من هذه المادة");
        for (const BonusCommitment& c : open)
            view.commitmentLabels << QStringLiteral("باقي ") + Iqd::format(c.remaining()) +
                                         QStringLiteral(" من ") + Iqd::format(c.promised()) +
                                         QStringLiteral(" · وُعد ") + lineExtrasDay(c.promisedOn);
    }
    view.settleOn = input.settlesId && !input.settlesId->isEmpty();
    if (view.settleOn && !open.isEmpty()) {
        // Index 0 stands unless the loop finds the chosen id, which gives the fallback to the
        // first commitment.
        view.selectedCommitment = 0;
        for (int i = 0; i < open.size(); ++i) {
            if (open[i].id == *input.settlesId)
                view.selectedCommitment = i;
        }
        const BonusCommitment& chosen = open[view.selectedCommitment];
        settles = chosen.id;
        // With 30 pieces remaining, 20 free pieces leave 10, and 40 leave 0 rather than -10. The
        // max on the upper bound keeps it from falling below the lower one, which std::clamp does
        // not allow.
        const std::int64_t left = std::clamp<std::int64_t>(
            chosen.remaining() - freePieces, 0, std::max<std::int64_t>(0, chosen.remaining()));
        view.settleRemainLine = QStringLiteral("سيبقى بذمته ") + lineExtrasPieces(left, line);
        // Compared in pieces, since free units are typed in the line's unit: 4 free at a factor of
        // 10 are 40 pieces, over a remaining 30. The warning also holds back `ready`.
        if (freePieces > chosen.remaining())
            view.overSettleWarning = QStringLiteral("المجاني أكثر من الباقي على هذا الالتزام (") +
                                     lineExtrasPieces(chosen.remaining(), line) +
                                     QStringLiteral(") — خفّض الكمية أو ألغِ التسديد");
    } else if (view.settleOn) {
        // Commitments still loading, or none open any more: keep what the
        // line had, it is checked again at posting.
        settles = input.settlesId;
    }

    view.showRepPicker = promised > 0 || cash > 0;
    // Entry 0 is the prompt, so the rep at position i in the list sits at i + 1 here; chooseRep
    // undoes the same shift.
    view.repLabels << QStringLiteral("اختر المندوب…");
    for (int i = 0; i < sources.reps.size(); ++i) {
        const Rep& rep = sources.reps[i];
        // A Latin company name keeps its own direction inside the Arabic line.
        view.repLabels << (rep.company && !rep.company->isEmpty()
                               ? rep.name + QStringLiteral(" — ") + isolate(*rep.company)
                               : rep.name);
        if (hasRep && sources.reps[i].id == *input.repId)
            view.selectedRep = i + 1;
    }

    view.promiseOpen = input.promiseOpen;
    view.cashOpen = input.cashOpen;
    // The promise is typed in the line's unit, turned into pieces, then worded by
    // lineExtrasPieces: 2 at a factor of 10 become 20 pieces and read as 2 units again.
    view.promiseSummary =
        promised != 0 ? lineExtrasPieces(purchase_money::mulSat(promised, line.unitFactor()), line)
                      : QStringLiteral("لا شيء");
    view.promisedDateText =
        input.promisedDate ? lineExtrasDay(*input.promisedDate) : QStringLiteral("بلا موعد");
    view.cashSummary =
        cash != 0 ? Iqd::format(cash) + QStringLiteral(" د.ع") : QStringLiteral("لا شيء");
    view.showOwedNote = input.cashOwed;

    // Starting from a copy keeps whatever this editor does not handle, such as the quantity and
    // the unit cost.
    PurchaseDraftLine edited = line;
    edited.bonusQty = free;
    edited.discountIqd = discount;
    edited.settlesCommitmentId = settles;
    edited.promisedBonusQty = promised;
    // A date without a promise is not written to the line, though the input still remembers it.
    edited.promisedExpectedBy = promised > 0 ? input.promisedDate : std::nullopt;
    // A rep belongs to a promise or a cash bonus; when both are 0 the line is left without one,
    // even if one was picked earlier.
    edited.repId = promised == 0 && cash == 0 ? std::nullopt : input.repId;
    edited.cashBonusIqd = cash;
    edited.cashSettlement = input.cashSettlement;
    edited.cashBonusOwed = input.cashOwed;
    view.edited = edited;

    // Paid and free units are added in the line's own unit: 10 paid and 2 free read as 12.
    view.unitLine = QString::number(edited.qty) + QStringLiteral(" مدفوعة + ") +
                    QString::number(edited.bonusQty) + QStringLiteral(" مجاناً = ") +
                    QString::number(edited.qty + edited.bonusQty) + QStringLiteral(" وحدة");
    view.dilutedCostText = Iqd::format(edited.dilutedUnitCostIqd());
    view.showProjection = edited.promisedBonusQty > 0 || edited.cashBonusIqd > 0;
    view.projectedCostText = Iqd::format(edited.projectedUnitCostIqd());
    // The gross covers paid units only. For 10 units at 5000 it is 50000, and a discount of 3000
    // brings the net to 47000.
    const std::int64_t gross = purchase_money::mulSat(edited.qty, edited.unitCostIqd);
    view.grossText = Iqd::format(gross);
    if (discount > 0)
        view.discountRowText = QStringLiteral("−") + Iqd::format(discount);
    view.netText = Iqd::format(purchase_money::addSat(gross, -discount));

    // A promise or a cash bonus needs a rep, and a settlement must not exceed what remains. A line
    // with only free units or a discount is ready without a rep.
    view.ready = !((promised != 0 || cash != 0) && !hasRep) && !view.overSettleWarning;
    return view;
}

// Each extra present adds one part, in a fixed order. Free units that settle a promise are worded
// as a settlement instead of as free, so the same quantity never appears twice. With no parts the
// text names what the chip opens.
QString chipText(const PurchaseDraftLine& line) {
    QStringList parts;
    if (line.promisedBonusQty > 0)
        parts << QStringLiteral("بذمته ") + QString::number(line.promisedBonusQty);
    if (line.settlesPromise())
        parts << QStringLiteral("تسديد ") + QString::number(line.bonusQty);
    else if (line.bonusQty > 0)
        parts << QStringLiteral("مجاناً ") + QString::number(line.bonusQty);
    if (line.cashBonusIqd > 0)
        parts << QStringLiteral("نقدي ") + Iqd::format(line.cashBonusIqd);
    if (line.discountIqd > 0)
        parts << QStringLiteral("خصم ") + Iqd::format(line.discountIqd);
    if (parts.isEmpty())
        return QStringLiteral("مجاناً وخصم المادة");
    return parts.join(QStringLiteral(" · "));
}

// Settling needs no test of its own here, because it is made with free units and those are counted
// by bonusQty.
bool chipActive(const PurchaseDraftLine& line) {
    return line.bonusQty > 0 || line.discountIqd > 0 || line.promisedBonusQty > 0 ||
           line.cashBonusIqd > 0;
}

}  // namespace line_extras_view

LineExtrasViewHolder::LineExtrasViewHolder(ProviderContainer& container, PurchaseDraftLine line,
                                           QObject* parent)
    : StateHolder<LineExtrasView>(LineExtrasView{}, parent) {
    // The line and input must be in place before listening starts: both listeners fire immediately
    // and may recompute inside the constructor.
    m_sources.line = line;
    m_input = LineExtrasInput::of(line);
    container.listen(openGoodsForProductProvider(line.productId), this,
                     [this](const AsyncValue<QList<BonusCommitment>>& value) {
                         // Read once: the first answer stays while the modal is open.
                         if (!m_sources.commitments && value.hasValue()) {
                             // Holding on to this answer also keeps the indexes the user picks
                             // from pointing at the same commitments.
                             m_sources.commitments = value.value();
                             recompute();
                         }
                     },
                     {.fireImmediately = true});
    container.listen(activeRepsProvider, this,
                     [this](const AsyncValue<QList<Rep>>& value) {
                         // Unlike the commitments, the reps follow every update. The chosen rep is
                         // stored by id, so a reordered list moves the selection with it.
                         m_sources.reps = currentOrNone(value).value_or(QList<Rep>());
                         recompute();
                     },
                     {.fireImmediately = true});
    // Gives a first view without depending on what the listeners have delivered so far.
    recompute();
}

void LineExtrasViewHolder::recompute() {
    setState(line_extras_view::of(m_sources, m_input));
}

// The text is kept exactly as typed and turned into a number only while recomputing; the other
// three text setters work the same way.
void LineExtrasViewHolder::setFreeText(const QString& text) {
    m_input.freeText = text;
    recompute();
}
void LineExtrasViewHolder::setDiscountText(const QString& text) {
    m_input.discountText = text;
    recompute();
}
void LineExtrasViewHolder::setPromisedText(const QString& text) {
    m_input.promisedText = text;
    recompute();
}
void LineExtrasViewHolder::setCashText(const QString& text) {
    m_input.cashText = text;
    recompute();
}

// Switching on picks the first open commitment. If none is open, or they have not loaded yet, it
// stays off. Switching off works even when the stored id is no longer among the open ones.
void LineExtrasViewHolder::toggleSettle() {
    const bool on = m_input.settlesId && !m_input.settlesId->isEmpty();
    const QList<BonusCommitment> open = m_sources.commitments.value_or(QList<BonusCommitment>());
    if (on)
        m_input.settlesId.reset();
    else if (!open.isEmpty())
        m_input.settlesId = open.first().id;
    recompute();
}

// An index outside the open commitments is ignored and the earlier choice stays.
void LineExtrasViewHolder::chooseCommitment(int index) {
    const QList<BonusCommitment> open = m_sources.commitments.value_or(QList<BonusCommitment>());
    if (index < 0 || index >= open.size())
        return;
    m_input.settlesId = open[index].id;
    recompute();
}

// Index 1 is the first rep. The prompt at 0, or an index past the list, clears the choice, which
// makes the line not ready while a promise or cash bonus is entered.
void LineExtrasViewHolder::chooseRep(int index) {
    if (index <= 0 || index > m_sources.reps.size())
        m_input.repId.reset();
    else
        m_input.repId = m_sources.reps[index - 1].id;
    recompute();
}

void LineExtrasViewHolder::setPromisedDate(const QDate& date) {
    m_input.promisedDate = date;
    recompute();
}
void LineExtrasViewHolder::setCashSettlement(CashSettlement settlement) {
    m_input.cashSettlement = settlement;
    recompute();
}
void LineExtrasViewHolder::setCashOwed(bool owed) {
    m_input.cashOwed = owed;
    recompute();
}
// Only folds or unfolds the group; the promised amount stays in the input and still counts when
// the group is closed. The cash group behaves alike.
void LineExtrasViewHolder::togglePromiseGroup() {
    m_input.promiseOpen = !m_input.promiseOpen;
    recompute();
}
void LineExtrasViewHolder::toggleCashGroup() {
    m_input.cashOpen = !m_input.cashOpen;
    recompute();
}

}  // namespace velora
