#include "data/boot/boot_providers.h"

#include "core/display/display_preferences.h"

namespace velora {

const Provider<int> bootDisplayScaleProvider{QStringLiteral("bootDisplayScaleProvider"),
                                             [](Ref&) { return kDefaultDisplayScale; }};

const Provider<QStringList> bootRailKeysProvider{
    QStringLiteral("bootRailKeysProvider"),
    RequiredOverride{QStringLiteral("bootRailKeysProvider needs the booted rail keys.")}};

const Provider<bool> bootHomeSkipProvider{
    QStringLiteral("bootHomeSkipProvider"),
    RequiredOverride{QStringLiteral("bootHomeSkipProvider needs the booted home preference.")}};

}  // namespace velora
