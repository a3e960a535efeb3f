/*
 * Builds the return sheet's view from what was read and what the person entered, and keeps it
 * current. The functions of return_sheet_view compute a whole view from their arguments alone,
 * while the holder owns the sources and the input. Provider callbacks and input setters end in
 * refresh(), which first brings the refund split subscription in line with the current refund and
 * then rebuilds the view. confirm() hands the input to the shared ReturnAction, whose state
 * changes come back through its changed signal and decide the posted, busy and error parts of the
 * view.
 */
#include "features/receipts/application/return_sheet_view.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/sale/batch_number.h"
#include "features/receipts/application/receipt_providers.h"
#include "kit/text/figure_text.h"

#include <QPointer>

namespace velora {

namespace {

// A line without a pack has no levels to spell the quantity in, so it is shown as a plain number
// of pieces.
QString returnSheetQty(const ReturnableLine& line, std::int64_t pieces) {
    return line.pack ? line.pack->formatStock(pieces) : Iqd::format(pieces);
}

// Document numbers, batches and dates sit inside Arabic sentences; isolating them left to right
// keeps their parts from being reordered.
QString returnSheetLtr(const QString& text) {
    return isolate(text, {.leftToRight = true});
}

// The returned count as the receipt counts it: each line in the level it was
// sold in when its pieces fill whole units of it, else in pieces. None when
// the chosen lines are not among those read (the pieces posted stand then).
std::optional<std::int64_t> returnSheetUnitCount(const QList<ReturnableLine>& lines,
                                                 const QHash<QString, std::int64_t>& quantities) {
    std::int64_t units = 0;
    std::int64_t found = 0;
    for (const ReturnableLine& line : lines) {
        const std::int64_t qty = quantities.value(line.invoiceItemId, 0);
        if (qty < 1)
            continue;
        ++found;
        // With a unit factor of 30, 60 pieces count as 2 units but 45 count as 45, since they do
        // not fill whole units. The factor is tested above zero before it divides.
        const bool byUnit = line.unitFactor && *line.unitFactor > 0 && line.unitNameSnapshot &&
                            qty % *line.unitFactor == 0;
        units += byUnit ? qty / *line.unitFactor : qty;
    }
    // setQuantity() keeps no zero entries, so the size of the map is the number of chosen lines. A
    // smaller count means some of them are missing from the list, for instance when it could not
    // be read again after posting.
    if (found != quantities.size())
        return std::nullopt;
    return units;
}

// A fully returned line gets its tags and status but no level, step or count, and its buttons keep
// their defaults.
ReturnSheetLine returnSheetLineOf(const ReturnableLine& line, const ReturnSheetInput& input) {
    ReturnSheetLine out;
    out.id = line.invoiceItemId;
    out.name = line.productNameSnapshot;
    out.batchTag =
        QStringLiteral("دفعة ") + returnSheetLtr(displayBatchNumber(line.batchNumberSnapshot));
    out.expiryTag = QStringLiteral("تنتهي ") +
                    returnSheetLtr(line.expiryDateSnapshot.isValid()
                                       ? line.expiryDateSnapshot.toString(QStringLiteral("MM/yyyy"))
                                       : QStringLiteral("—"));
    out.fullyReturned = line.isFullyReturned();
    const std::int64_t remaining = line.remainingQty();
    if (out.fullyReturned) {
        out.status = QStringLiteral("أُرجعت كل الكمية (") + returnSheetQty(line, line.soldQty) +
                     QStringLiteral(")");
    } else {
        out.status = QStringLiteral("قابل للإرجاع ") + returnSheetQty(line, remaining) +
                     QStringLiteral(" من ") + returnSheetQty(line, line.soldQty);
        if (line.returnedQty > 0)
            out.status += QStringLiteral(" · أُرجع سابقاً ") + returnSheetQty(line, line.returnedQty);
    }
    const std::int64_t chosen = input.quantities.value(line.invoiceItemId, 0);
    out.chosen = chosen > 0;
    if (!out.fullyReturned) {
        out.level = return_sheet_view::levelOf(line, input.levels);
        if (line.pack && out.level) {
            out.step = line.pack->factor(*out.level);
            // Levels bigger than what is left are not offered: with factors 100, 10 and 1 and 25
            // pieces remaining, the choice is between 10 and 1. A single fitting level is no
            // choice, so the level list is then left empty.
            QList<PackLevel> fitting;
            for (PackLevel l : line.pack->levels()) {
                if (line.pack->factor(l) <= remaining)
                    fitting.push_back(l);
            }
            if (fitting.size() >= 2) {
                out.levels = fitting;
                out.pack = line.pack;
                for (PackLevel l : fitting)
                    out.levelNames.push_back(line.pack->nameOf(l));
            }
        }
        // The quantity is held in pieces and shown in steps of the current level: 20 pieces at a
        // step of 10 read as 2. setLevel() rounds the quantity so that this division comes out
        // even after a change of level.
        out.count = Iqd::format(chosen / out.step);
        out.minusEnabled = chosen >= out.step;
        out.plusEnabled = chosen + out.step <= remaining;
    }
    // This is the line's share before discount; the discount is taken off once, in the totals of
    // the sheet.
    out.figure = chosen > 0 ? Iqd::format(return_shares::grossShare(ReturnDraftLine{line, chosen}))
                            : QStringLiteral("—");
    return out;
}

}  // namespace

namespace return_sheet_view {

// A level the person picked wins. Otherwise the level the line was sold in is tried first, then
// strip, then piece, and the first one that the pack offers and that fits the remaining quantity
// is taken. A line sold by a unit of 30 with 12 pieces left thus falls to a strip of 10. A line
// with no pack or nothing left has no level.
std::optional<PackLevel> levelOf(const ReturnableLine& line,
                                 const QHash<QString, PackLevel>& picked) {
    if (!line.pack || line.remainingQty() < 1)
        return std::nullopt;
    const auto found = picked.constFind(line.invoiceItemId);
    if (found != picked.constEnd())
        return *found;
    const PackConfig& pack = *line.pack;
    QList<PackLevel> candidates;
    if (line.unitFactor) {
        for (PackLevel l : pack.levels()) {
            if (pack.factor(l) == *line.unitFactor)
                candidates.push_back(l);
        }
    }
    candidates.push_back(PackLevel::strip);
    candidates.push_back(PackLevel::piece);
    for (PackLevel l : candidates) {
        // Strip and piece were added without asking the pack, so whether it offers them has to be
        // checked here.
        if (pack.offers(l) && pack.factor(l) <= line.remainingQty())
            return l;
    }
    return pack.levels().last();
}

// Uses the same rule as ReturnAction::submit(), at least one piece and in the order of the lines,
// so the refund shown covers the lines that will be posted. The two must change together.
QList<ReturnDraftLine> draftLines(const QList<ReturnableLine>& lines,
                                  const QHash<QString, std::int64_t>& quantities) {
    QList<ReturnDraftLine> out;
    for (const ReturnableLine& line : lines) {
        const std::int64_t qty = quantities.value(line.invoiceItemId, 0);
        if (qty >= 1)
            out.push_back(ReturnDraftLine{line, qty});
    }
    return out;
}

// The rounding is asked for once, on the sum of the lines; rounding line by line could add up to
// another amount.
std::int64_t refundOf(const QList<ReturnDraftLine>& lines, const ReturnRoundingBasis& rounding) {
    std::int64_t net = 0;
    for (const ReturnDraftLine& l : lines)
        net += return_shares::refund(l);
    return net + rounding.roundingOf(net);
}

ReturnSheetView of(const ReturnSheetSources& sources, const ReturnSheetInput& input) {
    ReturnSheetView view;
    const ReceiptRow& receipt = sources.receipt;
    view.title = QStringLiteral("إرجاع بيع");
    view.subtitle = QStringLiteral("من ") + returnSheetLtr(receipt.docNo);

    const bool posting = std::holds_alternative<ReturnPosting>(sources.action);
    // A posted return ends the build here, so the lines and rounding being read again afterwards
    // cannot pull the sheet back to loading or to the form.
    if (const auto* posted = std::get_if<ReturnPosted>(&sources.action)) {
        view.stage = ReturnSheetView::Stage::posted;
        view.posted = posted->posted;
        view.postedUnits = Iqd::format(returnSheetUnitCount(sources.lines, input.quantities)
                                           .value_or(posted->posted.unitCount));
        view.postedTotal = figureText(posted->posted.totalIqd, {.currency = true});
        // The two parts are filled in only when some of the refund went to the account: 10000 with
        // 3000 to the account shows 7000 in cash and 3000 on the account.
        if (posted->posted.toAccountIqd > 0) {
            view.postedCash = figureText(posted->posted.totalIqd - posted->posted.toAccountIqd,
                                         {.currency = true});
            view.postedAccount = figureText(posted->posted.toAccountIqd, {.currency = true});
        }
        view.confirmShown = false;
        return view;
    }

    const QList<ReturnableLine>& lines = sources.lines;
    // Starts false for an empty list, so that a list still loading or failed is not taken for a
    // sale with everything returned.
    bool nothingLeft = !lines.isEmpty();
    for (const ReturnableLine& line : lines) {
        view.lines.push_back(returnSheetLineOf(line, input));
        nothingLeft = nothingLeft && line.isFullyReturned();
    }
    // Without the sale's rounding the refund cannot be known: a basis that
    // cannot be read shows the failure note, not a refund that is not posted.
    const bool failed = sources.linesFailed || sources.roundingFailed;
    // Failure has to be told apart from loading first: a basis that failed also leaves the
    // rounding empty and would otherwise look like an endless load.
    if (!failed && (sources.linesLoading || !sources.rounding))
        view.stage = ReturnSheetView::Stage::loading;
    else if (failed)
        view.stage = ReturnSheetView::Stage::failed;
    else if (nothingLeft)
        view.stage = ReturnSheetView::Stage::nothingLeft;
    else
        view.stage = ReturnSheetView::Stage::form;
    view.nothingLeftText =
        QStringLiteral("لا يوجد ما يمكن إرجاعه من ") + returnSheetLtr(receipt.docNo) +
        QStringLiteral(". راجع مستندات الإرجاع السابقة إن كنت تبحث عن قيد معيّن.");

    const QList<ReturnDraftLine> chosen = draftLines(lines, input.quantities);
    std::int64_t gross = 0;
    std::int64_t discount = 0;
    std::int64_t units = 0;
    for (const ReturnDraftLine& l : chosen) {
        gross += return_shares::grossShare(l);
        discount += return_shares::discountShare(l);
        units += l.qty;
    }
    // The basis is applied to the net amount. A gross of 10000 with a discount of 750 and a
    // rounding of 250 refunds 9500. While the basis is missing the rounding counts as 0, but the
    // stage is then not the form, so that figure cannot be confirmed.
    const std::int64_t rounding =
        sources.rounding ? sources.rounding->roundingOf(gross - discount) : 0;
    const std::int64_t refund = gross - discount + rounding;
    view.discountShown = discount > 0;
    view.grossText = Iqd::format(gross);
    view.discountText = figureText(-discount);
    if (rounding != 0)
        view.roundingText = figureText(rounding);
    view.refundText = figureText(refund, {.currency = true});

    // Crediting an account needs a sale with a registered customer; without one the entered kind
    // is ignored and the refund is cash. listenSplit() and confirm() repeat this rule, and all
    // three must agree or the sheet would show one kind and post another.
    view.allowCredit = receipt.isSale() && receipt.customerId.has_value();
    view.kind = view.allowCredit ? input.kind : PaymentKind::cash;
    view.kindHint = view.allowCredit ? QStringLiteral("على الحساب تُنقص ما على العميل بدل إخراج نقد")
                                     : QStringLiteral("الفاتورة بلا عميل مسجّل — الإرجاع نقدي فقط");

    // Only a sale with an unpaid part can turn some of a cash refund into a cut of the debt: 50000
    // with 30000 paid qualifies, fully paid does not.
    const bool mayOweOnSale =
        receipt.customerId.has_value() && receipt.totalIqd - receipt.paidIqd >= 1;
    if (view.kind == PaymentKind::cash && mayOweOnSale && refund > 0 && sources.split &&
        sources.split->toAccountIqd > 0) {
        const RefundSplit& split = *sources.split;
        // A cash part of 0 means the whole refund goes against the debt, and the note then says
        // that no cash leaves the drawer.
        view.splitNote = ReturnSheetNote{
            Tone::warn,
            split.cashIqd != 0
                ? QStringLiteral("يُعاد ") + figureText(split.cashIqd, {.currency = true}) +
                      QStringLiteral(" نقداً، ويُخصم ") +
                      figureText(split.toAccountIqd, {.currency = true}) +
                      QStringLiteral(" من دين العميل — الجزء الذي لم يُدفع من الفاتورة.")
                : QStringLiteral("هذه الفاتورة لم تُدفع بعد — يُخصم المبلغ كاملاً من دين العميل "
                                 "ولا يخرج نقد من الصندوق.")};
    }

    // Inside this chain `failed` is the refused action and hides the flag of the same name above.
    // Idle and posting leave the note unset.
    if (const auto* failed = std::get_if<ReturnFailed>(&sources.action)) {
        view.stateNote = ReturnSheetNote{Tone::danger, failed->failure.message()};
    } else if (std::holds_alternative<ReturnErrored>(sources.action)) {
        view.stateNote = ReturnSheetNote{
            Tone::danger,
            QStringLiteral("تعذّر ترحيل المردود — خطأ غير متوقّع. لم يُسجَّل شيء ولم يتغيّر "
                           "المخزون، أعد المحاولة.")};
    } else if (const auto* blocked = std::get_if<ReturnBlocked>(&sources.action)) {
        view.stateNote = ReturnSheetNote{Tone::warn, return_gate::reason(blocked->gate)};
    }

    view.busy = posting;
    view.cancelEnabled = !posting;
    // While loading or after a failed read the button stays visible; confirmEnabled is what keeps
    // it from being used.
    view.confirmShown = view.stage != ReturnSheetView::Stage::nothingLeft;
    if (posting)
        view.confirmLabel = QStringLiteral("جارٍ الترحيل…");
    else if (units > 0)
        view.confirmLabel = QStringLiteral("تأكيد الإرجاع · ") + Iqd::format(refund);
    else
        view.confirmLabel = QStringLiteral("تأكيد الإرجاع");
    // The reason needs at least three characters once trimmed, so "  ab " is not enough. confirm()
    // relies on this flag alone, so a new condition for posting belongs here.
    view.confirmEnabled = units > 0 && input.reason.trimmed().size() > 2 && !posting &&
                          view.stage == ReturnSheetView::Stage::form;
    return view;
}

}  // namespace return_sheet_view

ReturnSheetViewHolder::ReturnSheetViewHolder(ProviderContainer& container, ReceiptRow receipt,
                                             QObject* parent)
    : StateHolder(ReturnSheetView{}, parent),
      m_container(container),
      m_receipt(std::move(receipt)) {
    // Must come before the listeners: they fire at once, inside this constructor, and the refresh
    // they trigger reads the receipt.
    m_sources.receipt = m_receipt;
    container.listen(receiptLinesProvider(m_receipt.id), this,
                     [this](const AsyncValue<QList<ReturnableLine>>& lines) {
                         // Lines being read again keep the old ones on the sheet; it counts as
                         // loading only while there is no value at all.
                         m_sources.linesLoading = lines.isLoading() && !lines.hasValue();
                         m_sources.linesFailed = lines.hasError();
                         m_sources.lines = lines.valueOr({});
                         refresh();
                     },
                     {.fireImmediately = true});
    container.listen(returnRoundingProvider(m_receipt.id), this,
                     [this](const AsyncValue<ReturnRoundingBasis>& basis) {
                         // A basis being read again after a return posted is
                         // the old one: the refund waits for the new one.
                         const ReturnRoundingBasis* held =
                             basis.isReloading() ? nullptr : basis.valueOrNull();
                         m_sources.roundingFailed = basis.hasError() && !held;
                         m_sources.rounding = held ? std::optional(*held) : std::nullopt;
                         refresh();
                     },
                     {.fireImmediately = true});
    ReturnAction& action = container.read(returnActionProvider);
    // The signal reports later changes only, so the state the action is already in is copied by
    // hand.
    m_sources.action = action.state();
    // The action is the container's, not a local, so the captured reference stays good after the
    // constructor returns. Passing `this` as context ends the connection when the holder is
    // destroyed.
    connect(&action, &StateHolderBase::changed, this, [this, &action] {
        m_sources.action = action.state();
        refresh();
    });
    refresh();
}

// The pointer leads into the held list and is good only until the lines are next replaced, so
// callers use it at once and do not store it.
const ReturnableLine* ReturnSheetViewHolder::lineOf(const QString& lineId) const {
    for (const ReturnableLine& l : m_sources.lines) {
        if (l.invoiceItemId == lineId)
            return &l;
    }
    return nullptr;
}

// Zero or less removes the entry, which keeps the map to chosen lines only. The remaining quantity
// is not compared here; stepUp() does that before it calls.
void ReturnSheetViewHolder::setQuantity(const QString& lineId, std::int64_t pieces) {
    if (pieces > 0)
        m_input.quantities.insert(lineId, pieces);
    else
        m_input.quantities.remove(lineId);
    refresh();
}

void ReturnSheetViewHolder::setLevel(const QString& lineId, PackLevel level) {
    const ReturnableLine* line = lineOf(lineId);
    if (!line || !line->pack)
        return;
    m_input.levels.insert(lineId, level);
    const std::int64_t factor = line->pack->factor(level);
    const std::int64_t chosen = m_input.quantities.value(lineId, 0);
    // Rounds down to whole units of the new level: 25 pieces become 20 at a factor of 10, and 0 at
    // a factor of 30, which clears the line. The call also refreshes the view, so the level has to
    // be stored before it.
    setQuantity(lineId, chosen / factor * factor);
}

// Steps by the same level that the view shows, or by one piece without a pack. A step that would
// pass the remaining quantity is dropped, not shortened: at 20 of 25 with a step of 10 nothing
// changes. Nothing moves while a return is being posted.
void ReturnSheetViewHolder::stepUp(const QString& lineId) {
    const ReturnableLine* line = lineOf(lineId);
    if (!line || state().busy)
        return;
    const auto level = return_sheet_view::levelOf(*line, m_input.levels);
    const std::int64_t step = line->pack && level ? line->pack->factor(*level) : 1;
    const std::int64_t chosen = m_input.quantities.value(lineId, 0);
    if (chosen + step <= line->remainingQty())
        setQuantity(lineId, chosen + step);
}

void ReturnSheetViewHolder::stepDown(const QString& lineId) {
    const ReturnableLine* line = lineOf(lineId);
    if (!line || state().busy)
        return;
    const auto level = return_sheet_view::levelOf(*line, m_input.levels);
    const std::int64_t step = line->pack && level ? line->pack->factor(*level) : 1;
    const std::int64_t chosen = m_input.quantities.value(lineId, 0);
    // A quantity smaller than one step is left alone, so the result cannot fall below zero.
    if (chosen >= step)
        setQuantity(lineId, chosen - step);
}

// The text is kept as typed, spaces included; it is trimmed when its length is checked and again
// when it is sent.
void ReturnSheetViewHolder::setReason(const QString& reason) {
    m_input.reason = reason;
    refresh();
}

void ReturnSheetViewHolder::setKind(PaymentKind kind) {
    m_input.kind = kind;
    refresh();
}

// Keeps one subscription to the refund split, for the current refund amount, and none when no
// split can arise: a refund to the account, a refund of zero, no customer or a sale paid in full.
// The conditions follow those under which of() shows the split note.
void ReturnSheetViewHolder::listenSplit() {
    const QList<ReturnDraftLine> chosen =
        return_sheet_view::draftLines(m_sources.lines, m_input.quantities);
    const std::int64_t refund =
        return_sheet_view::refundOf(chosen, m_sources.rounding.value_or(ReturnRoundingBasis{}));
    const bool allowCredit = m_receipt.isSale() && m_receipt.customerId.has_value();
    const PaymentKind kind = allowCredit ? m_input.kind : PaymentKind::cash;
    const bool wanted = kind == PaymentKind::cash && refund > 0 && m_receipt.customerId &&
                        m_receipt.totalIqd - m_receipt.paidIqd >= 1;
    const std::optional<std::pair<std::int64_t, PaymentKind>> key =
        wanted ? std::optional(std::pair(refund, kind)) : std::nullopt;
    // Most refreshes, such as typing a reason, leave the refund as it was; the running
    // subscription and its value are then kept.
    if (key == m_splitKey)
        return;
    m_splitKey = key;
    // The listener is tied to this owner object, so deleting it drops the subscription for the old
    // amount. The split is cleared too, so that it is not shown beside a refund it was not worked
    // out for.
    delete m_splitOwner;
    m_splitOwner = nullptr;
    m_sources.split.reset();
    if (!key)
        return;
    m_splitOwner = new QObject(this);
    m_container.listen(refundSplitProvider(RefundSplitKey{m_receipt.id, key->first, key->second}),
                       m_splitOwner,
                       [this](const AsyncValue<RefundSplit>& split) {
                           const RefundSplit* held = split.valueOrNull();
                           m_sources.split = held ? std::optional(*held) : std::nullopt;
                           // A new split does not alter the key, so the view is rebuilt directly
                           // without going through listenSplit() again.
                           setState(return_sheet_view::of(m_sources, m_input));
                       },
                       {.fireImmediately = true});
}

void ReturnSheetViewHolder::refresh() {
    // Runs first because it can clear or refill the split that the view is built from.
    listenSplit();
    setState(return_sheet_view::of(m_sources, m_input));
}

void ReturnSheetViewHolder::confirm() {
    if (!state().confirmEnabled)
        return;
    ReturnAction& action = m_container.read(returnActionProvider);
    const PaymentKind kind =
        m_receipt.isSale() && m_receipt.customerId ? m_input.kind : PaymentKind::cash;
    // The coroutine gets its own copies and a guarded pointer to the action, and does not hold
    // this holder, so closing the sheet during posting leaves it nothing dangling.
    runUnawaited([](QPointer<ReturnAction> a, QList<ReturnableLine> lines, QString docNo,
                    QString id, QHash<QString, std::int64_t> qty, QString reason,
                    PaymentKind k) -> QCoro::Task<> {
        if (!a)
            co_return;
        auto posting = a->submit(std::move(lines), std::move(docNo), std::move(id), std::move(qty),
                                 std::move(reason), k);
        co_await std::move(posting);
    }(&action, m_sources.lines, m_receipt.docNo, m_receipt.id, m_input.quantities,
                                   m_input.reason.trimmed(), kind));
}

// The action is shared by all sheets of the container; resetting it gives the next one an idle
// state and a new draft id.
void ReturnSheetViewHolder::finish() {
    m_container.read(returnActionProvider).reset();
}

}  // namespace velora
