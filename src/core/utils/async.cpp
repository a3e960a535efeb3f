#include "core/utils/async.h"

#include "core/utils/logger.h"

namespace velora {

namespace {
// Tasks start eagerly and destroy themselves when they finish, so dropping the
// wrapper's handle is safe.
QCoro::Task<> guarded(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        logUncaught(std::current_exception());
    }
}
}  // namespace

void logUncaught(const std::exception_ptr& error) {
    Logger(QStringLiteral("async")).severe(QStringLiteral("Uncaught asynchronous error"), error);
}

void runUnawaited(QCoro::Task<> task) {
    guarded(std::move(task));
}

}  // namespace velora
