#include "features/scanner/application/scan_routing.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"

namespace velora::scan_routing {

void handle(QPointer<ScanRouter> router, QString code) {
    auto run = [](QPointer<ScanRouter> router, QString code) -> QCoro::Task<> {
        if (!router)
            co_return;
        auto handling = router->handle(std::move(code));
        co_await std::move(handling);
    };
    runUnawaited(run(std::move(router), std::move(code)));
}

void linkPendingTo(QPointer<ScanRouter> router, CatalogueItem item) {
    auto run = [](QPointer<ScanRouter> router, CatalogueItem item) -> QCoro::Task<> {
        if (!router)
            co_return;
        auto linking = router->linkPendingTo(std::move(item));
        co_await std::move(linking);
    };
    runUnawaited(run(std::move(router), std::move(item)));
}

void linkPendingToId(QPointer<ScanRouter> router, QString productId) {
    auto run = [](QPointer<ScanRouter> router, QString id) -> QCoro::Task<> {
        if (!router)
            co_return;
        auto linking = router->linkPendingToId(std::move(id));
        co_await std::move(linking);
    };
    runUnawaited(run(std::move(router), std::move(productId)));
}

void putOnDelivery(QPointer<ScanRouter> router, QString productId, std::int64_t costIqd,
                   std::function<void()> done) {
    auto run = [](QPointer<ScanRouter> router, QString id, std::int64_t cost,
                  std::function<void()> done) -> QCoro::Task<> {
        if (!router)
            co_return;
        auto putting = router->putOnDelivery(id, cost);
        co_await std::move(putting);
        if (done)
            done();
    };
    runUnawaited(run(std::move(router), std::move(productId), costIqd, std::move(done)));
}

QCoro::Task<std::optional<ScanOutcome>> confirmAndLinkPending(
    ProviderContainer& container, QPointer<QObject> screen, CatalogueItem item,
    std::function<QCoro::Task<std::optional<bool>>(const QString& waitingCode)> ask) {
    const auto waiting = container.read(pendingBarcodeLinkProvider).state();
    if (!waiting)
        co_return std::nullopt;
    QPointer<ScanRouter> router = &container.read(scanRouterProvider);
    auto asking = ask(*waiting);
    const auto answer = co_await std::move(asking);
    if (!answer || !*answer || !screen || !router)
        co_return std::nullopt;
    auto linking = router->linkPendingTo(std::move(item));
    co_return co_await std::move(linking);
}

void unawaited(QCoro::Task<std::optional<ScanOutcome>> linking) {
    auto run = [](QCoro::Task<std::optional<ScanOutcome>> linking) -> QCoro::Task<> {
        co_await std::move(linking);
    };
    runUnawaited(run(std::move(linking)));
}

}  // namespace velora::scan_routing
