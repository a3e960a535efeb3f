#pragma once

#include "core/providers/async_helpers.h"

namespace velora {

// Whether a page should show its loading pane: true only while the value
// loads and none has arrived yet. A reload that keeps the old value and an
// error that is not loading are not a first load, so a page keeps its content
// instead of flashing the pane.
struct AsyncFirstLoad {
    template <class T>
    static bool isFirstLoad(const AsyncValue<T>& value) {
        return stayLoadingUntilFirst(value);
    }
};

}  // namespace velora
