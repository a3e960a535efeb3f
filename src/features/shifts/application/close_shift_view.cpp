/*
 * Turns the open shift, the drawer balance, the person's rights and what was typed into one value
 * for the close-shift dialog to draw, and starts the hand-over. A pure function builds that value
 * from a snapshot of sources and an input record; the holder takes a new snapshot whenever a
 * provider it listens to changes or the person types, then publishes the result. The stage goes
 * from loading to form to receipt: a refresh never leaves the receipt and never falls back from
 * the form to loading. The hand-over tests the published view, so a press is judged by what the
 * dialog shows.
 */
#include "features/shifts/application/close_shift_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/sync/sync_providers.h"
#include "core/utils/async.h"
#include "data/shifts/day_close_providers.h"
#include "data/shifts/shift_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "features/navigation/application/navigation_providers.h"

#include <QPointer>

namespace velora {

namespace close_shift_view {

namespace {

// Gives the first reason that applies, or none when the day may be ended. A drawer that traded
// since its day outranks other open sessions, because handing those over would not change it. The
// caller has already taken this shift out of `others`.
std::optional<QString> closeShiftEndDayWhy(const QList<OpenTerminal>& others, bool tradedSince) {
    if (tradedSince) {
        return QStringLiteral(
            "هذه الجلسة من يوم مضى وبيع منها بعده، فلا يُعدّ درجها عن ذلك اليوم "
            "وحده. سلّمها، ويُختم يومها دون عدّ.");
    }
    if (others.size() == 1) {
        const OpenTerminal& other = others.front();
        // A single other session is named, by its terminal code alone while it has no shift
        // number, else as code · number. The isolation keeps that left-to-right pair in order
        // inside the Arabic sentence.
        const QString who =
            isolate(other.shiftNo.isEmpty() ? other.code
                                            : other.code + QStringLiteral(" · ") + other.shiftNo,
                    {.leftToRight = true, .unbroken = true});
        return QStringLiteral("لا يمكن إنهاء اليوم وهناك جلسة أخرى على الدرج نفسه (") + who +
               QStringLiteral("). سلّمها أولاً — الدرج واحد، ولا يُعدّ مرتين.");
    }
    // Two or more sessions are counted, not named.
    if (!others.isEmpty()) {
        return QStringLiteral("لا يمكن إنهاء اليوم وهناك ") + QString::number(others.size()) +
               QStringLiteral(
                   " جلسات أخرى على الدرج نفسه. سلّمها أولاً — الدرج "
                   "واحد، ولا يُعدّ مرتين.");
    }
    return std::nullopt;
}

}  // namespace

CloseShiftView of(const CloseShiftSources& s, const CloseShiftInput& in) {
    CloseShiftView v;
    v.counting = in.counting;
    v.countText = in.countText;
    v.noteText = in.noteText;
    // Both conditions matter: the action state is shared through the container, so a close that
    // was not started from this dialog must not show its receipt here. This comes before the
    // summary test because the receipt does not need an open shift to be readable.
    if (const auto* closed = std::get_if<ShiftClosed>(&s.action); closed && in.closedHere) {
        v.stage = CloseShiftView::Stage::receipt;
        v.receipt = *closed;
        return v;
    }
    // Without a summary the stage keeps its default, loading, and only the typed values are
    // carried over.
    if (!s.summary)
        return v;
    v.stage = CloseShiftView::Stage::form;
    v.shiftNo = s.summary->shiftNo;
    v.salesCount = s.summary->salesCount;
    v.movementIqd = s.summary->expectedIqd;
    v.balanceIqd = s.balanceIqd;

    // The variance needs a readable count and a known balance; without either it stays unset,
    // which differs from zero. A count of 49500 against a balance of 50000 gives -500.
    const auto counted = in.counting ? tryParseDigits(in.countText) : std::nullopt;
    if (counted && s.balanceIqd)
        v.varianceIqd = *counted - *s.balanceIqd;
    // Only a known, nonzero variance asks for a reason, so a shift can be handed over without any
    // count. A note of blanks alone counts as missing.
    v.noteShown = v.varianceIqd && *v.varianceIqd != 0;
    const bool reasonMissing = v.noteShown && in.noteText.trimmed().isEmpty();

    v.busy = std::holds_alternative<ShiftBusy>(s.action);
    // Waiting uploads only add a note; they do not enter into handOverEnabled below.
    if (s.pendingUploads > 0) {
        v.pendingNote = QStringLiteral(
                            "ملاحظة: %1 عملية لم تُرفع بعد. سيتم رفعها تلقائياً عند توفر "
                            "الاتصال — الإغلاق لا ينتظرها.")
                            .arg(s.pendingUploads);
    }
    if (const auto* failed = std::get_if<ShiftActionFailed>(&s.action))
        v.error = failed->failure.message();
    // Who opened the shift decides which single right is tested, and the note names that same
    // right. The other right is not consulted.
    const Permission needed = s.ownShift ? Permission::closeOwnShift : Permission::closeAnyShift;
    const bool allowed = s.ownShift ? s.mayCloseOwn : s.mayCloseAny;
    if (!allowed) {
        v.rightsNote = QStringLiteral("حسابك لا يملك صلاحية «") + permissions::label(needed) +
                       QStringLiteral(
                           "». يسلّمها زميل يملكها، أو يفعّلها "
                           "صاحب الصيدلية من الصلاحيات.");
    }
    v.handOverEnabled = !reasonMissing && !v.busy && allowed;
    v.cancelEnabled = !v.busy;

    v.endDayShown = s.mayCloseDay;
    if (s.mayCloseDay) {
        // The list of open drawers can hold this very shift, which would then block its own day
        // close, so it is dropped by shift id.
        QList<OpenTerminal> others;
        for (const OpenTerminal& drawer : s.openDrawers) {
            if (drawer.shiftId != s.summary->shiftId)
                others.append(drawer);
        }
        v.endDayWhy = closeShiftEndDayWhy(others, s.tradedSince);
        // Ending the day does not depend on the hand-over right or on a missing reason, only on
        // the blocking reason and a running action.
        v.endDayEnabled = !v.endDayWhy && !v.busy;
    }
    return v;
}

// The sign becomes a word and the amount is written without it: -500 is a shortage of 500, 250 a
// surplus of 250.
QString varianceText(std::int64_t varianceIqd) {
    if (varianceIqd == 0)
        return QStringLiteral("الصندوق مطابق");
    if (varianceIqd < 0)
        return QStringLiteral("نقص ") + Iqd::withSymbol(-varianceIqd);
    return QStringLiteral("زيادة ") + Iqd::withSymbol(varianceIqd);
}

}  // namespace close_shift_view

CloseShiftViewHolder::CloseShiftViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<CloseShiftView>(CloseShiftView{}, parent), m_container(container) {
    // The changed value is ignored: every notification rebuilds the whole view from a new
    // snapshot, so the order in which providers change does not matter.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(openShiftSummaryProvider, this, redraw);
    container.listen(drawerBalanceProvider, this, redraw);
    container.listen(openShiftProvider, this, redraw);
    container.listen(currentProfileProvider, this, redraw);
    container.listen(shiftActionProvider, this, redraw);
    container.listen(pendingUploadsProvider, this, redraw);
    container.listen(canProvider(Permission::closeOwnShift), this, redraw);
    container.listen(canProvider(Permission::closeAnyShift), this, redraw);
    container.listen(canProvider(Permission::closeDay), this, redraw);
    container.listen(openDrawersTodayProvider, this, redraw);
    refresh();
}

CloseShiftSources CloseShiftViewHolder::read() {
    CloseShiftSources s;
    const auto summary = m_container.read(openShiftSummaryProvider);
    // Two layers are opened here: the value may not have been read yet, and once read it may say
    // that no shift is open. Both leave the summary unset.
    if (const auto* held = summary.valueOrNull(); held && held->has_value())
        s.summary = **held;
    const auto balance = m_container.read(drawerBalanceProvider);
    if (const auto* b = balance.valueOrNull())
        s.balanceIqd = *b;
    const auto shift = m_container.read(openShiftProvider);
    const auto profile = m_container.read(currentProfileProvider);
    const auto* sh = shift.valueOrNull();
    const auto* p = profile.valueOrNull();
    // False until both the shift and the profile are known, so until then the right to close any
    // shift is the one tested.
    s.ownShift = sh && sh->has_value() && p && p->has_value() && (*sh)->openedBy == (*p)->id;
    s.action = m_container.read(shiftActionProvider).state();
    const auto pending = m_container.read(pendingUploadsProvider);
    if (const auto* n = pending.valueOrNull())
        s.pendingUploads = *n;
    s.mayCloseOwn = m_container.read(canProvider(Permission::closeOwnShift));
    s.mayCloseAny = m_container.read(canProvider(Permission::closeAnyShift));
    s.mayCloseDay = m_container.read(canProvider(Permission::closeDay));
    if (s.mayCloseDay) {
        // The constructor does not listen to this provider; the first read with the day-close
        // right does. The flag goes up before listening, so neither a nested refresh nor a right
        // lost and regained adds a second listener.
        if (!m_watchingTraded) {
            // Read only for people who may end the day.
            m_watchingTraded = true;
            m_container.listen(drawerTradedSinceProvider, this, [this](const auto&) { refresh(); });
        }
        const auto drawers = m_container.read(openDrawersTodayProvider);
        if (const auto* all = drawers.valueOrNull())
            s.openDrawers = *all;
        const auto traded = m_container.read(drawerTradedSinceProvider);
        // An answer not yet read counts as "not traded"; the listener above redraws when it
        // arrives.
        s.tradedSince = traded.valueOrNull() && *traded.valueOrNull();
    }
    return s;
}

void CloseShiftViewHolder::refresh() {
    using Stage = CloseShiftView::Stage;
    // The receipt stays until the dialog goes; the form stays (as it last
    // was) when its shift can no longer be read.
    if (state().stage == Stage::receipt)
        return;
    CloseShiftView next = close_shift_view::of(read(), m_input);
    if (next.stage == Stage::loading && state().stage == Stage::form)
        return;
    setState(std::move(next));
}

// Switching the count off also clears its text and note, so a hidden count cannot leave a variance
// behind or come back when counting is switched on again.
void CloseShiftViewHolder::toggleCount() {
    m_input.counting = !m_input.counting;
    if (!m_input.counting) {
        m_input.countText.clear();
        m_input.noteText.clear();
    }
    refresh();
}

void CloseShiftViewHolder::setCountText(const QString& text) {
    m_input.countText = text;
    refresh();
}

void CloseShiftViewHolder::setNoteText(const QString& text) {
    m_input.noteText = text;
    refresh();
}

void CloseShiftViewHolder::handOver() {
    if (state().stage != CloseShiftView::Stage::form || !state().handOverEnabled)
        return;
    // Set before the action starts, because its state changes trigger refreshes and the receipt is
    // shown only with this flag up.
    m_input.closedHere = true;
    const QString note = m_input.noteText.trimmed();
    const auto counted = m_input.counting ? tryParseDigits(m_input.countText) : std::nullopt;
    // The coroutine captures nothing and takes all it needs as parameters, which live in its own
    // frame; captures would die with this local lambda while the close is still awaited. The
    // QPointer tells afterwards whether the dialog still exists.
    auto run = [](QPointer<CloseShiftViewHolder> self, ShiftAction* action,
                  std::optional<std::int64_t> count, std::optional<QString> text) -> QCoro::Task<> {
        auto task = action->close(count, text);
        const bool ok = co_await std::move(task);
        // After a failed close the flag is taken back, so that a later close made elsewhere does
        // not open a receipt in this dialog.
        if (!ok && self) {
            self->m_input.closedHere = false;
            self->refresh();
        }
    };
    runUnawaited(run(QPointer<CloseShiftViewHolder>(this), &m_container.read(shiftActionProvider),
                     counted, note.isEmpty() ? std::nullopt : std::optional<QString>(note)));
}

// The reset does not bring the form back, since a refresh leaves the receipt stage alone.
void CloseShiftViewHolder::confirmReceipt() {
    m_container.read(shiftActionProvider).reset();
}

QString CloseShiftViewHolder::endDayDate() const {
    return m_container.read(eodDateProvider);
}

QString CloseShiftViewHolder::today() const {
    return m_container.read(businessDateProvider);
}

// Only switches the page; it neither hands over the shift nor tests endDayEnabled, so the caller
// has to.
void CloseShiftViewHolder::goToDayClose() {
    m_container.read(activeDestinationProvider).select(Destination::endOfDay);
}

}  // namespace velora
