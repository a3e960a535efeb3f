#include "data/inventory/inventory_scan_providers.h"

#include "core/providers/provider_container.h"
#include "core/utils/logger.h"
#include "data/session/repository_providers.h"
#include "domain/catalogue/gs1.h"

namespace velora {

namespace {

bool allDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

}  // namespace

const InventoryScanEvent& InventoryScanHolder::publish(QString searchText,
                                                       std::optional<QString> batchNumber,
                                                       std::optional<QStringList> productIds) {
    const std::int64_t next = state() ? state()->sequence + 1 : 1;
    setState(InventoryScanEvent{std::move(searchText), std::move(batchNumber),
                                std::move(productIds), next});
    return *state();
}

const StateHolderProvider<InventoryScanHolder> inventoryScanProvider{
    QStringLiteral("inventoryScanProvider"),
    [](Ref&) { return std::make_unique<InventoryScanHolder>(); }};

const StateHolderProvider<InventoryScanHolds> inventoryScanHoldsProvider{
    QStringLiteral("inventoryScanHoldsProvider"),
    [](Ref&) { return std::make_unique<InventoryScanHolds>(); }};

QCoro::Task<bool> handInventoryScan(ProviderContainer& container, QString code) {
    const QString raw = code.trimmed();
    QString searchText = raw;
    std::optional<QString> batch;
    std::optional<QString> lookup = raw;
    if (const auto gs1 = parseGs1(raw)) {
        batch = gs1->batch;
        if (gs1->gtin) {
            searchText = normaliseGtin(*gs1->gtin);
            lookup = *gs1->gtin;
        } else if (gs1->batch) {
            searchText = *gs1->batch;
            lookup.reset();
        } else {
            Logger(QStringLiteral("scan"))
                .info(QStringLiteral("GS1 scan without GTIN or batch number not handed on"));
            co_return false;
        }
    } else if (allDigits(raw)) {
        searchText = normaliseGtin(raw);
    }
    std::optional<QStringList> ids;
    if (lookup) {
        auto repository = container.read(catalogueRepositoryProvider);
        auto task = repository->resolveBarcode(*lookup);
        const auto matches = co_await std::move(task);
        QStringList found;
        for (const auto& match : matches) {
            if (!found.contains(match.productId))
                found.append(match.productId);
        }
        ids = found;
    }
    auto& holder = container.read(inventoryScanProvider);
    holder.publish(searchText, batch, ids);
    co_return true;
}

}  // namespace velora
