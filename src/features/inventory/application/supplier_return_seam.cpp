/*
 * Holds one process-wide runner, empty until `install` fills it; `run` awaits it, or answers an
 * outcome without texts when there is none.
 */
#include "features/inventory/application/supplier_return_seam.h"

namespace velora::supplier_return_seam {

namespace {

Runner& supplierReturnRunner() {
    // Built on the first call, so an early `install` finds it ready.
    static Runner runner;
    return runner;
}

}  // namespace

void install(Runner runner) {
    supplierReturnRunner() = std::move(runner);
}

bool installed() {
    return static_cast<bool>(supplierReturnRunner());
}

QCoro::Task<Outcome> run(QObject* context, ProviderContainer& container, Request request) {
    // A copy: the run may outlive a later install.
    const Runner runner = supplierReturnRunner();
    if (!runner)
        co_return Outcome{};
    co_return co_await runner(context, container, std::move(request));
}

}  // namespace velora::supplier_return_seam
