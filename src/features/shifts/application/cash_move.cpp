#include "features/shifts/application/cash_move.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/shifts/shift_providers.h"
#include "domain/session/shift_failure.h"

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
    if (!container.read(canProvider(Permission::moveCash)))
        throw ShiftFailure::notAllowed(permissions::label(Permission::moveCash));
    const PostingGate gate = container.read(postingGateProvider);
    if (std::holds_alternative<DayClosed>(gate))
        throw ShiftFailure::daySealed();
    if (std::holds_alternative<NoOpenShift>(gate))
        throw ShiftFailure::notOpen();
    const auto* context = std::get_if<PostingContext>(&gate);
    if (!context)
        throw ShiftFailure::notReady();
    auto repository = container.read(shiftRepositoryProvider);
    auto task = repository->moveCash(amountIqd, context->businessDate, direction,
                                     context->pharmacyId, context->actorId, std::move(reason),
                                     context->shiftId, context->terminalId);
    co_await std::move(task);
}

}  // namespace velora
