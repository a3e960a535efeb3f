#pragma once

#include "domain/navigation/destination.h"
#include "kit/icon/pos_icon.h"

namespace velora {

// The icon each destination shows in the rail, the bottom bar, the launcher
// and the lists page.
PosIcon destinationIcon(Destination destination);

}  // namespace velora
