/*
 * Looks up a destination's icon by using its enum value as the index into a fixed table.
 * Reordering the destinations means reordering the table too; surplus entries fail to compile, but
 * missing ones are silently filled with the zero value.
 */
#include "features/navigation/presentation/destination_icon.h"

#include <array>

namespace velora {

namespace {

using I = PosIcon;

// In the destinations' order.
constexpr std::array<PosIcon, kDestinationCount> kIcons{
    I::sell,     I::buy,    I::users,   I::box,     I::flow,   I::receipt,  I::broken,   I::menu,
    I::calendar, I::wallet, I::arrowUp, I::percent, I::wallet, I::star,     I::clock,    I::alert,
    I::gift,     I::cash,   I::users,   I::lock,    I::tag,    I::building, I::calendar, I::truck,
    I::list,     I::kit,    I::truck,   I::wallet,  I::warn,   I::eye,      I::settings,
};

}  // namespace

PosIcon destinationIcon(Destination destination) {
    return kIcons[static_cast<std::size_t>(destination)];
}

}  // namespace velora
