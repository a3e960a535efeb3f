/*
 * Seals or reopens a business date through the day-closure repository and publishes the progress
 * as an EodState. Both operations read the session from the container, stop early as blocked or
 * failed, then turn busy, await the repository and leave the busy state on success and on failure
 * alike. The holder can be destroyed during that wait, so afterwards state is set only behind a
 * QPointer check, while the log line and the return value do not depend on it.
 */
#include "features/shifts/application/eod.h"

#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/logger.h"
#include "data/shifts/day_close_providers.h"
#include "domain/staff/staff_roles.h"

#include <QPointer>

namespace velora {

namespace {

const Logger& eodLog() {
    static const Logger logger(QStringLiteral("eod"));
    return logger;
}

// A dash keeps a missing figure apart from a real 0 in the log.
QString eodFigure(std::optional<std::int64_t> value) {
    return value ? QString::number(*value) : QStringLiteral("—");
}

}  // namespace

Eod::Eod(ProviderContainer& container, QObject* parent)
    : StateHolder(EodIdle{}, parent), m_container(container) {}

// Nothing suspends before the state turns busy, so the checks and the reads see one moment. The
// request is taken by value because it is used again after the wait.
QCoro::Task<std::optional<ZReport>> Eod::close(EodCloseRequest request) {
    QPointer<Eod> self(this);
    const std::optional<SettlementContext> context = m_container.read(eodContextProvider);
    const std::optional<Profile> profile = currentOrNone(m_container.read(currentProfileProvider));
    const std::optional<Shift> shift = currentOrNone(m_container.read(openShiftProvider));
    // A missing shift does not block: a day can be sealed with no drawer open here.
    if (!context || !profile) {
        setState(EodBlocked{});
        co_return std::nullopt;
    }
    if (const auto refusal = m_container.read(closeDayRefusalProvider)) {
        eodLog().warning(QStringLiteral("Day close refused: ") + refusal->code());
        fail(*refusal);
        co_return std::nullopt;
    }
    auto repository = m_container.read(dayClosureRepositoryProvider);
    CloseDayRequest seal;
    seal.closingFloatIqd = request.closingFloatIqd;
    seal.countedCashIqd = request.countedCashIqd;
    seal.force = request.force;
    seal.forceReason = request.forceReason;
    seal.varianceNote = request.varianceNote;
    // Without a count no shift is named to the repository, even when one is open.
    if (request.countedCashIqd && shift)
        seal.settleShiftId = shift->id;
    setState(EodBusy{});
    try {
        // The arguments are locals of this coroutine, so they live until the repository's task has
        // finished.
        auto closing =
            repository->closeDay(profile->fullName, *context, profile->role == roles::owner, seal);
        ZReport report = co_await std::move(closing);
        const ZReport::Figures f = report.figures();
        QString line = QStringLiteral("Closed ") + report.businessDate;
        if (request.force)
            line += QStringLiteral(" (forced, %1 open)").arg(report.openTerminals.size());
        // A day without a count has no variance (its counted figure is none).
        line += QStringLiteral(": net ") + eodFigure(f.netSales) + QStringLiteral(", variance ") +
                (report.drawerCounted ? eodFigure(f.difference) : QStringLiteral("none"));
        eodLog().info(line);
        // The state gets a copy, because the report is moved out to the caller next.
        if (self)
            setState(EodClosed{report});
        co_return std::optional<ZReport>(std::move(report));
    } catch (const DayClosureFailure& failure) {
        eodLog().warning(QStringLiteral("Day close refused: ") + failure.code());
        if (self)
            fail(failure);
    } catch (...) {
        // Whatever is not a DayClosureFailure reaches the page as the general closeFailed, with
        // its detail only in the log.
        eodLog().severe(QStringLiteral("Day close failed"), std::current_exception());
        if (self)
            fail(DayClosureFailure::closeFailed());
    }
    co_return std::nullopt;
}

QCoro::Task<bool> Eod::reopen(QString date, QString reason) {
    QPointer<Eod> self(this);
    const std::optional<SettlementContext> context = m_container.read(settlementContextProvider);
    const std::optional<Profile> profile = currentOrNone(m_container.read(currentProfileProvider));
    if (!context || !profile) {
        setState(EodBlocked{});
        co_return false;
    }
    // Every caller comes through here (the day-close page, the held
    // transactions), so the right is checked here and not only on a screen.
    if (!m_container.read(canProvider(Permission::reopenDay))) {
        eodLog().warning(QStringLiteral("Day reopen refused: reopen_not_permitted"));
        fail(DayClosureFailure::reopenNotPermitted());
        co_return false;
    }
    // This second answer about the same right decides nothing here; it goes to the repository
    // together with the owner flag.
    const bool accountMay = m_container.read(sessionAccountCanProvider(Permission::reopenDay));
    auto repository = m_container.read(dayClosureRepositoryProvider);
    setState(EodBusy{});
    try {
        auto reopening = repository->reopenDay(date, *context, profile->role == roles::owner,
                                               reason, accountMay);
        co_await std::move(reopening);
        eodLog().warning(QStringLiteral("Reopened ") + date + QStringLiteral(" by ") + profile->id +
                         QStringLiteral(": ") + reason);
        // Back to idle rather than closed, so the page falls back to its other sources.
        if (self)
            setState(EodIdle{});
        co_return true;
    } catch (const DayClosureFailure& failure) {
        eodLog().warning(QStringLiteral("Day reopen refused: ") + failure.code());
        if (self)
            fail(failure);
    } catch (...) {
        eodLog().severe(QStringLiteral("Day reopen failed"), std::current_exception());
        if (self)
            fail(DayClosureFailure::reopenFailed());
    }
    co_return false;
}

const StateHolderProvider<Eod> eodProvider{
    QStringLiteral("eodProvider"), [](Ref& ref) { return std::make_unique<Eod>(ref.container()); }};

}  // namespace velora
