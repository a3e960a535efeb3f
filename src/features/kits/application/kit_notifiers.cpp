#include "features/kits/application/kit_notifiers.h"

#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/kits/kit_providers.h"
#include "domain/staff/permission.h"
#include "features/sell/application/cart_providers.h"

namespace velora {

namespace {

// The active bill's line addition. The cart is read, not watched, so every
// line of one kit lands on the bill that was active when the kit was chosen.
// Until the cart holder offers its item addition, the line is built by the
// domain's addition and appended; the holder merges it by product.
void addToActiveBill(ProviderContainer* container, const CatalogueItem& item, std::int64_t qty) {
    container->read(cartProvider).addItem(item, std::nullopt, qty);
}

void requireManageKits(ProviderContainer* container) {
    if (!container->read(canProvider(Permission::manageKits)))
        throw KitFailure::notAllowed();
}

// The unlocked person, whose right the repository asks again; "" when none.
QString kitActorId(ProviderContainer* container) {
    const auto profile = container->read(currentProfileProvider).valueOr(std::nullopt);
    return profile ? profile->id : QString();
}

}  // namespace

KitAddition LastKitAddition::use(const ResolvedKit& kit) {
    KitAddition addition = kit.addition();
    for (const ResolvedKitLine& line : addition.added())
        m_addToBill(*line.item, line.line.qty);
    setState(addition);
    return addition;
}

bool PendingNewKit::take() {
    const bool was = state();
    if (was)
        setState(false);
    return was;
}

const StateHolderProvider<LastKitAddition> lastKitAdditionProvider{
    QStringLiteral("lastKitAdditionProvider"), [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        return std::make_unique<LastKitAddition>(
            [container](const CatalogueItem& item, std::int64_t qty) {
                addToActiveBill(container, item, qty);
            });
    }};

const StateHolderProvider<PendingNewKit> pendingNewKitProvider{
    QStringLiteral("pendingNewKitProvider"),
    [](Ref&) { return std::make_unique<PendingNewKit>(); }};

QCoro::Task<QString> saveKit(ProviderContainer* container, std::optional<QString> kitId,
                             QString name, std::optional<QString> note, bool isActive,
                             QList<KitLineInput> lines, QString pharmacyId) {
    requireManageKits(container);
    const auto repository = container->read(kitRepositoryProvider);
    auto task = repository->save(std::move(kitId), std::move(name), std::move(note), isActive,
                                 std::move(lines), std::move(pharmacyId), kitActorId(container));
    co_return co_await std::move(task);
}

QCoro::Task<> deleteKit(ProviderContainer* container, QString kitId) {
    requireManageKits(container);
    const auto repository = container->read(kitRepositoryProvider);
    auto task = repository->remove(std::move(kitId), kitActorId(container));
    co_await std::move(task);
}

}  // namespace velora
