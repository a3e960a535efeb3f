#pragma once

#include <cstdint>

namespace velora {

// A product's net movement over every warehouse, pack-correction legs
// included.
struct MovementListEntry {
    std::int64_t net = 0;  // signed pieces

    friend bool operator==(const MovementListEntry&, const MovementListEntry&) = default;
};

}  // namespace velora
