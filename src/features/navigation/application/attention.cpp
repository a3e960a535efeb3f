/*
 * Starts from the current value of attentionDestinationsProvider and copies each later change into
 * its own state, so widgets can follow it through an ordinary changed signal.
 */
#include "features/navigation/application/attention.h"

#include "core/providers/provider_container.h"
#include "data/preferences/rail_preference_providers.h"

namespace velora {

AttentionHolder::AttentionHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<std::set<Destination>>(container.read(attentionDestinationsProvider), parent) {
    container.listen(attentionDestinationsProvider, this,
                     [this](const std::set<Destination>& attention) { setState(attention); });
}

}  // namespace velora
