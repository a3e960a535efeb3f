/*
 * Seals trading days left unclosed before the current business date, either one chosen day or, for
 * the owner, the whole backlog with open drawers forced. Both entry points turn away a second run
 * while the state holds a date, keep the holder alive with a subscription and await a private
 * coroutine. That coroutine checks the person, catches up with the server, lists the unclosed days
 * and only then closes. Its outcome goes to the state as a cleared value or a message, and to the
 * caller as a bool.
 */
#include "features/shifts/application/past_day_seal.h"

#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/session/session_providers.h"
#include "core/utils/logger.h"
#include "data/shifts/day_close_providers.h"
#include "data/shifts/day_sweep_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/session/day_closure_failure.h"
#include "domain/staff/staff_roles.h"

#include <QPointer>

namespace velora {

namespace {

const Logger& pastDayLog() {
    static const Logger logger(QStringLiteral("eod.past"));
    return logger;
}

const QString kPastDayOffline = QStringLiteral(
    "تعذّر الاتصال بالخادم — يجب أن يستلم الجهاز آخر البيانات قبل الختم. حاول مرة أخرى بعد "
    "الاتصال بالإنترنت.");

}  // namespace

PastDaySeal::PastDaySeal(ProviderContainer& container, QObject* parent)
    : StateHolder(PastDaySealState{}, parent), m_container(container) {}

// Leaves the busy date empty, so another attempt may start at once; the day concerned travels
// beside the message instead, and is absent when the failure belongs to no single day.
void PastDaySeal::fail(QString message, std::optional<QString> date) {
    setState(PastDaySealState{std::nullopt, false, std::move(message), std::move(date)});
}

QCoro::Task<bool> PastDaySeal::seal(QString date) {
    if (state().date)
        co_return false;
    // The holder stays while the seal runs, watched or not.
    ProviderSubscription hold = m_container.listen(pastDaySealProvider, [](const auto&) {});
    auto run = sealing(date);
    const bool done = co_await std::move(run);
    co_return done;
}

QCoro::Task<bool> PastDaySeal::forceRun(QString reason) {
    // Shares its busy mark with seal(), so a single-day seal and a forced run cannot overlap on
    // this holder.
    if (state().date)
        co_return false;
    ProviderSubscription hold = m_container.listen(pastDaySealProvider, [](const auto&) {});
    auto run = forcing(reason);
    const bool done = co_await std::move(run);
    co_return done;
}

QCoro::Task<bool> PastDaySeal::sealing(QString date) {
    // Turns null if the holder is destroyed during an await; it is tested after a suspension
    // before the state is touched again.
    QPointer<PastDaySeal> self(this);
    const std::optional<SettlementContext> context = m_container.read(settlementContextProvider);
    const std::optional<Profile> profile = currentOrNone(m_container.read(currentProfileProvider));
    if (!context || !profile)
        co_return false;
    if (const auto refusal = m_container.read(closeDayRefusalProvider)) {
        fail(refusal->message(), date);
        co_return false;
    }
    // Today's date or a later one ends here with false and no message, since only strictly earlier
    // days are handled.
    if (!(date < context->businessDate))
        co_return false;
    // Repository, catch-up, context and person are copied before the first await, so the later
    // steps need neither the container nor this object, and a change of session midway does not
    // alter whose name the seal carries.
    auto repository = m_container.read(dayClosureRepositoryProvider);
    const ServerCatchUp catchUp = m_container.read(serverCatchUpProvider);
    const SettlementContext here = *context;
    const Profile person = *profile;
    // Set before the first suspension, which is what makes the busy check in seal() hold against a
    // second call.
    setState(PastDaySealState{date, false, std::nullopt, std::nullopt});

    auto catching = catchUp();
    const bool caughtUp = co_await std::move(catching);
    if (!self)
        co_return false;
    if (!caughtUp) {
        fail(kPastDayOffline, date);
        co_return false;
    }
    try {
        // Days are sealed in their order: a later one first would carry
        // a float the earlier one has not settled yet.
        auto earlier = repository->unclosedTradingDates(date);
        const QList<QString> before = co_await std::move(earlier);
        if (!self)
            co_return false;
        // With the 3rd and 4th still unclosed, asking for the 5th stops here and the message names
        // the front of the list, the day to seal first.
        if (!before.isEmpty()) {
            pastDayLog().warning(QStringLiteral("Past day ") + date +
                                 QStringLiteral(" refused: earlier_day_unsealed"));
            fail(QStringLiteral("يُختم يوم ") + isolate(before.front()) +
                     QStringLiteral(" أولاً — الأيام تُختم بترتيبها، الأقدم فالأحدث."),
                 date);
            co_return false;
        }
        // The context is today's except for its date, which is replaced by the day being sealed.
        auto closing = repository->closeDay(
            person.fullName, SettlementContext{here.pharmacyId, person.id, here.terminalCode, date},
            person.role == roles::owner);
        co_await std::move(closing);
        pastDayLog().info(QStringLiteral("Sealed past day ") + date + QStringLiteral(" by hand"));
        if (self)
            setState(PastDaySealState{});
        // True even if the holder has gone meanwhile: the day is sealed, there is just no state
        // left to update.
        co_return true;
    } catch (const DayClosureFailure& failure) {
        // The wanted result already exists, so this counts as success and not as an error.
        if (failure.code() == QLatin1String("already_closed")) {
            if (self)
                setState(PastDaySealState{});
            co_return true;
        }
        pastDayLog().warning(QStringLiteral("Past day ") + date + QStringLiteral(" refused: ") +
                             failure.code());
        if (self)
            fail(failure.message(), date);
    } catch (...) {
        pastDayLog().severe(QStringLiteral("Past day ") + date + QStringLiteral(" failed"),
                            std::current_exception());
        if (self)
            fail(QStringLiteral("تعذّر ختم اليوم"), date);
    }
    co_return false;
}

QCoro::Task<bool> PastDaySeal::forcing(QString reason) {
    QPointer<PastDaySeal> self(this);
    const std::optional<SettlementContext> context = m_container.read(settlementContextProvider);
    const std::optional<Profile> profile = currentOrNone(m_container.read(currentProfileProvider));
    if (!context || !profile)
        co_return false;
    if (const auto refusal = m_container.read(closeDayRefusalProvider)) {
        fail(refusal->message(), std::nullopt);
        co_return false;
    }
    // Must come before the loop, because the closeDay calls there pass a fixed true where
    // sealing() passes the outcome of this role test.
    if (profile->role != roles::owner) {
        fail(QStringLiteral("الإغلاق القسري يتطلب صلاحية المالك"), std::nullopt);
        co_return false;
    }
    const QString why = reason.trimmed();
    // Counts code points after trimming, not UTF-16 units: two emoji take four units but count as
    // 2 and are refused, as are two letters padded with spaces.
    if (why.toUcs4().size() < 3) {
        fail(QStringLiteral("الإغلاق القسري يتطلب تسجيل السبب"), std::nullopt);
        co_return false;
    }
    auto repository = m_container.read(dayClosureRepositoryProvider);
    const ServerCatchUp catchUp = m_container.read(serverCatchUpProvider);
    const SettlementContext here = *context;
    const Profile owner = *profile;
    // An empty string is still a present date, so the run counts as busy before its first day is
    // known.
    setState(PastDaySealState{QString(), true, std::nullopt, std::nullopt});
    auto catching = catchUp();
    const bool caughtUp = co_await std::move(catching);
    if (!self)
        co_return false;
    if (!caughtUp) {
        fail(kPastDayOffline, std::nullopt);
        co_return false;
    }
    // Declared outside the try so that the handler can name the day being worked on; it stays
    // empty when listing the days is what failed.
    QString current;
    try {
        auto datesTask = repository->unclosedTradingDates(here.businessDate);
        const QList<QString> dates = co_await std::move(datesTask);
        for (const QString& date : dates) {
            current = date;
            // Stops between days if the holder has gone; days sealed in earlier rounds stay
            // sealed.
            if (!self)
                co_return false;
            setState(PastDaySealState{date, true, std::nullopt, std::nullopt});
            auto drawersTask = repository->openDrawers(date);
            const QList<OpenTerminal> drawers = co_await std::move(drawersTask);
            if (!self)
                co_return false;
            for (const OpenTerminal& t : drawers) {
                // This terminal's own drawer is handed over with a count, never forced.
                if (t.code == here.terminalCode) {
                    fail(QStringLiteral("درج مفتوح على هذا الجهاز يوقف ختم ") + date +
                             QStringLiteral(" — أنهِه من «إنهاء الجلسة» أولاً، بعدّ الدرج."),
                         date);
                    co_return false;
                }
            }
            const SettlementContext at{here.pharmacyId, owner.id, here.terminalCode, date};
            CloseDayRequest request;
            // Decided per day: two drawers open on other terminals give a forced close with the
            // reason, while an empty list gives an ordinary close without one.
            request.force = !drawers.isEmpty();
            request.forceReason = request.force ? std::optional<QString>(why) : std::nullopt;
            // The failure is carried out of the handler because C++ forbids co_await inside a
            // catch block, and the second attempt below has to await.
            std::optional<DayClosureFailure> refused;
            try {
                auto closing = repository->closeDay(owner.fullName, at, true, request);
                co_await std::move(closing);
            } catch (const DayClosureFailure& failure) {
                refused = failure;
            }
            if (refused && refused->code() == QLatin1String("nothing_to_force")) {
                // The drawers were handed over meanwhile: an ordinary seal.
                refused.reset();
                try {
                    auto closing = repository->closeDay(owner.fullName, at, true);
                    co_await std::move(closing);
                } catch (const DayClosureFailure& failure) {
                    refused = failure;
                }
            }
            // Closed already, so the run moves on to the next day.
            if (refused && refused->code() == QLatin1String("already_closed"))
                continue;
            if (refused) {
                pastDayLog().warning(QStringLiteral("Past day ") + date +
                                     QStringLiteral(" refused: ") + refused->code());
                if (self)
                    fail(refused->message(), date);
                // The first refusal ends the whole run, as going on would seal later days ahead of
                // this one.
                co_return false;
            }
            QString line = QStringLiteral("Sealed past day ") + date + QStringLiteral(" by hand");
            if (request.force)
                line += QStringLiteral(" (forced, %1 open)").arg(drawers.size());
            pastDayLog().info(line);
        }
    } catch (...) {
        pastDayLog().severe(QStringLiteral("Past day ") + current + QStringLiteral(" failed"),
                            std::current_exception());
        if (self)
            fail(QStringLiteral("تعذّر ختم اليوم"),
                 current.isEmpty() ? std::nullopt : std::optional<QString>(current));
        co_return false;
    }
    // Also reached when no day was waiting, so an empty backlog reports success.
    if (self)
        setState(PastDaySealState{});
    co_return true;
}

// Auto-dispose would let the holder go once nobody listens, hence the subscriptions taken in
// seal() and forceRun().
const StateHolderProvider<PastDaySeal> pastDaySealProvider{
    QStringLiteral("pastDaySealProvider"),
    [](Ref& ref) { return std::make_unique<PastDaySeal>(ref.container()); }, Lifetime::AutoDispose};

}  // namespace velora
