/*
 * Holds one process-wide callback: selectionClick runs it, doing nothing while it is empty, and
 * setSelectionClickHandler replaces it.
 */
#include "kit/auth/selection_click.h"

namespace velora {

namespace {
std::function<void()>& handler() {
    static std::function<void()> h;
    return h;
}
}  // namespace

void selectionClick() {
    if (handler()) {
        handler()();
    }
}

void setSelectionClickHandler(std::function<void()> h) {
    handler() = std::move(h);
}

}  // namespace velora
