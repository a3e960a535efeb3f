/*
 * Books cash into or out of the drawer and keeps the state a view shows while doing so.
 * bookCashMove checks the permission and the gate before it touches the repository, and reports a
 * refusal by throwing ShiftFailure. The holder's book() runs it and turns that failure into a
 * message. m_busy, m_error and m_booked reach the view only through refresh(), so a change to them
 * must be followed by that call.
 */
#include "features/shifts/application/cash_move.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/shifts/shift_providers.h"
#include "domain/session/shift_failure.h"

#include <QPointer>

namespace velora {

QStringList cashMoveReasons(CashDirection direction) {
    if (direction == CashDirection::intoDrawer) {
        return {QStringLiteral("فكة من الخزنة"), QStringLiteral("إيداع من صاحب الصيدلية"),
                QStringLiteral("تسوية نقص سابق")};
    }
    return {QStringLiteral("الدرج ممتلئ — إلى الخزنة"), QStringLiteral("سحب لصاحب الصيدلية"),
            QStringLiteral("دفع لمذخر نقداً")};
}

QCoro::Task<> bookCashMove(ProviderContainer& container, std::int64_t amountIqd,
                           CashDirection direction, QString reason) {
    // Checked here as well as in the holder's `ready`, since the permission may have changed after
    // the state was drawn.
    if (!container.read(canProvider(Permission::moveCash)))
        throw ShiftFailure::notAllowed(permissions::label(Permission::moveCash));
    // A local copy, so that `context` below points into this coroutine's own frame and not into
    // the provider.
    const PostingGate gate = container.read(postingGateProvider);
    if (std::holds_alternative<DayClosed>(gate))
        throw ShiftFailure::daySealed();
    if (std::holds_alternative<NoOpenShift>(gate))
        throw ShiftFailure::notOpen();
    const auto* context = std::get_if<PostingContext>(&gate);
    // The remaining cases, such as SessionLoading or NoTerminal, share one failure; the two above
    // have their own.
    if (!context)
        throw ShiftFailure::notReady();
    auto repository = container.read(shiftRepositoryProvider);
    auto task = repository->moveCash(amountIqd, context->businessDate, direction,
                                     context->pharmacyId, context->actorId, std::move(reason),
                                     context->shiftId, context->terminalId);
    co_await std::move(task);
}

namespace {

// True only when the stream has delivered a value and that value is not empty, so loading and
// "none" both count as not held.
template <class T>
bool cashMoveHeld(ProviderContainer& container, const StreamProvider<std::optional<T>>& provider) {
    const auto value = container.read(provider);
    const auto* held = value.valueOrNull();
    return held && held->has_value();
}

}  // namespace

CashMoveViewHolder::CashMoveViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<CashMoveState>(CashMoveState{}, parent), m_container(container) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(drawerBalanceProvider, this, redraw);
    container.listen(openShiftProvider, this, redraw);
    container.listen(currentProfileProvider, this, redraw);
    container.listen(activeTerminalProvider, this, redraw);
    container.listen(pharmacyProvider, this, redraw);
    container.listen(canProvider(Permission::moveCash), this, redraw);
    refresh();
}

void CashMoveViewHolder::refresh() {
    CashMoveState s;
    const auto balance = m_container.read(drawerBalanceProvider);
    const auto* b = balance.valueOrNull();
    // An unknown balance shows as 0 and does not hold back `ready`.
    s.balanceIqd = b ? *b : 0;
    s.ready = cashMoveHeld(m_container, openShiftProvider) &&
              cashMoveHeld(m_container, currentProfileProvider) &&
              cashMoveHeld(m_container, activeTerminalProvider) &&
              cashMoveHeld(m_container, pharmacyProvider) &&
              m_container.read(canProvider(Permission::moveCash));
    s.busy = m_busy;
    s.error = m_error;
    s.booked = m_booked;
    setState(std::move(s));
}

void CashMoveViewHolder::book(std::int64_t amountIqd, CashDirection direction,
                              const QString& reason) {
    // Ignores a second tap while booking. m_busy is cleared on a ShiftFailure to allow another try
    // but stays set after success, so one holder books at most one move.
    if (m_busy)
        return;
    m_busy = true;
    m_error.reset();
    refresh();
    // The lambda captures nothing because a coroutine keeps its parameters but not its closure,
    // which is gone once book() returns. `self` turns null if the holder is destroyed while the
    // booking is pending.
    auto run = [](QPointer<CashMoveViewHolder> self, ProviderContainer* container,
                  std::int64_t amountIqd, CashDirection direction,
                  QString reason) -> QCoro::Task<> {
        try {
            auto task = bookCashMove(*container, amountIqd, direction, reason);
            co_await std::move(task);
        } catch (const ShiftFailure& failure) {
            if (self) {
                self->m_busy = false;
                self->m_error = failure.message();
                self->refresh();
            }
            co_return;
        }
        if (self) {
            self->m_booked = true;
            self->refresh();
        }
    };
    runUnawaited(run(this, &m_container, amountIqd, direction, reason));
}

}  // namespace velora
