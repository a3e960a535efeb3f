#pragma once

#include "core/providers/state_holder.h"
#include "domain/navigation/destination.h"

#include <set>

namespace velora {

class ProviderContainer;

// The destinations that want the person's attention (a mark on their rail
// entry, launcher tile and list row), followed.
class AttentionHolder : public StateHolder<std::set<Destination>> {
    Q_OBJECT
public:
    explicit AttentionHolder(ProviderContainer& container, QObject* parent = nullptr);
};

}  // namespace velora
