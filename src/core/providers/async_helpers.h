#pragma once

#include "core/providers/async_value.h"

#include <optional>

namespace velora {

// "Current value or none": the data an asynchronous value holds, also while it
// reloads; none while it first loads and after a failed read.
template <class T>
std::optional<T> currentOrNone(const AsyncValue<T>& value) {
    const T* held = value.valueOrNull();
    return held ? std::optional<T>(*held) : std::nullopt;
}
// For a value that is itself optional: no data and no value read alike.
template <class T>
std::optional<T> currentOrNone(const AsyncValue<std::optional<T>>& value) {
    const std::optional<T>* held = value.valueOrNull();
    return held ? *held : std::nullopt;
}

// "Stay loading": a stream body that returns without emitting leaves its
// provider loading, and runs again when what it watched settles:
//   const auto warehouse = ref.watch(activeWarehouseIdProvider);
//   if (stayLoading(warehouse))
//       return;
// stayLoading waits while the value loads at all (also while it reloads);
// stayLoadingUntilFirst only until its first value has arrived.
template <class T>
bool stayLoading(const AsyncValue<T>& value) {
    return value.isLoading();
}
template <class T>
bool stayLoadingUntilFirst(const AsyncValue<T>& value) {
    return value.isLoading() && !value.hasValue();
}

}  // namespace velora
