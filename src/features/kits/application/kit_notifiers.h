#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "data/kits/kit_repository.h"
#include "domain/catalogue/kit.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

namespace velora {

// Puts one catalogue product on the active bill at its default sale level.
using AddToBill = std::function<void(const CatalogueItem& item, std::int64_t qty)>;

// The last kit put on the bill, for the kit toast; none at start and after
// the toast hid.
class LastKitAddition : public StateHolder<std::optional<KitAddition>> {
    Q_OBJECT
public:
    explicit LastKitAddition(AddToBill addToBill) : m_addToBill(std::move(addToBill)) {}

    // Adds every line still in the catalogue, in kit order and in one pass,
    // and publishes the addition (a new value each time).
    KitAddition use(const ResolvedKit& kit);
    void clear() { setState(std::nullopt); }

private:
    AddToBill m_addToBill;
};

// The one-shot request of the sell screens to open a new kit on the kits page.
class PendingNewKit : public StateHolder<bool> {
    Q_OBJECT
public:
    PendingNewKit() : StateHolder(false) {}
    void request() { setState(true); }
    // The request, once.
    bool take();
};

extern const StateHolderProvider<LastKitAddition> lastKitAdditionProvider;
extern const StateHolderProvider<PendingNewKit> pendingNewKitProvider;

// The kit writes of the screens: both check the right to manage kits first
// and throw KitFailure without it.
QCoro::Task<QString> saveKit(ProviderContainer* container, std::optional<QString> kitId,
                             QString name, std::optional<QString> note, bool isActive,
                             QList<KitLineInput> lines, QString pharmacyId);
QCoro::Task<> deleteKit(ProviderContainer* container, QString kitId);

}  // namespace velora
