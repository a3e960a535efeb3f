#pragma once

namespace velora {

// The stock reads and allocations of the point of sale. It holds no state:
// every operation takes the database or write context it works on, so one
// constant instance serves every container. Its operations arrive with the
// point of sale; the session providers only hand the instance out.
class InventoryRepository {
public:
    constexpr InventoryRepository() = default;
};

}  // namespace velora
