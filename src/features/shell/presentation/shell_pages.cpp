/*
 * Picks the widget for a destination in a fixed order: permission first, then the posting gate for
 * selling, buying and the end of the day, then the page itself. pageKeyOf boils the same inputs
 * down to a small comparable value, so two keys can be compared without building a page.
 */
#include "features/shell/presentation/shell_pages.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "features/lists/presentation/lists_page.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/settings/presentation/settings_page.h"
#include "features/shell/presentation/page_denied.h"
#include "features/shell/presentation/plain_page.h"
#include "features/shifts/presentation/eod_page.h"
#include "features/shifts/presentation/gate_screen.h"

namespace velora {

namespace {

// Returns the permission itself, not a flag, so that PageDenied can be given it. nullopt covers
// both a destination that needs no permission and one whose permission is held.
std::optional<Permission> shellPagesDeniedFor(ProviderContainer& container,
                                              Destination destination) {
    const auto permission = destinations::requiredPermission(destination);
    if (permission && !container.read(canProvider(*permission))) {
        return permission;
    }
    return std::nullopt;
}

}  // namespace

bool postingPossible(const PostingGate& gate) {
    return std::holds_alternative<PostingContext>(gate);
}

QWidget* buildPage(ProviderContainer& container, Destination destination, const PostingGate& gate) {
    if (const auto missing = shellPagesDeniedFor(container, destination)) {
        return new PageDenied(destination, *missing);
    }
    switch (destination) {
        case Destination::sell:
        case Destination::buy:
            // Tested before the registry, so a factory for these two pages runs only while the
            // gate holds a PostingContext.
            if (!postingPossible(gate)) {
                return new GateScreen(container, gate);
            }
            if (const auto factory = pageFactory(destination)) {
                return factory(container);
            }
            return new PlainPage(destination);
        case Destination::endOfDay:
            // Only these two cases block the page. With NoOpenShift or DayClosed the end of day
            // still opens.
            if (std::holds_alternative<SessionLoading>(gate) ||
                std::holds_alternative<NoTerminal>(gate)) {
                return new GateScreen(container, gate);
            }
            return new EodPage(container);
        case Destination::lists:
            return new ListsPage(container);
        case Destination::settings:
            return new SettingsPage(container);
        default:
            if (const auto factory = pageFactory(destination)) {
                return factory(container);
            }
            return new PlainPage(destination);
    }
}

PageKey pageKeyOf(ProviderContainer& container, Destination destination, const PostingGate& gate) {
    PageKey key{destination, shellPagesDeniedFor(container, destination).has_value(), -1};
    if (destination == Destination::sell || destination == Destination::buy ||
        destination == Destination::endOfDay) {
        // Only the kind of gate counts, not its contents: two PostingContext values with different
        // shifts give equal keys. Variant indexes start at 0, so -1 stands for a page that ignores
        // the gate.
        key.gateCase = static_cast<int>(gate.index());
    }
    return key;
}

}  // namespace velora
