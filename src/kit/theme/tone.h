#pragma once

// What a mark on a screen means, not which hue it is: a view says that a
// figure is fine, needs a look or is wrong, and the screen draws the tone in
// the colours of its role. Views and kit parts take a Tone; the hues stay
// behind the roles.

#include "kit/theme/colour_roles.h"

namespace velora {

enum class Tone {
    // The ordinary ink: nothing to say.
    plain,
    // The brand: the main action, a selection, information.
    accent,
    // Done, matched, paid: the green.
    ok,
    // Needs a look: the orange.
    warn,
    // Wrong, short, refused: the red.
    danger,
    // Secondary, absent or inactive: the greys.
    muted,
};

// The colours of each tone, over the roles: plain the ink, accent the brand,
// ok the green, warn the orange, danger the red, muted the greys.
inline const ColourRole& roleOf(Tone tone) {
    switch (tone) {
        case Tone::plain:
            return Roles::ink;
        case Tone::accent:
            return Roles::accent;
        case Tone::ok:
            return Roles::ok;
        case Tone::warn:
            return Roles::warn;
        case Tone::danger:
            return Roles::danger;
        case Tone::muted:
            return Roles::quiet;
    }
    return Roles::ink;
}

}  // namespace velora
