/*
 * Opens and closes the terminal's shift and reports progress as the holder's state. Both
 * operations check the loaded profile and the permission first, turn busy, await the repository,
 * then set the outcome and start follow-up work without waiting for it. Opening also awaits a
 * checksum comparison and refuses on diverged data. Refusals and errors go through fail() and end
 * in false. The holder may be destroyed while an operation is suspended, so each tests a guarded
 * pointer before it touches its own members again.
 */
#include "features/shifts/application/shift_action.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/sync/checksum_verifier.h"
#include "core/sync/sync_providers.h"
#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "data/shifts/shift_providers.h"
#include "features/shifts/application/day_auto_close.h"

#include <QPointer>

namespace velora {

namespace {

const Logger& shiftActionLog() {
    static const Logger logger(QStringLiteral("shift"));
    return logger;
}

// Unwraps both layers, the async value and the optional in it, and gives null if either is empty.
// The pointer leads into what `value` holds, so callers keep that value in a local as long as they
// use the result.
template <class T>
const T* loaded(const AsyncValue<std::optional<T>>& value) {
    const auto* held = value.valueOrNull();
    return held && held->has_value() ? &**held : nullptr;
}

}  // namespace

const Provider<ShiftAfterwards> shiftAfterwardsProvider{
    QStringLiteral("shiftAfterwardsProvider"), [](Ref& ref) {
        // The hooks may be called after the container is gone; the guarded pointer is then null
        // and they do nothing.
        QPointer<ProviderContainer> container(&ref.container());
        ShiftAfterwards afterwards;
        afterwards.pullNow = [container] {
            if (!container)
                return;
            auto scheduler = container->read(pullSchedulerProvider);
            // The scheduler is passed as a parameter and not captured: a coroutine copies its
            // parameters into its frame, while the captures would go with the temporary lambda at
            // the first suspension. The shared pointer in the frame keeps the scheduler alive
            // until the pull ends.
            runUnawaited([](std::shared_ptr<sync::PullScheduler> s) -> QCoro::Task<> {
                auto pull = s->pullNow();
                co_await std::move(pull);
            }(scheduler));
        };
        afterwards.kickUpload = [container] {
            if (!container)
                return;
            auto scheduler = container->read(uploadSchedulerProvider);
            // Passed as a parameter for the same reason as in pullNow.
            runUnawaited([](std::shared_ptr<sync::UploadScheduler> s) -> QCoro::Task<> {
                auto kick = s->kick();
                co_await std::move(kick);
            }(scheduler));
        };
        afterwards.sweepPastDays = [container] {
            if (!container)
                return;
            runUnawaited(container->read(dayAutoCloseProvider).sweep());
        };
        return afterwards;
    }};

ShiftAction::ShiftAction(ProviderContainer& container, QObject* parent)
    : StateHolder(ShiftIdle{}, parent), m_container(container) {}

QCoro::Task<bool> ShiftAction::open(std::optional<std::int64_t> typedFloatIqd) {
    QPointer<ShiftAction> self(this);
    const auto profileValue = m_container.read(currentProfileProvider);
    const auto terminalValue = m_container.read(activeTerminalProvider);
    const auto pharmacyValue = m_container.read(pharmacyProvider);
    const Profile* profile = loaded(profileValue);
    const Terminal* terminal = loaded(terminalValue);
    const Pharmacy* pharmacy = loaded(pharmacyValue);
    if (!profile || !terminal || !pharmacy) {
        fail(ShiftFailure::notReady());
        co_return false;
    }
    if (!m_container.read(canProvider(Permission::openShift))) {
        shiftActionLog().warning(QStringLiteral("Open refused: not_allowed"));
        fail(ShiftFailure::notAllowed(permissions::label(Permission::openShift)));
        co_return false;
    }
    // What the work needs after a suspension is copied or read into locals here, so no later step
    // goes through m_container, which is reached by way of `this`.
    const QString profileId = profile->id;
    const QString terminalId = terminal->id;
    const QString terminalCode = terminal->code;
    const QString pharmacyId = pharmacy->id;
    const QString businessDate = m_container.read(businessDateProvider);
    auto repository = m_container.read(shiftRepositoryProvider);
    auto verifier = m_container.read(checksumVerifierProvider);
    const ShiftAfterwards afterwards = m_container.read(shiftAfterwardsProvider);
    // Set only once the checks have passed, so a refusal above does not go through busy.
    setState(ShiftBusy{});
    try {
        auto verify = verifier->verify();
        const sync::DivergenceReport report = co_await std::move(verify);
        if (!self)
            co_return false;
        // Only the diverged verdict stops the opening; with any other verdict it goes on.
        if (report.verdict == sync::DivergenceVerdict::diverged) {
            shiftActionLog().severe(QStringLiteral("Refusing to open a shift: ") +
                                    report.toString());
            fail(ShiftFailure::dataDiverged());
            co_return false;
        }
        auto opening = repository->openShift(businessDate, typedFloatIqd, pharmacyId, profileId,
                                             terminalCode, terminalId);
        const QString id = co_await std::move(opening);
        // The shift exists by now, so the answer is true even though the holder is gone and its
        // state can't be set.
        if (!self)
            co_return true;
        shiftActionLog().info(QStringLiteral("Opened shift ") + id);
        setState(ShiftIdle{});
        // Runs inside the try: an exception from here would be reported as a failed opening
        // although the shift is open. An empty hook is skipped.
        if (afterwards.pullNow)
            afterwards.pullNow();
        if (afterwards.kickUpload)
            afterwards.kickUpload();
        co_return true;
    } catch (const ShiftFailure& failure) {
        // Logged whether or not the holder still exists; only fail() needs it alive.
        shiftActionLog().warning(QStringLiteral("Open refused: ") + failure.code());
        if (self)
            fail(failure);
    } catch (...) {
        shiftActionLog().severe(QStringLiteral("Open failed"), std::current_exception());
        if (self)
            fail(ShiftFailure::unexpected());
    }
    co_return false;
}

QCoro::Task<bool> ShiftAction::close(std::optional<std::int64_t> countedIqd,
                                     std::optional<QString> note) {
    QPointer<ShiftAction> self(this);
    const auto profileValue = m_container.read(currentProfileProvider);
    const auto shiftValue = m_container.read(openShiftProvider);
    const Profile* profile = loaded(profileValue);
    const Shift* shift = loaded(shiftValue);
    // A profile that is not loaded gives the same notOpen refusal as a missing shift.
    if (!profile || !shift) {
        fail(ShiftFailure::notOpen());
        co_return false;
    }
    // Exactly one right is asked for: a shift opened by A needs closeOwnShift when A closes it and
    // closeAnyShift when B does.
    const Permission needed =
        shift->openedBy == profile->id ? Permission::closeOwnShift : Permission::closeAnyShift;
    if (!m_container.read(canProvider(needed))) {
        shiftActionLog().warning(QStringLiteral("Close refused: not_allowed"));
        fail(ShiftFailure::notAllowed(permissions::label(needed)));
        co_return false;
    }
    const QString profileId = profile->id;
    const QString shiftId = shift->id;
    auto repository = m_container.read(shiftRepositoryProvider);
    const ShiftAfterwards afterwards = m_container.read(shiftAfterwardsProvider);
    setState(ShiftBusy{});
    try {
        auto handOver = repository->closeShift(countedIqd, note, profileId, shiftId);
        const ShiftHandOver result = co_await std::move(handOver);
        // Uses only locals and stands before the check of `self`, so the close is logged even when
        // the holder is gone. A close without a count is logged as "null".
        shiftActionLog().info(
            QStringLiteral("Closed %1: expected %2, counted %3")
                .arg(result.summary.shiftNo)
                .arg(result.summary.expectedIqd)
                .arg(countedIqd ? QString::number(*countedIqd) : QStringLiteral("null")));
        if (!self)
            co_return true;
        setState(ShiftClosed{result.summary, countedIqd, result.drawerBalanceIqd});
        // The upload is started before the sweep of past days, and neither is awaited. Unlike
        // opening, closing starts no pull.
        if (afterwards.kickUpload)
            afterwards.kickUpload();
        if (afterwards.sweepPastDays)
            afterwards.sweepPastDays();
        co_return true;
    } catch (const ShiftFailure& failure) {
        shiftActionLog().warning(QStringLiteral("Close refused: ") + failure.code());
        if (self)
            fail(failure);
    } catch (...) {
        shiftActionLog().severe(QStringLiteral("Close failed"), std::current_exception());
        if (self)
            fail(ShiftFailure::unexpected());
    }
    // Both handlers fall through to here; success has already returned true inside the try.
    co_return false;
}

const StateHolderProvider<ShiftAction> shiftActionProvider{
    QStringLiteral("shiftActionProvider"),
    [](Ref& ref) { return std::make_unique<ShiftAction>(ref.container()); }};

}  // namespace velora
