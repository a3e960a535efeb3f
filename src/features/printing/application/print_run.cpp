/*
 * Starts a print action without awaiting it and reports through `done`, or through `failed` on an
 * exception. A null or destroyed owner silences both.
 */
#include "features/printing/application/print_run.h"

#include "core/utils/async.h"

#include <QPointer>

namespace velora {

void runPrintAction(QObject* owner, PrintAction action,
                    std::function<void(const PrintResult&)> done, std::function<void()> failed) {
    // Captures nothing: the closure dies when runPrintAction returns, while the coroutine keeps
    // its parameters.
    auto run = [](QPointer<QObject> owner, PrintAction action,
                  std::function<void(const PrintResult&)> done,
                  std::function<void()> failed) -> QCoro::Task<> {
        PrintResult result;
        try {
            auto printing = action();
            result = co_await std::move(printing);
        } catch (...) {
            if (owner && failed)
                failed();
            throw;
        }
        if (owner && done)
            done(result);
    };
    runUnawaited(run(owner, std::move(action), std::move(done), std::move(failed)));
}

}  // namespace velora
