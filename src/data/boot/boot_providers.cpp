/*
 * Supplies default start-up preferences as constants. None of the three watches another provider,
 * so a container without overrides can use them with no database open.
 */
#include "data/boot/boot_providers.h"

#include "core/display/display_preferences.h"

namespace velora {

const Provider<int> bootDisplayScaleProvider{QStringLiteral("bootDisplayScaleProvider"),
                                             [](Ref&) { return kDefaultDisplayScale; }};

const Provider<RailList> bootRailKeysProvider{QStringLiteral("bootRailKeysProvider"),
                                              [](Ref&) { return destinations::railItems(); }};

const Provider<bool> bootHomeSkipProvider{QStringLiteral("bootHomeSkipProvider"),
                                          [](Ref&) { return false; }};

}  // namespace velora
