/*
 * Holds one process-wide flush function and runs it on request; setting an empty function removes
 * it.
 */
#include "app/root/shut_down.h"

#include "core/utils/logger.h"

namespace velora::shutdown {

namespace {
Flush& current() {
    static Flush flush;
    return flush;
}
}  // namespace

void setFlush(Flush flush) {
    current() = std::move(flush);
}

bool hasFlush() {
    return static_cast<bool>(current());
}

QCoro::Task<> runFlush() {
    if (!current()) {
        co_return;
    }
    try {
        // Both the call and the wait are inside the try, since either can throw.
        auto task = current()();
        co_await std::move(task);
    } catch (...) {
        Logger("app").warning(QStringLiteral("Flush before closing failed"),
                              std::current_exception());
    }
}

}  // namespace velora::shutdown
