/*
 * Locks the terminal for the next person, asking first when the posting gate holds a
 * PostingContext. The answer leads either straight to the lock or to the hand-over, whose callback
 * locks once it reports the shift closed. A separate function turns role keys into Arabic labels.
 */
#include "features/shell/application/shift_switch.h"

#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/session_providers.h"

namespace velora {

namespace {

void shiftSwitchLock(ProviderContainer* container) {
    container->read(sessionUnlockedProvider).lock();
}

}  // namespace

QCoro::Task<> switchShift(ProviderContainer* container, ShiftSwitchSteps steps) {
    if (!std::holds_alternative<PostingContext>(container->read(postingGateProvider))) {
        shiftSwitchLock(container);
        co_return;
    }
    auto asking = steps.ask();
    const std::optional<ShiftSwitchAnswer> answer = co_await std::move(asking);
    if (!answer || !steps.shown())
        co_return;
    if (*answer == ShiftSwitchAnswer::lock) {
        shiftSwitchLock(container);
        co_return;
    }
    // Copied for the callback, which can run after this coroutine has ended and its steps are
    // gone.
    auto shown = steps.shown;
    steps.handOver([container, shown](bool closed) {
        if (closed && shown())
            shiftSwitchLock(container);
    });
}

QString roleLabelOf(const QString& role) {
    if (role == QLatin1String("owner")) {
        return QStringLiteral("الحساب الرئيسي");
    }
    if (role == QLatin1String("manager")) {
        return QStringLiteral("مدير");
    }
    if (role == QLatin1String("pharmacist")) {
        return QStringLiteral("صيدلي");
    }
    if (role == QLatin1String("cashier")) {
        return QStringLiteral("كاشير");
    }
    return QStringLiteral("—");
}

}  // namespace velora
