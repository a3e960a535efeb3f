/*
 * Runs the automatic sealing of past days as one coroutine at a time. The listeners, the first
 * timer and `sweep` all go through `request`, which starts `runs` or marks one more pass; `runs`
 * publishes the state around `runOnce`, which does the work. A pass plans the days, checks the
 * account, catches up with the backend, plans again and then seals day by day. Held and refused
 * days come back in the outcome, while an exception that escapes a pass becomes the state's error.
 */
#include "features/shifts/application/day_auto_close.h"

#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/logger.h"
#include "data/shifts/day_close_providers.h"
#include "data/shifts/day_sweep_providers.h"
#include "domain/session/day_closure_failure.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <utility>

namespace velora {

namespace {

// Built on first use, so it does not depend on the order in which globals are initialised.
const Logger& autoCloseLog() {
    static const Logger logger(QStringLiteral("eod.autoclose"));
    return logger;
}

// The past days and which of them this terminal seals: those whose last
// drawer was handed over here, oldest first, up to the first day it may not
// seal (another terminal's, or one without a closer). Days are sealed in
// order, so a later day of this terminal waits for that one.
struct AutoClosePlan {
    PastDaysPlan days;
    QList<QString> mine;
    // The first sealable day this terminal leaves to another, and its
    // terminal ("?" when nobody handed a drawer over).
    std::optional<QString> waitsFor;
    QString waitsOn;
};

QCoro::Task<AutoClosePlan> autoClosePlanOf(std::shared_ptr<DayClosureRepository> repository,
                                           SettlementContext context) {
    AutoClosePlan plan;
    auto outstanding = repository->outstandingDays(context.businessDate);
    plan.days = co_await std::move(outstanding);
    // With sealable days A, B, C and D, of which C was last handed over on another terminal,
    // `mine` becomes A and B and `waitsFor` becomes C. D is not looked up, even if it belongs
    // here.
    for (const QString& day : plan.days.sealable) {
        auto closer = repository->lastDrawerCloser(day);
        const std::optional<LastDrawerCloser> last = co_await std::move(closer);
        if (!last || last->terminalCode != context.terminalCode) {
            plan.waitsFor = day;
            plan.waitsOn = last ? last->terminalCode : QStringLiteral("?");
            break;
        }
        plan.mine.append(day);
    }
    co_return plan;
}

void autoCloseLogWait(const AutoClosePlan& plan) {
    if (plan.waitsFor)
        autoCloseLog().info(QStringLiteral("Stopping at ") + *plan.waitsFor +
                            QStringLiteral(": its last drawer went on ") + plan.waitsOn +
                            QStringLiteral(", which seals it"));
}

QString autoCloseDays(const QList<QString>& days) {
    return QStringList(days.begin(), days.end()).join(QStringLiteral(", "));
}

}  // namespace

DayAutoClose::DayAutoClose(ProviderContainer& container, QObject* parent)
    : StateHolder(AutoCloseState{}, parent), m_container(container) {
    auto changed = [this](const auto&) { inputsChanged(); };
    container.listen(autoCloseTerminalProvider, this, changed);
    container.listen(settlementContextProvider, this, changed);
    container.listen(currentProfileProvider, this, changed);
    container.listen(sessionAccountCanProvider(Permission::closeDay), this, changed);
    container.listen(dayClosureRepositoryProvider, this, changed);
    // Read before listening, so the first notification is compared with the status at construction
    // and a holder made while online does not mistake it for a return.
    m_wasOnline = container.read(sweepOnlineProvider);
    container.listen(sweepOnlineProvider, this, [this](bool online) {
        const bool was = std::exchange(m_wasOnline, online);
        // Back online after a run that held days: run again, unasked.
        if (!was && online && !state().running && state().outcome &&
            !state().outcome->held.isEmpty())
            request();
    });
    // The first run waits for the event loop, so it starts after the constructor is done. With
    // `this` as context, the timer is dropped if the holder dies first.
    QTimer::singleShot(0, this, [this] { request(); });
}

void DayAutoClose::inputsChanged() {
    request();
}

sync::SharedTask<bool> DayAutoClose::request() {
    if (m_running.valid() && !m_running.done()) {
        // Never two runs at once (each would pull): one more after this one.
        m_again = true;
        // The extra pass happens inside the same task, so a caller handed the running task also
        // waits for the pass asked for here.
        return m_running;
    }
    m_running = sync::SharedTask<bool>::start(runs());
    return m_running;
}

QCoro::Task<> DayAutoClose::sweep() {
    auto running = request();
    try {
        auto wait = running.wait();
        co_await std::move(wait);
    } catch (...) {
        autoCloseLog().severe(QStringLiteral("The day sweep could not run"),
                              std::current_exception());
    }
}

QCoro::Task<bool> DayAutoClose::runs() {
    // The holder can be destroyed while a pass is suspended. The guarded pointer is null then, and
    // each path tests it before touching the state again.
    QPointer<DayAutoClose> self(this);
    do {
        // Cleared before the pass, not after it: a request that arrives while the pass is
        // suspended sets it again and would otherwise be lost.
        m_again = false;
        setState(AutoCloseState{true, state().outcome, std::nullopt});
        try {
            auto once = runOnce();
            AutoCloseOutcome outcome = co_await std::move(once);
            if (!self)
                co_return false;
            setState(AutoCloseState{false, std::move(outcome), std::nullopt});
        } catch (const std::exception& error) {
            autoCloseLog().severe(QStringLiteral("The day sweep could not run"),
                                  std::current_exception());
            if (!self)
                co_return false;
            setState(AutoCloseState{false, std::nullopt, QString::fromUtf8(error.what())});
        } catch (...) {
            autoCloseLog().severe(QStringLiteral("The day sweep could not run"),
                                  std::current_exception());
            if (!self)
                co_return false;
            setState(AutoCloseState{false, std::nullopt, QStringLiteral("unknown error")});
        }
    } while (self && m_again);
    co_return true;
}

// The providers are read before the first `co_await`; after it the pass works on locals and does
// not touch the holder, which may be gone by then. The early returns give an empty outcome, not an
// error: the switch is off or not known yet, or there is no context or person.
QCoro::Task<AutoCloseOutcome> DayAutoClose::runOnce() {
    AutoCloseOutcome out;
    const auto automatic = m_container.read(autoCloseTerminalProvider);
    if (!automatic.hasValue() || !automatic.value())
        co_return out;
    const std::optional<SettlementContext> context = m_container.read(settlementContextProvider);
    if (!context)
        co_return out;
    const std::optional<Profile> profile = currentOrNone(m_container.read(currentProfileProvider));
    if (!profile)
        co_return out;
    const bool accountMay = m_container.read(sessionAccountCanProvider(Permission::closeDay));
    auto repository = m_container.read(dayClosureRepositoryProvider);
    const ServerCatchUp catchUp = m_container.read(serverCatchUpProvider);
    const SettlementContext here = *context;
    const Profile person = *profile;

    auto planning = autoClosePlanOf(repository, here);
    AutoClosePlan plan = co_await std::move(planning);
    out.blockedDate = plan.days.blockedDate;
    out.blockedBy = plan.days.blockedBy;
    if (plan.mine.isEmpty()) {
        autoCloseLogWait(plan);
        co_return out;
    }
    // The backend judges the account signed in here, not the person at the
    // till: a seal it would refuse is not written.
    if (!accountMay) {
        autoCloseLog().warning(QStringLiteral("Holding ") + autoCloseDays(plan.mine) +
                               QStringLiteral(": the account signed in here may not close a day"));
        out.held = plan.mine;
        // The message tells this hold from the one for an unreached backend, which leaves
        // `failure` empty.
        out.failure = DayClosureFailure::closeSessionAccount().message();
        co_return out;
    }
    auto catching = catchUp();
    const bool caughtUp = co_await std::move(catching);
    if (!caughtUp) {
        autoCloseLog().info(QStringLiteral("Holding ") + autoCloseDays(plan.mine) +
                            QStringLiteral(" until the server is reached"));
        out.held = plan.mine;
        co_return out;
    }
    // The pull may have brought closures or shifts of other terminals.
    auto replanning = autoClosePlanOf(repository, here);
    // The new plan replaces the first one entirely. `mine` may be shorter now, or empty, in which
    // case the run ends without sealing.
    plan = co_await std::move(replanning);
    out.blockedDate = plan.days.blockedDate;
    out.blockedBy = plan.days.blockedBy;
    autoCloseLogWait(plan);
    for (const QString& day : plan.mine) {
        // The plan keeps dates alone, so the closer is looked up again; the person at the till
        // stands in if none is found.
        auto closerTask = repository->lastDrawerCloser(day);
        const std::optional<LastDrawerCloser> closer = co_await std::move(closerTask);
        // Sealed in the name of whoever handed the day's last drawer over.
        const QString name = closer ? closer->name : person.fullName;
        const QString actor = closer ? closer->id : person.id;
        std::optional<DayClosureFailure> refused;
        bool failed = false;
        try {
            CloseDayRequest automatic;
            automatic.automatic = true;
            // The context carries the past day as its business date and the closer as its actor,
            // not the values of the current context.
            auto sealing = repository->closeDay(
                name, SettlementContext{here.pharmacyId, actor, here.terminalCode, day}, false,
                std::move(automatic));
            co_await std::move(sealing);
            autoCloseLog().info(QStringLiteral("Sealed ") + day + QStringLiteral(" on its own"));
            out.closed.append(day);
            continue;
        } catch (const DayClosureFailure& failure) {
            refused = failure;
        } catch (...) {
            autoCloseLog().severe(QStringLiteral("Auto-close failed on ") + day,
                                  std::current_exception());
            failed = true;
        }
        if (failed) {
            out.failure = QStringLiteral("تعذّر إغلاق اليوم تلقائياً");
            out.failedDate = day;
            // The run stopped at this day, so the block taken from the plan is dropped and the
            // outcome names one stopping point. If A fails and the plan was blocked at C, the
            // outcome has `failedDate` A and no `blockedDate`.
            out.blockedDate.reset();
            out.blockedBy.clear();
            co_return out;
        }
        // `refused` holds a value here: success continued the loop and other exceptions returned
        // above. An already closed day does not stop the later ones, but it is not added to
        // `closed`.
        if (refused->code() == QLatin1String("already_closed")) {
            autoCloseLog().info(day + QStringLiteral(" was already closed — skipping it"));
            continue;
        }
        // A drawer found open now replaces the block from the plan. It is reported without a
        // `failure`, and days sealed before it stay in `closed`.
        if (refused->code() == QLatin1String("drawers_open")) {
            out.blockedDate = day;
            auto drawers = repository->openDrawers(day);
            out.blockedBy = co_await std::move(drawers);
            co_return out;
        }
        autoCloseLog().warning(QStringLiteral("Auto-close refused on ") + day +
                               QStringLiteral(": ") + refused->toString());
        out.failure = refused->message();
        out.failedDate = day;
        out.blockedDate.reset();
        out.blockedBy.clear();
        co_return out;
    }
    co_return out;
}

// Unlike `sweep` this catches nothing, so an exception from the repository reaches whoever awaits
// it.
QCoro::Task<> DayAutoClose::designateHere(bool on) {
    auto repository = m_container.read(dayClosureRepositoryProvider);
    // The watched switch changes, and that starts a run.
    auto designate = repository->designateAutoClose(on);
    co_await std::move(designate);
}

const StateHolderProvider<DayAutoClose> dayAutoCloseProvider{
    QStringLiteral("dayAutoCloseProvider"),
    [](Ref& ref) { return std::make_unique<DayAutoClose>(ref.container()); }};

}  // namespace velora
